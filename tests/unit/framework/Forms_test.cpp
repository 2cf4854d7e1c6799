// Forms streamed from a form resource, message handler tables, painting, closing,
// the timer, and the application's loop and exception handling, on the display.
#include "framework/Forms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/Application.h"
#include "framework/DeviceContext.h"
#include "framework/Properties.h"
#include "framework/Timer.h"
#include "tests/support/WindowText.h"

namespace {

// The form of the test resource "TTESTFORM" (TTestForm.form): it records what
// happens to it.
class TTestForm : public TForm {
  // DECLARE_MESSAGE_MAP pairs with the BEGIN_MESSAGE_MAP table after the class, which sends
  // WM_KEYDOWN to WMKeyDown and WM_SYSCOMMAND to WMSysCommand.
  DECLARE_CLASS(TTestForm, TForm)
  DECLARE_MESSAGE_MAP()
  using TForm::TForm;

  // Binds the handler and field names the form resource uses to members of this class, so
  // streaming can assign the events and set Timer1.
  // IsReadFromItsFormResourceWithEventsAndFieldsBound checks the results: Timer1 is made and owned
  // by the form, and its OnTimer and the form's seven events are assigned.
  static void DescribeClass(TClassBuilder<TTestForm>& c) {
    c.Handler("FormCreate", &TTestForm::FormCreate);
    c.Handler("FormShow", &TTestForm::FormShow);
    c.Handler("FormPaint", &TTestForm::FormPaint);
    c.Handler("FormClose", &TTestForm::FormClose);
    c.Handler("FormMouseDown", &TTestForm::FormMouseDown);
    c.Handler("FormMouseMove", &TTestForm::FormMouseMove);
    c.Handler("FormMouseUp", &TTestForm::FormMouseUp);
    c.Handler("Timer1Timer", &TTestForm::Timer1Timer);
    c.Field("Timer1", &TTestForm::Timer1);
    c.Uses<TTimer>();
  }

  TTimer* Timer1 = nullptr;

  // One counter for all TTestForm objects. LiveCount adds one in each form's constructor and takes
  // one away in its destructor, so a test can tell whether a form has really been freed.
  static inline int live = 0;
  struct LiveCount {
    LiveCount() { ++live; }
    ~LiveCount() { --live; }
  } liveCount;

  int created = 0;
  // Starts true, so the check after creation passes only if FormCreate ran and saw the form
  // neither visible nor holding a window.
  bool visibleAtCreate = true;
  int shown = 0;
  int painted = 0;
  TRect paintClip;
  int paintLockCount = 0;
  // Starts true, so it proves something only once FormPaint has run and the other thread failed to
  // take the lock.
  bool otherThreadLockedDuringPaint = true;
  int closed = 0;
  TCloseAction closeAction = caNone;
  int ticks = 0;
  // 0 turns the self-closing in Timer1Timer off; it is off for every test except the Run test.
  int closeAfterTicks = 0;
  int keyHandler = 0;
  WPARAM lastKey = 0;
  int mouseDowns = 0;
  int mouseMoves = 0;
  int mouseUps = 0;
  TMouseButton lastButton = mbMiddle;
  TShiftState lastShift;
  TPoint lastPoint;
  // Run from inside FormMouseDown, and so from inside the window procedure; tests use it to close
  // the form or throw there.
  std::function<void()> onMouseDown;

