// The component tree: every object of a form has an owner that frees it and a name by which
// form resources and code find it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "classlib/Exceptions.h"

namespace classlib {

class Component;
class FormReader;
struct PropertyValue;

// Frees a component in two steps: first its virtual tear-down (system windows, owned
// components) while the object is whole, then the destructor. A derived form's handlers may
// therefore still run while its owned components go.
struct ComponentDeleter {
  void operator()(Component* component) const;
};

template <class T>
using Owned = std::unique_ptr<T, ComponentDeleter>;

// The one place where components are allocated.
template <class T, class... Args>
Owned<T> MakeOwned(Args&&... args) {
  return Owned<T>(new T(std::forward<Args>(args)...));
}

class ComponentRefBase;

class Component {
 public:
  Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  Component* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name);

  // Owned components, in the order they were inserted.
  size_t ComponentCount() const { return components_.size(); }
  Component& Components(size_t index) const { return *components_.at(index); }

  // Takes ownership of a component; it is freed with this one (last inserted first).
  template <class T>
  T& Insert(Owned<T> component) {
    T& result = *component;
    InsertComponent(Owned<Component>(component.release()));
    return result;
  }
  template <class T, class... Args>
  T& Make(Args&&... args) {
    return Insert(MakeOwned<T>(std::forward<Args>(args)...));
  }
  // Frees one owned component now.
  void Free(Component& component);
  // Gives up ownership of a component without freeing it.
  Owned<Component> Remove(Component& component);

  // The owned component of that name (compared without regard to ASCII case), or none.
  Component* FindComponent(std::string_view name) const;
  // The owned component of that name and class; raises if it is missing or of another class.
  template <class T>
  T& Find(std::string_view name) const {
    Component* c = FindComponent(name);
    if (!c) throw Exception("Component " + std::string(name) + " not found in " + name_);
    T* typed = dynamic_cast<T*>(c);
    if (!typed) throw Exception("Component " + std::string(name) + " is not of the class asked for");
    return *typed;
  }

  bool Destroying() const { return destroying_; }
  bool Loading() const { return loading_; }

  // Form resources: sets one property by name. Answers false for a name this class does not
  // know; the reader then reports the error.
  virtual bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader);
  // Form resources: a nested object of the resource is offered to the object that encloses
  // it (a control to its parent, a menu item to its menu). False: it cannot hold it.
  virtual bool AcceptChild(Component& child);
  // Form resources: a part of this object that a resource may open by name (a splitter's
  // panes). None when there is no such part.
  virtual Component* SubObject(const std::string& name);
  // Called on every object a resource touched, after the whole resource has been read.
  virtual void Loaded();
  void SetLoading(bool loading) { loading_ = loading; }

  // First step of freeing (see ComponentDeleter); derived classes extend it and call the base.
  virtual void BeforeDestruction();
  void DestroyComponents();

 private:
  friend class ComponentRefBase;
  void InsertComponent(Owned<Component> component);

  Component* owner_ = nullptr;
  std::string name_;
  std::vector<Owned<Component>> components_;
  std::vector<ComponentRefBase*> refs_;  // references that must forget this component when it goes
  bool destroying_ = false;
  bool loading_ = false;
};

// A reference to a component that is not owned and becomes none when the component is freed.
class ComponentRefBase {
 public:
  ComponentRefBase() = default;
  ComponentRefBase(const ComponentRefBase& other) { Reset(other.target_); }
  ComponentRefBase& operator=(const ComponentRefBase& other) {
    Reset(other.target_);
    return *this;
  }
  ~ComponentRefBase() { Reset(nullptr); }

 protected:
  void Reset(Component* target);
  Component* target_ = nullptr;

 private:
  friend class Component;
};

template <class T>
class ComponentRef : public ComponentRefBase {
 public:
  ComponentRef() = default;
  ComponentRef(T* target) { Reset(target); }
  ComponentRef& operator=(T* target) {
    Reset(target);
    return *this;
  }
  T* Get() const { return static_cast<T*>(target_); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return target_ != nullptr; }
  bool operator==(const T* other) const { return Get() == other; }
};

// ASCII-only case folding, as names in form resources are compared.
bool SameName(std::string_view a, std::string_view b);

}  // namespace classlib
