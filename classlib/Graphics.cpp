/*
 * Turns resource values into colours and fonts and supplies the GDI objects made from them.
 * Colours are either system indexes, resolved when used, or fixed RGB values. BrushOf keeps one
 * brush for each fixed colour, while a Font drops its handle on a change and makes a new one at
 * the next Handle call.
 */
#include "classlib/Graphics.h"

#include <cstring>
#include <map>

#include "classlib/FormResource.h"
#include "classlib/Text.h"

namespace classlib {

namespace {

struct NamedColor {
  const char* name;
  Color color;
};

// Names are matched exactly, case included. System entries hold an index, not a value, so they
// follow the user's scheme.
const NamedColor kColors[] = {
    {"BtnFace", Color::System(COLOR_BTNFACE)},
    {"BtnText", Color::System(COLOR_BTNTEXT)},
    {"BtnShadow", Color::System(COLOR_BTNSHADOW)},
    {"BtnHighlight", Color::System(COLOR_BTNHIGHLIGHT)},
    {"Window", Color::System(COLOR_WINDOW)},
    {"WindowText", Color::System(COLOR_WINDOWTEXT)},
    {"GrayText", Color::System(COLOR_GRAYTEXT)},
    {"Highlight", Color::System(COLOR_HIGHLIGHT)},
    {"HighlightText", Color::System(COLOR_HIGHLIGHTTEXT)},
    {"InfoBk", Color::System(COLOR_INFOBK)},
    {"Black", Color::Rgb(RGB(0, 0, 0))},
    {"White", Color::Rgb(RGB(255, 255, 255))},
    {"Navy", Color::Rgb(RGB(0, 0, 128))},
    {"Red", Color::Rgb(RGB(255, 0, 0))},
    {"Green", Color::Rgb(RGB(0, 128, 0))},
};

}  // namespace

// A string has to be "#rrggbb", and other kinds are read as an identifier from the table. No
// colour is returned after either Fail, so it must raise.
Color Color::FromProperty(const PropertyValue& value, const FormReader& reader) {
  if (value.kind == PropertyValue::Kind::String) {
    if (const auto rgb = ParseHashRgb(value.text)) return Rgb(*rgb);
    reader.Fail("Not a colour: " + value.text);
  }
  const std::string& id = reader.Identifier(value);
  for (const NamedColor& c : kColors)
    if (id == c.name) return c.color;
  reader.Fail("Unknown colour " + id);
}

// The brush is lent: callers must not delete it, since it belongs to the system or to the map
// here.
HBRUSH BrushOf(Color color) {
  if (color.SystemIndex() >= 0) return GetSysColorBrush(color.SystemIndex());
  static std::map<COLORREF, GdiObject<HBRUSH>> brushes;
  // A new colour gets an empty entry first. If making the brush fails, the entry stays empty and
  // the next call tries again.
  auto& brush = brushes[color.Value()];
  if (!brush) brush = GdiObject<HBRUSH>(CreateSolidBrush(color.Value()));
  return brush.Get();
}

// Changed deletes the font made so far, so an HFONT taken from Handle earlier must not be used
// after this or the other setters that call it.
void Font::SetName(const std::string& name) {
  name_ = name;
  Changed();
}

void Font::SetHeight(int height) {
  height_ = height;
  Changed();
}

void Font::SetCharset(BYTE charset) {
  charset_ = charset;
  Changed();
}

void Font::SetStyle(bool bold, bool italic, bool underline, bool strikeOut) {
  bold_ = bold;
  italic_ = italic;
  underline_ = underline;
  strikeOut_ = strikeOut;
  Changed();
}

HFONT Font::Handle() const {
  if (!handle_) {
    LOGFONTA lf{};
    // A negative height means character height without internal leading: the default -11 is about
    // 8 points at 96 dpi (11 * 72 / 96 = 8.25).
    lf.lfHeight = height_;
    lf.lfWeight = bold_ ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic_;
    lf.lfUnderline = underline_;
    lf.lfStrikeOut = strikeOut_;
    lf.lfCharSet = charset_;
    lf.lfQuality = DEFAULT_QUALITY;
    // Copies at most 31 characters; the structure starts zeroed, so the last one stays NUL and a
    // longer name is cut.
    std::strncpy(lf.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
    handle_ = GdiObject<HFONT>(CreateFontIndirectA(&lf));
  }
  return handle_.Get();
}

bool Font::SetProperty(const std::string& part, const PropertyValue& value, FormReader& reader) {
  if (part == "Name") SetName(reader.String(value));
  else if (part == "Height") SetHeight(reader.Integer(value));
  else if (part == "Color") SetColor(Color::FromProperty(value, reader));
  else if (part == "Charset")
    SetCharset(reader.Enum<BYTE>(value, {{"Default", static_cast<BYTE>(DEFAULT_CHARSET)},
                                         {"Ansi", static_cast<BYTE>(ANSI_CHARSET)},
                                         {"Symbol", static_cast<BYTE>(SYMBOL_CHARSET)},
                                         {"Oem", static_cast<BYTE>(OEM_CHARSET)}}));
  else if (part == "Style") {
    if (value.kind != PropertyValue::Kind::List) reader.Fail("Font.Style takes a list");
    // The list replaces the whole style: one with just Bold turns the other three off, and an
    // empty one clears all four. SetStyle runs after the loop, so an unknown name leaves the font
    // as it was.
    bool b = false, i = false, u = false, s = false;
    for (const PropertyValue& item : value.items) {
      const std::string& id = reader.Identifier(item);
      if (id == "Bold") b = true;
      else if (id == "Italic") i = true;
      else if (id == "Underline") u = true;
      else if (id == "StrikeOut") s = true;
      else reader.Fail("Unknown font style " + id);
    }
    SetStyle(b, i, u, s);
  } else return false;
  return true;
}

}  // namespace classlib
