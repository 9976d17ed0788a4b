#include "classlib/Panels.h"

#include <algorithm>

#include "classlib/FormResource.h"
#include "classlib/GdiScope.h"

namespace classlib {

namespace {

PanelBorder ReadBorder(const PropertyValue& value, FormReader& reader) {
  return reader.Enum<PanelBorder>(value, {{"None", PanelBorder::None},
                                          {"Flat", PanelBorder::Flat},
                                          {"Raised", PanelBorder::Raised},
                                          {"Lowered", PanelBorder::Lowered}});
}

// Draws one border line and shrinks r by a pixel on each side, so the caller goes on with the area
// inside it. None leaves r as it was.
void DrawBorder(HDC dc, RECT& r, PanelBorder border, bool outer) {
  switch (border) {
    case PanelBorder::None:
      return;
    case PanelBorder::Flat:
      FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
      break;
    case PanelBorder::Raised:
      DrawEdge(dc, &r, outer ? BDR_RAISEDOUTER : BDR_RAISEDINNER, BF_RECT);
      break;
    case PanelBorder::Lowered:
      DrawEdge(dc, &r, outer ? BDR_SUNKENOUTER : BDR_SUNKENINNER, BF_RECT);
      break;
  }
  InflateRect(&r, -1, -1);
}

}  // namespace

// ------------------------------------------------------------------------------- Panel ---

Panel::Panel() { SetBounds(0, 0, 185, 41); }

// Borders take room from the children, so a change needs a new layout as well as a repaint.
void Panel::BordersChanged() {
  AlignControls();
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

void Panel::SetBorderOuter(PanelBorder border) {
  outer_ = border;
  BordersChanged();
}

void Panel::SetBorderInner(PanelBorder border) {
  inner_ = border;
  BordersChanged();
}

void Panel::SetBorderWidth(int width) {
  borderWidth_ = std::max(width, 0);
  BordersChanged();
}

void Panel::SetColor(Color color) {
  color_ = color;
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

// Each visible border counts one pixel, which must agree with what DrawBorder takes off in Paint.
// A raised outer border, a width of 2 and a lowered inner border give 1 + 2 + 1 = 4.
int Panel::BorderThickness() const {
  return (outer_ != PanelBorder::None ? 1 : 0) + borderWidth_ + (inner_ != PanelBorder::None ? 1 : 0);
}

RECT Panel::AlignRect() const {
  RECT r = WinControl::AlignRect();
  const int b = BorderThickness();
  r.left += b;
  r.top += b;
  // Keeps the rectangle from turning inside out on a tiny panel: with a left edge at 0, 6 pixels
  // of width and a thickness of 4, left is 4 and right becomes 4, not 2.
  r.right = std::max(r.left, r.right - b);
  r.bottom = std::max(r.top, r.bottom - b);
  return r;
}

void Panel::CreateParams(classlib::CreateParams& params) {
  WinControl::CreateParams(params);
  params.style |= WS_CLIPCHILDREN;
  // The caption is centred and the borders follow the edges, so any change of size must repaint
  // the whole panel; the two redraw styles see to that.
  params.classStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
}

void Panel::Paint(HDC dc) {
  RECT r{};
  GetClientRect(Handle(), &r);
  FillRect(dc, &r, BrushOf(color_));
  DrawBorder(dc, r, outer_, true);
  InflateRect(&r, -borderWidth_, -borderWidth_);
  DrawBorder(dc, r, inner_, false);
  if (!Caption().empty()) {
    const SelectedObject font(dc, GetFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, Caption().c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

void Panel::WndProc(Message& m) {
  switch (m.msg) {
    case WM_ERASEBKGND:
      m.result = 1;
      return;
    case WM_PAINT: {
      const PaintDC dc(Handle());
      Paint(dc);
      return;
    }
    default:
      WinControl::WndProc(m);
  }
}

bool Panel::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "BorderOuter") SetBorderOuter(ReadBorder(value, reader));
  else if (name == "BorderInner") SetBorderInner(ReadBorder(value, reader));
  else if (name == "BorderWidth") SetBorderWidth(reader.Integer(value));
  else if (name == "Color") SetColor(Color::FromProperty(value, reader));
  else return WinControl::SetProperty(name, value, reader);
  return true;
}

// ---------------------------------------------------------------------------- Splitter ---

Splitter::Splitter() : pane1_(MakeOwned<Panel>()), pane2_(MakeOwned<Panel>()) {
  SetBounds(0, 0, 200, 100);
  for (Panel* pane : {pane1_.get(), pane2_.get()}) {
    pane->SetBorderOuter(PanelBorder::None);
    pane->SetParent(this);
  }
  pane1_->SetName("Pane1");
  pane2_->SetName("Pane2");
}

// The panes go while the splitter is whole; its layout sees them gone, not going.
Splitter::~Splitter() {
  pane2_.reset();
  pane1_.reset();
}

void Splitter::SetOrientation(SplitterOrientation orientation) {
  orientation_ = orientation;
  AlignControls();
}

void Splitter::SetBarSize(int size) {
  barSize_ = std::max(size, 0);
  AlignControls();
}

void Splitter::SetPosition(int position) {
  // Only the lower bound is applied to the stored value. A position beyond the present size is
  // kept, so it takes effect again once the splitter is large enough, and a form resource may give
  // size, orientation and position in any order.
  position_ = std::max(position, 0);
  AlignControls();
}

int Splitter::Extent() const {
  const SIZE size = ClientSize();
  return orientation_ == SplitterOrientation::Horizontal ? size.cx : size.cy;
}

// The inner max keeps the upper limit from falling below the lower one, which std::clamp does not
// allow. With an extent of 200 and a bar of 4, a position of 300 becomes 196; with an extent of 3
// it becomes 0.
int Splitter::ClampedPosition() const { return std::clamp(position_, 0, std::max(0, Extent() - barSize_)); }

RECT Splitter::BarRect() const {
  const SIZE size = ClientSize();
  const int p = ClampedPosition();
  if (orientation_ == SplitterOrientation::Horizontal) return {p, 0, p + barSize_, size.cy};
  return {0, p, size.cx, p + barSize_};
}

void Splitter::SetHotSpotVisible(bool visible) {
  hotSpotVisible_ = visible;
  if (HandleAllocated()) {
    const RECT bar = BarRect();
    InvalidateRect(Handle(), &bar, TRUE);
  }
}

RECT Splitter::HotSpotRect() const {
  if (!hotSpotVisible_) return {};
  // As long as a few grips and the arrow need, and never longer than the bar.
  constexpr int kLength = 60;
  RECT r = BarRect();
  if (orientation_ == SplitterOrientation::Horizontal) {
    const int length = std::min<int>(kLength, r.bottom - r.top);
    r.top += (r.bottom - r.top - length) / 2;
    r.bottom = r.top + length;
  } else {
    const int length = std::min<int>(kLength, r.right - r.left);
    r.left += (r.right - r.left - length) / 2;
    r.right = r.left + length;
  }
  return r;
}

void Splitter::PaintHotSpot(HDC dc) const {
  RECT spot = HotSpotRect();
  if (IsRectEmpty(&spot)) return;
  const bool horizontal = orientation_ == SplitterOrientation::Horizontal;
  DrawEdge(dc, &spot, EDGE_RAISED, BF_RECT | BF_ADJUST);
  if (IsRectEmpty(&spot)) return;
  // Across: the room inside the edges; along: from the spot's start to its end.
  const int across0 = horizontal ? spot.left : spot.top, across1 = horizontal ? spot.right : spot.bottom;
  const int along0 = horizontal ? spot.top : spot.left, along1 = horizontal ? spot.bottom : spot.right;
  auto fill = [&](int along, int across, int alongSize, int acrossSize, int colour) {
    const RECT r = horizontal ? RECT{across, along, across + acrossSize, along + alongSize}
                              : RECT{along, across, along + alongSize, across + acrossSize};
    FillRect(dc, &r, GetSysColorBrush(colour));
  };
  // A triangle in the middle, pointing at the first pane, in the text colour.
  const int depth = std::max(1, across1 - across0);
  const int middle = (along0 + along1) / 2;
  for (int i = 0; i < depth; ++i) fill(middle - i, across0 + i, 2 * i + 1, 1, COLOR_BTNTEXT);
  // Grip dots on either side of it, raised like the bar.
  const int centre = (across0 + across1) / 2;
  for (int along = along0 + 2; along + 2 < along1; along += 4) {
    if (along + 2 >= middle - depth - 1 && along <= middle + depth + 1) continue;
    fill(along, centre - 1, 1, 1, COLOR_BTNHIGHLIGHT);
    fill(along + 1, centre, 1, 1, COLOR_BTNSHADOW);
  }
}

void Splitter::AlignControls() {
  // The pane tests matter in the destructor, where resetting one pane can ask for a layout while
  // the pointer is already empty.
  if (!pane1_ || !pane2_ || Loading() || Destroying()) return;
  const SIZE size = ClientSize();
  const RECT bar = BarRect();
  if (orientation_ == SplitterOrientation::Horizontal) {
    pane1_->PlaceAt(0, 0, bar.left, size.cy);
    // A splitter narrower than its bar would give a negative width here; the second pane gets 0
    // instead.
    pane2_->PlaceAt(bar.right, 0, std::max<int>(size.cx - bar.right, 0), size.cy);
  } else {
    pane1_->PlaceAt(0, 0, size.cx, bar.top);
    pane2_->PlaceAt(0, bar.bottom, size.cx, std::max<int>(size.cy - bar.bottom, 0));
  }
  if (HandleAllocated()) InvalidateRect(Handle(), &bar, TRUE);
}

// Lets a form resource reach the panes the splitter made itself; other names yield none.
Component* Splitter::SubObject(const std::string& name) {
  if (name == "Pane1") return pane1_.get();
  if (name == "Pane2") return pane2_.get();
  return nullptr;
}

void Splitter::CreateParams(classlib::CreateParams& params) {
  WinControl::CreateParams(params);
  params.style |= WS_CLIPCHILDREN;
}

void Splitter::WndProc(Message& m) {
  const bool horizontal = orientation_ == SplitterOrientation::Horizontal;
  const POINT at{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
  switch (m.msg) {
    case WM_LBUTTONDOWN: {
      const RECT bar = BarRect();
      if (PtInRect(&bar, at)) {
        dragging_ = true;
        grabOffset_ = (horizontal ? at.x : at.y) - ClampedPosition();
        SetCapture(Handle());
        return;
      }
      break;
    }
    case WM_MOUSEMOVE:
      if (dragging_) {
        SetPosition((horizontal ? at.x : at.y) - grabOffset_);
        position_ = ClampedPosition();
        return;
      }
      break;
    case WM_LBUTTONUP:
      if (dragging_) {
        dragging_ = false;
        ReleaseCapture();
        return;
      }
      break;
    case WM_CAPTURECHANGED:
      dragging_ = false;
      break;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(m.wParam) == Handle() && LOWORD(m.lParam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        p = ScreenToClient(p);
        const RECT bar = BarRect();
        if (PtInRect(&bar, p)) {
          SetCursor(LoadCursor(nullptr, horizontal ? IDC_SIZEWE : IDC_SIZENS));
          m.result = TRUE;
          return;
        }
      }
      break;
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(Handle(), &r);
      FillRect(reinterpret_cast<HDC>(m.wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      m.result = 1;
      return;
    }
    case WM_PAINT: {
      const PaintDC dc(Handle());
      RECT bar = BarRect();
      FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &bar, BDR_RAISEDINNER, BF_RECT);
      PaintHotSpot(dc);
      return;
    }
    default:
      break;
  }
  WinControl::WndProc(m);
}

bool Splitter::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "Orientation")
    SetOrientation(reader.Enum<SplitterOrientation>(
        value, {{"Horizontal", SplitterOrientation::Horizontal}, {"Vertical", SplitterOrientation::Vertical}}));
  else if (name == "BarSize") SetBarSize(reader.Integer(value));
  else if (name == "Position") SetPosition(reader.Integer(value));
  else if (name == "HotSpotVisible") SetHotSpotVisible(reader.Boolean(value));
  else return WinControl::SetProperty(name, value, reader);
  return true;
}

}  // namespace classlib
