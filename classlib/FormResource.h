// Form resources: the text that describes a form's components, their properties and the
// handlers their events go to. One resource per form class, kept under resources/forms/ and
// embedded as RCDATA by resources/forms.rc.
//
// The text, line by line ('#' starts a comment line, blank lines are ignored):
//
//   form frmMain {                 the form itself, given its name
//     Caption = "Main"             a property: Name = value
//     Font.Height = -11            a property of a part, by a dotted name
//     Options = [RowSelect, Editing]
//     OnKeyDown = FormKeyDown      an event: the name of a handler the form class registered
//     Panel Panel1 {               a new component: class name, then its name
//       Align = Top
//     }
//     Splitter Splitter1 {
//       Pane1 {                    a part of the enclosing object, opened by name
//         StaticText StaticText1 {
//         }
//       }
//     }
//   }
//
// Values: whole numbers (32-bit signed), "text" (with \" and \\), identifiers (enumeration
// values, true and false, names of components) and [lists] of them. Every component that a
// resource makes is owned by the form and offered to the object that encloses it in the text;
// properties are set in the order they stand, after all of the resource's components exist, so
// that a property may name a component that stands further down.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Exceptions.h"

namespace classlib {

// A fault in a form resource: an unknown class, property or handler, a value of the wrong kind.
class EFormResourceError : public Exception {
 public:
  using Exception::Exception;
};

struct PropertyValue {
  enum class Kind { Integer, String, Identifier, List };
  Kind kind = Kind::Integer;
  int integer = 0;
  std::string text;  // the string, or the identifier
  std::vector<PropertyValue> items;

  bool IsIdentifier(std::string_view name) const;
};

// Handlers of a form class, by name. A handler is held as the std::function type of the event
// it serves, so that binding it to an event of another shape is an error at load.
class HandlerTable {
 public:
  template <class F>
  void Add(const std::string& name, F handler) {
    handlers_[name] = std::move(handler);
  }
  // A member function of the form, bound to the form object.
  template <class C, class R, class... A>
  void Add(const std::string& name, C* object, R (C::*method)(A...)) {
    handlers_[name] = std::function<R(A...)>(
        [object, method](A... args) -> R { return (object->*method)(std::forward<A>(args)...); });
  }
  const std::any* Lookup(const std::string& name) const;

 private:
  std::map<std::string, std::any> handlers_;
};

// What a property setter gets besides the value: the form being read and its handlers.
class FormReader {
 public:
  FormReader(Component& root, const HandlerTable& handlers, std::string resourceName);

  Component& Root() const { return root_; }

  // Reads one resource text into the root and the components it makes.
  void Read(const std::string& text);

  // Values of the kinds setters need; each raises EFormResourceError for another kind.
  int Integer(const PropertyValue& value) const;
  bool Boolean(const PropertyValue& value) const;
  const std::string& String(const PropertyValue& value) const;
  const std::string& Identifier(const PropertyValue& value) const;
  // An identifier out of a table of names.
  template <class E>
  E Enum(const PropertyValue& value, std::initializer_list<std::pair<const char*, E>> names) const {
    const std::string& id = Identifier(value);
    for (const auto& [name, e] : names)
      if (id == name) return e;
    Fail("Unknown value " + id);
  }
  // A component of the form named by the value, of class T; "None" gives none.
  template <class T>
  T* Reference(const PropertyValue& value) const {
    Component* c = FindReference(value);
    if (!c) return nullptr;
    T* typed = dynamic_cast<T*>(c);
    if (!typed) Fail("Component " + value.text + " is not of the class this property takes");
    return typed;
  }
  // The registered handler named by the value, of the event type F.
  template <class F>
  F Handler(const PropertyValue& value) const {
    const std::any* handler = handlers_.Lookup(Identifier(value));
    if (!handler) Fail("Unknown handler " + value.text);
    const F* typed = std::any_cast<F>(handler);
    if (!typed) Fail("Handler " + value.text + " does not fit this event");
    return *typed;
  }

  [[noreturn]] void Fail(const std::string& message) const;

 private:
  Component* FindReference(const PropertyValue& value) const;

  Component& root_;
  const HandlerTable& handlers_;
  std::string resourceName_;
  int line_ = 0;
};

using ComponentFactory = std::function<Owned<Component>()>;

// Makes the class known to form resources by the name they use for it.
void RegisterComponentClass(const std::string& className, ComponentFactory factory);
template <class T>
void RegisterComponentClass(const std::string& className) {
  RegisterComponentClass(className, [] { return Owned<Component>(MakeOwned<T>().release()); });
}
// A new component of a registered class; EFormResourceError for an unknown class.
Owned<Component> CreateComponent(const std::string& className);

// The text of an RCDATA resource of the module that holds this code (the DLL in the product,
// the test program in tests). Raises EFormResourceError when it is missing.
std::string LoadTextResource(const std::string& resourceName);

// Reads the named form resources into root, in order.
void ReadFormResources(Component& root, const std::vector<std::string>& resourceNames, const HandlerTable& handlers);

}  // namespace classlib