  void FormCreate(TObject*) {
    ++created;
    // False means OnCreate ran before Show and before the window handle was made.
    visibleAtCreate = Visible() || HandleAllocated();
  }
  void FormShow(TObject*) { ++shown; }
  // Records the clip rectangle and lock count during the paint. It then asks another thread to
  // TryLock the canvas and joins it before returning, so the attempt happens while the paint still
  // holds the canvas. A lock taken by that thread is released at once.
  void FormPaint(TObject*) {
    ++painted;
    paintClip = Canvas().ClipRect();
    paintLockCount = Canvas().LockCount();
    std::thread other([this] {
      otherThreadLockedDuringPaint = Canvas().TryLock();
      if (otherThreadLockedDuringPaint) Canvas().Unlock();
    });
    other.join();
  }
  // The default caNone leaves the form open after a close.
  void FormClose(TObject*, TCloseAction& action) {
    ++closed;
    action = closeAction;
  }
  void FormMouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
    ++mouseDowns;
    lastButton = button;
    lastShift = shift;
    lastPoint = Point(x, y);
    if (onMouseDown) onMouseDown();
  }
  void FormMouseMove(TObject*, TShiftState, int, int) { ++mouseMoves; }
  void FormMouseUp(TObject*, TMouseButton button, TShiftState, int, int) {
    ++mouseUps;
    lastButton = button;
  }
  // After closeAfterTicks ticks the form closes itself with caFree. With 3 ticks of 30 ms in the
  // Run test, that is about 90 ms after the timer starts.
  void Timer1Timer(TObject*) {
    ++ticks;
    if (closeAfterTicks > 0 && ticks >= closeAfterTicks) {
      closeAction = caFree;
      Close();
    }
  }
  // Does not pass the message on to the inherited handling, so OnKeyDown never fires for
  // WM_KEYDOWN; the message handler test expects 0 key-down events.
  void WMKeyDown(TMessage& message) {
    ++keyHandler;
    lastKey = message.WParam;
  }
  // Masking with 0xFFF0 drops the low four bits of the command, which the system uses itself. A
  // screen-save request is answered with 1, which is returned to SendMessage; every other command
  // goes to the inherited handling.
  void WMSysCommand(TMessage& message) {
    if ((message.WParam & 0xFFF0) == SC_SCREENSAVE) {
      message.Result = 1;
    } else {
      InheritedMessage<inherited>(message);
    }
  }

 protected:
  // Adds the topmost style after TForm has set its own parameters, so it is kept whatever the
  // border and form style give.
  void CreateParams(TCreateParams& params) override {
    TForm::CreateParams(params);
    params.ExStyle |= WS_EX_TOPMOST;
  }
};

IMPLEMENT_CLASS(TTestForm)

BEGIN_MESSAGE_MAP(TTestForm)
  MESSAGE_HANDLER(WM_KEYDOWN, WMKeyDown)
  MESSAGE_HANDLER(WM_SYSCOMMAND, WMSysCommand)
END_MESSAGE_MAP()

// A windowed control over the system's edit control.
class TTestEdit : public TWinControl {
  DECLARE_CLASS(TTestEdit, TWinControl)
  using TWinControl::TWinControl;

 protected:
  // The window is made from the system's EDIT class. WS_TABSTOP lets it take the focus by Tab, and
  // ES_AUTOHSCROLL lets the text grow past the control's width.
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.SystemClassName = "EDIT";
    params.Style |= WS_TABSTOP | ES_AUTOHSCROLL;
  }
};

IMPLEMENT_CLASS(TTestEdit)

// A form whose window refuses to be made: WM_CREATE raises.
class TRefusingForm : public TForm {
  DECLARE_CLASS(TRefusingForm, TForm)
  DECLARE_MESSAGE_MAP()
  using TForm::TForm;
  // The exception thrown here must come out of HandleNeeded in
  // AnExceptionWhileTheWindowIsMadeReachesTheCreator, with no handle left allocated.
  void WMCreate(TMessage&) { throw EConvertError("refused in WM_CREATE"); }

 protected:
  // Tells the framework not to stream a form resource for this class, so NewForm makes it bare.
  bool HasFormResource() const override { return false; }
};

IMPLEMENT_CLASS(TRefusingForm)

BEGIN_MESSAGE_MAP(TRefusingForm)
  MESSAGE_HANDLER(WM_CREATE, WMCreate)
END_MESSAGE_MAP()

// Handles messages until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000) {
  // done is tested before each pump, so the function returns true at once if it already holds.
  // Otherwise it pumps at least once before the deadline is checked, and sleeps 5 ms between
  // rounds.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    Application->ProcessMessages();
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(5);
  }
  return true;
}

