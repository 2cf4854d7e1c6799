// Controls: the control tree, windowed controls over Win32 windows with one
// dispatch chain, and the message-handler tables that classes fill by message number.
#include "framework/Controls.h"

#include <algorithm>
#include <exception>

#include "framework/DeviceContext.h"
#include "framework/ForeignParent.h"
#include "framework/Properties.h"
#include "framework/SysError.h"

namespace {

// The control whose window CreateWindowExA is making on this thread: it is bound
// to the window at the window's first message (which comes before WM_NCCREATE).
thread_local TWinControl* creatingControl = nullptr;
// An exception raised while handling WM_NCCREATE or WM_CREATE of our own
// creation: it fails the creation and is raised again by the creator.
thread_local std::exception_ptr creationError;
// True only while CreateWnd's CreateWindowExA call runs on this thread. StaticWndProc turns an
// exception from WM_NCCREATE or WM_CREATE into a failed creation only then. CreateWnd saves and
// restores it around the call, so a window created during another's creation gives back the outer
// value when it finishes.
thread_local bool inCreation = false;

// The executable's module: window classes are registered in it and windows are created with it, so
// a class name is looked up in this module only.
HINSTANCE ModuleInstance() { return GetModuleHandleA(nullptr); }

// Mouse messages pack each coordinate as a signed 16-bit value. The int16 cast keeps negative
// positions, such as a captured mouse left of the window: a low word of 65531 becomes -5, not
// 65531.
std::int32_t MouseX(LPARAM lParam) { return static_cast<std::int16_t>(LOWORD(lParam)); }
std::int32_t MouseY(LPARAM lParam) { return static_cast<std::int16_t>(HIWORD(lParam)); }

// A window without border, caption or scroll bars: its client area is all of it, so its
// frame has nothing to paint.
bool HasNoFrame(HWND window) {
  // The window rectangle is in screen coordinates. MapWindowPoints with a count of 2 moves both
  // corners of the client rectangle to the screen so the two can be compared. If either query
  // fails the answer is false, so the default frame painting still runs.
  RECT outer{}, client{};
  if (!GetWindowRect(window, &outer) || !GetClientRect(window, &client)) return false;
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return EqualRect(&outer, &client) != FALSE;
}

// The children of parent come first in its stacking order, top down, in this order.
bool InStackingOrder(HWND parent, const std::vector<HWND>& children) {
  // GW_CHILD gives the topmost child and GW_HWNDNEXT the next one down. Only the first
  // children.size() windows are checked, so children beyond the list don't matter. An empty list
  // always matches.
  HWND next = GetWindow(parent, GW_CHILD);
  for (HWND child : children) {
    if (child != next) return false;
    next = GetWindow(next, GW_HWNDNEXT);
  }
  return true;
}

}  // namespace

// Searches this map, then each parent map in turn. The first match wins, so an entry in a derived
// class's map overrides a base entry for the same message. A null result sends the message to
// DefaultHandler.
TMessageMap::Method TMessageMap::Find(UINT message) const {
  for (const TMessageMap* map = this; map != nullptr; map = map->parent_) {
    for (const Entry& entry : map->entries_) {
      if (entry.message == message) return entry.method;
    }
  }
  return nullptr;
}

// Mouse messages carry the button and Shift/Ctrl states as MK_ flags in wParam. Alt is not among
// them, so it is read with GetKeyState, whose negative result means the key is down.
TShiftState MouseShiftState(WPARAM keys) {
  TShiftState shift;
  if (keys & MK_SHIFT) shift.Include(ssShift);
  if (keys & MK_CONTROL) shift.Include(ssCtrl);
  if (keys & MK_LBUTTON) shift.Include(ssLeft);
  if (keys & MK_RBUTTON) shift.Include(ssRight);
  if (keys & MK_MBUTTON) shift.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  return shift;
}

// Every state comes from GetKeyState: the keyboard as of the message now being processed, not the
// live keyboard.
TShiftState KeyShiftState() {
  TShiftState shift;
  if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  if (GetKeyState(VK_LBUTTON) < 0) shift.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) shift.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) shift.Include(ssMiddle);
  return shift;
}

// The overload is picked by the TAlign argument type. The name/value table is built once, on the
// first call, and shared by all later calls.
const TEnumInfo& EnumInfoOf(TAlign) {
  static const TEnumInfo info("TAlign", {{"alNone", alNone},
                                         {"alTop", alTop},
                                         {"alBottom", alBottom},
                                         {"alLeft", alLeft},
                                         {"alRight", alRight},
                                         {"alClient", alClient}});
  return info;
}

// ---- TControl

IMPLEMENT_CLASS(TControl)

TControl::TControl(TComponent* owner) : TComponent(owner) {
  // A direct change to this control's font stops it following its parent's font. AdoptParentFont
  // sets adoptingParentFont_ so that its own copy keeps ParentFont true. Either way FontChanged
  // then repaints; in TWinControl it also passes the font on to children.
  font_.OnChange = [this](TObject*) {
    if (!adoptingParentFont_) parentFont_ = false;
    FontChanged();
  };
}

// The font's change callback is dropped first, so nothing done to the font during destruction
// calls back into this object. The control then leaves its parent's list, so the parent keeps no
// pointer to it.
TControl::~TControl() {
  font_.OnChange = nullptr;
  if (parent_) parent_->RemoveControl(this);
}

