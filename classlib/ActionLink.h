// The link of a control or menu item to its action: it hears of every change of the action and
// forgets the action when it is freed.
#pragma once

#include <functional>

#include "classlib/Component.h"

namespace classlib {

class Action;

class ActionLink {
 public:
  // changed runs at linking and after every change of the linked action.
  ActionLink(Component& client, std::function<void()> changed) : client_(client), changed_(std::move(changed)) {}
  ActionLink(const ActionLink&) = delete;
  ActionLink& operator=(const ActionLink&) = delete;
  ~ActionLink();

  Action* Get() const;
  void Set(Action* action);

 private:
  Component& client_;
  std::function<void()> changed_;
  ComponentRef<Action> action_;
};

}  // namespace classlib
