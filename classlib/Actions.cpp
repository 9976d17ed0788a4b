/*
 * Keeps the state of shared commands and pushes its changes to the controls and menu items linked
 * to them. A setter that really alters a value calls Changed, which runs the callbacks registered
 * through AddClient. ActionLink::Set registers such a callback and also runs it at linking, so a
 * new client starts in step. Membership of an action in a list is held on both sides, and
 * SetActionList updates the two together.
 */
#include "classlib/Actions.h"

#include <algorithm>
#include <optional>

#include "classlib/FormResource.h"
#include "classlib/Forms.h"
#include "classlib/ImageList.h"

namespace classlib {

Action::Action() = default;

// Leaves the list while its references still point here: the base destructor would only empty the
// list's entry, and ActionList::Actions dereferences its entries.
Action::~Action() { SetActionList(nullptr); }

void Action::SetCaption(const std::string& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  Changed();
}

void Action::SetHint(const std::string& hint) {
  if (hint_ == hint) return;
  hint_ = hint;
  Changed();
}

void Action::SetImageIndex(int index) {
  if (imageIndex_ == index) return;
  imageIndex_ = index;
  Changed();
}

void Action::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Changed();
}

void Action::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Changed();
}

void Action::SetHelpContext(DWORD context) {
  if (helpContext_ == context) return;
  helpContext_ = context;
  Changed();
}

ActionList* Action::GetActionList() const { return list_.Get(); }

void Action::SetActionList(ActionList* list) {
  if (list_ == list) return;
  if (ActionList* old = list_.Get()) {
    auto& actions = old->actions_;
    actions.erase(std::remove_if(actions.begin(), actions.end(),
                                 [this](const ComponentRef<Action>& a) { return !a || a.Get() == this; }),
                  actions.end());
  }
  list_ = list;
  if (list) list->actions_.push_back(this);
}

bool Action::Execute() {
  if (!enabled_ || !OnExecute) return false;
  // An action of a form is one of the form's own calls: the form outlives it.
  std::optional<Form::InUse> inUse;
  if (auto* form = dynamic_cast<Form*>(Owner())) inUse.emplace(*form);
  OnExecute(*this);
  return true;
}

void Action::AddClient(Component& client, std::function<void()> changed) {
  // Linking a client again replaces its callback, which would otherwise run twice for one change.
  RemoveClient(client);
  clients_.push_back({&client, std::move(changed)});
}

void Action::RemoveClient(Component& client) {
  // Entries of clients freed without unlinking have become none and are swept out too.
  clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                [&](const Client& c) { return !c.client || c.client.Get() == &client; }),
                 clients_.end());
}

void Action::Changed() {
  // A client may unlink itself while it is told; work on a copy.
  const std::vector<Client> clients = clients_;
  // The copied references are registered with their components as well, so a client freed by an
  // earlier callback reads as none and is skipped. One that was only unlinked meanwhile is still
  // told.
  for (const Client& c : clients)
    if (c.client) c.changed();
}

ActionLink::~ActionLink() { Set(nullptr); }

Action* ActionLink::Get() const { return action_.Get(); }

void ActionLink::Set(Action* action) {
  if (action_ == action) return;
  if (Action* old = action_.Get()) old->RemoveClient(client_);
  // Stored before the callback runs, because a callback such as Control::ActionChanged reads the
  // action back through its link. Unlinking runs no callback, so the client keeps its last values.
  action_ = action;
  if (action) {
    action->AddClient(client_, changed_);
    changed_();
  }
}

bool Action::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (SetCommandProperty(*this, name, value, reader)) return true;
  if (name == "OnExecute") OnExecute = reader.Handler<NotifyEvent>(value);
  else return Component::SetProperty(name, value, reader);
  return true;
}

ImageList* ActionList::Images() const { return images_.Get(); }
void ActionList::SetImages(ImageList* images) { images_ = images; }

bool ActionList::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "Images") SetImages(reader.Reference<ImageList>(value));
  else return Component::SetProperty(name, value, reader);
  return true;
}

bool ActionList::AcceptChild(Component& child) {
  auto* action = dynamic_cast<Action*>(&child);
  if (!action) return false;
  // This makes the action a member of the list only; its owner stays the same.
  action->SetActionList(this);
  return true;
}

}  // namespace classlib