// Registers the published properties with their getter and setter, and the mouse events. All of
// them are marked Hidden.
void TControl::DescribeClass(TClassBuilder<TControl>& c) {
  c.Property("Left", &TControl::Left, &TControl::SetLeft).Hidden();
  c.Property("Top", &TControl::Top, &TControl::SetTop).Hidden();
  c.Property("Width", &TControl::Width, &TControl::SetWidth).Hidden();
  c.Property("Height", &TControl::Height, &TControl::SetHeight).Hidden();
  c.Property("Align", &TControl::Align, &TControl::SetAlign).Hidden();
  c.Property("Caption", &TControl::Caption, &TControl::SetCaption).Hidden();
  c.ColorProperty("Color", &TControl::Color, &TControl::SetColor).Hidden();
  c.Property("Font", &TControl::Font).Hidden();
  c.Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Hidden();
  c.Property("Visible", &TControl::Visible, &TControl::SetVisible).Hidden();
  c.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Hidden();
  c.Property("Hint", &TControl::Hint, &TControl::SetHint).Hidden();
  c.Event("OnClick", &TControl::OnClick).Hidden();
  c.Event("OnMouseDown", &TControl::OnMouseDown).Hidden();
  c.Event("OnMouseMove", &TControl::OnMouseMove).Hidden();
  c.Event("OnMouseUp", &TControl::OnMouseUp).Hidden();
}

// The root of the map chain: its parent is null, so Find stops here. It maps only mouse messages;
// key, paint and notification messages are added by TWinControl's map.
const TMessageMap& TControl::ClassMessageMap() {
  using ThisClass = TControl;
  static const TMessageMap map(nullptr, {
                                            {WM_LBUTTONDOWN, &ThisClass::WMLButtonDown},
                                            {WM_LBUTTONDBLCLK, &ThisClass::WMLButtonDblClk},
                                            {WM_RBUTTONDOWN, &ThisClass::WMRButtonDown},
                                            {WM_RBUTTONDBLCLK, &ThisClass::WMRButtonDblClk},
                                            {WM_MBUTTONDOWN, &ThisClass::WMMButtonDown},
                                            {WM_MBUTTONDBLCLK, &ThisClass::WMMButtonDblClk},
                                            {WM_LBUTTONUP, &ThisClass::WMLButtonUp},
                                            {WM_RBUTTONUP, &ThisClass::WMRButtonUp},
                                            {WM_MBUTTONUP, &ThisClass::WMMButtonUp},
                                            {WM_MOUSEMOVE, &ThisClass::WMMouseMove},
                                        });
  return map;
}

// The order matters. The control leaves the old parent's list, joins the new one (which may give
// it a tab order), lets the old parent close the gap if it was aligned, and then lays itself out
// in the new parent. For a windowed control with a window, the Win32 window is re-parented, or
// destroyed when it no longer has a parent. With no window yet, one is made only if the new parent
// already has one and nothing is loading.
void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw EInvalidOperation("A control cannot be its own parent");
  TWinControl* oldParent = parent_;
  if (parent_) parent_->RemoveControl(this);
  parent_ = parent;
  if (parent_) parent_->InsertControl(this);
  if (align_ != alNone && oldParent) oldParent->Realign();
  RequestParentAlign();
  AdoptParentFont();
  if (auto* self = dynamic_cast<TWinControl*>(this)) {
    if (self->HandleAllocated()) {
      if (parent_ == nullptr) {
        self->DestroyHandle();
      } else {
        ::SetParent(self->handle_, parent_->Handle());
      }
    } else if (parent_ && parent_->HandleAllocated() && !ComponentState().Contains(csLoading)) {
      self->HandleNeeded();
    }
  }
}

// Only a windowed control can hold children. A null or non-windowed parent throws, and the message
// says "nothing" for null.
void TControl::SetParentComponent(TComponent* parent) {
  auto* windowed = dynamic_cast<TWinControl*>(parent);
  if (windowed == nullptr) {
    throw EInvalidOperation(Format("%s cannot hold the control %s",
                                   {parent ? parent->ClassName() : "nothing", Name()}));
  }
  SetParent(windowed);
}

TComponent* TControl::GetParentComponent() const { return parent_; }

// Negative sizes are stored as zero: SetBounds(10, 10, -5, 20) keeps width 0. The parent is asked
// to lay out again only when something changed, so setting the same bounds again does no layout.
void TControl::SetBoundsFields(std::int32_t left, std::int32_t top, std::int32_t width,
                               std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const bool changed = left != left_ || top != top_ || width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (changed) RequestParentAlign();
}

// Only an aligned control affects its parent's layout. When Realign itself calls SetBounds on a
// child, this call comes back in and stops at Realign's aligning_ check.
void TControl::RequestParentAlign() {
  if (align_ != alNone && parent_) parent_->Realign();
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  const bool wasAligned = align_ != alNone;
  align_ = align;
  // The AlignChanged hook runs before any layout.
  AlignChanged();
  // A control that leaves the layout frees its room for the others.
  if (wasAligned && align_ == alNone && parent_) parent_->Realign();
  // Lays the control out in its new alignment. This does nothing when the new alignment is alNone.
  RequestParentAlign();
}

// A plain control has no stacking place of its own; TGraphicControl and TWinControl override this.
void TControl::BringToFront() {}

// Stores the new bounds, then repaints through Invalidate, which each subclass narrows.
void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height) {
  SetBoundsFields(left, top, width, height);
  Invalidate();
}

// Origin 0,0 with the stored size. TWinControl overrides this with the window's real client area
// once the window exists.
TRect TControl::ClientRect() { return Rect(0, 0, width_, height_); }

// Visibility changes the layout, because Realign skips hidden controls.
void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  RequestParentAlign();
}

void TControl::SetEnabled(bool enabled) { enabled_ = enabled; }

// Setting a color always stops the control following its parent's color. If it followed the
// parent, it repaints even when the value is unchanged. Example: the parent is red and the control
// has color_ clWhite with parentColor_ true; SetColor(clWhite) still invalidates, because the
// display goes from red to white.
void TControl::SetColor(TColor color) {
  const bool wasParents = parentColor_;
  parentColor_ = false;
  if (color == color_ && !wasParents) return;
  color_ = color;
  Invalidate();
}

// Following the parent is recursive: the parent's Color() may in turn be its own parent's.
TColor TControl::Color() const { return parentColor_ && parent_ ? parent_->Color() : color_; }

