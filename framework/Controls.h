// Controls: the control tree, windowed controls over Win32 windows with one
// dispatch chain, and the message-handler tables that classes fill by message number.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Component.h"
#include "framework/Geometry.h"
#include "framework/Graphics.h"
#include "framework/Messages.h"
#include "framework/Types.h"

class TControl;
class TWinControl;

// A call that does not fit the control's state ("Control has no parent window").
DECLARE_EXCEPTION(EInvalidOperation, Exception);

// Where a control sits in its parent's client area: where it was put (alNone), or
// along one edge across the whole remaining width or height, or in all that
// remains (alClient).
enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
const TEnumInfo& EnumInfoOf(TAlign);

// Notifications a parent window receives for a child (WM_COMMAND, WM_NOTIFY,
// WM_CTLCOLOR..., WM_DRAWITEM, scrolling) are sent back to that child as
// CN_BASE + the message, so a control's behaviour lives in its own class.
constexpr UINT CN_BASE = WM_APP + 0x3000;

// A class's handlers by message number, chained to its parent class's table.
// Handlers are member functions `void Handler(TMessage& Message)` of the class.
class TMessageMap {
 public:
  using Method = void (TControl::*)(TMessage&);
  struct Entry {
    UINT message;
    Method method;
  };
  TMessageMap(const TMessageMap* parent, std::initializer_list<Entry> entries)
      : parent_(parent), entries_(entries) {}

  const TMessageMap* Parent() const { return parent_; }
  // The handler for message in this table or its ancestors', most derived first;
  // null when there is none.
  Method Find(UINT message) const;

 private:
  const TMessageMap* parent_;
  std::vector<Entry> entries_;
};

// In a class body (after DECLARE_CLASS, which defines `inherited`):
//   DECLARE_MESSAGE_MAP()
// and in its .cpp:
//   BEGIN_MESSAGE_MAP(TMyForm)
//     MESSAGE_HANDLER(WM_KEYDOWN, WMKeyDown)
//   END_MESSAGE_MAP()
// A handler passes a message on with InheritedMessage<inherited>(Message): the
// parent classes' handler for it, or else the window's default handling.
#define DECLARE_MESSAGE_MAP()                  \
 public:                                       \
  static const TMessageMap& ClassMessageMap(); \
  const TMessageMap& MessageMap() const override { return ClassMessageMap(); }

#define BEGIN_MESSAGE_MAP(Class)                \
  const TMessageMap& Class::ClassMessageMap() { \
    using ThisClass = Class;                    \
    static const TMessageMap map(&Class::inherited::ClassMessageMap(), {
#define MESSAGE_HANDLER(message, method) \
  TMessageMap::Entry{message, static_cast<TMessageMap::Method>(&ThisClass::method)},
#define END_MESSAGE_MAP() \
  });                     \
  return map;             \
  }

// The modifier keys and mouse buttons of a mouse message's wParam, with Alt from
// the keyboard state.
TShiftState MouseShiftState(WPARAM keys);
// The modifier keys held now (for key messages).
TShiftState KeyShiftState();

// TControl and TWinControl declare their properties hidden (the publishing rule in
// Properties.h); a control class publishes those that fit it. Every control publishes:
inline constexpr std::string_view kControlProperties[] = {
    "Left",    "Top",     "Width", "Height",  "Align", "Color",       "Font",        "ParentFont",
    "Visible", "Enabled", "Hint",  "OnClick", "OnMouseDown", "OnMouseMove", "OnMouseUp"};
// and every windowed control in addition:
inline constexpr std::string_view kWinControlProperties[] = {"TabStop", "TabOrder", "OnKeyDown",
                                                             "OnKeyUp", "OnKeyPress"};
// A control with a caption (a label, a button, a panel, ...) publishes "Caption" too; an edit
// publishes its Text instead, the same window text.

// Anything placed on a form: bounds, visibility, colour, font, mouse events.
class TControl : public TComponent {
  DECLARE_CLASS(TControl, TComponent)

