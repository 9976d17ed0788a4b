// The system's own controls: static text, a push button with a picture, a progress bar.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

#include "classlib/Control.h"
#include "classlib/ImageList.h"

namespace classlib {

enum class TextAlignment { Left, Center, Right };
enum class StaticBorder { None, Single, Sunken };

// A STATIC control; it takes clicks and right clicks itself.
class StaticText : public WinControl {
 public:
  StaticText();

  // Sized to its caption whenever the caption changes.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool automatic);
  StaticBorder BorderStyle() const { return border_; }
  void SetBorderStyle(StaticBorder border);
  TextAlignment Alignment() const { return alignment_; }
  void SetAlignment(TextAlignment alignment);
  // Whether & in the caption marks an access key.
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool show);
  // The control its access key moves the focus to.
  WinControl* FocusControl() const { return focusControl_.Get(); }
  void SetFocusControl(WinControl* control) { focusControl_ = control; }

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;

 protected:
  void CreateParams(classlib::CreateParams& params) override;
  void WndProc(Message& message) override;
  void CaptionChanged() override;
  void HandleCreated() override;

 private:
  void AdjustSize();

  bool autoSize_ = true;
  StaticBorder border_ = StaticBorder::None;
  TextAlignment alignment_ = TextAlignment::Left;
  bool showAccelChar_ = true;
  ComponentRef<WinControl> focusControl_;
};

// A push button that shows a picture left of its caption; drawn by the library on the
// system's BUTTON control.
class BitButton : public WinControl {
 public:
  BitButton();

  // The picture, from a picture resource holding one picture of any size.
  void SetGlyph(const std::string& resourceName);
  void SetGlyph(const Picture& picture);
  bool HasGlyph() const { return glyph_.Count() > 0; }

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;

 protected:
  void CreateParams(classlib::CreateParams& params) override;
  void WndProc(Message& message) override;

 private:
  void Draw(const DRAWITEMSTRUCT& item);

  ImageList glyph_;
};

enum class ProgressOrientation { Horizontal, Vertical };

// The common controls' progress bar with its position shown as a percentage text on it.
class ProgressBar : public WinControl {
 public:
  ProgressBar();

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // A range whose ends are swapped is taken the right way round; the position stays within.
  void SetRange(int min, int max);
  // The other end follows one set past it.
  void SetMin(int min) { SetRange(min, std::max(min, max_)); }
  void SetMax(int max) { SetRange(std::min(min_, max), max); }
  void SetPosition(int position);
  int Step() const { return step_; }
  void SetStep(int step) { step_ = step; }
  void StepIt() { SetPosition(static_cast<int>(std::min<long long>(static_cast<long long>(position_) + step_, max_))); }
  bool ShowText() const { return showText_; }
  void SetShowText(bool show);
  ProgressOrientation Orientation() const { return orientation_; }
  void SetOrientation(ProgressOrientation orientation);
  void SetBarColor(COLORREF color);

  // How far the position is along the range, 0 to 100.
  int Percent() const;
  // The text shown on the bar ("40%"), also the window's text; empty without ShowText.
  std::string PercentText() const;

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;

 protected:
  void CreateParams(classlib::CreateParams& params) override;
  void WndProc(Message& message) override;
  void HandleCreated() override;

 private:
  void Update();

  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int step_ = 10;
  bool showText_ = false;
  ProgressOrientation orientation_ = ProgressOrientation::Horizontal;
  COLORREF barColor_ = CLR_DEFAULT;
};

}  // namespace classlib
