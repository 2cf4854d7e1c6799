// Forms: top-level windows streamed from their form resource, with border styles,
// painting on a shared canvas, key preview, and closing by close action.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "framework/Controls.h"
#include "framework/Graphics.h"

enum TBorderStyle : std::uint8_t {
  bsNone,
  bsSingle,
  bsSizeable,
  bsDialog,
  bsToolWindow,
  bsSizeToolWin
};
enum TBorderIcon : std::uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TFormStyle : std::uint8_t { fsNormal, fsStayOnTop };
enum TPosition : std::uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
// What ended a modal form: the numbers of the system's message-box answers.
using TModalResult = std::int32_t;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;

const TEnumInfo& EnumInfoOf(TBorderStyle);
const TEnumInfo& EnumInfoOf(TBorderIcon);
const TEnumInfo& EnumInfoOf(TFormStyle);
const TEnumInfo& EnumInfoOf(TPosition);
const TEnumInfo& EnumInfoOf(TWindowState);

// A top-level window.
//
// Making one takes two steps, because the form's own class must be complete
// before its description is read into it: construct it (a form class declares
// `using TForm::TForm;`), then AfterConstruction. NewForm<T>(owner) and
// Application->CreateForm<T>() do both. Freeing one takes two steps too
// (BeforeDestruction while the object is whole, then the destructor); Release,
// FreeForm, the owning form and the application do both.
//
// A program's form class:
//   class TfrmMain : public TForm {
//     DECLARE_CLASS(TfrmMain, TForm)
//     DECLARE_MESSAGE_MAP()
//     using TForm::TForm;
//     static void DescribeClass(TClassBuilder<TfrmMain>& c) {
//       c.Handler("FormCreate", &TfrmMain::FormCreate);  // events bind by these names
//       c.Field("Timer1", &TfrmMain::Timer1);            // filled after loading
//       c.Uses<TTimer>();                                // classes its description names
//     }
//     TTimer* Timer1 = nullptr;
//     void FormCreate(TObject* Sender);
//     void WMKeyDown(TMessage& Message);
//    protected:
//     void CreateParams(TCreateParams& Params) override;  // call TForm's first
//   };
// with IMPLEMENT_FORM_CLASS(TfrmMain) and BEGIN_MESSAGE_MAP(TfrmMain)
// MESSAGE_HANDLER(WM_KEYDOWN, WMKeyDown) END_MESSAGE_MAP() in its .cpp, its
// description in TfrmMain.form, named in the program's CMakeLists with
// `add_form_resources(<program> FORMS TfrmMain.form ...)`, and
//   Application->Initialize(); Application->CreateForm<TfrmMain>(); Application->Run();
class TCustomForm : public TWinControl {
  DECLARE_CLASS(TCustomForm, TWinControl)
  DECLARE_MESSAGE_MAP()

  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;
  // Declares (hidden; TForm publishes them) BorderStyle, BorderIcons, ClientWidth,
  // ClientHeight, FormStyle, KeyPreview, Position, WindowState and the events
  // OnCreate, OnShow, OnHide, OnPaint, OnClose, OnCloseQuery, OnDestroy, OnResize,
  // OnActivate, OnDeactivate; and, never published, PixelsPerInch, TextHeight,
  // Scaled, OldCreateOrder (kept as written; nothing rescales).
  static void DescribeClass(TClassBuilder<TCustomForm>& c);

