#include "classlib/FormResource.h"

#include <cctype>
#include <cstdint>
#include <map>
#include <set>

#include "classlib/Application.h"
#include "classlib/Text.h"

namespace classlib {

void RegisterStandardComponentClasses();  // StandardClasses.cpp

namespace {

// Made at first use, so classes can be registered during static initialization, whatever the order
// of the source files.
std::map<std::string, ComponentFactory>& Classes() {
  static std::map<std::string, ComponentFactory> classes;
  return classes;
}

void EnsureStandardClasses() {
  // The initializer of a local static runs once, so later calls cost nothing and do not register
  // the classes again.
  static const bool done = (RegisterStandardComponentClasses(), true);
  (void)done;
}

struct PropertyLine {
  std::string name;
  PropertyValue value;
  // Kept so that an error found while setting the property, long after parsing, can still name its
  // line.
  int line;
};

// One object of the text: a new component (class and name), or a part of the enclosing one
// (name only), or the form itself.
struct ObjectNode {
  std::string className;
  std::string name;
  bool isPart = false;
  int line = 0;
  std::vector<PropertyLine> properties;
  std::vector<ObjectNode> children;
  // Null after parsing; Read fills it in its first pass and uses it in the later ones. The node
  // does not own the component.
  Component* component = nullptr;
};

// The cast matters: the ctype functions are undefined for negative values, which a plain char can
// hold for bytes above 127.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Trim(const std::string& s) { return std::string(TrimAsciiSpace(s)); }

bool IsIdentifier(const std::string& s, bool dotted) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  for (size_t i = 1; i < s.size(); ++i) {
    // A dot must be followed by the start of another identifier, so with dotted set "Font.Size"
    // passes, while "Font.", "A..B" and "A.1" do not.
    if (s[i] == '.' && dotted && i + 1 < s.size() && IsIdentStart(s[i + 1])) continue;
    if (!IsIdentChar(s[i])) return false;
  }
  return true;
}

class Parser {
 public:
  Parser(const std::string& text, const std::string& resource) : text_(text), resource_(resource) {}

  ObjectNode Parse() {
    // The objects not yet closed, outermost first. Properties and new objects go to the last one,
    // and the form ends when the list becomes empty.
    std::vector<ObjectNode*> open;
    ObjectNode root;
    bool haveRoot = false, rootClosed = false;
    std::string line;
    while (NextLine(line)) {
      // A # starts a comment only at the beginning of a line; after a value it is an error.
      if (line.empty() || line[0] == '#') continue;
      if (rootClosed) Fail("Text after the end of the form");
      if (line == "}") {
        if (open.empty()) Fail("Unmatched }");
        open.pop_back();
        if (open.empty()) rootClosed = true;
        continue;
      }
      // Tested before the search for =, so a line ending in { is read as a heading. A quoted value
      // ending in { is not affected, since its line ends with the quote.
      if (line.back() == '{') {
        const std::string head = Trim(line.substr(0, line.size() - 1));
        ObjectNode node;
        node.line = lineNo_;
        // One word names a part of the enclosing object, two give class and name. Further words
        // end up in the name, which then fails the identifier check.
        const size_t space = head.find_first_of(" \t");
        if (space == std::string::npos) {
          node.isPart = true;
          node.name = head;
        } else {
          node.className = head.substr(0, space);
          node.name = Trim(head.substr(space));
        }
        if (!IsIdentifier(node.name, false) || (!node.isPart && !IsIdentifier(node.className, false)))
          Fail("Not an object heading: " + line);
        if (!haveRoot) {
          if (node.isPart || node.className != "form") Fail("A form resource begins with: form <name> {");
          root = std::move(node);
          haveRoot = true;
          open.push_back(&root);
        } else {
          if (open.empty()) Fail("Text after the end of the form");
          if (node.className == "form") Fail("Only the first object is the form");
          auto& siblings = open.back()->children;
          // Growing this vector can move the earlier siblings, but those are closed and no longer
          // in open. Enclosing nodes stay put, because their own vectors do not grow while a child
          // is open.
          siblings.push_back(std::move(node));
          open.push_back(&siblings.back());
        }
        continue;
      }
      // The first = separates name and value, so a quoted value can contain more of them.
      const size_t eq = line.find('=');
      if (eq == std::string::npos) Fail("Not a property, object or }: " + line);
      if (open.empty()) Fail("A property outside the form");
      PropertyLine p;
      p.name = Trim(line.substr(0, eq));
      p.line = lineNo_;
      if (!IsIdentifier(p.name, true)) Fail("Not a property name: " + p.name);
      const std::string rest = line.substr(eq + 1);
      size_t pos = 0;
      p.value = Value(rest, pos);
      SkipSpace(rest, pos);
      if (pos != rest.size()) Fail("Unexpected text after the value: " + rest.substr(pos));
      open.back()->properties.push_back(std::move(p));
    }
    if (!haveRoot) Fail("The resource describes no form");
    if (!open.empty()) Fail("Missing } at the end");
    return root;
  }