void TControl::SetParentColor(bool parentColor) {
  if (parentColor == parentColor_) return;
  parentColor_ = parentColor;
  Invalidate();
}

// The base control repaints its whole parent. TGraphicControl invalidates only its rectangle, and
// TWinControl its own window.
void TControl::Invalidate() {
  if (parent_) parent_->Invalidate();
}

// Invalidates, then forces the WM_PAINT now on the window that holds the pixels. That is the
// control itself when it is windowed, otherwise its parent.
void TControl::Repaint() {
  Invalidate();
  TWinControl* window = dynamic_cast<TWinControl*>(this);
  if (window == nullptr) window = parent_;
  if (window && window->HandleAllocated()) UpdateWindow(window->Handle());
}

void TControl::FontChanged() { Invalidate(); }

// Setting true copies the parent's font at once. Setting false keeps the current font as the
// control's own.
void TControl::SetParentFont(bool parentFont) {
  parentFont_ = parentFont;
  AdoptParentFont();
}

// The Reset guard clears adoptingParentFont_ even if Assign throws. Without that the flag would
// stay set, and later direct font changes would no longer clear parentFont_. Assign fires the
// font's OnChange, so the change spreads further down the tree.
void TControl::AdoptParentFont() {
  if (!parentFont_ || parent_ == nullptr) return;
  adoptingParentFont_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{adoptingParentFont_};
  font_.Assign(*parent_->Font());
}

// Runs a message through this control's WndProc directly, without the window system, so it also
// works before a window exists. The result is 0 unless a handler sets it.
LRESULT TControl::Perform(UINT message, WPARAM wParam, LPARAM lParam) {
  TMessage record{message, wParam, lParam, 0};
  WndProc(record);
  return record.Result;
}

// The overridable entry point for every message. Dispatch uses the virtual MessageMap(), so the
// most derived class's map is searched first.
void TControl::WndProc(TMessage& message) { Dispatch(message); }

void TControl::Dispatch(TMessage& message) { DispatchFrom(MessageMap(), message); }

// Takes the map explicitly, so a caller can start the search at a chosen class's map. A found
// handler is called as a member of this object.
void TControl::DispatchFrom(const TMessageMap& map, TMessage& message) {
  if (TMessageMap::Method method = map.Find(message.Msg)) {
    (this->*method)(message);
  } else {
    DefaultHandler(message);
  }
}

// Without a window there is no default processing: the result is just 0.
void TControl::DefaultHandler(TMessage& message) { message.Result = 0; }

// By default no dialog key is consumed.
bool TControl::DialogKey(std::uint16_t, bool) { return false; }

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

// The default handling runs before the events, so a system control processes the press first. Only
// a left press arms clicking_, which ButtonUp needs before it fires Click. A double-click message
// adds ssDouble to the shift state.
void TControl::ButtonDown(TMessage& message, TMouseButton button, bool doubleClick) {
  DefaultHandler(message);
  if (button == mbLeft) clicking_ = true;
  TShiftState shift = MouseShiftState(message.WParam);
  if (doubleClick) shift.Include(ssDouble);
  MouseDown(button, shift, MouseX(message.LParam), MouseY(message.LParam));
}

// Click fires only for a left release that follows a left press on this control, when
// ClicksOnMouseUp allows it and the release is inside the client area. A press that is dragged to
// x = -3 and released gives no Click. clicking_ is cleared either way. MouseUp always fires, after
// any Click.
void TControl::ButtonUp(TMessage& message, TMouseButton button) {
  DefaultHandler(message);
  std::int32_t x = MouseX(message.LParam);
  std::int32_t y = MouseY(message.LParam);
  if (button == mbLeft && clicking_) {
    clicking_ = false;
    if (ClicksOnMouseUp() && ClientRect().Contains(Point(x, y))) Click();
  }
  MouseUp(button, MouseShiftState(message.WParam), x, y);
}

void TControl::WMLButtonDown(TMessage& message) { ButtonDown(message, mbLeft, false); }
void TControl::WMLButtonDblClk(TMessage& message) { ButtonDown(message, mbLeft, true); }
void TControl::WMRButtonDown(TMessage& message) { ButtonDown(message, mbRight, false); }
void TControl::WMRButtonDblClk(TMessage& message) { ButtonDown(message, mbRight, true); }
void TControl::WMMButtonDown(TMessage& message) { ButtonDown(message, mbMiddle, false); }
void TControl::WMMButtonDblClk(TMessage& message) { ButtonDown(message, mbMiddle, true); }
void TControl::WMLButtonUp(TMessage& message) { ButtonUp(message, mbLeft); }
void TControl::WMRButtonUp(TMessage& message) { ButtonUp(message, mbRight); }
void TControl::WMMButtonUp(TMessage& message) { ButtonUp(message, mbMiddle); }

void TControl::WMMouseMove(TMessage& message) {
  DefaultHandler(message);
  MouseMove(MouseShiftState(message.WParam), MouseX(message.LParam), MouseY(message.LParam));
}

// ---- TGraphicControl

IMPLEMENT_CLASS(TGraphicControl)

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

// Marks the area it painted as needing repaint. The repaint happens later, after ~TControl has
// removed the control from its parent's list, so the parent's background shows there.
TGraphicControl::~TGraphicControl() {
  if (Visible()) Invalidate();
}

// Only its own rectangle in the parent's client coordinates is invalidated, with erasing, so the
// parent redraws its background under it. Nothing happens while the parent has no window.
void TGraphicControl::Invalidate() {
  TWinControl* parent = Parent();
  if (parent == nullptr || !parent->HandleAllocated()) return;
  RECT r{Left(), Top(), Left() + Width(), Top() + Height()};
  InvalidateRect(parent->Handle(), &r, TRUE);
}

