// The common dialogs for opening and saving a file.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "classlib/Component.h"

namespace classlib {

// What a file dialog is asked, read back from the structure passed to the system.
struct DialogRequest {
  bool save = false;
  HWND owner = nullptr;
  std::string title;
  std::string filter;  // in the "Text|*.ext|Text|*.ext" form
  int filterIndex = 1;
  std::string defaultExt;
  std::string initialDir;
  std::string fileName;
  DWORD flags = 0;
};

// Replaces the system's dialog (GetOpenFileName, GetSaveFileName): answers the file name the
// user chose, or none for Cancel. Tests answer the dialogs this way.
using DialogSeam = std::function<std::optional<std::string>(const DialogRequest& request)>;
DialogSeam SetDialogSeam(DialogSeam seam);

class OpenDialog : public Component {
 public:
  const std::string& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const std::string& ext) { defaultExt_ = ext; }
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& filter) { filter_ = filter; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  const std::string& InitialDir() const { return initialDir_; }
  void SetInitialDir(const std::string& dir) { initialDir_ = dir; }
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& name) { fileName_ = name; }

  // Shows the dialog; true, with FileName set, when the user chose a file.
  virtual bool Execute();

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;

 protected:
  bool Run(bool save, DWORD flags);

 private:
  std::string defaultExt_;
  std::string filter_;
  int filterIndex_ = 1;
  std::string title_;
  std::string initialDir_;
  std::string fileName_;
};

class SaveDialog : public OpenDialog {
 public:
  bool Execute() override;
};

}  // namespace classlib