 private:
  bool NextLine(std::string& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    // Trimming also removes the carriage return of a Windows line end, and the indentation.
    line = Trim(text_.substr(pos_, end - pos_));
    // This can go one past the end of the text when the last line has no line feed, which is why
    // the test above uses >=.
    pos_ = end + 1;
    ++lineNo_;
    return true;
  }

  static void SkipSpace(const std::string& s, size_t& pos) {
    while (pos < s.size() && IsAsciiSpace(s[pos])) ++pos;
  }

  // Reads one value from pos and leaves pos just behind it; lists call it again for their items.
  // The caller decides what may follow, so Parse itself refuses leftover text.
  PropertyValue Value(const std::string& s, size_t& pos) {
    SkipSpace(s, pos);
    if (pos >= s.size()) Fail("A value is missing");
    PropertyValue v;
    const char c = s[pos];
    if (c == '"') {
      v.kind = PropertyValue::Kind::String;
      ++pos;
      for (;;) {
        if (pos >= s.size()) Fail("Unterminated text");
        char ch = s[pos++];
        if (ch == '"') break;
        if (ch == '\\') {
          if (pos >= s.size()) Fail("Unterminated text");
          ch = s[pos++];
          // Only a quote and a backslash can be escaped, so a path is written with doubled
          // backslashes.
          if (ch != '"' && ch != '\\') Fail(std::string("Unknown escape \\") + ch);
        }
        v.text += ch;
      }
    } else if (c == '[') {
      v.kind = PropertyValue::Kind::List;
      ++pos;
      SkipSpace(s, pos);
      // An empty list is handled here because the loop below begins by reading an item. For the
      // same reason "[1,]" fails: a value is expected after the comma.
      if (pos < s.size() && s[pos] == ']') {
        ++pos;
        return v;
      }
      for (;;) {
        v.items.push_back(Value(s, pos));
        SkipSpace(s, pos);
        if (pos < s.size() && s[pos] == ',') {
          ++pos;
          continue;
        }
        if (pos < s.size() && s[pos] == ']') {
          ++pos;
          break;
        }
        Fail("A list needs , or ]");
      }
    } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      v.kind = PropertyValue::Kind::Integer;
      const bool negative = c == '-';
      if (negative) ++pos;
      if (pos >= s.size() || !std::isdigit(static_cast<unsigned char>(s[pos]))) Fail("Not a number");
      int64_t n = 0;
      while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        n = n * 10 + (s[pos++] - '0');
        // One more than INT32_MAX is let through so that -2147483648 can be read; the check after
        // the sign refuses the positive 2147483648. Testing at each digit also keeps n from
        // overflowing on a long row of digits.
        if (n > int64_t{INT32_MAX} + 1) Fail("Number out of range");
      }
      if (negative) n = -n;
      if (n > INT32_MAX || n < INT32_MIN) Fail("Number out of range");
      // Refuses a number that runs into a word, such as 12px.
      if (pos < s.size() && IsIdentChar(s[pos])) Fail("Not a number");
      v.integer = static_cast<int>(n);
    } else if (IsIdentStart(c)) {
      v.kind = PropertyValue::Kind::Identifier;
      while (pos < s.size() && IsIdentChar(s[pos])) v.text += s[pos++];
    } else {
      Fail(std::string("Not a value: ") + s.substr(pos));
    }
    return v;
  }

  [[noreturn]] void Fail(const std::string& message) const {
    throw EFormResourceError(resource_ + "(" + std::to_string(lineNo_) + "): " + message);
  }

  // Both are references, so the text and the resource name must outlive the parser. Read uses it
  // as a temporary within one expression.
  const std::string& text_;
  const std::string& resource_;
  size_t pos_ = 0;
  int lineNo_ = 0;
};

}  // namespace

bool PropertyValue::IsIdentifier(std::string_view name) const { return kind == Kind::Identifier && text == name; }