  // Reads the form resource (LoadFormResource); then fires OnCreate (its
  // exception goes to the application's handler), then shows the form when the
  // description made it Visible.
  virtual void AfterConstruction();
  // Reads the form resource alone: RCDATA named after the class in upper case
  // ("TFRMFULLSCREEN") in the program's module, through the form loader (raises
  // EResNotFound when it is missing, EFormError when it is wrong). No event fires.
  void LoadFormResource();
  // Fires OnDestroy (once; its exception goes to the application's handler) and
  // destroys the window, first for the forms this one owns.
  virtual void BeforeDestruction();

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState state);
  // With KeyPreview, key messages for the form's controls go to the form's
  // OnKeyDown / OnKeyUp / OnKeyPress first; a handler that sets the key to 0
  // consumes it.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool keyPreview) { keyPreview_ = keyPreview; }
  void SetClientWidth(std::int32_t width);
  void SetClientHeight(std::int32_t height);
  TRect ClientRect() override;
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                 std::int32_t height) override;
  void SetColor(TColor color) override;
  // Showing fires OnShow (each time the form becomes visible) before the window
  // appears; hiding fires OnHide.
  void SetVisible(bool visible) override;

  // The canvas over the client area. While the form paints (OnPaint) it draws on
  // the paint device context, so ClipRect is the area to repaint, and the form
  // holds the canvas's lock; other threads lock it to draw between paints.
  TCanvas& Canvas() { return canvas_; }

  // Asks OnCloseQuery, then OnClose with the action caHide; then: caNone nothing,
  // caHide hides, caMinimize minimizes, caFree frees the form once the message in
  // hand is done (Release). Closing the main form with any action but caNone ends
  // the application's loop.
  void Close();
  // Frees the form after the current message (never inside its own window
  // procedure). A form without owner cannot be freed this way: it is hidden.
  void Release();
  // Shows the form with the other forms disabled and handles messages until
  // ModalResult is set (by code, a button's ModalResult or Close, which gives
  // mrCancel) and the form agrees to close (OnCloseQuery, OnClose with caNone
  // keeps it open); then hides it and answers the result. Raises
  // EInvalidOperation "Cannot make a visible window modal" for a shown form.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  bool Active() const;
  // True for a form shown as a page inside another one: one given a parent
  // control (SetParent), whose window is then exactly WS_CHILD | WS_CLIPSIBLINGS
  // in that parent, or whose CreateParams made it a child window. A page shows
  // without taking the activation or the foreground, its form's ShowModal leaves
  // it enabled, and Enter, Escape and Tab in it reach its form's buttons.
  bool IsChildForm();

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnResize;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  std::int32_t PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(std::int32_t value) { pixelsPerInch_ = value; }
  std::int32_t TextHeight() const { return textHeight_; }
  void SetTextHeight(std::int32_t value) { textHeight_ = value; }
  bool Scaled() const { return scaled_; }
  void SetScaled(bool value) { scaled_ = value; }
  bool OldCreateOrder() const { return oldCreateOrder_; }
  void SetOldCreateOrder(bool value) { oldCreateOrder_ = value; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void HandleDestroyed() override;
  void FontChanged() override;
  // False for forms made without a description (TForm itself); a class made in
  // code only may override it.
  virtual bool HasFormResource() const;
  // Fires OnPaint.
  virtual void Paint();
  virtual void DoCreate();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  virtual void DoDestroy();

  void WMPaint(TMessage& message);
  void WMClose(TMessage& message);
  void WMSize(TMessage& message);
  void WMActivate(TMessage& message);
  // Windows asks whether the session may end: the form's OnCloseQuery answers
  // (0 refuses); the form stays open either way.
  void WMQueryEndSession(TMessage& message);

 private:
  friend bool PreviewFormKey(MSG& message);
  // Styles of the border settings alone (for client size without a window).
  void FrameStyles(DWORD& style, DWORD& exStyle) const;
  TSize FrameSize() const;
  void ShowWindowNow();
  bool CloseModal();

  TControlCanvas canvas_;
  TBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
  TFormStyle formStyle_ = fsNormal;
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  bool keyPreview_ = false;
  std::int32_t clientWidthWanted_ = -1;  // set before the window exists
  std::int32_t clientHeightWanted_ = -1;
  bool destroying_ = false;
  bool modal_ = false;
  TModalResult modalResult_ = mrNone;
  std::int32_t pixelsPerInch_ = 96;
  std::int32_t textHeight_ = 13;
  bool scaled_ = true;
  bool oldCreateOrder_ = false;
};

class TForm : public TCustomForm {
  DECLARE_CLASS(TForm, TCustomForm)
  using TCustomForm::TCustomForm;
  // Publishes the controls' properties, Caption, and every property and event that
  // TCustomForm declares but the four it keeps hidden.
  static void DescribeClass(TClassBuilder<TForm>& c);
};

// IMPLEMENT_CLASS for a program's form class. It also defines
// FormClassInfo_<Class>(), through which the program's form test (written by
// add_form_stream_test in cmake/) reaches every form class that has a form file.
#define IMPLEMENT_FORM_CLASS(Class) \
  IMPLEMENT_CLASS(Class)            \
  const TClassInfo& FormClassInfo_##Class() { return Class::StaticClassInfo(); }

// The form holding control (itself when it is a form); null when none.
TCustomForm* GetParentForm(TControl* control);

// Gives a key message to the key-previewing form of the control it is meant for
// (not when it is meant for the form itself); true when the form consumed it.
// The message loop calls it before dispatching.
bool PreviewFormKey(MSG& message);

// Gives Enter and Escape to the control that acts on them for its form (the
// focused button, else a default or cancel button), and moves the focus with
// Tab; not when the focused window wants the key itself (a multi-line edit).
// True when the key was used. The message loop calls it after PreviewFormKey.
bool DialogKeyMessage(MSG& message);

// Frees a form now, in both steps: BeforeDestruction, then its owner frees it.
// Never call it from the form's own handlers (use Release there).
void FreeForm(TCustomForm* form);

// Makes a form of the class formClass describes, owned by owner, in both steps
// (construct, then AfterConstruction), for lists that keep form classes by their
// class information; on failure it is freed again and the exception raised.
// Raises EInvalidOperation "<class> is not a form class" for any other class and
// EComponentError for a class that cannot be created.
TCustomForm* NewFormOfClass(const TClassInfo& formClass, TComponent& owner);

// Makes a form of class T owned by owner, in both steps; on failure it is freed
// again and the exception raised.
template <class T>
T* NewForm(TComponent& owner) {
  static_assert(std::is_base_of_v<TCustomForm, T>, "NewForm makes forms");
  T* form = TComponent::Create<T>(owner);
  try {
    form->AfterConstruction();
  } catch (...) {
    FreeForm(form);
    throw;
  }
  return form;
}