// Invalidating both before and after the move repaints the old and new areas, so no trail is left.
// Moving from (0,0,10,10) to (20,0,10,10) repaints both 10x10 squares.
void TGraphicControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                                std::int32_t height) {
  Invalidate();
  SetBoundsFields(left, top, width, height);
  Invalidate();
}

// Invalidate does not check visibility. After hiding it repaints the background over the control,
// and after showing it paints the control.
void TGraphicControl::SetVisible(bool visible) {
  if (visible == Visible()) return;
  TControl::SetVisible(visible);
  Invalidate();
}

// controls_ order is paint order, because PaintControls walks it forward, so the last entry is
// drawn on top. rotate moves this control to the end and keeps the others in order: [A,B,C] with A
// becomes [B,C,A].
void TGraphicControl::BringToFront() {
  TWinControl* parent = Parent();
  if (parent == nullptr) return;
  auto& siblings = parent->controls_;
  auto it = std::find(siblings.begin(), siblings.end(), this);
  if (it != siblings.end()) std::rotate(it, it + 1, siblings.end());
  Invalidate();
}

// ---- TControlCanvas

void TControlCanvas::CreateHandle() {
  // Binds the canvas to the control's window on first use. Handle() creates that window if it does
  // not exist yet.
  SetWindow(control_.Handle());
  TWindowCanvas::CreateHandle();
}

// ---- TWinControl

IMPLEMENT_CLASS(TWinControl)

BEGIN_MESSAGE_MAP(TWinControl)
  MESSAGE_HANDLER(WM_KEYDOWN, WMKeyDown)
  MESSAGE_HANDLER(WM_SYSKEYDOWN, WMKeyDown)
  MESSAGE_HANDLER(WM_KEYUP, WMKeyUp)
  MESSAGE_HANDLER(WM_SYSKEYUP, WMKeyUp)
  MESSAGE_HANDLER(WM_CHAR, WMChar)
  MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgnd)
  MESSAGE_HANDLER(WM_WINDOWPOSCHANGED, WMWindowPosChanged)
  MESSAGE_HANDLER(WM_PAINT, WMPaint)
  MESSAGE_HANDLER(CN_BASE + WM_CTLCOLORBTN, CNCtlColor)
  MESSAGE_HANDLER(CN_BASE + WM_CTLCOLOREDIT, CNCtlColor)
  MESSAGE_HANDLER(CN_BASE + WM_CTLCOLORLISTBOX, CNCtlColor)
  MESSAGE_HANDLER(CN_BASE + WM_CTLCOLORSTATIC, CNCtlColor)
  MESSAGE_HANDLER(WM_COMMAND, WMReflect)
  MESSAGE_HANDLER(WM_NOTIFY, WMReflect)
  MESSAGE_HANDLER(WM_DRAWITEM, WMReflect)
  MESSAGE_HANDLER(WM_HSCROLL, WMReflect)
  MESSAGE_HANDLER(WM_VSCROLL, WMReflect)
  MESSAGE_HANDLER(WM_CTLCOLORBTN, WMReflect)
  MESSAGE_HANDLER(WM_CTLCOLOREDIT, WMReflect)
  MESSAGE_HANDLER(WM_CTLCOLORLISTBOX, WMReflect)
  MESSAGE_HANDLER(WM_CTLCOLORSTATIC, WMReflect)
  MESSAGE_HANDLER(WM_CTLCOLORSCROLLBAR, WMReflect)
END_MESSAGE_MAP()

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// The pending focus is stored on the root control, so it is cleared there; otherwise
// ApplyPendingFocus would use a dead pointer.
TWinControl::~TWinControl() {
  TWinControl* root = this;
  while (root->Parent()) root = root->Parent();
  if (root->pendingFocus_ == this) root->pendingFocus_ = nullptr;
  if (parentWindow_) TForeignParent::Detach(parentWindow_, *this);
  // Children outlive this part of us only as objects: they must not call back.
  for (TControl* control : controls_) control->parent_ = nullptr;
  controls_.clear();
  if (handle_) {
    // The rest of this object is gone: messages of the destruction go straight
    // to the default procedure.
    HWND window = handle_;
    // Clearing the user data and restoring the default procedure means FromHandle no longer
    // recognises the window, and StaticWndProc does not run for it.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc_));
    handle_ = nullptr;
    DestroyWindow(window);
  }
}

// Registers the tab properties and the key events, all marked Hidden.
void TWinControl::DescribeClass(TClassBuilder<TWinControl>& c) {
  c.Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Hidden();
  c.Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Hidden();
  c.Event("OnKeyDown", &TWinControl::OnKeyDown).Hidden();
  c.Event("OnKeyUp", &TWinControl::OnKeyUp).Hidden();
  c.Event("OnKeyPress", &TWinControl::OnKeyPress).Hidden();
}

// A window counts as ours only if its procedure is StaticWndProc, so another window's user data is
// never read as a control. The result is null for a null handle, a foreign window, or one of ours
// that is not yet bound or already past WM_NCDESTROY.
TWinControl* TWinControl::FromHandle(HWND window) {
  if (window == nullptr) return nullptr;
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
  if (proc != &StaticWndProc) return nullptr;
  return reinterpret_cast<TWinControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Routes every message of our windows to the bound control. Exceptions must not pass back into the
// window system. During our own creation, an exception from WM_NCCREATE returns FALSE and one from
// WM_CREATE returns -1; both make CreateWindowExA fail, and CreateWnd then rethrows the exception
// it stored. Any other exception goes to HandleCallbackException, with a result of 0.
LRESULT CALLBACK TWinControl::StaticWndProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // The control waiting for creation is bound to the first unbound window that gets a message.
  // exchange clears the slot, so no later window is bound to the same control.
  if (control == nullptr && creatingControl != nullptr) {
    control = std::exchange(creatingControl, nullptr);
    control->handle_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  }
  if (control == nullptr) return DefWindowProcA(window, message, wParam, lParam);

  TCallbackScope scope;
  TMessage record{message, wParam, lParam, 0};
  try {
    control->WndProc(record);
  } catch (...) {
    if (inCreation && (message == WM_NCCREATE || message == WM_CREATE)) {
      creationError = std::current_exception();
      return message == WM_NCCREATE ? FALSE : -1;
    }
    HandleCallbackException(control);
    record.Result = 0;
  }
  // WM_NCDESTROY is a window's last message. The control is unbound only after its handler has
  // run, so the handler still sees handle_.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    control->handle_ = nullptr;
    control->HandleDestroyed();
  }
  return record.Result;
}

