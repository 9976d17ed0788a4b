// Dragging between controls. A drag has a source control; while it lasts the mouse is captured
// by the source's window, the control under the pointer is asked whether it accepts the drag
// (DragOver: Enter when the pointer comes to it, Move while it stays, Leave when it goes), and
// releasing the button over a control that accepted drops there (DragDrop, in that control's
// client coordinates). Escape, the right button or a lost capture cancel the drag.
#pragma once

#include <windows.h>

#include "classlib/Control.h"

namespace classlib {

class DragManager {
 public:
  // Starts a drag of source, whose system window takes the mouse. With immediate false it
  // becomes a drag only once the mouse has moved threshold pixels (the system's drag distance
  // when negative) from where the drag was asked for; released before that, nothing happened.
  static void BeginDrag(Control& source, bool immediate = true, int threshold = -1);
  // Ends the drag without a drop.
  static void CancelDrag();

  static bool Dragging();  // a drag has begun and not ended
  static bool Pending();   // asked for, waiting for the mouse to move far enough
  static Control* Source();
  static Control* Target();  // the control under the pointer that the drag is over, or none

  // Mouse and key messages of the capturing window while a drag is asked for or going; true
  // when the drag took the message. Called by every control's window procedure.
  static bool HandleMessage(WinControl& receiver, Message& message);

  // The control under a point of the screen: the nearest control of this library at or above
  // the window there, or none.
  static Control* ControlAt(POINT screen);

 private:
  static void DragTo(POINT screen);
  static void Finish(bool drop, POINT screen);
};

}  // namespace classlib