  explicit TControl(TComponent* owner);
  ~TControl() override;
  // Declares (hidden) Left, Top, Width, Height, Align, Caption, Color, Font, ParentFont,
  // Visible, Enabled, Hint, and the events OnClick, OnMouseDown, OnMouseMove, OnMouseUp.
  static void DescribeClass(TClassBuilder<TControl>& c);
  static const TMessageMap& ClassMessageMap();
  virtual const TMessageMap& MessageMap() const { return ClassMessageMap(); }

  TWinControl* Parent() const { return parent_; }
  // Moves the control into parent's children (null takes it out).
  virtual void SetParent(TWinControl* parent);
  // A control nested in a form description becomes a child of the enclosing
  // windowed control; raises EInvalidOperation for any other enclosing object.
  void SetParentComponent(TComponent* parent) override;
  TComponent* GetParentComponent() const override;

  std::int32_t Left() const { return left_; }
  std::int32_t Top() const { return top_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  void SetLeft(std::int32_t left) { SetBounds(left, top_, width_, height_); }
  void SetTop(std::int32_t top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(std::int32_t width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(std::int32_t height) { SetBounds(left_, top_, width_, height); }
  // Moves and sizes the control (a window is moved at once); negative sizes count as 0.
  virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  // The client area in the control's own coordinates.
  virtual TRect ClientRect();
  std::int32_t ClientWidth() { return ClientRect().Width(); }
  std::int32_t ClientHeight() { return ClientRect().Height(); }

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& caption) { SetText(caption); }
  // With ParentColor the control shows its parent's colour; setting Color turns
  // it off.
  TColor Color() const;
  virtual void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool parentColor);
  TFont* Font() { return &font_; }
  // With ParentFont (the default) the control shows its parent's font and follows
  // its changes; setting any of its own font's properties turns it off.
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }

  // The parent lays its aligned controls out again whenever one of them changes
  // its alignment, size or visibility, and whenever its own client area changes.
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  // Puts the control above its siblings (a window at the top of their stacking,
  // a graphic control painted last).
  virtual void BringToFront();

  // Redraws the control (soon, or at once with Repaint).
  virtual void Invalidate();
  void Repaint();

  // Sends a message through the control's own dispatch chain, without the queue.
  LRESULT Perform(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // The whole chain: WndProc (virtual, may be overridden) → the handler table →
  // DefaultHandler.
  virtual void WndProc(TMessage& message);
  void Dispatch(TMessage& message);
  // What happens to a message that no table handles; nothing here (Result 0).
  virtual void DefaultHandler(TMessage& message);
  template <class Base>
  void InheritedMessage(TMessage& message) {
    DispatchFrom(Base::ClassMessageMap(), message);
  }

  // Enter, Escape: a control that acts on the key on its form's behalf (a default
  // or cancel button) does so and answers true; focused tells whether it has
  // the focus. The default answers false.
  virtual bool DialogKey(std::uint16_t key, bool focused);

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

 protected:
  void DispatchFrom(const TMessageMap& map, TMessage& message);
  virtual std::string GetText() const { return text_; }
  virtual void SetText(const std::string& text) { text_ = text; }
  // Called after the font changed (the default repaints).
  virtual void FontChanged();
  // Called when Align changed, before the parent lays its children out (a control
  // that sizes itself to its content sizes itself again).
  virtual void AlignChanged() {}
  // Copies the parent's font when ParentFont is on.
  void AdoptParentFont();
  // The events, as overridable steps.
  virtual void Click();
  // True when a left press and release inside the control is its click; system
  // controls click through their own notifications instead.
  virtual bool ClicksOnMouseUp() const { return true; }
  virtual void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
  virtual void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);

  // Mouse handlers of the table (windowed controls get these from their window).
  void WMLButtonDown(TMessage& message);
  void WMLButtonDblClk(TMessage& message);
  void WMRButtonDown(TMessage& message);
  void WMRButtonDblClk(TMessage& message);
  void WMMButtonDown(TMessage& message);
  void WMMButtonDblClk(TMessage& message);
  void WMLButtonUp(TMessage& message);
  void WMRButtonUp(TMessage& message);
  void WMMButtonUp(TMessage& message);
  void WMMouseMove(TMessage& message);