// Creates the window on first use. It then sends the font, lays out the children in the real
// client area, runs the HandleCreated hook, makes the children's windows and puts them in tab
// order. CreateWnd throws on failure, so a return always carries a window.
HWND TWinControl::Handle() {
  // The parent's window first: making it makes the windows of its children, this
  // one among them, which must not be made twice.
  if (handle_ == nullptr && Parent()) Parent()->HandleNeeded();
  if (handle_ == nullptr) {
    CreateWnd();
    ApplyWindowFont();
    // The window's client area is known now (a border takes its part of it).
    Realign();
    HandleCreated();
    // The list is copied, so handlers that add or remove controls while windows are being made do
    // not break the loop.
    for (TControl* control : std::vector<TControl*>(controls_)) {
      if (auto* windowed = dynamic_cast<TWinControl*>(control)) windowed->HandleNeeded();
    }
    ArrangeTabOrder();
  }
  return handle_;
}

// DestroyWindow also destroys the child windows. Our windows' WM_NCDESTROY clears their handle_
// and calls HandleDestroyed through StaticWndProc.
void TWinControl::DestroyHandle() {
  if (handle_) DestroyWindow(handle_);
  handle_ = nullptr;
}

// Base creation parameters, which subclasses adjust. Setting SystemClassName makes CreateWnd use
// CreateSystemWnd. WS_CHILD is always set here, so a window without a parent control needs
// parentWindow_ or a subclass that removes the style. Asking the parent for its Handle() creates
// the parent's window first. The class name is the C++ class name, so each class registers its own
// window class once.
void TWinControl::CreateParams(TCreateParams& params) {
  params.Caption = text_;
  params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (visible_) params.Style |= WS_VISIBLE;
  if (tabStop_) params.Style |= WS_TABSTOP;
  if (!Enabled()) params.Style |= WS_DISABLED;
  params.X = Left();
  params.Y = Top();
  params.Width = Width();
  params.Height = Height();
  if (Parent()) {
    params.WndParent = Parent()->Handle();
  } else if (parentWindow_) {
    params.WndParent = parentWindow_;
  }
  params.WinClassName = std::string(ClassName());
}

void TWinControl::AdjustClientRect(TRect&) {}

// Realign does nothing while loading, so the children are laid out once here, after all properties
// have been read.
void TWinControl::Loaded() {
  TControl::Loaded();
  Realign();
}

// Lays out aligned children edge by edge in the order top, bottom, left, right, client, each
// taking room from what is left. Example: a 200x100 client area with a top control of height 20, a
// left control of width 50 and a client control gives top (0,0,200,20), left (0,20,50,80) and
// client (50,20,150,80). Children's SetBounds calls back here and returns at once while aligning_
// is set.
void TWinControl::Realign() {
  if (aligning_ || ComponentState().Contains(csLoading) ||
      ComponentState().Contains(csDestroying)) {
    return;
  }
  TFlagScope aligning(aligning_);
  TRect area = ClientRect();
  AdjustClientRect(area);
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> aligned;
    for (TControl* control : controls_) {
      if (control->Align() == align && control->Visible()) aligned.push_back(control);
    }
    // In the order of their place: the one nearest to its edge first.
    std::stable_sort(aligned.begin(), aligned.end(), [align](TControl* a, TControl* b) {
      switch (align) {
        case alTop:
          return a->Top() < b->Top();
        case alBottom:
          return a->Top() + a->Height() > b->Top() + b->Height();
        case alLeft:
          return a->Left() < b->Left();
        case alRight:
          return a->Left() + a->Width() > b->Left() + b->Width();
        default:
          return false;
      }
    });
    for (TControl* control : aligned) {
      switch (align) {
        case alTop:
          control->SetBounds(area.Left, area.Top, area.Width(), control->Height());
          area.Top += control->Height();
          break;
        case alBottom:
          control->SetBounds(area.Left, area.Bottom - control->Height(), area.Width(),
                             control->Height());
          area.Bottom -= control->Height();
          break;
        case alLeft:
          control->SetBounds(area.Left, area.Top, control->Width(), area.Height());
          area.Left += control->Width();
          break;
        case alRight:
          control->SetBounds(area.Right - control->Width(), area.Top, control->Width(),
                             area.Height());
          area.Right -= control->Width();
          break;
        default:
          control->SetBounds(area.Left, area.Top, area.Width(), area.Height());
          break;
      }
      // What is left never turns inside out.
      area.Bottom = std::max(area.Bottom, area.Top);
      area.Right = std::max(area.Right, area.Left);
    }
  }
}

