// Forms: top-level windows streamed from their form resource, with border styles,
// painting on a shared canvas, key preview, and closing by close action.
#include "framework/Forms.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "framework/Application.h"
#include "framework/DeviceContext.h"
#include "framework/FileStream.h"
#include "framework/FormLoader.h"
#include "framework/Properties.h"
#include "framework/Scopes.h"

namespace {

// Form descriptions are text of a few kilobytes; a resource claiming more than
// this is not one.
constexpr std::int64_t kMaxFormResourceSize = 16 * 1024 * 1024;

}  // namespace

// Each table is built once, on first use, as a function-local static. It pairs each identifier
// used in descriptions with its enumerator.
const TEnumInfo& EnumInfoOf(TBorderStyle) {
  static const TEnumInfo info("TFormBorderStyle", {{"bsNone", bsNone},
                                                   {"bsSingle", bsSingle},
                                                   {"bsSizeable", bsSizeable},
                                                   {"bsDialog", bsDialog},
                                                   {"bsToolWindow", bsToolWindow},
                                                   {"bsSizeToolWin", bsSizeToolWin}});
  return info;
}

const TEnumInfo& EnumInfoOf(TBorderIcon) {
  static const TEnumInfo info("TBorderIcon", {{"biSystemMenu", biSystemMenu},
                                              {"biMinimize", biMinimize},
                                              {"biMaximize", biMaximize},
                                              {"biHelp", biHelp}});
  return info;
}

const TEnumInfo& EnumInfoOf(TFormStyle) {
  static const TEnumInfo info("TFormStyle", {{"fsNormal", fsNormal}, {"fsStayOnTop", fsStayOnTop}});
  return info;
}

const TEnumInfo& EnumInfoOf(TPosition) {
  static const TEnumInfo info("TPosition", {{"poDesigned", poDesigned},
                                            {"poDefault", poDefault},
                                            {"poDefaultPosOnly", poDefaultPosOnly},
                                            {"poDefaultSizeOnly", poDefaultSizeOnly},
                                            {"poScreenCenter", poScreenCenter},
                                            {"poDesktopCenter", poDesktopCenter},
                                            {"poMainFormCenter", poMainFormCenter},
                                            {"poOwnerFormCenter", poOwnerFormCenter}});
  return info;
}

const TEnumInfo& EnumInfoOf(TWindowState) {
  static const TEnumInfo info(
      "TWindowState",
      {{"wsNormal", wsNormal}, {"wsMinimized", wsMinimized}, {"wsMaximized", wsMaximized}});
  return info;
}

IMPLEMENT_CLASS(TCustomForm)
IMPLEMENT_CLASS(TForm)

void TForm::DescribeClass(TClassBuilder<TForm>& c) {
  // Publishes by name the properties and events that TCustomForm::DescribeClass registers as
  // Hidden, together with the shared control lists.
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Caption", "BorderIcons", "BorderStyle", "ClientHeight", "ClientWidth", "FormStyle",
             "KeyPreview", "Position", "WindowState", "OnCreate", "OnShow", "OnHide", "OnPaint",
             "OnClose", "OnCloseQuery", "OnDestroy", "OnResize", "OnActivate", "OnDeactivate"});
}

BEGIN_MESSAGE_MAP(TCustomForm)
  MESSAGE_HANDLER(WM_PAINT, WMPaint)
  MESSAGE_HANDLER(WM_CLOSE, WMClose)
  MESSAGE_HANDLER(WM_SIZE, WMSize)
  MESSAGE_HANDLER(WM_ACTIVATE, WMActivate)
  MESSAGE_HANDLER(WM_QUERYENDSESSION, WMQueryEndSession)
END_MESSAGE_MAP()

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner), canvas_(*this) {
  // A form starts hidden. A Visible read from the description while loading is only recorded, and
  // AfterConstruction applies it. The bounds are set as fields because no window exists yet.
  visible_ = false;
  SetBoundsFields(0, 0, 320, 240);
  TControl::SetColor(clBtnFace);
  canvas_.Brush().SetColor(clBtnFace);
  // The canvas copies the form's colour and font, so painting matches even before any property is
  // set.
  canvas_.Font().Assign(*Font());
  // The form is registered in the screen's list, which ShowModal walks. The destructor removes it
  // again.
  Screen->forms_.push_back(this);
}