// Ends Application->Run from another thread when a test's loop would hang.
class Watchdog {
 public:
  // Polls every 10 ms. If the destructor sets stop_ before the time is up, the thread ends without
  // calling Terminate; otherwise it records fired_ and terminates the loop.
  explicit Watchdog(int milliseconds) {
    thread_ = std::thread([this, milliseconds] {
      auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      while (!stop_ && std::chrono::steady_clock::now() < end) Sleep(10);
      if (!stop_) {
        fired_ = true;
        Application->Terminate();
      }
    });
  }
  // Joins here so the thread never outlives stop_, fired_ or the object itself.
  ~Watchdog() {
    stop_ = true;
    thread_.join();
  }
  bool Fired() const { return fired_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

class TFormTest : public testing::Test {
 protected:
  // A test before this one may have left the application terminated, which would end a new loop at
  // once.
  void SetUp() override { Application->ResetTerminated(); }
  void TearDown() override {
    Application->OnException = nullptr;
    // Walks from the last index down, so the indexes still to be visited stay valid if freeing a
    // form takes it out of the owner's list.
    for (int i = owner_->ComponentCount() - 1; i >= 0; --i) {
      FreeForm(dynamic_cast<TCustomForm*>(owner_->Components(i)));
    }
    // Lets frees that wait for the message loop happen before the next test.
    Application->ProcessMessages();
    Application->ResetTerminated();
  }
  TTestForm* NewTestForm() { return NewForm<TTestForm>(*owner_); }

  std::unique_ptr<TComponent> owner_ = std::make_unique<TComponent>(nullptr);
};

// The expected values come from the TTestForm.form resource, including the space at the end of the
// caption.
TEST_F(TFormTest, IsReadFromItsFormResourceWithEventsAndFieldsBound) {
  TTestForm* form = NewTestForm();
  EXPECT_EQ(form->Name(), "TestForm");
  EXPECT_EQ(form->Caption(), "Kestrel test form ");
  EXPECT_EQ(form->BorderStyle(), bsNone);
  EXPECT_EQ(form->Color(), clBlack);
  EXPECT_TRUE(form->KeyPreview());
  EXPECT_EQ(form->Left(), 40);
  EXPECT_EQ(form->Top(), 30);
  EXPECT_EQ(form->ClientWidth(), 200);
  EXPECT_EQ(form->ClientHeight(), 150);
  EXPECT_EQ(form->Font()->Height(), -11);
  ASSERT_NE(form->Timer1, nullptr);
  EXPECT_EQ(form->Timer1->Owner(), form);
  EXPECT_EQ(form->Timer1->Interval(), 2000u);
  EXPECT_TRUE(form->Timer1->Enabled());
  EXPECT_TRUE(static_cast<bool>(form->Timer1->OnTimer));
  for (const char* event :
       {"OnCreate", "OnShow", "OnPaint", "OnClose", "OnMouseDown", "OnMouseMove", "OnMouseUp"}) {
    SCOPED_TRACE(event);
    EXPECT_TRUE(IsEventAssigned(*form, event));
  }
  EXPECT_EQ(form->created, 1);
  EXPECT_FALSE(form->visibleAtCreate) << "OnCreate runs before the window exists";
  EXPECT_EQ(form->shown, 0);
}

TEST_F(TFormTest, ShowsWithTheStylesOfItsSettingsAndCreateParams) {
  TTestForm* form = NewTestForm();
  form->Show();
  HWND window = form->Handle();
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(form->shown, 1);

  LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
  // bsNone from the resource gives a bare popup window, with no caption and no sizing frame.
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST) << "added by the form's CreateParams";

  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  // The window class is registered under the form's class name.
  EXPECT_STREQ(className, "TTestForm");
  EXPECT_EQ(TextOf(window), "Kestrel test form ");
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 150);
  RECT bounds{};
  GetWindowRect(window, &bounds);
  EXPECT_EQ(bounds.left, 40);
  EXPECT_EQ(bounds.top, 30);
  EXPECT_EQ(TWinControl::FromHandle(window), form);

  form->Hide();
  EXPECT_FALSE(IsWindowVisible(window));
  form->Show();
  EXPECT_EQ(form->shown, 2) << "OnShow runs each time the form becomes visible";
}