  // Stores the bounds; a change of an aligned control's size has its parent lay
  // out its children again.
  void SetBoundsFields(std::int32_t left, std::int32_t top, std::int32_t width,
                       std::int32_t height);
  // The parent lays its children out again when this control is aligned.
  void RequestParentAlign();
  bool visible_ = true;
  std::string text_;

 private:
  friend class TWinControl;
  void ButtonDown(TMessage& message, TMouseButton button, bool doubleClick);
  void ButtonUp(TMessage& message, TMouseButton button);

  TWinControl* parent_ = nullptr;
  std::int32_t left_ = 0;
  std::int32_t top_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  bool enabled_ = true;
  bool clicking_ = false;
  TAlign align_ = alNone;
  bool parentColor_ = false;
  TColor color_ = clWindow;
  TFont font_;
  bool parentFont_ = true;
  bool adoptingParentFont_ = false;
  std::string hint_;
};

// A control without a window of its own: its parent paints it, after the
// parent's own painting, in the order the controls were inserted.
class TGraphicControl : public TControl {
  DECLARE_CLASS(TGraphicControl, TControl)

  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  // Repaints the control's rectangle of the parent's window.
  void Invalidate() override;
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                 std::int32_t height) override;
  void SetVisible(bool visible) override;
  void BringToFront() override;

  // Draws the control on canvas, whose origin is the control's top-left corner and
  // whose drawing is clipped to the control.
  virtual void Paint(TCanvas& canvas) = 0;
};

// What a windowed control's window is made from; CreateParams fills it and a
// class may override it to change styles (call the inherited one first).
struct TCreateParams {
  std::string Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  HWND WndParent = nullptr;
  // Class style bits, cursor and window class name (the C++ class's name by default).
  UINT ClassStyle = CS_DBLCLKS;
  HCURSOR Cursor = nullptr;
  std::string WinClassName;
  // When set, the window is one of this system class ("EDIT", "BUTTON" ...),
  // whose window procedure then does the default handling.
  std::string SystemClassName;
};

// A canvas over a windowed control's client area, which creates the control's
// window when it is first needed.
class TControlCanvas : public TWindowCanvas {
 public:
  explicit TControlCanvas(TWinControl& control) : control_(control) {}

 protected:
  void CreateHandle() override;

 private:
  TWinControl& control_;
};

// A control with a window of its own: one static window procedure hands each
// message to the object's WndProc; unhandled ones go to the default procedure.
// No exception leaves the window procedure: it goes to the application's handler.
class TWinControl : public TControl {
  DECLARE_CLASS(TWinControl, TControl)
  DECLARE_MESSAGE_MAP()

  explicit TWinControl(TComponent* owner);
  // The window is destroyed, its children are told they have no parent any more.
  ~TWinControl() override;
  // Publishes TabStop, TabOrder and the events OnKeyDown, OnKeyUp, OnKeyPress.
  static void DescribeClass(TClassBuilder<TWinControl>& c);

  // The window, made on first use (with the parent's, when there is one). Raises
  // EOutOfResources "Error creating window ..." when the system refuses it, or the
  // exception raised while the window was being created.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded() { Handle(); }
  // Destroys the window (a later Handle makes a new one).
  void DestroyHandle();

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  // Raises EListError for a bad index.
  TControl* Controls(int index) const;