// A class name is registered once per module. ERROR_CLASS_ALREADY_EXISTS is tolerated if the class
// appears between the check and the registration. The previous creatingControl and inCreation are
// saved and put back, because creating this window can create others. GetLastError is read at
// once, before other calls can overwrite it. A failure first rethrows the exception a creation
// handler raised, and otherwise reports the system error.
void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  if ((params.Style & WS_CHILD) && params.WndParent == nullptr) {
    throw EInvalidOperation(Format("Control '%s' has no parent window", {Name()}));
  }
  if (!params.SystemClassName.empty()) return CreateSystemWnd(params);
  HINSTANCE instance = ModuleInstance();
  WNDCLASSEXA registered{};
  registered.cbSize = sizeof registered;
  if (!GetClassInfoExA(instance, params.WinClassName.c_str(), &registered)) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = params.ClassStyle;
    windowClass.hCursor = params.Cursor ? params.Cursor : LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconA(instance, "MAINICON");
    windowClass.lpfnWndProc = &StaticWndProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = params.WinClassName.c_str();
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      throw EOutOfResources(Format("Cannot register window class %s. %s",
                                   {params.WinClassName, SysErrorMessage(GetLastError())}));
    }
  }
  // Windows of our own classes get the plain default procedure for the processing no handler does.
  defaultProc_ = DefWindowProcA;

  TWinControl* outerCreating = std::exchange(creatingControl, this);
  bool outerInCreation = std::exchange(inCreation, true);
  creationError = nullptr;
  HWND window = CreateWindowExA(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(),
                                params.Style, params.X, params.Y, params.Width, params.Height,
                                params.WndParent, nullptr, instance, nullptr);
  DWORD error = GetLastError();
  creatingControl = outerCreating;
  inCreation = outerInCreation;
  if (window == nullptr) {
    handle_ = nullptr;
    if (std::exception_ptr raised = std::exchange(creationError, nullptr)) {
      std::rethrow_exception(raised);
    }
    throw EOutOfResources(
        Format("Error creating window %s. %s", {params.WinClassName, SysErrorMessage(error)}));
  }
  handle_ = window;
  // The system may give the window other bounds than those asked for, so the fields are read back.
  UpdateBoundsFromWindow();
}

// A system control keeps its own class name ("BUTTON", "EDIT" ...), so that other
// programs and tools know it; its window procedure is replaced by ours once it
// exists, and the system's does the default handling.
void TWinControl::CreateSystemWnd(const TCreateParams& params) {
  // No control is bound while this window is created, so its creation messages reach only the
  // system procedure and cannot fail the creation through creationError. The user data is set
  // before the procedure is replaced, so StaticWndProc finds the control from its first message.
  HWND window =
      CreateWindowExA(params.ExStyle, params.SystemClassName.c_str(), params.Caption.c_str(),
                      params.Style, params.X, params.Y, params.Width, params.Height,
                      params.WndParent, nullptr, ModuleInstance(), nullptr);
  if (window == nullptr) {
    throw EOutOfResources(Format("Error creating window %s. %s",
                                 {params.SystemClassName, SysErrorMessage(GetLastError())}));
  }
  defaultProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StaticWndProc));
  handle_ = window;
  UpdateBoundsFromWindow();
}

// Throws EListError for an index outside 0..ControlCount()-1.
TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) {
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
  return controls_[static_cast<std::size_t>(index)];
}

// A control that takes tab order gets the count of such siblings already present. With two of them
// it gets 2, the last place. The windows themselves are reordered only by ArrangeTabOrder.
void TWinControl::InsertControl(TControl* control) {
  auto* windowed = dynamic_cast<TWinControl*>(control);
  if (windowed && windowed->TakesTabOrder()) {
    // A new control goes last in the tab order.
    std::int32_t count = 0;
    for (TControl* other : controls_) {
      auto* sibling = dynamic_cast<TWinControl*>(other);
      if (sibling && sibling->TakesTabOrder()) ++count;
    }
    windowed->tabOrder_ = count;
  }
  controls_.push_back(control);
}

// The style of an existing window is changed in place, so no new window is needed.
void TWinControl::SetTabStop(bool tabStop) {
  tabStop_ = tabStop;
  if (handle_) {
    LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE);
    style = tabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrA(handle_, GWL_STYLE, style);
  }
}

// Negative values become 0, and duplicate values are allowed. Windows are reordered only when the
// parent has a window; otherwise that happens when the parent's Handle() creates it.
void TWinControl::SetTabOrder(std::int32_t tabOrder) {
  tabOrder_ = std::max(tabOrder, 0);
  if (Parent() && Parent()->HandleAllocated()) Parent()->ArrangeTabOrder();
}

// Dialog navigation follows the windows' stacking order. Controls that take tab order come first,
// ordered by tabOrder_, and equal values keep their list order because the sort is stable. Only
// children that have a window are placed. Each window goes directly under the one placed before
// it, and the first goes to the top.
void TWinControl::ArrangeTabOrder() {
  std::vector<TWinControl*> windows;
  for (TControl* control : controls_) {
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (windowed && windowed->handle_) windows.push_back(windowed);
  }
  std::stable_sort(windows.begin(), windows.end(), [](TWinControl* a, TWinControl* b) {
    if (a->TakesTabOrder() != b->TakesTabOrder()) return a->TakesTabOrder();
    return a->tabOrder_ < b->tabOrder_;
  });
  // Windows made in their order are in it already, and each move is a round trip to the
  // window system with its messages.
  std::vector<HWND> handles;
  for (TWinControl* window : windows) handles.push_back(window->handle_);
  if (InStackingOrder(handle_, handles)) return;
  HWND after = HWND_TOP;
  for (TWinControl* window : windows) {
    SetWindowPos(window->handle_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = window->handle_;
  }
}

// The window gets the new font, the control repaints, and then every child that follows its
// parent's font copies it. The list is copied because those copies can change the tree.
void TWinControl::FontChanged() {
  ApplyWindowFont();
  TControl::FontChanged();
  for (TControl* control : std::vector<TControl*>(controls_)) control->AdoptParentFont();
}

// Only system controls take their font by WM_SETFONT; our own windows paint with a canvas font.
// The window does not own the font handle, so a copy is kept in windowFont_. The old copy is
// released by the move only after the window has switched to the new one.
void TWinControl::ApplyWindowFont() {
  if (handle_ == nullptr || !IsSystemClass()) return;
  auto font = std::make_unique<TFont>();
  font->Assign(*Font());
  SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font->Handle()), TRUE);
  windowFont_ = std::move(font);
}

