#include "classlib/StdControls.h"

#include <commctrl.h>

#include <cstdio>

#include "classlib/FormResource.h"
#include "classlib/GdiScope.h"
#include "classlib/Graphics.h"
#include "classlib/Handle.h"

namespace classlib {

namespace {

TextAlignment ReadAlignment(const PropertyValue& value, FormReader& reader) {
  return reader.Enum<TextAlignment>(
      value, {{"Left", TextAlignment::Left}, {"Center", TextAlignment::Center}, {"Right", TextAlignment::Right}});
}

}  // namespace

// -------------------------------------------------------------------------- StaticText ---

StaticText::StaticText() { SetBounds(0, 0, 65, 17); }

// Turning it on measures at once; turning it off leaves the control at its present size.
void StaticText::SetAutoSize(bool automatic) {
  autoSize_ = automatic;
  AdjustSize();
}

void StaticText::SetBorderStyle(StaticBorder border) {
  if (border_ == border) return;
  border_ = border;
  // The border reaches the window only through the style set in CreateParams, so the window is
  // made anew. The test above spares that work when nothing changes.
  RecreateWnd();
}

void StaticText::SetAlignment(TextAlignment alignment) {
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  RecreateWnd();
}

void StaticText::SetShowAccelChar(bool show) {
  if (showAccelChar_ == show) return;
  showAccelChar_ = show;
  RecreateWnd();
}

void StaticText::CreateParams(classlib::CreateParams& params) {
  WinControl::CreateParams(params);
  params.systemClass = "STATIC";
  params.style |= SS_NOTIFY;
  params.style |= alignment_ == TextAlignment::Center  ? SS_CENTER
                  : alignment_ == TextAlignment::Right ? SS_RIGHT
                                                       : SS_LEFT;
  if (border_ == StaticBorder::Sunken) params.style |= SS_SUNKEN;
  if (border_ == StaticBorder::Single) params.style |= WS_BORDER;
  if (!showAccelChar_) params.style |= SS_NOPREFIX;
}

void StaticText::CaptionChanged() {
  WinControl::CaptionChanged();
  AdjustSize();
}

// AdjustSize does nothing while there is no window, so a caption or AutoSize set earlier is
// measured here.
void StaticText::HandleCreated() { AdjustSize(); }

void StaticText::AdjustSize() {
  if (!autoSize_ || Loading() || !HandleAllocated()) return;
  HWND window = Handle();
  RECT text{0, 0, 0, 0};
  {
    const ClientDC dc(window);
    const SelectedObject font(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0)));
    const std::string caption = Caption().empty() ? " " : Caption();
    DrawTextA(dc, caption.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE | (showAccelChar_ ? 0 : DT_NOPREFIX));
  }
  RECT w{}, c{};
  GetWindowRect(window, &w);
  GetClientRect(window, &c);
  const int frameX = (w.right - w.left) - c.right, frameY = (w.bottom - w.top) - c.bottom;
  SetBounds(Left(), Top(), text.right + frameX, text.bottom + frameY);
}

void StaticText::WndProc(Message& m) {
  if (m.msg == CN_COMMAND) {
    if (HIWORD(m.wParam) == STN_CLICKED) Click();
    else if (HIWORD(m.wParam) == STN_DBLCLK && OnDblClick) OnDblClick(*this);
    return;
  }
  WinControl::WndProc(m);
}

bool StaticText::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "AutoSize") SetAutoSize(reader.Boolean(value));
  else if (name == "BorderStyle")
    SetBorderStyle(reader.Enum<StaticBorder>(
        value, {{"None", StaticBorder::None}, {"Single", StaticBorder::Single}, {"Sunken", StaticBorder::Sunken}}));
  else if (name == "Alignment") SetAlignment(ReadAlignment(value, reader));
  else if (name == "ShowAccelChar") SetShowAccelChar(reader.Boolean(value));
  else if (name == "FocusControl") SetFocusControl(reader.Reference<WinControl>(value));
  else return WinControl::SetProperty(name, value, reader);
  return true;
}

// --------------------------------------------------------------------------- BitButton ---

