#include "classlib/Menus.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "classlib/Actions.h"
#include "classlib/Application.h"
#include "classlib/FormResource.h"
#include "classlib/GdiScope.h"
#include "classlib/Handle.h"
#include "classlib/ImageList.h"
#include "classlib/Scope.h"

namespace classlib {

namespace {

std::map<UINT, MenuItem*>& Commands() {
  static std::map<UINT, MenuItem*> commands;
  return commands;
}

UINT NewCommand(MenuItem* item) {
  static UINT next = 100;
  auto& commands = Commands();
  // Command numbers are 16 bits in WM_COMMAND; numbers of freed items come round again.
  for (;;) {
    const UINT id = next;
    // With 100 still taken when the counter wraps after 0xFFF0, the next turn of the loop tries
    // 101.
    next = next >= 0xFFF0 ? 100 : next + 1;
    if (!commands.count(id)) {
      commands[id] = item;
      return id;
    }
  }
}

PopupMenu::Tracker& CurrentTracker() {
  static PopupMenu::Tracker tracker;
  return tracker;
}

LRESULT CALLBACK CommandWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A zero high word and no control handle mark a menu choice. A number whose item has gone since
  // the posting finds nothing and is dropped.
  if (msg == WM_COMMAND && HIWORD(wParam) == 0 && lParam == 0) {
    // A C++ exception must not unwind through the system code that called this procedure.
    try {
      if (MenuItem* item = MenuItem::FromCommand(LOWORD(wParam))) item->Click();
    } catch (...) {
      Application::HandleException();
    }
    return 0;
  }
  return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

// ---------------------------------------------------------------------------- MenuItem ---

MenuItem::MenuItem() : command_(NewCommand(this)) {}

MenuItem::~MenuItem() {
  if (parent_) parent_->Remove(*this);
  // Children outlive their parent here and are only cut loose, or their own destructors would call
  // Remove on a dead object.
  for (MenuItem* child : items_) child->parent_ = nullptr;
  Commands().erase(command_);
}

MenuItem* MenuItem::FromCommand(UINT command) {
  auto it = Commands().find(command);
  return it == Commands().end() ? nullptr : it->second;
}

Action* MenuItem::GetAction() const { return action_.Get(); }

void MenuItem::SetAction(Action* action) { action_.Set(action); }

// Copies the action's state over the item's own; without an action the item keeps what it has.
void MenuItem::ActionChanged() {
  const Action* action = action_.Get();
  if (!action) return;
  caption_ = action->Caption();
  hint_ = action->Hint();
  imageIndex_ = action->ImageIndex();
  enabled_ = action->Enabled();
  visible_ = action->Visible();
  helpContext_ = action->HelpContext();
}

void MenuItem::Add(MenuItem& item) {
  if (&item == this) throw Exception("A menu item cannot hold itself");
  // Leaving the old parent first keeps an item in one list at a time; adding it again to the same
  // parent moves it to the end.
  if (item.parent_) item.parent_->Remove(item);
  items_.push_back(&item);
  item.parent_ = this;
}

void MenuItem::Remove(MenuItem& item) {
  items_.erase(std::remove(items_.begin(), items_.end(), &item), items_.end());
  item.parent_ = nullptr;
}

PopupMenu* MenuItem::Menu() const {
  const MenuItem* top = this;
  while (top->parent_) top = top->parent_;
  return top->menu_;
}

void MenuItem::Click() {
  if (Action* action = action_.Get()) action->Execute();
  else if (OnClick) OnClick(*this);
}

bool MenuItem::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (SetCommandProperty(*this, name, value, reader)) return true;
  if (name == "AutoHotkeys") SetAutoHotkeys(reader.Boolean(value));
  else if (name == "Action") SetAction(reader.Reference<Action>(value));
  else if (name == "OnClick") OnClick = reader.Handler<NotifyEvent>(value);
  else return Component::SetProperty(name, value, reader);
  return true;
}

bool MenuItem::AcceptChild(Component& child) {
  auto* item = dynamic_cast<MenuItem*>(&child);
  if (!item) return false;
  Add(*item);
  return true;
}

// --------------------------------------------------------------------------- PopupMenu ---

PopupMenu::PopupMenu() : root_(MakeOwned<MenuItem>()) { root_->menu_ = this; }

PopupMenu::~PopupMenu() = default;

ImageList* PopupMenu::Images() const { return images_.Get(); }
void PopupMenu::SetImages(ImageList* images) { images_ = images; }

PopupMenu::Tracker PopupMenu::SetTracker(Tracker tracker) {
  return std::exchange(CurrentTracker(), std::move(tracker));
}

namespace {

constexpr const char* CommandClass = "Zentrel.MenuCommands";
HWND commandWindow = nullptr;

}  // namespace

HWND PopupMenu::CommandWindow() {
  if (!commandWindow) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CommandWindowProc;
    wc.hInstance = Application::Module();
    wc.lpszClassName = CommandClass;
    RegisterClassExA(&wc);
    commandWindow = CreateWindowExA(0, CommandClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  }
  if (!IsWindow(commandWindow)) throw Exception("The menu command window is gone");
  return commandWindow;
}

void PopupMenu::DestroyCommandWindow() {
  if (commandWindow) DestroyWindow(commandWindow);
  commandWindow = nullptr;
  UnregisterClassA(CommandClass, Application::Module());
}

void PopupMenu::Build(HMENU menu, MenuItem& parent) {
  for (MenuItem* item : parent.items_) {
    if (!item->Visible()) continue;
    if (item->Caption() == "-") {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const UINT state = item->Enabled() ? MF_ENABLED : MF_GRAYED;
    if (item->Count() > 0) {
      // The submenu is the menu's once appended; until then, a failure frees it here.
      UniqueMenu sub(CreatePopupMenu());
      Build(sub.Get(), *item);
      if (AppendMenuA(menu, MF_POPUP | MF_STRING | state, reinterpret_cast<UINT_PTR>(sub.Get()),
                      item->Caption().c_str()))
        sub.Release();
    } else {
      AppendMenuA(menu, MF_STRING | state, item->Command(), item->Caption().c_str());
    }
    ImageList* images = images_.Get();
    if (images && item->ImageIndex() >= 0 && item->ImageIndex() < images->Count()) {
      const ClientDC screen(nullptr);
      const MemoryDC dc(screen);
      const HBITMAP bitmap = CreateCompatibleBitmap(screen, images->Width(), images->Height());
      std::shared_ptr<void> owned(bitmap, [](void* b) { DeleteObject(static_cast<HBITMAP>(b)); });
      {
        const SelectedObject drawn(dc, bitmap);
        RECT r{0, 0, images->Width(), images->Height()};
        FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
        images->Draw(dc, item->ImageIndex(), 0, 0);
      }
      bitmaps_.push_back(std::move(owned));
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_BITMAP;
      info.hbmpItem = bitmap;
      SetMenuItemInfoA(menu, static_cast<UINT>(GetMenuItemCount(menu) - 1), TRUE, &info);
    }
  }
}

void PopupMenu::Popup(int x, int y, Component& component) {
  // Set first, so that it is in place when OnPopup runs.
  popupComponent_ = &component;
  Popup(x, y);
}

void PopupMenu::Popup(int x, int y) {
  if (OnPopup) OnPopup(*this);
  const HWND owner = CommandWindow();
  const UniqueMenu menu(CreatePopupMenu());
  if (!menu) RaiseLastOSError("Cannot make the popup menu " + Name());
  bitmaps_.clear();
  Build(menu.Get(), *root_);
  const ScopedValue open(menu_, menu.Get(), nullptr);
  UINT command = 0;
  if (const Tracker& tracker = CurrentTracker()) command = tracker(menu.Get(), POINT{x, y}, owner);
  else
    command = static_cast<UINT>(
        TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, x, y, 0, owner, nullptr));
  // As the system does for a chosen entry: the command comes through the queue.
  if (command) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

bool PopupMenu::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "Images") SetImages(reader.Reference<ImageList>(value));
  else if (name == "AutoPopup") SetAutoPopup(reader.Boolean(value));
  else if (name == "OnPopup") OnPopup = reader.Handler<NotifyEvent>(value);
  else return Component::SetProperty(name, value, reader);
  return true;
}

bool PopupMenu::AcceptChild(Component& child) {
  auto* item = dynamic_cast<MenuItem*>(&child);
  if (!item) return false;
  // The root itself is never shown; its children are the menu's top entries.
  root_->Add(*item);
  return true;
}

}  // namespace classlib