// Reached when the parent reflects WM_CTLCOLOR*. It sets this control's font and background colors
// on the device context the system control will draw with. The returned brush belongs to the
// control, so it stays valid after the return.
void TWinControl::CNCtlColor(TMessage& message) {
  auto dc = reinterpret_cast<HDC>(message.WParam);
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  SetBkColor(dc, ColorToRGB(Color()));
  colorBrush_.SetColor(Color());
  message.Result = reinterpret_cast<LRESULT>(colorBrush_.Handle());
}

void TWinControl::PaintWindow(HDC) {}

// Each visible graphic child is drawn in list order, with the origin moved to its top-left and
// clipping set to its size, so Paint draws in the child's own coordinates. SaveDC and RestoreDC
// undo the offset and the clip for the next child. The canvas is built over the device context
// with false.
void TWinControl::PaintControls(HDC dc) {
  for (TControl* control : std::vector<TControl*>(controls_)) {
    auto* graphic = dynamic_cast<TGraphicControl*>(control);
    if (graphic == nullptr || !graphic->Visible()) continue;
    int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, graphic->Left(), graphic->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, graphic->Width(), graphic->Height());
    {
      TCanvas canvas(dc, false);
      canvas.Font().Assign(*graphic->Font());
      graphic->Paint(canvas);
    }
    RestoreDC(dc, saved);
  }
}

// A system control paints itself through the default handling. Its graphic children are drawn
// afterwards on a device context for the window, over what it drew. Our own windows paint through
// TPaintDC: the window's own content first, then the graphic children on top.
void TWinControl::WMPaint(TMessage& message) {
  bool hasGraphics = std::any_of(controls_.begin(), controls_.end(), [](TControl* control) {
    return dynamic_cast<TGraphicControl*>(control) != nullptr;
  });
  if (IsSystemClass()) {
    DefaultHandler(message);
    if (hasGraphics) {
      const TWindowDC dc(handle_);
      if (dc.Handle()) PaintControls(dc.Handle());
    }
    return;
  }
  const TPaintDC paint(handle_);
  HDC dc = paint.Handle();
  if (dc == nullptr) return;
  PaintWindow(dc);
  PaintControls(dc);
  message.Result = 0;
}

// Erase-remove drops every occurrence, and does nothing when the control is absent.
void TWinControl::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

bool TWinControl::Focused() const { return handle_ != nullptr && GetFocus() == handle_; }

// The outermost window (the form) need not be shown yet: its control gets the
// focus when it shows.
bool TWinControl::CanFocus() const {
  for (const TWinControl* control = this; control != nullptr; control = control->Parent()) {
    if (!control->Enabled()) return false;
    if (!control->Visible() && (control == this || control->Parent() != nullptr)) return false;
  }
  return true;
}

// Throws when CanFocus fails. A window that does not exist or is not visible yet is recorded on
// the root as pending, and a later successful SetFocus anywhere in the tree clears that record.
void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  TWinControl* root = this;
  while (root->Parent()) root = root->Parent();
  if (!HandleAllocated() || !IsWindowVisible(handle_)) {
    // Focus given to a hidden window is lost when its form shows and activates:
    // it is given again then.
    root->pendingFocus_ = this;
    return;
  }
  root->pendingFocus_ = nullptr;
  ::SetFocus(handle_);
}

// The pending focus is applied only when the control's window exists, is visible, can take focus
// and its top-level window is the active one. Otherwise it stays pending for a later call.
void TWinControl::ApplyPendingFocus() {
  TWinControl* root = this;
  while (root->Parent()) root = root->Parent();
  TWinControl* control = root->pendingFocus_;
  if (control == nullptr || !control->HandleAllocated() || !IsWindowVisible(control->handle_) ||
      !control->CanFocus()) {
    return;
  }
  HWND topLevel = GetAncestor(control->handle_, GA_ROOT);
  if (GetActiveWindow() != topLevel) return;
  root->pendingFocus_ = nullptr;
  ::SetFocus(control->handle_);
}

