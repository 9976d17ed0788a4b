// Popup menus: a real menu built when it opens, whose items take caption, hint, image and
// enabled state from their actions. The menu remembers the component it was opened for.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Control.h"

namespace classlib {

class Action;
class ImageList;
class PopupMenu;

class MenuItem : public Component {
 public:
  MenuItem();
  ~MenuItem() override;

  // The caption, "-" for a separator.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index) { imageIndex_ = index; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  DWORD HelpContext() const { return helpContext_; }
  void SetHelpContext(DWORD context) { helpContext_ = context; }
  // Whether the library may pick access keys itself; it never does, the captions carry theirs.
  bool AutoHotkeys() const { return autoHotkeys_; }
  void SetAutoHotkeys(bool automatic) { autoHotkeys_ = automatic; }

  Action* GetAction() const;
  void SetAction(Action* action);

  size_t Count() const { return items_.size(); }
  MenuItem& Items(size_t index) const { return *items_.at(index); }
  void Add(MenuItem& item);
  void Remove(MenuItem& item);
  MenuItem* ParentItem() const { return parent_; }
  // The menu this item belongs to, or none.
  PopupMenu* Menu() const;

  // The command number the item's entry carries while a menu is open.
  UINT Command() const { return command_; }
  static MenuItem* FromCommand(UINT command);

  // Executes the linked action, else runs OnClick.
  void Click();
  NotifyEvent OnClick;

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;
  bool AcceptChild(Component& child) override;

 private:
  friend class PopupMenu;
  void ActionChanged();

  std::string caption_;
  std::string hint_;
  int imageIndex_ = -1;
  bool enabled_ = true;
  bool visible_ = true;
  bool autoHotkeys_ = true;
  DWORD helpContext_ = 0;
  UINT command_ = 0;
  ActionLink action_{*this, [this] { ActionChanged(); }};
  MenuItem* parent_ = nullptr;
  PopupMenu* menu_ = nullptr;
  std::vector<MenuItem*> items_;
};

class PopupMenu : public Component {
 public:
  PopupMenu();
  ~PopupMenu() override;

  MenuItem& Items() { return *root_; }
  ImageList* Images() const;
  void SetImages(ImageList* images);
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool automatic) { autoPopup_ = automatic; }

  // The component the menu was last opened for; it stays until the next opening.
  Component* PopupComponent() const { return popupComponent_.Get(); }
  void SetPopupComponent(Component* component) { popupComponent_ = component; }

  // Opens the menu at a point of the screen for a component; the chosen item's command
  // arrives as WM_COMMAND at the library's menu window, through the message queue.
  void Popup(int x, int y, Component& component);
  void Popup(int x, int y);
  NotifyEvent OnPopup;

  // The open menu, as the system shows it; valid while tracking.
  HMENU Handle() const { return menu_; }

  // Replaces the system's tracking of an open menu (TrackPopupMenu): given the menu and the
  // point, it answers the command chosen, 0 for none. Tests choose an item this way.
  using Tracker = std::function<UINT(HMENU menu, POINT at, HWND owner)>;
  static Tracker SetTracker(Tracker tracker);
  // The window that popup menus' commands are sent to.
  static HWND CommandWindow();
  static void DestroyCommandWindow();

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;
  bool AcceptChild(Component& child) override;

 private:
  void Build(HMENU menu, MenuItem& parent);

  Owned<MenuItem> root_;
  ComponentRef<ImageList> images_;
  ComponentRef<Component> popupComponent_;
  bool autoPopup_ = true;
  HMENU menu_ = nullptr;
  std::vector<std::shared_ptr<void>> bitmaps_;  // images of the open menu's entries
};

}  // namespace classlib