TEST_F(TFormTest, BorderStylesMakeTheirWindowStyles) {
  struct Case {
    const char* name;
    TBorderStyle border;
    TFormStyle formStyle;
    LONG_PTR styleOn;
    LONG_PTR styleOff;
    LONG_PTR exOn;
  };
  // Every styleOn bit must be set and every styleOff bit clear, the exOn bits must be set, and
  // topmost may appear only with fsStayOnTop.
  const Case cases[] = {
      {"none", bsNone, fsNormal, WS_POPUP, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, 0},
      {"single", bsSingle, fsNormal, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
       WS_THICKFRAME | WS_POPUP, 0},
      {"sizeable", bsSizeable, fsNormal, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, WS_POPUP, 0},
      {"dialog", bsDialog, fsNormal, WS_POPUP | WS_CAPTION | WS_SYSMENU,
       WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_EX_DLGMODALFRAME},
      {"tool window", bsToolWindow, fsNormal, WS_CAPTION, WS_THICKFRAME | WS_MINIMIZEBOX,
       WS_EX_TOOLWINDOW},
      {"sizeable tool window", bsSizeToolWin, fsNormal, WS_CAPTION | WS_THICKFRAME, WS_MINIMIZEBOX,
       WS_EX_TOOLWINDOW},
      {"stay on top", bsSingle, fsStayOnTop, WS_CAPTION, 0, WS_EX_TOPMOST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TForm* form = NewForm<TForm>(*owner_);
    form->SetBorderStyle(c.border);
    form->SetFormStyle(c.formStyle);
    form->SetClientWidth(120);
    form->SetClientHeight(90);
    form->SetCaption(c.name);
    form->Show();
    HWND window = form->Handle();
    LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
    EXPECT_EQ(style & c.styleOn, c.styleOn);
    EXPECT_EQ(style & c.styleOff, 0);
    EXPECT_EQ(exStyle & c.exOn, c.exOn);
    EXPECT_EQ(exStyle & WS_EX_TOPMOST, c.formStyle == fsStayOnTop ? WS_EX_TOPMOST : 0);
    RECT client{};
    GetClientRect(window, &client);
    // The client size is set before Show, so the outer size must be worked out from the frame of
    // each border style when the window is made.
    EXPECT_EQ(client.right, 120) << "client size asked for before the frame was known";
    EXPECT_EQ(client.bottom, 90);
    FreeForm(form);
  }
}

TEST_F(TFormTest, ScreenCenterPlacesTheFormInTheMiddle) {
  TForm* form = NewForm<TForm>(*owner_);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 200, 100);
  form->SetPosition(poScreenCenter);
  form->Show();
  // Integer division: on a screen 1920 wide the left edge is (1920 − 200) / 2 = 860.
  EXPECT_EQ(form->Left(), (Screen->Width() - 200) / 2);
  EXPECT_EQ(form->Top(), (Screen->Height() - 100) / 2);
}

TEST_F(TFormTest, MessagesReachTheHandlerTableAndPassOnToTheInheritedHandling) {
  TTestForm* form = NewTestForm();
  form->Show();
  int keyDownEvents = 0;
  int keyUpEvents = 0;
  form->OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { ++keyDownEvents; };
  form->OnKeyUp = [&](TObject*, std::uint16_t&, TShiftState) { ++keyUpEvents; };

  // SendMessage waits until the handler returns, so the counters can be checked right after it.
  SendMessageA(form->Handle(), WM_KEYDOWN, 'Q', 0);
  EXPECT_EQ(form->keyHandler, 1);
  EXPECT_EQ(form->lastKey, static_cast<WPARAM>('Q'));
  EXPECT_EQ(keyDownEvents, 0) << "the form's own handler replaces the inherited one";
  SendMessageA(form->Handle(), WM_KEYUP, 'Q', 0);
  EXPECT_EQ(keyUpEvents, 1) << "a message the form does not handle reaches the inherited table";

  // WMSysCommand answers the screen-save request itself, so the result is 1 and the form is not
  // closed.
  EXPECT_EQ(SendMessageA(form->Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 0), 1);
  EXPECT_EQ(form->closed, 0);
  // Any other command goes on to the default handling: SC_CLOSE closes the form.
  SendMessageA(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(form->closed, 1);
  EXPECT_TRUE(IsWindowVisible(form->Handle())) << "OnClose answered caNone";
}

TEST_F(TFormTest, PaintsWithTheAreaToRepaintUnderTheCanvasLock) {
  TTestForm* form = NewTestForm();
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return form->painted > 0; })) << "the form was never painted";
  form->painted = 0;
  // InvalidateRect marks only this area, without erasing, and UpdateWindow paints it at once. So
  // FormPaint runs one time, and its clip rectangle is exactly this area.
  RECT area{10, 20, 60, 50};
  InvalidateRect(form->Handle(), &area, FALSE);
  UpdateWindow(form->Handle());
  EXPECT_EQ(form->painted, 1);
  EXPECT_EQ(form->paintClip, Rect(10, 20, 60, 50));
  EXPECT_GE(form->paintLockCount, 1);
  EXPECT_FALSE(form->otherThreadLockedDuringPaint);
  EXPECT_FALSE(form->Canvas().HandleAllocated()) << "the paint device context is given back";
}

