// Colours, fonts and owned GDI objects.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace classlib {

class FormReader;
struct PropertyValue;

// An owned GDI object (pen, brush, font, bitmap, region).
template <class H>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(H handle) : handle_(handle) {}
  GdiObject(GdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    GdiObject moved(std::move(other));
    std::swap(handle_, moved.handle_);
    return *this;
  }
  ~GdiObject() {
    if (handle_) DeleteObject(handle_);
  }
  H Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  H handle_ = nullptr;
};

// A colour: one of the system's (which follows the user's scheme) or a fixed one.
class Color {
 public:
  static Color System(int index) { return Color(index, 0); }
  static Color Rgb(COLORREF rgb) { return Color(-1, rgb); }
  COLORREF Value() const { return system_ >= 0 ? GetSysColor(system_) : rgb_; }
  int SystemIndex() const { return system_; }
  bool operator==(const Color&) const = default;

  // "BtnFace", "WindowText", ... or a text "#rrggbb".
  static Color FromProperty(const PropertyValue& value, const FormReader& reader);

 private:
  Color(int system, COLORREF rgb) : system_(system), rgb_(rgb) {}
  int system_;
  COLORREF rgb_;
};

// A brush of a colour, made once per colour and kept while the library is loaded.
HBRUSH BrushOf(Color color);

// A font description and the font made from it.
class Font {
 public:
  const std::string& Name() const { return name_; }
  int Height() const { return height_; }
  Color GetColor() const { return color_; }

  void SetName(const std::string& name);
  void SetHeight(int height);
  void SetColor(Color color) { color_ = color; }
  void SetCharset(BYTE charset);
  void SetStyle(bool bold, bool italic, bool underline, bool strikeOut);

  // The font, made when first asked for after a change.
  HFONT Handle() const;

  // A part of the form resource's "Font.<part>" properties; false for an unknown part.
  bool SetProperty(const std::string& part, const PropertyValue& value, FormReader& reader);

 private:
  void Changed() { handle_ = GdiObject<HFONT>(); }

  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  Color color_ = Color::System(COLOR_WINDOWTEXT);
  BYTE charset_ = DEFAULT_CHARSET;
  bool bold_ = false, italic_ = false, underline_ = false, strikeOut_ = false;
  mutable GdiObject<HFONT> handle_;
};

}  // namespace classlib