BitButton::BitButton() {
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

void BitButton::SetGlyph(const std::string& resourceName) {
  const std::vector<Picture> pictures = LoadPictures(resourceName);
  // Draw shows image 0 alone, so a resource with none or several pictures is refused before the
  // present glyph is touched.
  if (pictures.size() != 1) throw Exception("A glyph resource holds one picture: " + resourceName);
  SetGlyph(pictures.front());
}

void BitButton::SetGlyph(const Picture& picture) {
  // An image list holds pictures of one size, so the size is set to the new picture's before it is
  // added; clearing keeps the new picture at index 0.
  glyph_.SetSize(picture.width, picture.height);
  glyph_.Clear();
  glyph_.Add(picture);
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

void BitButton::CreateParams(classlib::CreateParams& params) {
  WinControl::CreateParams(params);
  params.systemClass = "BUTTON";
  // Owner drawing makes the system ask for each repaint; the request arrives as CN_DRAWITEM and
  // Draw answers it.
  params.style |= BS_PUSHBUTTON | BS_OWNERDRAW;
}

void BitButton::Draw(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool pushed = item.itemState & ODS_SELECTED;
  const bool disabled = item.itemState & ODS_DISABLED;
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));

  // The focus rectangle drawn last takes no font, so the button's font stays selected to the end.
  const SelectedObject font(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(item.hwndItem, WM_GETFONT, 0, 0)));
  RECT text{0, 0, 0, 0};
  DrawTextA(dc, Caption().c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
  const int glyphW = HasGlyph() ? glyph_.Width() : 0;
  const int spacing = HasGlyph() && !Caption().empty() ? 4 : 0;
  const int total = glyphW + spacing + text.right;
  const int shift = pushed ? 1 : 0;
  int x = r.left + ((r.right - r.left) - total) / 2 + shift;
  const int midY = r.top + (r.bottom - r.top) / 2 + shift;
  if (HasGlyph()) {
    const int y = midY - glyph_.Height() / 2;
    if (disabled) {
      // The system's own greyed picture, embossed from the glyph's mask, as users know it.
      const UniqueIcon icon(ImageList_GetIcon(glyph_.Handle(), 0, ILD_TRANSPARENT));
      DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon.Get()), 0, x, y, glyph_.Width(), glyph_.Height(),
                 DST_ICON | DSS_DISABLED);
    } else {
      ImageList_Draw(glyph_.Handle(), 0, dc, x, y, ILD_TRANSPARENT);
    }
    x += glyphW + spacing;
  }
  RECT textRect{x, midY - text.bottom / 2, x + text.right, midY - text.bottom / 2 + text.bottom};
  SetBkMode(dc, TRANSPARENT);
  if (disabled) {
    OffsetRect(&textRect, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextA(dc, Caption().c_str(), -1, &textRect, DT_SINGLELINE);
    OffsetRect(&textRect, -1, -1);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  }
  DrawTextA(dc, Caption().c_str(), -1, &textRect, DT_SINGLELINE);
  if (item.itemState & ODS_FOCUS) {
    RECT focus = item.rcItem;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(dc, &focus);
  }
}

void BitButton::WndProc(Message& m) {
  switch (m.msg) {
    case CN_COMMAND:
      if (HIWORD(m.wParam) == BN_CLICKED) Click();
      return;
    case CN_DRAWITEM:
      Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam));
      m.result = TRUE;
      return;
    case WM_LBUTTONDBLCLK:
      // An owner-drawn button turns a quick second click into a double click; it is a click.
      m.msg = WM_LBUTTONDOWN;
      DefaultHandler(m);
      return;
    default:
      WinControl::WndProc(m);
  }
}

bool BitButton::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "Glyph") {
    try {
      SetGlyph(reader.String(value));
    } catch (const EFormResourceError&) {
      throw;
    } catch (const Exception& e) {
      reader.Fail(e.Message());
    }
  } else return WinControl::SetProperty(name, value, reader);
  return true;
}

// ------------------------------------------------------------------------- ProgressBar ---

ProgressBar::ProgressBar() { SetBounds(0, 0, 150, 16); }