TEST_F(TFormTest, AnotherThreadDrawsOnTheFormsCanvasBetweenPaints) {
  TTestForm* form = NewTestForm();
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return form->painted > 0; })) << "the form was never painted";
  bool releasedByDrawer = false;
  // The thread takes the canvas through TCanvasLock, paints a red square and calls GdiFlush so the
  // batched GDI calls reach the window before the lock ends. The pixel is then read through a
  // separate window device context.
  std::thread drawer([&] {
    TCanvasLock lock(form->Canvas());
    form->Canvas().Brush().SetColor(clRed);
    form->Canvas().FillRect(Rect(0, 0, 30, 30));
    GdiFlush();
  });
  drawer.join();
  releasedByDrawer = !form->Canvas().HandleAllocated();
  EXPECT_TRUE(releasedByDrawer) << "the drawing thread gives its device context back";
  EXPECT_EQ(GetPixel(TWindowDC(form->Handle()).Handle(), 5, 5), RGB(255, 0, 0));
}

TEST_F(TFormTest, MouseEventsCarryButtonShiftAndPosition) {
  TTestForm* form = NewTestForm();
  form->Show();
  // MAKELPARAM puts x in the low word and y in the high word. MK_SHIFT must become ssShift and
  // MK_LBUTTON ssLeft, with no ssCtrl.
  SendMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(12, 34));
  EXPECT_EQ(form->mouseDowns, 1);
  EXPECT_EQ(form->lastButton, mbLeft);
  EXPECT_TRUE(form->lastShift.Contains(ssShift));
  EXPECT_TRUE(form->lastShift.Contains(ssLeft));
  EXPECT_FALSE(form->lastShift.Contains(ssCtrl));
  EXPECT_EQ(form->lastPoint, Point(12, 34));
  // The words are read back as signed 16-bit values, so −5 and −7 come out as negative positions
  // and not as 65531 and 65529.
  SendMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, -7));
  EXPECT_EQ(form->lastPoint, Point(-5, -7)) << "positions left of or above the window";
  // A double click must report the right button and add ssDouble to the shift state.
  SendMessageA(form->Handle(), WM_RBUTTONDBLCLK, MK_RBUTTON, 0);
  EXPECT_EQ(form->lastButton, mbRight);
  EXPECT_TRUE(form->lastShift.Contains(ssDouble));
  SendMessageA(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  EXPECT_GE(form->mouseMoves, 1);
  SendMessageA(form->Handle(), WM_MBUTTONUP, 0, 0);
  EXPECT_EQ(form->mouseUps, 1);
  EXPECT_EQ(form->lastButton, mbMiddle);
}

TEST_F(TFormTest, CloseActionsDecideWhatHappensToTheForm) {
  struct Case {
    const char* name;
    TCloseAction action;
    bool visible;
    bool iconic;
    bool freed;
  };
  // For each close action: whether the window is still visible, whether it is minimized, and
  // whether the object is freed.
  const Case cases[] = {
      {"none", caNone, true, false, false},
      {"hide", caHide, false, false, false},
      {"minimize", caMinimize, true, true, false},
      {"free", caFree, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestForm* form = NewTestForm();
    form->Show();
    HWND window = form->Handle();
    form->closeAction = c.action;
    int live = TTestForm::live;
    // The close goes through the queue like a user's close. Minimizing may finish later, so
    // PumpUntil waits up to 2 s for that case only; for the other cases it returns at once.
    PostMessageA(window, WM_CLOSE, 0, 0);
    Application->ProcessMessages();
    PumpUntil([&] { return !c.iconic || IsIconic(window); }, 2000);
    EXPECT_EQ(TTestForm::live, c.freed ? live - 1 : live);
    EXPECT_EQ(IsWindow(window) != FALSE, !c.freed);
    // After caFree the form pointer is dangling, so only the live count and IsWindow are checked.
    if (c.freed) continue;
    EXPECT_EQ(form->closed, 1);
    EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible);
    EXPECT_EQ(IsIconic(window) != FALSE, c.iconic);
    FreeForm(form);
  }
}