// Owned forms get BeforeDestruction, so their OnDestroy runs while this form is still whole. The
// guard in BeforeDestruction makes repeated calls do nothing.
TCustomForm::~TCustomForm() {
  // Forms owned by this one are still whole: let them finish properly.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    if (auto* form = dynamic_cast<TCustomForm*>(Components(i))) form->BeforeDestruction();
  }
  // Set before the window goes away, so HandleDestroyed does not take the loss for an unexpected
  // destruction and end the program.
  destroying_ = true;
  auto& forms = Screen->forms_;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  Application->FormDestroyed(this);
  canvas_.SetWindow(nullptr);
}

// Registered with getter and setter, so a description sets these through the real setters.
void TCustomForm::DescribeClass(TClassBuilder<TCustomForm>& c) {
  c.Property("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons).Hidden();
  c.Property("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).Hidden();
  c.Property("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight).Hidden();
  c.Property("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth).Hidden();
  c.Property("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Hidden();
  c.Property("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Hidden();
  c.Property("Position", &TCustomForm::Position, &TCustomForm::SetPosition).Hidden();
  c.Property("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).Hidden();
  c.Event("OnCreate", &TCustomForm::OnCreate).Hidden();
  c.Event("OnShow", &TCustomForm::OnShow).Hidden();
  c.Event("OnHide", &TCustomForm::OnHide).Hidden();
  c.Event("OnPaint", &TCustomForm::OnPaint).Hidden();
  c.Event("OnClose", &TCustomForm::OnClose).Hidden();
  c.Event("OnCloseQuery", &TCustomForm::OnCloseQuery).Hidden();
  c.Event("OnDestroy", &TCustomForm::OnDestroy).Hidden();
  c.Event("OnResize", &TCustomForm::OnResize).Hidden();
  c.Event("OnActivate", &TCustomForm::OnActivate).Hidden();
  c.Event("OnDeactivate", &TCustomForm::OnDeactivate).Hidden();
  c.Property("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch).Hidden();
  c.Property("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight).Hidden();
  c.Property("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled).Hidden();
  c.Property("OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder)
      .Hidden();
}

// Only classes derived from TForm or TCustomForm carry a form resource; a bare TForm or
// TCustomForm starts empty.
bool TCustomForm::HasFormResource() const {
  const TClassInfo& cls = ClassInfo();
  return &cls != &TForm::StaticClassInfo() && &cls != &TCustomForm::StaticClassInfo();
}

// The resource name is the class name in upper case, so TForm1 reads RCDATA "TFORM1" from the
// executable. Because the class name is also the form name, errors read "Form TForm1, line N:
// ...".
void TCustomForm::LoadFormResource() {
  std::string name(ClassName());
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  TResourceStream stream(GetModuleHandleA(nullptr), name, RT_RCDATA);
  std::int64_t size = stream.Size();
  // The cap also keeps the int32 cast below from truncating.
  if (size > kMaxFormResourceSize) {
    throw EReadError(Format("Form resource %s is too large", {name}));
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  stream.ReadBuffer(text.data(), static_cast<std::int32_t>(size));
  LoadFormDescription(*this, text, ClassName());
}

// Order: load the description, which only records Visible because csLoading is set; then run
// OnCreate; then show. An exception from loading propagates, while one from OnCreate is reported
// by DoCreate.
void TCustomForm::AfterConstruction() {
  if (HasFormResource()) LoadFormResource();
  DoCreate();
  if (visible_) {
    // Cleared so that SetVisible(true) runs the full path of showing, OnShow included.
    visible_ = false;
    SetVisible(true);
  }
}

// Owned forms go first, last created first, so their OnDestroy runs before this form's. The window
// is destroyed last, and HandleDestroyed then sees destroying_ set.
void TCustomForm::BeforeDestruction() {
  if (destroying_) return;
  destroying_ = true;
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    if (auto* form = dynamic_cast<TCustomForm*>(Components(i))) form->BeforeDestruction();
  }
  DoDestroy();
  DestroyHandle();
}

// ---- Properties

void TCustomForm::SetBorderStyle(TBorderStyle style) { borderStyle_ = style; }

// The border style and icons are read by FrameStyles when the window is created and by FrameSize.
// An existing window is not changed.
void TCustomForm::SetBorderIcons(TBorderIcons icons) { borderIcons_ = icons; }

// An existing window changes its z-order at once; a new one gets WS_EX_TOPMOST from FrameStyles.
void TCustomForm::SetFormStyle(TFormStyle style) {
  formStyle_ = style;
  if (HandleAllocated()) {
    SetWindowPos(Handle(), style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// Only a visible window is changed at once. Otherwise ShowWindowNow uses the state when the form
// is shown.
void TCustomForm::SetWindowState(TWindowState state) {
  windowState_ = state;
  if (HandleAllocated() && IsWindowVisible(Handle())) {
    ShowWindow(Handle(), state == wsMinimized   ? SW_MINIMIZE
                         : state == wsMaximized ? SW_MAXIMIZE
                                                : SW_RESTORE);
  }
}

// Example: bsSizeable with biSystemMenu, biMinimize and biMaximize gives WS_CAPTION,
// WS_THICKFRAME, WS_SYSMENU and both boxes. bsNone never gets a system menu, and only bsSingle and
// bsSizeable get the minimize and maximize boxes.
void TCustomForm::FrameStyles(DWORD& style, DWORD& exStyle) const {
  style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  exStyle = 0;
  switch (borderStyle_) {
    case bsNone:
      style |= WS_POPUP;
      break;
    case bsSingle:
      style |= WS_CAPTION;
      break;
    case bsSizeable:
      style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case bsDialog:
      style |= WS_POPUP | WS_CAPTION;
      exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
    case bsToolWindow:
      style |= WS_CAPTION;
      exStyle |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      style |= WS_CAPTION | WS_THICKFRAME;
      exStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  if (borderStyle_ != bsNone && borderIcons_.Contains(biSystemMenu)) {
    style |= WS_SYSMENU;
    if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
      if (borderIcons_.Contains(biMinimize)) style |= WS_MINIMIZEBOX;
      if (borderIcons_.Contains(biMaximize)) style |= WS_MAXIMIZEBOX;
    }
    // The system shows the help button only without minimize and maximize boxes.
    if (borderIcons_.Contains(biHelp) && !(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
      exStyle |= WS_EX_CONTEXTHELP;
    }
  }
  if (formStyle_ == fsStayOnTop) exStyle |= WS_EX_TOPMOST;
}

// Grows an empty rectangle by the frame of these styles, with no menu, so the result is how much
// the window exceeds its client area.
TSize TCustomForm::FrameSize() const {
  if (Parent()) return TSize{0, 0};  // a page has no frame
  DWORD style, exStyle;
  FrameStyles(style, exStyle);
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return TSize{r.right - r.left, r.bottom - r.top};
}

// Without a window, the wanted client size is used, or else the bounds minus the frame, never
// below zero. Example: Width 320 and a frame cx of 16 give a client width of 304.
TRect TCustomForm::ClientRect() {
  if (HandleAllocated()) return TWinControl::ClientRect();
  TSize frame = FrameSize();
  std::int32_t width = clientWidthWanted_ >= 0 ? clientWidthWanted_ : Width() - frame.cx;
  std::int32_t height = clientHeightWanted_ >= 0 ? clientHeightWanted_ : Height() - frame.cy;
  return Rect(0, 0, std::max(width, 0), std::max(height, 0));
}

// Before the window exists the frame is not settled (the border style may come
// later in a description), so the wanted client size is kept and applied when
// the window is made.
void TCustomForm::SetClientWidth(std::int32_t width) {
  // With a window, the outer width changes by the difference. Example: width 320, client width
  // 304, wanted 400, so the new width is 416.
  if (HandleAllocated()) {
    SetWidth(Width() - ClientWidth() + width);
    return;
  }
  // Calls TWinControl::SetBounds directly, so the override below does not take this for an
  // explicit resize.
  TWinControl::SetBounds(Left(), Top(), width + FrameSize().cx, Height());
  clientWidthWanted_ = std::max(width, 0);
}

void TCustomForm::SetClientHeight(std::int32_t height) {
  if (HandleAllocated()) {
    SetHeight(Height() - ClientHeight() + height);
    return;
  }
  TWinControl::SetBounds(Left(), Top(), Width(), height + FrameSize().cy);
  clientHeightWanted_ = std::max(height, 0);
}

// An explicit change of the outer width or height drops the wanted client size for that dimension,
// so the new outer size wins. Moving the form alone keeps both wanted values.
void TCustomForm::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                            std::int32_t height) {
  if (width != Width()) clientWidthWanted_ = -1;
  if (height != Height()) clientHeightWanted_ = -1;
  TWinControl::SetBounds(left, top, width, height);
}

// The brush follows the colour, so the background painted on the canvas matches the form.
void TCustomForm::SetColor(TColor color) {
  TWinControl::SetColor(color);
  canvas_.Brush().SetColor(color);
}

void TCustomForm::FontChanged() {
  canvas_.Font().Assign(*Font());
  TWinControl::FontChanged();
}

// The wanted client sizes are turned into outer sizes here with the final frame. This is why
// SetClientWidth and SetClientHeight keep them until the window is made.
void TCustomForm::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  if (Parent()) {
    // A page inside another form: a plain child window at its place in the parent,
    // without frame; the dialog keys look into it for the controls it holds.
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    params.ExStyle = WS_EX_CONTROLPARENT;
    if (clientWidthWanted_ >= 0) params.Width = clientWidthWanted_;
    if (clientHeightWanted_ >= 0) params.Height = clientHeightWanted_;
    return;
  }
  FrameStyles(params.Style, params.ExStyle);
  if (!Enabled()) params.Style |= WS_DISABLED;
  // Other forms belong to the main form's window, so they stay above it.
  TCustomForm* mainForm = Application->MainForm();
  params.WndParent =
      mainForm && mainForm != this && mainForm->HandleAllocated() ? mainForm->Handle() : nullptr;

  TSize frame = FrameSize();
  if (clientWidthWanted_ >= 0) params.Width = clientWidthWanted_ + frame.cx;
  if (clientHeightWanted_ >= 0) params.Height = clientHeightWanted_ + frame.cy;

  // Centring uses the screen, or the desktop for poDesktopCenter, or the bounds of the main or
  // owner form. If that form is missing or is this form, the screen is used. Example: area 1920
  // wide and window 416 wide give X = 752.
  TRect area = Rect(0, 0, Screen->Width(), Screen->Height());
  if (position_ == poDesktopCenter) area = Screen->DesktopRect();
  TCustomForm* center = position_ == poMainFormCenter    ? mainForm
                        : position_ == poOwnerFormCenter ? dynamic_cast<TCustomForm*>(Owner())
                                                         : nullptr;
  if (center && center != this) area = center->BoundsRect();
  // bsNone and bsDialog add WS_POPUP, so these forms keep their designed bounds under the
  // poDefault positions.
  bool overlapped = (params.Style & WS_POPUP) == 0;
  switch (position_) {
    case poDesigned:
      break;
    case poDefault:
    case poDefaultPosOnly:
    case poDefaultSizeOnly:
      // The system places only overlapped windows; popups keep their bounds.
      if (overlapped && position_ != poDefaultSizeOnly) params.X = params.Y = CW_USEDEFAULT;
      if (overlapped && position_ != poDefaultPosOnly) params.Width = params.Height = CW_USEDEFAULT;
      break;
    case poScreenCenter:
    case poDesktopCenter:
    case poMainFormCenter:
    case poOwnerFormCenter:
      params.X = area.Left + (area.Width() - params.Width) / 2;
      params.Y = area.Top + (area.Height() - params.Height) / 2;
      break;
  }
}

// CreateParams has used the wanted sizes; clearing them makes ClientRect and the setters use the
// real window from now on.
void TCustomForm::HandleCreated() {
  clientWidthWanted_ = -1;
  clientHeightWanted_ = -1;
  canvas_.SetWindow(Handle());
}

void TCustomForm::HandleDestroyed() {
  canvas_.SetWindow(nullptr);
  // A main window destroyed behind our back still ends the program's loop.
  if (!destroying_ && Application->MainForm() == this) Application->Terminate();
}

// ---- Showing, painting, closing

bool TCustomForm::IsChildForm() {
  // Before the window exists, having a parent decides. After that, the WS_CHILD style that
  // CreateParams gives parented forms decides.
  if (!HandleAllocated()) return Parent() != nullptr;
  return (GetWindowLongPtrA(Handle(), GWL_STYLE) & WS_CHILD) != 0;
}

// A top-level form is shown in its window state and brought to the foreground unless minimized. A
// control waiting for the focus gets it after the window is shown.
void TCustomForm::ShowWindowNow() {
  if (IsChildForm()) {
    // A page never takes the activation or the foreground from its form.
    ShowWindow(Handle(), SW_SHOWNA);
    ApplyPendingFocus();
    return;
  }
  int command = windowState_ == wsMinimized   ? SW_SHOWMINIMIZED
                : windowState_ == wsMaximized ? SW_SHOWMAXIMIZED
                                              : SW_SHOWNORMAL;
  ShowWindow(Handle(), command);
  if (windowState_ != wsMinimized) SetForegroundWindow(Handle());
  ApplyPendingFocus();
}

void TCustomForm::SetVisible(bool visible) {
  // This is how the Visible of a description is deferred until AfterConstruction.
  if (ComponentState().Contains(csLoading)) {
    visible_ = visible;  // applied after OnCreate
    return;
  }
  if (visible) {
    // Creates the window first, so the checks below and ShowWindowNow have a handle.
    Handle();
    if (visible_ && IsWindowVisible(Handle())) {
      if (!IsChildForm()) SetForegroundWindow(Handle());
      return;
    }
    // visible_ is set before the alignment and OnShow, so both already see the form as visible;
    // the window is shown last.
    visible_ = true;
    RequestParentAlign();
    DoShow();
    ShowWindowNow();
  } else {
    if (!visible_) return;
    visible_ = false;
    RequestParentAlign();
    // OnHide runs while the window is still shown. Without a window only the state changes.
    DoHide();
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
  }
}

// HandleAllocated is checked first, so Handle() here never creates a window. The const_cast only
// bridges Handle() not being const.
bool TCustomForm::Active() const {
  return HandleAllocated() && GetActiveWindow() == const_cast<TCustomForm*>(this)->Handle();
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

// Exceptions from OnCreate and from OnDestroy go to the application's handler, so neither aborts
// construction or destruction. DoShow, DoHide and DoClose let them propagate.
void TCustomForm::DoCreate() {
  try {
    if (OnCreate) OnCreate(this);
  } catch (...) {
    Application->HandleException(this);
  }
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TCustomForm::DoDestroy() {
  try {
    if (OnDestroy) OnDestroy(this);
  } catch (...) {
    Application->HandleException(this);
  }
}

// Unless modal, OnCloseQuery may veto, and OnClose picks the action, with caHide as the default.
// The main form is never hidden or minimized; for any action but caNone it ends the application,
// after Release in the case of caFree.
void TCustomForm::Close() {
  if (modal_) {
    // The modal loop asks the form and hides it.
    modalResult_ = mrCancel;
    return;
  }
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  bool isMain = Application->MainForm() == this;
  switch (action) {
    case caHide:
      if (!isMain) Hide();
      break;
    case caMinimize:
      if (!isMain) SetWindowState(wsMinimized);
      break;
    case caFree:
      Release();
      break;
    case caNone:
      break;
  }
  if (isMain) Application->Terminate();
}

// Tells the modal loop whether it may end. caMinimize ends it like caHide, and Restore in
// ShowModal then hides the form.
bool TCustomForm::CloseModal() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return false;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caFree) Release();
  return action != caNone;
}

TModalResult TCustomForm::ShowModal() {
  if (Visible()) throw EInvalidOperation("Cannot make a visible window modal");
  // Only forms that were visible and enabled are disabled and recorded, so the others stay as they
  // were when the modal loop ends.
  std::vector<HWND> disabled;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* form = Screen->Forms(i);
    // Pages inside forms go with their top-level window.
    if (form == this || !form->HandleAllocated() || form->IsChildForm()) continue;
    HWND window = form->Handle();
    if (IsWindowVisible(window) && IsWindowEnabled(window)) {
      EnableWindow(window, FALSE);
      disabled.push_back(window);
    }
  }
  // Runs on every exit, even when Show or the loop throws. It re-enables the recorded windows that
  // still exist, clears modal_ and hides the form. Errors from Hide are reported rather than
  // thrown out of a destructor.
  struct Restore {
    TCustomForm& form;
    std::vector<HWND>& disabled;
    ~Restore() {
      for (HWND window : disabled) {
        if (IsWindow(window)) EnableWindow(window, TRUE);
      }
      form.modal_ = false;
      try {
        form.Hide();
      } catch (...) {
        Application->HandleException(&form);
      }
    }
  } restore{*this, disabled};
  modal_ = true;
  modalResult_ = mrNone;
  Show();
  // Close or other code sets modalResult_. CloseModal may veto and reset it to mrNone. Exceptions
  // from message handling are reported, and the loop goes on.
  while (modalResult_ == mrNone) {
    if (Application->Terminated()) {
      modalResult_ = mrCancel;
      break;
    }
    try {
      Application->HandleMessage();
      if (modalResult_ != mrNone && !CloseModal()) modalResult_ = mrNone;
    } catch (...) {
      Application->HandleException(this);
    }
  }
  return modalResult_;
}

// A form without an owner is only hidden. An owned form goes to Application->ScheduleFree instead
// of being freed here.
void TCustomForm::Release() {
  if (Owner() == nullptr) {
    Hide();
    return;
  }
  Application->ScheduleFree(this);
}

void TCustomForm::WMPaint(TMessage& message) {
  HWND window = Handle();
  const TPaintDC paint(window);
  HDC dc = paint.Handle();
  if (dc == nullptr) return;
  // The lock keeps other threads off the canvas while the form paints on it.
  TCanvasLock lock(canvas_);
  canvas_.BeginPainting(dc);
  // Declared after the lock, so EndPainting runs first even if Paint throws; then the lock is
  // released, then the paint DC.
  const TScopeExit endPainting([this] { canvas_.EndPainting(); });
  Paint();
  PaintControls(dc);
  message.Result = 0;
}

// DefaultHandler is not called, so default processing does not destroy the window. Closing goes
// through Close, with OnCloseQuery and OnClose.
void TCustomForm::WMClose(TMessage& message) {
  Close();
  message.Result = 0;
}

void TCustomForm::WMSize(TMessage& message) {
  DefaultHandler(message);
  // The handler sees the controls in their new places.
  Realign();
  if (OnResize) OnResize(this);
}

void TCustomForm::WMActivate(TMessage& message) {
  DefaultHandler(message);
  bool active = LOWORD(message.WParam) != WA_INACTIVE;
  // The default handling focused the form's window; a control that asked for the
  // focus before the form showed takes it now.
  if (active) ApplyPendingFocus();
  if (active && OnActivate) OnActivate(this);
  if (!active && OnDeactivate) OnDeactivate(this);
}

// Only asks OnCloseQuery. TRUE lets the session end; the form itself is not closed here.
void TCustomForm::WMQueryEndSession(TMessage& message) {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  message.Result = canClose ? TRUE : FALSE;
}

// ---- Helpers

TCustomForm* GetParentForm(TControl* control) {
  while (control && control->Parent()) control = control->Parent();
  // Walks up to the topmost parent, so for a control on a page this returns the outer form. It
  // returns null when that top control is no form.
  return dynamic_cast<TCustomForm*>(control);
}

bool PreviewFormKey(MSG& message) {
  if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
  TWinControl* target = nullptr;
  // The first window up the chain that belongs to a framework control is the target.
  for (HWND window = message.hwnd; window && !target; window = GetParent(window)) {
    target = TWinControl::FromHandle(window);
  }
  TCustomForm* form = GetParentForm(target);
  // Keys aimed at the form's own window reach it directly, so the preview would handle them twice.
  if (form == nullptr || !form->KeyPreview() || !form->HandleAllocated() ||
      message.hwnd == form->Handle()) {
    return false;
  }
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      auto key = static_cast<std::uint16_t>(message.wParam);
      // A true return means the message is consumed. A false result from KeyDown swallows the key;
      // otherwise the key, which the form may have changed, is written back for the target.
      if (!form->KeyDown(key, KeyShiftState())) return true;
      message.wParam = key;
      return false;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      auto key = static_cast<std::uint16_t>(message.wParam);
      if (!form->KeyUp(key, KeyShiftState())) return true;
      message.wParam = key;
      return false;
    }
    case WM_CHAR: {
      char key = static_cast<char>(message.wParam);
      if (!form->KeyPress(key)) return true;
      // Written back as unsigned char, so characters above 127 are not sign-extended.
      message.wParam = static_cast<unsigned char>(key);
      return false;
    }
    default:
      return false;
  }
}

namespace {

// Pages stacked in one place are all visible; only the one the user sees (the
// topmost of its siblings) or the one holding the focus answers keys.
bool PageTakesKeys(TCustomForm& page, HWND focus) {
  if (!page.HandleAllocated()) return false;
  HWND window = page.Handle();
  if (focus == window || IsChild(window, focus)) return true;
  // GW_CHILD gives the top of the parent's z-order, so the page on top of its siblings takes the
  // keys.
  return GetWindow(GetParent(window), GW_CHILD) == window;
}

// True when window lies inside a page that does not take keys now.
bool InCoveredPage(HWND window, HWND root, HWND focus) {
  // Any page on the way up to root that takes no keys covers the window.
  for (HWND w = window; w != nullptr && w != root; w = GetParent(w)) {
    auto* page = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(w));
    if (page && page->IsChildForm() && !PageTakesKeys(*page, focus)) return true;
  }
  return false;
}

// Tab and Shift+Tab through the tab stops of the whole form, pages included, but
// not into the pages covered by another.
bool MoveTabFocus(HWND root, HWND focus) {
  const bool backward = GetKeyState(VK_SHIFT) < 0;
  HWND next = focus;
  // The bound ends the search if GetNextDlgTabItem keeps cycling among covered pages without
  // coming back to focus.
  for (int steps = 0; steps < 1024; ++steps) {
    next = GetNextDlgTabItem(root, next, backward);
    if (next == nullptr || next == focus || !InCoveredPage(next, root, focus)) break;
  }
  // Tab is consumed even when there is nowhere to move.
  if (next == nullptr || next == focus) return true;
  SetFocus(next);
  // Controls that report DLGC_HASSETSEL get all their text selected, as dialog tabbing does.
  if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    SendMessageA(next, EM_SETSEL, 0, -1);
  }
  return true;
}

// Searches depth first, skipping pages that take no keys and the target already asked. Only
// visible windowed controls are searched below.
bool DialogKeyAmong(TWinControl& parent, std::uint16_t key, const TControl* skip, HWND focus) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* control = parent.Controls(i);
    auto* page = dynamic_cast<TCustomForm*>(control);
    if (page && !PageTakesKeys(*page, focus)) continue;
    if (control != skip && control->DialogKey(key, false)) return true;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (windowed && windowed->Visible() && DialogKeyAmong(*windowed, key, skip, focus)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool DialogKeyMessage(MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  auto key = static_cast<std::uint16_t>(message.wParam);
  if (key != VK_RETURN && key != VK_ESCAPE && key != VK_TAB) return false;
  TWinControl* target = nullptr;
  for (HWND window = message.hwnd; window && !target; window = GetParent(window)) {
    target = TWinControl::FromHandle(window);
  }
  TCustomForm* form = GetParentForm(target);
  if (form == nullptr || !form->HandleAllocated()) return false;
  // The focused control's WM_GETDLGCODE decides first: a control that wants all keys or this
  // message keeps it.
  LRESULT code =
      SendMessageA(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message));
  if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return false;
  if (key == VK_TAB) {
    return (code & DLGC_WANTTAB) == 0 && MoveTabFocus(form->Handle(), message.hwnd);
  }
  // The target is asked first, then the form's controls. When the form itself is the target, only
  // the search runs.
  if (target != form && target->DialogKey(key, true)) return true;
  return DialogKeyAmong(*form, key, target, message.hwnd);
}

TCustomForm* NewFormOfClass(const TClassInfo& formClass, TComponent& owner) {
  if (!formClass.InheritsFrom(TCustomForm::StaticClassInfo())) {
    throw EInvalidOperation(Format("%s is not a form class", {formClass.Name()}));
  }
  // A form class always derives from TCustomForm, so the cast cannot fail.
  auto* form = static_cast<TCustomForm*>(formClass.CreateInstance(owner));
  try {
    // Loads the resource, runs OnCreate and shows the form. On failure the form is freed before
    // the exception goes on.
    form->AfterConstruction();
  } catch (...) {
    FreeForm(form);
    throw;
  }
  return form;
}

void FreeForm(TCustomForm* form) {
  if (form == nullptr) return;
  // OnDestroy, the owned forms and the window go first. The owner then frees the form; a form
  // without an owner gets only BeforeDestruction here.
  form->BeforeDestruction();
  if (TComponent* owner = form->Owner()) owner->FreeComponent(form);
}