  bool Focused() const;
  // True when the control and the controls around it are shown and enabled; the
  // outermost one (its form) need only be enabled.
  virtual bool CanFocus() const;
  // Raises EInvalidOperation "Cannot focus a disabled or invisible window". While
  // the control's window is not on the screen yet (its form is being shown), the
  // focus waits for the form to appear (ApplyPendingFocus).
  virtual void SetFocus();
  // Gives the focus to the control that asked for it before its window could show,
  // once that window is visible and its top-level window active.
  void ApplyPendingFocus();
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop);
  // The place among the parent's windowed controls when the focus moves with the
  // keyboard (0 first); the windows are stacked in this order. Negative values
  // count as 0.
  std::int32_t TabOrder() const { return tabOrder_; }
  void SetTabOrder(std::int32_t tabOrder);
  // False for windows that only show something (labels): they take no place in
  // the tab order and are stacked below the others.
  virtual bool TakesTabOrder() const { return true; }

  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                 std::int32_t height) override;
  TRect ClientRect() override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void Invalidate() override;
  void DefaultHandler(TMessage& message) override;
  void BringToFront() override;
  void Loaded() override;

  // Lays out the aligned children in the client area less AdjustClientRect: first
  // the top, bottom, left and right ones, each group in the order of their place
  // (the topmost top-aligned control first, the lowest bottom-aligned one first
  // ...), then the client-aligned ones in what remains. Hidden controls take no
  // room. Nothing while the control loads; a control that changed its children's
  // texts or fonts behind their back calls it.
  void Realign();
  // Our control for a window; null for windows that are not ours.
  static TWinControl* FromHandle(HWND window);
  // The control of ours that a notification to its parent window (WM_COMMAND, WM_NOTIFY,
  // WM_CTLCOLOR..., WM_DRAWITEM, scrolling) comes from, when its class handles it as
  // CN_BASE + the message; null otherwise.
  static TWinControl* NotifyingControl(const TMessage& message);

  // A control without a parent control may live in a window that is not ours (a dialog
  // the shell made, in this program): its window is made as a child of that window, whose
  // procedure is replaced meanwhile so that the control's notifications reach it. Null
  // takes it out (its window goes). Forgotten when that window goes.
  void SetParentWindow(HWND parentWindow);
  HWND ParentWindow() const { return parentWindow_; }

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // The events as overridable steps; each returns false when a handler set the
  // key to 0 (the key is then consumed).
  virtual bool KeyDown(std::uint16_t& key, TShiftState shift);
  virtual bool KeyUp(std::uint16_t& key, TShiftState shift);
  virtual bool KeyPress(char& key);

 protected:
  virtual void CreateParams(TCreateParams& params);
  // The part of the client area that aligned children share (all of it here).
  virtual void AdjustClientRect(TRect& rect);
  // Registers the window class and creates the window from CreateParams.
  virtual void CreateWnd();
  void CreateSystemWnd(const TCreateParams& params);
  // Told after the window was made / before the object forgets a destroyed window.
  virtual void HandleCreated() {}
  virtual void HandleDestroyed() {}
  std::string GetText() const override;
  void SetText(const std::string& text) override;
  bool IsSystemClass() const { return defaultProc_ != DefWindowProcA; }
  bool ClicksOnMouseUp() const override { return !IsSystemClass(); }
  // Gives a system control's window the control's font, and passes the change
  // to the children that follow their parent's font.
  void FontChanged() override;
  // Paints the window of one of our own classes after its background was erased;
  // nothing by default. The graphic controls are painted after it.
  virtual void PaintWindow(HDC dc);
  // Paints the graphic child controls on dc, the window's client area.
  void PaintControls(HDC dc);
  // The answer to a reflected WM_CTLCOLOR... of a system control: text in the
  // font's colour on the control's colour.
  void CNCtlColor(TMessage& message);

  void WMKeyDown(TMessage& message);
  void WMKeyUp(TMessage& message);
  void WMChar(TMessage& message);
  void WMEraseBkgnd(TMessage& message);
  void WMWindowPosChanged(TMessage& message);
  void WMPaint(TMessage& message);
  void WMReflect(TMessage& message);

 private:
  friend class TControl;
  friend class TGraphicControl;
  friend class TForeignParent;
  static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void UpdateBoundsFromWindow();
  void ApplyWindowFont();
  // Stacks the children's windows in tab order.
  void ArrangeTabOrder();

  HWND handle_ = nullptr;
  HWND parentWindow_ = nullptr;
  WNDPROC defaultProc_ = DefWindowProcA;
  std::vector<TControl*> controls_;
  bool aligning_ = false;
  // On the outermost control: the control to focus once its window shows.
  TWinControl* pendingFocus_ = nullptr;
  bool tabStop_ = false;
  std::int32_t tabOrder_ = 0;
  // The font the system control's window uses: replaced, never changed, so the
  // window never holds a deleted font.
  std::unique_ptr<TFont> windowFont_;
  TBrush colorBrush_;
};