TEST_F(TFormTest, FreeingWaitsUntilTheFormsWindowProcedureHasReturned) {
  TTestForm* form = NewTestForm();
  form->Show();
  int liveInside = 0;
  // Inside the window procedure the form closes itself with caFree and then runs a nested loop.
  // The form must still be alive after that loop, and the write to mouseDowns touches the object
  // after it, so the free has to wait until the outermost dispatch has returned.
  form->onMouseDown = [&] {
    form->closeAction = caFree;
    form->Close();
    Application->ProcessMessages();  // a nested loop must not free us under our feet
    liveInside = TTestForm::live;
    form->mouseDowns += 100;  // touches the object after the nested loop
  };
  int live = TTestForm::live;
  SendMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(liveInside, live);
  EXPECT_EQ(TTestForm::live, live) << "not freed until the loop gets back control";
  Application->ProcessMessages();
  EXPECT_EQ(TTestForm::live, live - 1);
}

// The first form made by CreateForm becomes the main form. Three timer ticks of 30 ms free it from
// OnClose, which must end Run, clear MainForm and destroy the window. The watchdog stops a hang
// after 10 s.
TEST_F(TFormTest, RunShowsTheMainFormAndEndsWhenItIsFreedOnClose) {
  ASSERT_EQ(Application->MainForm(), nullptr);
  int live = TTestForm::live;
  TTestForm* form = Application->CreateForm<TTestForm>();
  EXPECT_EQ(Application->MainForm(), form);
  int destroyed = 0;
  form->OnDestroy = [&](TObject*) { ++destroyed; };
  form->closeAfterTicks = 3;
  form->Timer1->SetInterval(30);
  HWND window = nullptr;
  // The handle is taken while the form is shown, because the form no longer exists once Run
  // returns.
  form->OnShow = [&](TObject*) { window = form->Handle(); };
  {
    Watchdog watchdog(10000);
    Application->Run();
    EXPECT_FALSE(watchdog.Fired()) << "Run did not end";
  }
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_EQ(TTestForm::live, live) << "the main form was freed";
  EXPECT_EQ(destroyed, 1);
  EXPECT_NE(window, nullptr);
  EXPECT_FALSE(IsWindow(window));
  // The quit message of Terminate does not end the next loop.
  MSG message;
  // PM_NOREMOVE only looks: no WM_QUIT may be left in the queue for a later loop.
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

// A program told to end while its window was made (the installer's build, say) shows no
// window: Run returns at once without showing or activating the main form.
TEST_F(TFormTest, RunAfterTerminateNeitherShowsNorActivatesTheMainForm) {
  TTestForm* form = Application->CreateForm<TTestForm>();
  int shown = 0, activated = 0;
  form->OnShow = [&](TObject*) { ++shown; };
  form->OnActivate = [&](TObject*) { ++activated; };
  // Terminate is called before Run.
  Application->Terminate();
  {
    Watchdog watchdog(10000);
    Application->Run();
    EXPECT_FALSE(watchdog.Fired()) << "Run did not end";
  }
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(activated, 0);
  EXPECT_FALSE(form->Visible());
  // Run returning at once does not free the main form, so the test frees it, and freeing it also
  // clears MainForm.
  FreeForm(form);
  EXPECT_EQ(Application->MainForm(), nullptr);
}

// The exception is thrown inside the window procedure during SendMessage. The framework must catch
// it and report it to OnException with the form as sender; EAbort, raised by Abort, is caught
// without a report.
TEST_F(TFormTest, ExceptionsInHandlersReachOnExceptionAndNotWindows) {
  TTestForm* form = NewTestForm();
  form->Show();
  struct Case {
    const char* name;
    std::function<void()> raise;
    bool reported;
    const char* message;
  };
  const Case cases[] = {
      {"library exception", [] { throw EConvertError("boom"); }, true, "boom"},
      {"standard exception", [] { throw std::runtime_error("std failure"); }, true, "std failure"},
      {"silent abort", [] { Abort(); }, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int reports = 0;
    std::string message;
    TObject* sender = nullptr;
    Application->OnException = [&](TObject* s, const Exception& e) {
      ++reports;
      message = e.Message();
      sender = s;
    };
    form->onMouseDown = c.raise;
    SendMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(reports, c.reported ? 1 : 0);
    if (c.reported) {
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(sender, form);
    }
  }
}

TEST_F(TFormTest, AnExceptionOfTheTimerReachesOnException) {
  TTestForm* form = NewTestForm();
  std::string message;
  Application->OnException = [&](TObject*, const Exception& e) { message = e.Message(); };
  // Replaces the handler bound from the resource, so each tick throws.
  form->Timer1->OnTimer = [](TObject*) { throw EConvertError("tick failed"); };
  form->Timer1->SetInterval(20);
  // An empty message means no tick has been reported yet.
  EXPECT_TRUE(PumpUntil([&] { return !message.empty(); }));
  EXPECT_EQ(message, "tick failed");
}

TEST_F(TFormTest, AnExceptionWhileTheWindowIsMadeReachesTheCreator) {
  TRefusingForm* form = NewForm<TRefusingForm>(*owner_);
  try {
    // Making the window sends WM_CREATE, and the EConvertError from WMCreate must come out of this
    // call.
    form->HandleNeeded();
    FAIL() << "the window was made";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "refused in WM_CREATE");
  }
  EXPECT_FALSE(form->HandleAllocated());
}

TEST_F(TFormTest, KeyPreviewGivesTheFormTheKeysOfItsControlsFirst) {
  for (bool preview : {true, false}) {
    SCOPED_TRACE(preview ? "with key preview" : "without key preview");
    TForm* form = NewForm<TForm>(*owner_);
    form->SetKeyPreview(preview);
    // The form owns the edit, so freeing the form also frees the edit; SetParent places the edit
    // inside the form.
    TTestEdit* edit = TComponent::Create<TTestEdit>(*form);
    edit->SetBounds(10, 10, 100, 24);
    edit->SetParent(form);
    std::string pressed;
    std::uint16_t keyDown = 0;
    form->OnKeyPress = [&](TObject*, char& key) {
      pressed += key;
      // Setting the key to 0 eats it. With key preview the edit never gets the 'x', so its text is
      // "ab".
      if (key == 'x') key = 0;  // consumed
    };
    form->OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState) { keyDown = key; };
    form->Show();
    edit->SetFocus();
    // The characters and the F5 key-down are posted to the edit, not to the form. With preview
    // they must pass through the form's OnKeyPress and OnKeyDown when ProcessMessages dispatches
    // them.
    for (char key : std::string("axb")) PostMessageA(edit->Handle(), WM_CHAR, key, 1);
    PostMessageA(edit->Handle(), WM_KEYDOWN, VK_F5, 1);
    Application->ProcessMessages();
    if (preview) {
      EXPECT_EQ(pressed, "axb");
      EXPECT_EQ(keyDown, VK_F5);
      EXPECT_EQ(edit->Caption(), "ab");
    } else {
      EXPECT_EQ(pressed, "");
      EXPECT_EQ(keyDown, 0);
      EXPECT_EQ(edit->Caption(), "axb");
    }
    FreeForm(form);
  }
}