// Moves the window to the top of its siblings. Nothing happens without a window.
void TWinControl::BringToFront() {
  if (handle_) {
    SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// The fields are set first, so the WM_WINDOWPOSCHANGED sent during SetWindowPos reads back
// matching bounds. Without a window, the children are laid out again only when the size changed.
void TWinControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                            std::int32_t height) {
  const std::int32_t oldWidth = Width();
  const std::int32_t oldHeight = Height();
  SetBoundsFields(left, top, width, height);
  if (handle_) {
    // The window's new size comes back as WM_WINDOWPOSCHANGED, which lays out the children.
    SetWindowPos(handle_, nullptr, Left(), Top(), Width(), Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (Width() != oldWidth || Height() != oldHeight) {
    Realign();
  }
}

// A minimized window is skipped, so its icon position and size are not stored. A child's rectangle
// is mapped to its parent's client coordinates, while a top-level window keeps screen coordinates.
void TWinControl::UpdateBoundsFromWindow() {
  if (handle_ == nullptr || IsIconic(handle_)) return;
  RECT r{};
  GetWindowRect(handle_, &r);
  if (GetWindowLongPtrA(handle_, GWL_STYLE) & WS_CHILD) {
    MapWindowPoints(nullptr, GetParent(handle_), reinterpret_cast<POINT*>(&r), 2);
  }
  SetBoundsFields(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// With a window this is the real client area, which leaves out the border and scroll bars; left
// and top are 0.
TRect TWinControl::ClientRect() {
  if (handle_ == nullptr) return TControl::ClientRect();
  RECT r{};
  GetClientRect(handle_, &r);
  return Rect(r.left, r.top, r.right, r.bottom);
}

// Stores the flag and relays out the parent, then shows or hides an existing window.
void TWinControl::SetVisible(bool visible) {
  TControl::SetVisible(visible);
  if (handle_) ShowWindow(handle_, visible ? SW_SHOW : SW_HIDE);
}

// Also enables or disables an existing window, so the system stops sending it input.
void TWinControl::SetEnabled(bool enabled) {
  TControl::SetEnabled(enabled);
  if (handle_) EnableWindow(handle_, enabled);
}

// Invalidates the whole window with erasing, including the area of its graphic children.
void TWinControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

// With a window, the text is read from it, because a user's edits change the window text without
// updating text_. The buffer holds one extra character for the terminator. The result is cut to
// the number of characters copied, clamped to the length: a length of 5 with 3 copied gives 3
// characters.
std::string TWinControl::GetText() const {
  if (handle_ == nullptr) return text_;
  int length = GetWindowTextLengthA(handle_);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  int copied = GetWindowTextA(handle_, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::clamp(copied, 0, length)));
  return text;
}

// text_ is kept as well, so a window created later gets the same caption through CreateParams.
void TWinControl::SetText(const std::string& text) {
  text_ = text;
  if (handle_) SetWindowTextA(handle_, text.c_str());
}

// defaultProc_ is DefWindowProcA for our own classes and the saved system procedure for system
// controls. Without a window, the result is 0.
void TWinControl::DefaultHandler(TMessage& message) {
  if (handle_ == nullptr) {
    message.Result = 0;
    return;
  }
  // Showing a form sends every child window a frame repaint at once; the default handling of
  // each costs a round trip to the window system even where there is no frame.
  if (message.Msg == WM_NCPAINT && HasNoFrame(handle_)) {
    message.Result = 0;
    return;
  }
  message.Result =
      CallWindowProcA(defaultProc_, handle_, message.Msg, message.WParam, message.LParam);
}

// A handler can replace the key, or set it to 0 to swallow it. The return value says whether
// default processing goes on.
bool TWinControl::KeyDown(std::uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
  return key != 0;
}

bool TWinControl::KeyUp(std::uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
  return key != 0;
}

bool TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
  return key != 0;
}

// Serves both WM_KEYDOWN and WM_SYSKEYDOWN. The handler's replacement key is written back to
// WParam before default processing, so the system control sees it.
void TWinControl::WMKeyDown(TMessage& message) {
  auto key = static_cast<std::uint16_t>(message.WParam);
  if (!KeyDown(key, KeyShiftState())) return;
  message.WParam = key;
  DefaultHandler(message);
}

void TWinControl::WMKeyUp(TMessage& message) {
  auto key = static_cast<std::uint16_t>(message.WParam);
  if (!KeyUp(key, KeyShiftState())) return;
  message.WParam = key;
  DefaultHandler(message);
}

// The character goes back through unsigned char, so a byte above 127 is not sign-extended: char
// -23 is stored as 233.
void TWinControl::WMChar(TMessage& message) {
  char key = static_cast<char>(message.WParam);
  if (!KeyPress(key)) return;
  message.WParam = static_cast<unsigned char>(key);
  DefaultHandler(message);
}

// Fills the client area with Color(), which may be the parent's color. A result of 1 tells the
// system the background is erased. The brush is made and deleted on each erase.
void TWinControl::WMEraseBkgnd(TMessage& message) {
  if (IsSystemClass()) return DefaultHandler(message);
  RECT r{};
  GetClientRect(handle_, &r);
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
  if (brush) {
    FillRect(reinterpret_cast<HDC>(message.WParam), &r, brush);
    DeleteObject(brush);
  }
  message.Result = 1;
}

// The bounds are read back from the window. The children are laid out again only when the size may
// have changed; a pure move has SWP_NOSIZE set and changes no client area.
void TWinControl::WMWindowPosChanged(TMessage& message) {
  UpdateBoundsFromWindow();
  const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
  if (position == nullptr || (position->flags & SWP_NOSIZE) == 0) Realign();
  DefaultHandler(message);
}

// A child's notification goes back to the child when its class handles it.
void TWinControl::WMReflect(TMessage& message) {
  TWinControl* control = NotifyingControl(message);
  if (control && control != this) {
    // The child's result goes back to the system, such as the brush for a WM_CTLCOLOR* message.
    message.Result = control->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
    return;
  }
  DefaultHandler(message);
}

// Each message keeps the sending child's window in a different place: WM_NOTIFY in the NMHDR,
// WM_DRAWITEM in the DRAWITEMSTRUCT (menu items have no window), the others in LParam. A menu
// WM_COMMAND has LParam 0, so FromHandle gives null. A control is returned only if its map has a
// CN_BASE handler for the message.
TWinControl* TWinControl::NotifyingControl(const TMessage& message) {
  HWND child = nullptr;
  switch (message.Msg) {
    case WM_NOTIFY:
      if (message.LParam) child = reinterpret_cast<NMHDR*>(message.LParam)->hwndFrom;
      break;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam);
      if (item && item->CtlType != ODT_MENU) child = item->hwndItem;
      break;
    }
    default:
      child = reinterpret_cast<HWND>(message.LParam);
  }
  TWinControl* control = FromHandle(child);
  if (control && control->MessageMap().Find(CN_BASE + message.Msg)) return control;
  return nullptr;
}

// The new foreign parent is attached before the old one is detached. A parent control takes
// precedence, as in CreateParams, so the window is re-parented only when there is no Parent().
// Clearing the foreign parent destroys an existing window.
void TWinControl::SetParentWindow(HWND parentWindow) {
  if (parentWindow == parentWindow_) return;
  if (parentWindow) TForeignParent::Attach(parentWindow, *this);
  if (parentWindow_) TForeignParent::Detach(parentWindow_, *this);
  parentWindow_ = parentWindow;
  if (handle_ == nullptr || Parent()) return;
  if (parentWindow) {
    ::SetParent(handle_, parentWindow);
  } else {
    DestroyHandle();
  }
}
