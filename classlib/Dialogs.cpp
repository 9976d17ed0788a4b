/*
 * Shows the system's open and save dialogs, or puts the same question to a replacement function
 * when one is set. Both Execute methods go through Run, which fills the system's structure from
 * the stored properties, gets an answer from one of the two sources and stores the result only
 * when a file was chosen. The replacement is a single value shared by all dialogs of the process.
 */
#include "classlib/Dialogs.h"

#include <commdlg.h>

#include <cstring>
#include <utility>
#include <vector>

#include "classlib/FormResource.h"

namespace classlib {

namespace {

// Made at first use, so it is ready even for a call during static initialization. An empty
// function means the system's dialogs are used.
DialogSeam& Seam() {
  static DialogSeam seam;
  return seam;
}

// "Text|*.ext" to the system's pairs of zero-ended texts, ended by one more zero.
std::string SystemFilter(const std::string& filter) {
  std::string result = filter;
  for (char& c : result)
    if (c == '|') c = '\0';
  // The first zero ends the last text, the second the whole list: "A|*.a" with 5 characters
  // becomes 7, with zeros at 1, 5 and 6.
  result.push_back('\0');
  result.push_back('\0');
  return result;
}

std::string FilterFromSystem(const char* filter) {
  std::string result;
  if (!filter) return result;
  // Each step jumps over one text and its zero; an empty text is the end of the list.
  for (const char* p = filter; *p; p += std::strlen(p) + 1) {
    if (!result.empty()) result += '|';
    result += p;
  }
  return result;
}

// The result points into s, which must stay alive and unchanged while the system uses it.
const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

constexpr size_t kNameBuffer = 4096;

}  // namespace

// Hands back the previous function, so that a caller can restore it afterwards.
DialogSeam SetDialogSeam(DialogSeam seam) { return std::exchange(Seam(), std::move(seam)); }

bool OpenDialog::Run(bool save, DWORD flags) {
  const std::string filter = filter_.empty() ? std::string() : SystemFilter(filter_);
  std::vector<char> name(kNameBuffer, '\0');
  // copy writes no ending zero; the zero-filled buffer and its spare last byte supply it. A name
  // over 4095 characters is cut.
  fileName_.copy(name.data(), kNameBuffer - 1);

  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = filter.empty() ? nullptr : filter.data();
  ofn.nFilterIndex = static_cast<DWORD>(filterIndex_);
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrInitialDir = OrNull(initialDir_);
  ofn.lpstrTitle = OrNull(title_);
  ofn.lpstrDefExt = OrNull(defaultExt_);
  ofn.Flags = flags;

  bool chosen;
  if (const DialogSeam& seam = Seam()) {
    DialogRequest request;
    request.save = save;
    request.owner = ofn.hwndOwner;
    request.title = ofn.lpstrTitle ? ofn.lpstrTitle : "";
    request.filter = FilterFromSystem(ofn.lpstrFilter);
    request.filterIndex = static_cast<int>(ofn.nFilterIndex);
    request.defaultExt = ofn.lpstrDefExt ? ofn.lpstrDefExt : "";
    request.initialDir = ofn.lpstrInitialDir ? ofn.lpstrInitialDir : "";
    request.fileName = ofn.lpstrFile;
    request.flags = ofn.Flags;
    const std::optional<std::string> answer = seam(request);
    // As the system does: a name longer than the buffer is no choice.
    chosen = answer && answer->size() < ofn.nMaxFile;
    if (chosen) {
      // Without clearing, the end of a longer proposed name would remain: "a.txt" over
      // "report.txt" would read "a.txtt.txt".
      std::fill(name.begin(), name.end(), '\0');
      answer->copy(name.data(), ofn.nMaxFile - 1);
    }
  } else {
    chosen = (save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn)) != FALSE;
  }
  // After Cancel or a failure the stored name and filter index stay as they were.
  if (!chosen) return false;
  fileName_ = name.data();
  filterIndex_ = static_cast<int>(ofn.nFilterIndex);
  return true;
}

bool OpenDialog::Execute() { return Run(false, OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER); }

bool SaveDialog::Execute() { return Run(true, OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER); }

bool OpenDialog::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "DefaultExt") SetDefaultExt(reader.String(value));
  else if (name == "Filter") SetFilter(reader.String(value));
  else if (name == "FilterIndex") SetFilterIndex(reader.Integer(value));
  else if (name == "Title") SetTitle(reader.String(value));
  else if (name == "InitialDir") SetInitialDir(reader.String(value));
  else if (name == "FileName") SetFileName(reader.String(value));
  else return Component::SetProperty(name, value, reader);
  return true;
}

}  // namespace classlib