// A null result means that no handler has this name; otherwise the pointer leads into the table
// itself.
const std::any* HandlerTable::Lookup(const std::string& name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

void RegisterComponentClass(const std::string& className, ComponentFactory factory) {
  // Registering a name again replaces its earlier factory.
  Classes()[className] = std::move(factory);
}

Owned<Component> CreateComponent(const std::string& className) {
  // Must come before the lookup, or the first form read would not find the standard classes.
  EnsureStandardClasses();
  auto it = Classes().find(className);
  if (it == Classes().end()) throw EFormResourceError("Unknown component class " + className);
  return it->second();
}

FormReader::FormReader(Component& root, const HandlerTable& handlers, std::string resourceName)
    : root_(root), handlers_(handlers), resourceName_(std::move(resourceName)) {}

void FormReader::Fail(const std::string& message) const {
  // Read sets line_ before it handles each heading or property, so a failure raised from within a
  // SetProperty call names the right line.
  throw EFormResourceError(resourceName_ + "(" + std::to_string(line_) + "): " + message);
}

int FormReader::Integer(const PropertyValue& value) const {
  if (value.kind != PropertyValue::Kind::Integer) Fail("A number is needed");
  return value.integer;
}

// Only the unquoted lower-case words count; "true" in quotes is a text and fails.
bool FormReader::Boolean(const PropertyValue& value) const {
  if (value.IsIdentifier("true")) return true;
  if (value.IsIdentifier("false")) return false;
  Fail("true or false is needed");
}

const std::string& FormReader::String(const PropertyValue& value) const {
  if (value.kind != PropertyValue::Kind::String) Fail("A text in quotes is needed");
  return value.text;
}

const std::string& FormReader::Identifier(const PropertyValue& value) const {
  if (value.kind != PropertyValue::Kind::Identifier) Fail("A name is needed");
  return value.text;
}

Component* FormReader::FindReference(const PropertyValue& value) const {
  const std::string& name = Identifier(value);
  // None is reserved for no component, so a component of that name can't be referred to. The root
  // is compared separately, which lets a property name the form itself.
  if (name == "None") return nullptr;
  Component* c = SameName(root_.Name(), name) ? &root_ : root_.FindComponent(name);
  if (!c) Fail("No component named " + name);
  return c;
}

void FormReader::Read(const std::string& text) {
  line_ = 0;
  ObjectNode root = Parser(text, resourceName_).Parse();
  std::vector<ObjectNode*> order;  // every object, enclosing ones first

  // Objects first, so that properties can name any of them.
  std::set<std::string> made;
  auto create = [&](auto& self, ObjectNode& node, Component& enclosing) -> void {
    line_ = node.line;
    if (&node == &root) {
      node.component = &root_;
      root_.SetName(node.name);
    } else if (node.isPart) {
      node.component = enclosing.SubObject(node.name);
      if (!node.component) Fail(enclosing.Name() + " has no part " + node.name);
    } else {
      if (!made.insert(UpperAscii(node.name)).second) Fail("A second component named " + node.name);
      // A later resource of the class chain may open a component of an earlier one again.
      if (Component* existing = root_.FindComponent(node.name)) {
        node.component = existing;
      } else {
        Owned<Component> fresh;
        try {
          fresh = CreateComponent(node.className);
        } catch (const EFormResourceError& e) {
          Fail(e.Message());
        }
        fresh->SetName(node.name);
        fresh->SetLoading(true);
        node.component = &root_.Insert(std::move(fresh));
        if (!enclosing.AcceptChild(*node.component))
          Fail(enclosing.Name() + " cannot hold " + node.name + " of class " + node.className);
      }
    }
    node.component->SetLoading(true);
    order.push_back(&node);
    for (ObjectNode& child : node.children) self(self, child, *node.component);
  };
  create(create, root, root_);

  for (ObjectNode* node : order) {
    for (const PropertyLine& p : node->properties) {
      line_ = p.line;
      if (!node->component->SetProperty(p.name, p.value, *this))
        Fail("Unknown property " + p.name + " of " + node->name);
    }
  }
  for (ObjectNode* node : order) node->component->Loaded();
}

std::string LoadTextResource(const std::string& resourceName) {
  const HMODULE module = Application::Module();
  HRSRC found = FindResourceA(module, resourceName.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!found) throw EFormResourceError("Resource " + resourceName + " not found");
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) throw EFormResourceError("Resource " + resourceName + " cannot be read");
  // The size is passed because resource data need not end with a zero. The string is a copy, and
  // the locked data needs no release.
  return std::string(static_cast<const char*>(data), SizeofResource(module, found));
}

void ReadFormResources(Component& root, const std::vector<std::string>& resourceNames, const HandlerTable& handlers) {
  for (const std::string& name : resourceNames) FormReader(root, handlers, name).Read(LoadTextResource(name));
}

}  // namespace classlib