TEST_F(TFormTest, ScreenKnowsItsSizeAndTheForms) {
  EXPECT_EQ(Screen->Width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(Screen->Height(), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_GT(Screen->Width(), 0);
  int count = Screen->FormCount();
  TTestForm* form = NewTestForm();
  EXPECT_EQ(Screen->FormCount(), count + 1);
  EXPECT_EQ(Screen->Forms(count), form);
  // The new form has index count, the last valid one, so count + 1 is past the end.
  EXPECT_THROW(Screen->Forms(count + 1), EListError);
  FreeForm(form);
  EXPECT_EQ(Screen->FormCount(), count);
}

// ---- The standard error box

// Closes the first error box with caption title, keeping its text.
class ErrorBoxCloser {
 public:
  // The thread checks up to 300 times, 10 ms apart, for a dialog of class "#32770" with this
  // title. It keeps the text of the dialog item with ID 0xFFFF and posts IDOK to close the box.
  explicit ErrorBoxCloser(std::string title) : title_(std::move(title)) {
    thread_ = std::thread([this] {
      for (int i = 0; i < 300 && !stop_; ++i) {
        HWND box = FindWindowA("#32770", title_.c_str());
        if (box) {
          char text[256] = {};
          GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
          text_ = text;
          found_ = true;
          PostMessageA(box, WM_COMMAND, IDOK, 0);
          return;
        }
        Sleep(10);
      }
    });
  }
  // Stops the search if no box appeared and joins the thread before the members go away.
  ~ErrorBoxCloser() {
    stop_ = true;
    thread_.join();
  }
  bool Found() const { return found_; }
  const std::string& Text() const { return text_; }

 private:
  std::string title_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> found_{false};
  std::string text_;
  std::thread thread_;
};

TEST(TApplicationTest, UnhandledExceptionsShowTheStandardErrorBox) {
  std::string oldTitle = Application->Title();
  Application->SetTitle("Kestrel error box test");
  Application->OnException = nullptr;
  {
    ErrorBoxCloser closer("Kestrel error box test");
    try {
      throw EConvertError("Something failed");
    } catch (...) {
      Application->HandleException(nullptr);  // returns when the box is closed
    }
    EXPECT_TRUE(closer.Found());
    EXPECT_EQ(closer.Text(), "Something failed");
  }
  {
    ErrorBoxCloser closer("Kestrel error box test");
    try {
      Abort();
    } catch (...) {
      Application->HandleException(nullptr);
    }
    // A box would be modal: HandleException returns only once the closer has closed it.
    EXPECT_FALSE(closer.Found()) << "EAbort is silent";
  }
  // Puts back the title that TitleIsTheProgramsName and other tests expect.
  Application->SetTitle(oldTitle);
}

TEST(TApplicationTest, TitleIsTheProgramsName) {
  std::string exe = TApplication::ExeName();
  ASSERT_FALSE(exe.empty());
  // If there is no backslash, npos + 1 wraps to 0 and the whole path is kept. The extension is
  // then cut at the last dot; with no dot, substr(0, npos) keeps the whole name.
  std::string name = exe.substr(exe.find_last_of('\\') + 1);
  EXPECT_EQ(Application->Title(), name.substr(0, name.find_last_of('.')));
}

// ---- The timer on its own

TEST(TTimerTest, TicksWhileEnabledWithAnInterval) {
  TComponent owner(nullptr);
  TTimer* timer = TComponent::Create<TTimer>(owner);
  int ticks = 0;
  timer->OnTimer = [&](TObject* sender) {
    EXPECT_EQ(sender, timer);
    ++ticks;
  };
  // An interval alone starts the ticks, with no SetEnabled call first.
  timer->SetInterval(20);
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  timer->SetEnabled(false);
  int stopped = ticks;
  // The condition never holds, so this pumps for the full 150 ms while the timer is disabled.
  PumpUntil([] { return false; }, 150);
  EXPECT_EQ(ticks, stopped);
  timer->SetEnabled(true);
  // An interval of 0 stops the ticks even while the timer is enabled.
  timer->SetInterval(0);
  PumpUntil([] { return false; }, 150);
  EXPECT_EQ(ticks, stopped);
}

}  // namespace

// A scope made without an argument sets crHourGlass, and the system cursor becomes the wait
// cursor. Each scope puts back the cursor it found, in nested order and also when an exception
// leaves the scope.
TEST(TScreenTest, CursorScopesPutTheCursorBackOnEveryPath) {
  ASSERT_EQ(Screen->Cursor(), crDefault);
  {
    TCursorScope busy;
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    {
      TCursorScope arrow(crArrow);
      EXPECT_EQ(Screen->Cursor(), crArrow);
    }
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
  }
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
  try {
    TCursorScope busy;
    throw Exception("failed while busy");
  } catch (const Exception&) {
  }
  EXPECT_EQ(Screen->Cursor(), crDefault);
}
