// Forms: the top of a window's control tree, built from the form resources of its class.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Control.h"
#include "classlib/FormResource.h"
#include "classlib/Graphics.h"

namespace classlib {

enum class BorderStyle { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };

class Form : public WinControl {
 public:
  Form();

  // Builds a form of class T: makes it, has it register its handlers and reads its form
  // resources, base class first. A failure frees the half-built form and raises.
  template <class T, class... Args>
  static Owned<T> Create(Args&&... args) {
    Owned<T> form = MakeOwned<T>(std::forward<Args>(args)...);
    form->ReadFormResources();
    return form;
  }
  // The resources of the form's class chain are read in this order.
  virtual void FormResources(std::vector<std::string>& names) const;
  // The handlers that the resources may bind events to.
  virtual void RegisterHandlers(HandlerTable& handlers);
  void ReadFormResources();

  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool preview) { keyPreview_ = preview; }
  classlib::BorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(classlib::BorderStyle style);
  Color GetColor() const { return color_; }
  void SetColor(Color color);
  classlib::Font& GetFont() { return font_; }
  HFONT FontHandle() const { return font_.Handle(); }

  void SetClientWidth(int width);
  void SetClientHeight(int height);

  int PixelsPerInch() const { return pixelsPerInch_; }
  int TextHeight() const { return textHeight_; }
  bool OldCreateOrder() const { return oldCreateOrder_; }

  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  // The control of the form that has the keyboard focus, or none.
  WinControl* ActiveControl() const;

  // Marks one of the form's own calls on the stack for as long as it lives: a window procedure
  // of the form or of one of its controls, an action of the form, or an operation that works on
  // the form. The host may free the form from inside any of them.
  class InUse {
   public:
    explicit InUse(Form& form) : form_(form) { ++form_.inUse_; }
    ~InUse();
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

   private:
    Form& form_;
  };
  // Frees the form at once, or, while one of its own calls is on the stack, when the outermost
  // of them returns. From here on the form is released.
  static void Release(Owned<Form> form);
  bool Released() const { return released_; }

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;
  // Controls become the form's children; components without a window (image lists, actions,
  // menus, dialogs) stand in the form and are only owned by it.
  bool AcceptChild(Component& child) override;

 protected:
  void CreateParams(classlib::CreateParams& params) override;
  void WndProc(Message& message) override;
  void VisibleChanged() override;
  // WM_HELP: shows the help context of the control the request names (or of its nearest
  // parent that has one) or of the menu item it names.
  virtual void WMHelp(Message& message);

 private:
  // The frame that the window's style adds around the client area.
  SIZE FrameSize() const;

  bool keyPreview_ = false;
  classlib::BorderStyle borderStyle_ = classlib::BorderStyle::Sizeable;
  Color color_ = Color::System(COLOR_BTNFACE);
  classlib::Font font_;
  int pixelsPerInch_ = 96;
  int textHeight_ = 13;
  bool oldCreateOrder_ = false;
  int inUse_ = 0;
  bool released_ = false;
  Owned<Form> releasedSelf_;  // a released form that was in use keeps itself until it is not
};

}  // namespace classlib