void ProgressBar::SetRange(int min, int max) {
  // Bounds given in the wrong order are swapped, since std::clamp needs min_ not above max_.
  // SetRange(100, 0) gives 0 to 100, and a position of 150 then drops to 100.
  if (min > max) std::swap(min, max);
  min_ = min;
  max_ = max;
  position_ = std::clamp(position_, min_, max_);
  Update();
}

void ProgressBar::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  Update();
}

void ProgressBar::SetShowText(bool show) {
  showText_ = show;
  Update();
}

void ProgressBar::SetOrientation(ProgressOrientation orientation) {
  if (orientation_ == orientation) return;
  orientation_ = orientation;
  RecreateWnd();
}

void ProgressBar::SetBarColor(COLORREF color) {
  barColor_ = color;
  // Without a window the colour just stays in the field, and HandleCreated sends it later.
  if (HandleAllocated()) SendMessageA(Handle(), PBM_SETBARCOLOR, 0, static_cast<LPARAM>(color));
}

// Rounds down: position 30 in a range of 20 to 60 is 10 * 100 / 40 = 25, and 2 out of 3 is 66. An
// empty range counts as 0, which also avoids dividing by zero. The arithmetic is 64-bit because a
// wide range, or the product with 100, can exceed an int.
int ProgressBar::Percent() const {
  if (max_ <= min_) return 0;
  const long long done = static_cast<long long>(position_) - min_;
  const long long range = static_cast<long long>(max_) - min_;
  return static_cast<int>(done * 100 / range);
}

std::string ProgressBar::PercentText() const {
  if (!showText_) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", Percent());
  return text;
}

void ProgressBar::CreateParams(classlib::CreateParams& params) {
  WinControl::CreateParams(params);
  params.systemClass = PROGRESS_CLASSA;
  if (orientation_ == ProgressOrientation::Vertical) params.style |= PBS_VERTICAL;
  params.caption = PercentText();
}

void ProgressBar::HandleCreated() {
  // CLR_DEFAULT means no colour was chosen, and the control keeps its own.
  if (barColor_ != CLR_DEFAULT) SendMessageA(Handle(), PBM_SETBARCOLOR, 0, static_cast<LPARAM>(barColor_));
  Update();
}

// Brings the window in line with the fields. The range goes first, because the control limits a
// position to the range it has at that moment.
void ProgressBar::Update() {
  if (!HandleAllocated()) return;
  HWND window = Handle();
  SendMessageA(window, PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SendMessageA(window, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
  SetWindowTextA(window, PercentText().c_str());
  // The percent text lies over the bar, so the whole control is repainted, even if the bar itself
  // would redraw only a part.
  InvalidateRect(window, nullptr, FALSE);
}

void ProgressBar::WndProc(Message& m) {
  if (m.msg == WM_PAINT && showText_) {
    const PaintDC dc(Handle());
    // The bar paints itself into the given device context; the text goes on top.
    Message paint{WM_PAINT, reinterpret_cast<WPARAM>(dc.Get()), 0, 0};
    DefaultHandler(paint);
    RECT r{};
    GetClientRect(Handle(), &r);
    const std::string text = PercentText();
    const SelectedObject font(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(Handle(), WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextA(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    m.result = 0;
    return;
  }
  WinControl::WndProc(m);
}

bool ProgressBar::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "Min") SetMin(reader.Integer(value));
  else if (name == "Max") SetMax(reader.Integer(value));
  else if (name == "Position") SetPosition(reader.Integer(value));
  else if (name == "Step") SetStep(reader.Integer(value));
  else if (name == "ShowText") SetShowText(reader.Boolean(value));
  else if (name == "Orientation")
    SetOrientation(reader.Enum<ProgressOrientation>(
        value, {{"Horizontal", ProgressOrientation::Horizontal}, {"Vertical", ProgressOrientation::Vertical}}));
  else if (name == "BarColor") SetBarColor(Color::FromProperty(value, reader).Value());
  else return WinControl::SetProperty(name, value, reader);
  return true;
}

}  // namespace classlib
