// Actions: a command with its caption, hint, image and enabled state, which buttons and menu
// items linked to it show and run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Control.h"
#include "classlib/FormResource.h"

namespace classlib {

class ActionList;
class ImageList;

class Action : public Component {
 public:
  Action();
  ~Action() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  DWORD HelpContext() const { return helpContext_; }
  void SetHelpContext(DWORD context);

  ActionList* GetActionList() const;
  void SetActionList(ActionList* list);

  // Runs OnExecute with the action as sender, when the action is enabled and has a handler;
  // true when it ran.
  bool Execute();
  NotifyEvent OnExecute;

  // Controls and menu items linked to the action hear of every change.
  void AddClient(Component& client, std::function<void()> changed);
  void RemoveClient(Component& client);

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;

 private:
  void Changed();

  std::string caption_;
  std::string hint_;
  int imageIndex_ = -1;
  bool enabled_ = true;
  bool visible_ = true;
  DWORD helpContext_ = 0;
  ComponentRef<ActionList> list_;
  struct Client {
    ComponentRef<Component> client;
    std::function<void()> changed;
  };
  std::vector<Client> clients_;
};

// The properties that actions and menu items share, as form resources name them.
template <class T>
bool SetCommandProperty(T& target, const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "Caption") target.SetCaption(reader.String(value));
  else if (name == "Hint") target.SetHint(reader.String(value));
  else if (name == "ImageIndex") target.SetImageIndex(reader.Integer(value));
  else if (name == "Enabled") target.SetEnabled(reader.Boolean(value));
  else if (name == "Visible") target.SetVisible(reader.Boolean(value));
  else if (name == "HelpContext") target.SetHelpContext(static_cast<DWORD>(reader.Integer(value)));
  else return false;
  return true;
}

class ActionList : public Component {
 public:
  ImageList* Images() const;
  void SetImages(ImageList* images);

  size_t ActionCount() const { return actions_.size(); }
  Action& Actions(size_t index) const { return *actions_.at(index); }

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;
  bool AcceptChild(Component& child) override;

 private:
  friend class Action;
  ComponentRef<ImageList> images_;
  std::vector<ComponentRef<Action>> actions_;
};

}  // namespace classlib
