// Containers of the library's own: a panel with borders and a splitter of two panes.
#pragma once

#include <windows.h>

#include "classlib/Control.h"
#include "classlib/Graphics.h"

namespace classlib {

enum class PanelBorder { None, Flat, Raised, Lowered };

class Panel : public WinControl {
 public:
  Panel();

  PanelBorder BorderOuter() const { return outer_; }
  PanelBorder BorderInner() const { return inner_; }
  void SetBorderOuter(PanelBorder border);
  void SetBorderInner(PanelBorder border);
  // Room between the outer and the inner border.
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);
  Color GetColor() const { return color_; }
  void SetColor(Color color);

  // The client area less the borders.
  RECT AlignRect() const override;

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;

 protected:
  void CreateParams(classlib::CreateParams& params) override;
  void WndProc(Message& message) override;

 private:
  int BorderThickness() const;
  void Paint(HDC dc);
  void BordersChanged();

  PanelBorder outer_ = PanelBorder::Raised;
  PanelBorder inner_ = PanelBorder::None;
  int borderWidth_ = 0;
  Color color_ = Color::System(COLOR_BTNFACE);
};

// Horizontal: the two panes side by side, the bar between them upright; Vertical: one pane
// above the other.
enum class SplitterOrientation { Horizontal, Vertical };

class Splitter : public WinControl {
 public:
  Splitter();
  ~Splitter() override;

  // The left or upper pane, and the right or lower one; resources open them as Pane1 and Pane2.
  Panel& Pane1() { return *pane1_; }
  Panel& Pane2() { return *pane2_; }

  SplitterOrientation Orientation() const { return orientation_; }
  void SetOrientation(SplitterOrientation orientation);
  // The bar's thickness and its distance from the left (or top) edge, in pixels. The bar
  // stays inside the splitter however small it becomes.
  int BarSize() const { return barSize_; }
  void SetBarSize(int size);
  int Position() const { return position_; }
  void SetPosition(int position);
  // Where the bar is now, in client coordinates.
  RECT BarRect() const;
  // The hot spot: a grip drawn in the middle of the bar, pointing at the first pane. It marks
  // the bar for the eye only; a press on it drags the bar like anywhere else.
  bool HotSpotVisible() const { return hotSpotVisible_; }
  void SetHotSpotVisible(bool visible);
  // Where it is drawn, in client coordinates; empty while it is hidden.
  RECT HotSpotRect() const;

  void AlignControls() override;
  Component* SubObject(const std::string& name) override;
  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;

 protected:
  void CreateParams(classlib::CreateParams& params) override;
  void WndProc(Message& message) override;

 private:
  int Extent() const;
  int ClampedPosition() const;
  void PaintHotSpot(HDC dc) const;

  Owned<Panel> pane1_;
  Owned<Panel> pane2_;
  SplitterOrientation orientation_ = SplitterOrientation::Horizontal;
  int barSize_ = 4;
  int position_ = 100;
  bool hotSpotVisible_ = false;
  bool dragging_ = false;
  int grabOffset_ = 0;
};

}  // namespace classlib
