/*
 * Maintains the ownership tree and the references that forget a freed component. Freeing through
 * ComponentDeleter runs BeforeDestruction on the whole object, then frees the owned components
 * from the last inserted back, then runs the destructor, which empties the references still
 * pointing at the object. Insertion and removal change owner_ and components_ together, so a
 * component has at most one owner.
 */
#include "classlib/Component.h"

#include <algorithm>

#include "classlib/Application.h"
#include "classlib/Text.h"

namespace classlib {

void ComponentDeleter::operator()(Component* component) const {
  if (!component) return;
  // The tear-down runs while the object is whole. Freeing cannot fail, so what the tear-down
  // raises goes to the application's handler, as from a window procedure.
  try {
    component->BeforeDestruction();
  } catch (...) {
    Application::HandleException();
  }
  component->DestroyComponents();
  delete component;
}

Component::Component() = default;

Component::~Component() {
  destroying_ = true;
  // Finds nothing left after ComponentDeleter; a component destroyed directly, such as one on the
  // stack, frees its owned components here.
  DestroyComponents();
  // Cleared directly, because ComponentRefBase::Reset would erase from refs_ while this loop walks
  // it.
  for (ComponentRefBase* ref : refs_) ref->target_ = nullptr;
  refs_.clear();
}

void Component::SetName(std::string name) { name_ = std::move(name); }

void Component::InsertComponent(Owned<Component> component) {
  if (component->owner_) throw Exception("Component " + component->name_ + " has an owner already");
  component->owner_ = this;
  components_.push_back(std::move(component));
}

Owned<Component> Component::Remove(Component& component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](const Owned<Component>& c) { return c.get() == &component; });
  if (it == components_.end()) throw Exception("Component " + component.name_ + " is not owned by " + name_);
  Owned<Component> taken = std::move(*it);
  components_.erase(it);
  taken->owner_ = nullptr;
  return taken;
}

void Component::Free(Component& component) { Remove(component).reset(); }

void Component::DestroyComponents() {
  // Each component leaves the list before it is freed, so code run by its tear-down cannot find it
  // here, and the list is looked at afresh each time round.
  while (!components_.empty()) {
    Owned<Component> last = std::move(components_.back());
    components_.pop_back();
    last->owner_ = nullptr;
    last.reset();
  }
}

Component* Component::FindComponent(std::string_view name) const {
  // Unnamed components have an empty name; without this test a search for one would find the first
  // of them.
  if (name.empty()) return nullptr;
  for (const Owned<Component>& c : components_)
    if (SameName(c->name_, name)) return c.get();
  return nullptr;
}

bool Component::SetProperty(const std::string&, const PropertyValue&, FormReader&) { return false; }
bool Component::AcceptChild(Component&) { return false; }
Component* Component::SubObject(const std::string&) { return nullptr; }
void Component::Loaded() { loading_ = false; }
void Component::BeforeDestruction() { destroying_ = true; }

void ComponentRefBase::Reset(Component* target) {
  if (target_ == target) return;
  if (target_) {
    auto& refs = target_->refs_;
    refs.erase(std::remove(refs.begin(), refs.end(), this), refs.end());
  }
  target_ = target;
  if (target_) target_->refs_.push_back(this);
}

bool SameName(std::string_view a, std::string_view b) { return SameAscii(a, b); }

}  // namespace classlib
