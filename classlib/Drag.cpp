#include "classlib/Drag.h"

#include <cstdlib>
#include <exception>

#include "classlib/Scope.h"

namespace classlib {

namespace {

// At most one of pending and dragging is true. The accepted flag is the current target's latest
// answer and is reset when the target changes.
struct DragSession {
  ComponentRef<Control> source;
  ComponentRef<Control> target;
  HWND capture = nullptr;
  bool pending = false;
  bool dragging = false;
  bool finishing = false;
  bool accepted = false;
  POINT start{};
  POINT last{};
  int threshold = 0;
};

DragSession& Session() {
  static DragSession session;
  return session;
}

// Where the last mouse message a control received happened, on the screen: where a drag
// that the press asks for starts from.
POINT lastMouse{};

bool IsClientMouseMessage(UINT msg) {
  return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEWHEEL && msg != WM_MOUSEHWHEEL;
}

POINT MessagePoint(HWND window, LPARAM lParam) {
  // The casts to short keep the sign: under capture the pointer can be left of or above the
  // window, and 0xFFFB must read as -5, not 65531.
  POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ::ClientToScreen(window, &p);
  return p;
}

}  // namespace

void DragManager::BeginDrag(Control& source, bool immediate, int threshold) {
  DragSession& s = Session();
  // The earlier drag is ended first, so its source still gets its EndDrag.
  if (s.pending || s.dragging) CancelDrag();
  WinControl* window = dynamic_cast<WinControl*>(&source);
  if (!window) window = source.Parent();
  if (!window) throw Exception("Control " + source.Name() + " cannot be dragged without a window");
  s.source = &source;
  s.target = nullptr;
  s.capture = window->Handle();
  s.accepted = false;
  s.start = lastMouse;
  s.last = lastMouse;
  s.threshold = threshold >= 0 ? threshold : GetSystemMetrics(SM_CXDRAG);
  s.pending = !immediate;
  s.dragging = immediate;
  // Taking the capture comes last: the window that loses it is told at once, and HandleMessage
  // then compares the new owner with the session's capture.
  SetCapture(s.capture);
}

void DragManager::CancelDrag() {
  DragSession& s = Session();
  if (s.pending || s.dragging) Finish(false, s.last);
}

bool DragManager::Dragging() { return Session().dragging; }
bool DragManager::Pending() { return Session().pending; }
Control* DragManager::Source() { return Session().source.Get(); }
Control* DragManager::Target() { return Session().target.Get(); }

Control* DragManager::ControlAt(POINT screen) { return WinControl::FindControl(WindowFromPoint(screen)); }

bool DragManager::HandleMessage(WinControl& receiver, Message& m) {
  const HWND window = receiver.HandleAllocated() ? receiver.Handle() : nullptr;
  // Recorded even when no drag is going, so that BeginDrag called from a press handler knows where
  // the press was.
  if (window && IsClientMouseMessage(m.msg)) lastMouse = MessagePoint(window, m.lParam);
  DragSession& s = Session();
  if (!s.pending && !s.dragging) return false;
  if (m.msg == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
    CancelDrag();
    return true;
  }
  if (m.msg == WM_CAPTURECHANGED) {
    if (!s.finishing && reinterpret_cast<HWND>(m.lParam) != s.capture) CancelDrag();
    return false;
  }
  if (window != s.capture || !IsClientMouseMessage(m.msg)) return false;
  if (!s.source) {
    CancelDrag();
    return true;
  }
  const POINT p = lastMouse;
  switch (m.msg) {
    case WM_MOUSEMOVE:
      if (s.pending) {
        // The drag waits while both distances are below the threshold: with 4, a move by (3, 3)
        // still waits and one by (4, 0) starts it.
        if (std::abs(p.x - s.start.x) < s.threshold && std::abs(p.y - s.start.y) < s.threshold) return true;
        s.pending = false;
        s.dragging = true;
      }
      DragTo(p);
      return true;
    case WM_LBUTTONUP:
      // A release at a new point asks the control there first, so that the drop rests on an answer
      // for that point. A drag still pending ends without a drop.
      if (s.dragging && (p.x != s.last.x || p.y != s.last.y || !s.target)) DragTo(p);
      Finish(s.dragging, p);
      return true;
    case WM_RBUTTONDOWN:
      CancelDrag();
      return true;
    default:
      return true;
  }
}

void DragManager::DragTo(POINT screen) {
  DragSession& s = Session();
  s.last = screen;
  Control* target = ControlAt(screen);
  Control* old = s.target.Get();
  DragState state = DragState::Move;
  // Moving from one control to another sends Leave to the old one before Enter to the new one. The
  // old answer is dropped, so it can't count for the new target.
  if (target != old) {
    s.target = target;
    s.accepted = false;
    if (old) {
      const POINT c = old->ScreenToClient(screen);
      old->DragOver(*s.source, c.x, c.y, DragState::Leave);
    }
    state = DragState::Enter;
  }
  if (target && s.source) {
    const POINT c = target->ScreenToClient(screen);
    s.accepted = target->DragOver(*s.source, c.x, c.y, state);
  }
  SetCursor(LoadCursor(nullptr, s.accepted ? IDC_ARROW : IDC_NO));
}

void DragManager::Finish(bool drop, POINT screen) {
  DragSession& s = Session();
  const ComponentRef<Control> source = s.source;
  Control* over = s.target.Get();
  const bool accepted = s.accepted;
  const HWND capture = s.capture;
  s.pending = s.dragging = false;
  s.source = nullptr;
  s.target = nullptr;
  s.capture = nullptr;
  s.accepted = false;
  {
    const ScopedFlag finishing(s.finishing);
    if (GetCapture() == capture) ReleaseCapture();
  }
  if (!source) return;

  Control* target = drop && accepted ? over : nullptr;
  POINT c{};
  std::exception_ptr failure;
  try {
    if (target) {
      c = target->ScreenToClient(screen);
      target->DragDrop(*source, c.x, c.y);
    } else if (over) {
      const POINT o = over->ScreenToClient(screen);
      over->DragOver(*source, o.x, o.y, DragState::Leave);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (source) source->EndDrag(target, c.x, c.y);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace classlib
