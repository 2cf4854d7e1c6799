// The product's dialogs as the user sees them: the status window's stack of texts, the
// copy-progress window (place, size, bars, pictures, Cancel) and the good and bad result
// dialogs with their captions, buttons and the ways they may be closed.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <utility>

#include "framework/Application.h"
#include "installer/components/netlocation/cmp_TNetInstallLocation.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/dialogs/dlg_Startup.h"
#include "installer/dialogs/dlgcmp_TBadInstallationDlg.h"
#include "installer/dialogs/dlgcmp_TCopyFile.h"
#include "installer/dialogs/dlgcmp_TGoodInstallationDlg.h"
#include "installer/dialogs/dlgcmp_TInstallStatusDlg.h"
#include "installer/dialogs/ordlg_BadInstallForm.h"
#include "installer/dialogs/ordlg_CopyFile.h"
#include "installer/dialogs/ordlg_GoodInstallForm.h"
#include "installer/dialogs/ordlg_InstallStatus.h"
#include "routines/exceptions_Tamberly.h"
#include "tests/e2e/driver/Pixels.h"
#include "tests/unit/installer/dialogs/DialogTestSupport.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

namespace {

class Dialogs : public testing::Test {
 protected:
  Dialogs() {
    RegisterEngineTestClasses();
    StartSetupDialogs();
    form_ = StreamForm(holder_, std::string("object Setup: TForm\n") + kSetupDialogsForm + "end\n");
    install_ = dynamic_cast<TInstallContainer*>(form_->FindComponent("Install"));
  }
  ~Dialogs() override {
    if (form_ != nullptr) FreeTestForm(form_);
  }
  template <class T>
  T* Find(const std::string& name) {
    // Returns null both when no component has that name and when the component found is not a T.
    return dynamic_cast<T*>(form_->FindComponent(name));
  }
  // Every dialog message goes out through the install container with the container itself as
  // sender; po defaults to null, which the nil-parameter test relies on.
  void Send(std::int32_t code, TObject* po = nullptr) {
    install_->SendDialogMessage(install_, code, po);
  }
  // The parameter is a local, so its address is only good for the length of the dcShowStatus call.
  void Push(const std::string& text) {
    TMessageParameter message;
    message.Text = text;
    Send(dcShowStatus, &message);
  }
  // Outer window rectangle in screen coordinates, frame included, so widths here count the whole
  // window.
  static TRect BoundsOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return TRect{r.left, r.top, r.right, r.bottom};
  }

  // The pure blue pixels shown where the picture control lies, read from its parent's own device
  // context: another test's window over it changes nothing.
  static std::size_t BluePixelsOf(TControl* picture) {
    // Left and Top are in the parent's client coordinates, which is the space the parent's own
    // capture is taken in.
    const RECT area{picture->Left(), picture->Top(), picture->Left() + picture->Width(),
                    picture->Top() + picture->Height()};
    return e2e::CountPixels(e2e::CaptureOwnPixels(picture->Parent()->Handle(), area),
                            RGB(0, 0, 255), 8);
  }

  // Passed to every StreamForm call; the destructor body frees form_ before holder_ itself is
  // destroyed.
  TComponent holder_{nullptr};
  TForm* form_ = nullptr;
  // Null if "Install" is not a TInstallContainer, in which case Send would dereference null.
  TInstallContainer* install_ = nullptr;
};

TEST_F(Dialogs, TheStatusWindowShowsTheLatestTextSizedToItAndCentred) {
  auto* status = Find<TInstallStatusDlg>("InstallStatusDlg");
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  // ASSERTs inside this lambda only return from the lambda, so the checks after each call still
  // run.
  const auto expectShows = [&](const std::string& text) {
    SCOPED_TRACE(text);
    auto* window = dynamic_cast<TInstallStatusForm*>(status->Form());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(IsWindowVisible(window->Handle()));
    EXPECT_EQ(WindowTextOf(window->lblMessage->Handle()), text);
    EXPECT_EQ(window->Font()->Name(), "Arial");
    EXPECT_EQ(window->Font()->Height(), -11);
    const TRect bounds = BoundsOf(window->Handle());
    // Window width is the text's width in 11-pixel Arial plus 80, e.g. a 200-pixel text gives a
    // 280-pixel window.
    EXPECT_EQ(bounds.Width(), TextWidthInFont("Arial", -11, text) + 80);
    EXPECT_EQ(bounds.Left,
              static_cast<int>(std::nearbyint(screenWidth * 0.5 - bounds.Width() * 0.5)));
    // Neither a title bar nor a sizing border.
    EXPECT_EQ(StyleOf(window->Handle()) & (WS_CAPTION | WS_THICKFRAME), 0);
  };
  Push("Reading the archive");
  expectShows("Reading the archive");
  // Width for the short text, kept to show that the longer text makes the window grow.
  const int shortWidth = BoundsOf(status->Form()->Handle()).Width();
  Push("Reading the list of files to install from the archive");
  expectShows("Reading the list of files to install from the archive");
  EXPECT_GT(BoundsOf(status->Form()->Handle()).Width(), shortWidth);
  SaveShot(status->Form()->Handle(), "status");
  // Both pushed texts are still on the stack, the latest one on top.
  EXPECT_EQ(status->MessageStack()->Count(), 2);

  // Each dcHideStatus pops one text and the window falls back to the text under it.
  Send(dcHideStatus);
  expectShows("Reading the archive");
  // The second pop empties the stack: the window is hidden but the dialog still holds it.
  Send(dcHideStatus);
  ASSERT_NE(status->Form(), nullptr);
  EXPECT_FALSE(IsWindowVisible(status->Form()->Handle()));
  EXPECT_EQ(status->MessageStack()->Count(), 0);
  Send(dcHideStatus);  // nothing left: stays hidden
  EXPECT_FALSE(IsWindowVisible(status->Form()->Handle()));
  // A push after the stack was emptied shows the window again with only the new text.
  Push("Again");
  expectShows("Again");
  Send(dcHideStatus);
  // The window is the application's; this test frees it rather than leave it to the exit.
  FreeForm(status->Form());
  // Freeing the window from outside also clears the dialog's pointer to it.
  EXPECT_EQ(status->Form(), nullptr);
}

TEST_F(Dialogs, AStatusTextNeedsItsParameter) {
  // A parameter object of another class than the one dcShowStatus takes.
  TFileStatusParameter wrong;
  // MessageOf gives the message of what the call throws; the texts must match exactly.
  EXPECT_EQ(MessageOf([&] { Send(dcShowStatus); }), "InstallStatusDlg got a nil PO parameter");
  EXPECT_EQ(MessageOf([&] { Send(dcShowStatus, &wrong); }),
            "The PO object passed to InstallStatusDlg is not a TMessageParameter object");
}

TEST_F(Dialogs, TheCopyWindowFollowsFileAndDownloadProgressAndGoesWhenTheCopyEnds) {
  auto* copy = Find<TCopyFileDlg>("CopyFileDlg");
  TFileStatusParameter file;
  file.FileName = "kestrel.scr";
  file.FilePercent = 40;
  file.TotalPercent = 10;
  // The first progress message opens the window; FilePercent drives ProgressBar1 and TotalPercent
  // drives ProgressBar2.
  Send(dcFileStatus, &file);

  auto* window = dynamic_cast<TCopyFileForm*>(copy->Form());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(IsWindowVisible(window->Handle()));
  EXPECT_EQ(WindowTextOf(window->Handle()), "Copying installation files");
  const TRect bounds = BoundsOf(window->Handle());
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(bounds.Width(), 474);
  EXPECT_EQ(bounds.Height(), 146);
  // Centred by integer division: (1920 - 474) / 2 = 723.
  EXPECT_EQ(bounds.Left, (screenWidth - 474) / 2);
  // The bottom edge sits 30 pixels plus one caption height above the screen's bottom, e.g. 1080 -
  // 23 - 146 - 30 = 881.
  EXPECT_EQ(bounds.Top, screenHeight - GetSystemMetrics(SM_CYCAPTION) - 146 - 30);
  const LONG_PTR style = StyleOf(window->Handle());
  // A title bar but no system menu, so there is no close box; Cancel is the only way out.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(style & WS_SYSMENU, 0);
  EXPECT_EQ(window->Font()->Name(), "Arial");
  EXPECT_EQ(window->Font()->Height(), -11);

  // Reads the position from the control itself, not from a stored property.
  const auto bar = [](TProgressBar* b) {
    return static_cast<int>(SendMessageA(b->Handle(), PBM_GETPOS, 0, 0));
  };
  EXPECT_EQ(bar(window->ProgressBar1), 40);
  EXPECT_EQ(bar(window->ProgressBar2), 10);
  EXPECT_EQ(WindowTextOf(window->lblCopyingFile->Handle()), "kestrel.scr");
  EXPECT_EQ(WindowTextOf(window->lblCopyFileHeader->Handle()), "Processing");
  EXPECT_EQ(WindowTextOf(window->Label1->Handle()), "File progress");
  EXPECT_EQ(WindowTextOf(window->Label2->Handle()), "Total progress");
  EXPECT_EQ(WindowTextOf(window->CancelBtn->Handle()), "Cancel");
  EXPECT_TRUE(IsWindowVisible(window->CancelBtn->Handle()));
  // While files are being unzipped only the unzip picture shows.
  EXPECT_TRUE(window->UnZipImage->Visible());
  EXPECT_FALSE(window->TransferBitmap->Visible());
  for (TProgressBar* b : {window->ProgressBar1, window->ProgressBar2}) {
    EXPECT_EQ(b->Width(), 176);
    EXPECT_EQ(b->Height(), 22);
    EXPECT_TRUE(IsWindowVisible(b->Handle()));
  }
  SaveShot(window->Handle(), "copy-progress");

  // A download message drives ProgressBar1 only; ProgressBar2 keeps the last total of 10.
  TDownloadStatusParameter download;
  download.FileName = "files.1";
  download.Percent = 75;
  Send(dcDownloadStatus, &download);
  EXPECT_EQ(copy->Form(), window);  // the same window
  EXPECT_TRUE(window->TransferBitmap->Visible());
  EXPECT_EQ(bar(window->ProgressBar1), 75);
  EXPECT_EQ(bar(window->ProgressBar2), 10);
  EXPECT_EQ(WindowTextOf(window->lblCopyingFile->Handle()), "files.1");
  // On the screen at once, without a message pumped: the globe's blue over the unzip picture.
  EXPECT_GT(BluePixelsOf(window->TransferBitmap), 100u);
  SaveShot(window->Handle(), "copy-progress-download");
  file.FilePercent = 90;
  file.TotalPercent = 60;
  // The next file message hides the transfer picture again, and the zero blue count shows it has
  // gone from the screen as well.
  Send(dcFileStatus, &file);
  EXPECT_FALSE(window->TransferBitmap->Visible());
  EXPECT_EQ(BluePixelsOf(window->TransferBitmap), 0u);
  EXPECT_EQ(bar(window->ProgressBar1), 90);
  EXPECT_EQ(bar(window->ProgressBar2), 60);

  // Cancel asks the install object whether the user's cancel stands: No changes nothing, Yes
  // stops the running extraction and download.
  auto* install = dynamic_cast<TCustomInstall*>(install_);
  int questions = 0;
  bool answer = false;
  // Counts how often the question is asked and answers it through quitOut.
  install->OnUserAbort = [&](TCustomInstall*, bool& quitOut) {
    ++questions;
    quitOut = answer;
  };
  // Both flags are cleared first, so each check after a click sees only what that click set.
  SharedArchive->Abort = false;
  NetAbort = false;
  // BM_CLICK is sent, not posted, so the Cancel handler has run by the time SendMessageA returns.
  SendMessageA(window->CancelBtn->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(questions, 1);
  EXPECT_FALSE(SharedArchive->Abort);
  EXPECT_FALSE(NetAbort);
  answer = true;
  SendMessageA(window->CancelBtn->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(questions, 2);
  EXPECT_TRUE(SharedArchive->Abort);
  EXPECT_TRUE(NetAbort);
  // Handler and flags are put back so that nothing after this point sees an abort.
  install->OnUserAbort = nullptr;
  SharedArchive->Abort = false;
  NetAbort = false;

  // The handle is kept because Form() is null once the window is closed.
  const HWND closed = window->Handle();
  Send(dcOperationDone);
  EXPECT_EQ(copy->Form(), nullptr);
  EXPECT_FALSE(IsWindow(closed));
  // No window of the copy class is left anywhere in the application.
  EXPECT_FALSE(AnyFormOfClass(TCopyFileForm::StaticClassInfo()));
  Send(dcOperationDone);      // twice is harmless
  Send(dcFileStatus, &file);  // and the next progress opens a fresh window
  ASSERT_NE(copy->Form(), nullptr);
  EXPECT_TRUE(IsWindowVisible(copy->Form()->Handle()));
  // Closes the reopened window so the test ends with none open.
  Send(dcOperationDone);
}

TEST_F(Dialogs, AnOpenCopyWindowAndTheSetupFormGoInEitherOrder) {
  auto* copy = Find<TCopyFileDlg>("CopyFileDlg");
  auto* manager = Find<TDialogManager>("DialogManager3");
  TFileStatusParameter file;
  // Even a default-constructed parameter opens the window.
  Send(dcFileStatus, &file);
  // The application frees the window first: neither the manager nor the dialog keeps it.
  FreeForm(copy->Form());
  EXPECT_EQ(copy->Form(), nullptr);
  EXPECT_TRUE(manager->DuringCopyForms().empty());
  // The setup form goes first: the window stays the application's and goes on its own.
  Send(dcFileStatus, &file);
  TCustomForm* window = copy->Form();
  ASSERT_NE(window, nullptr);
  // std::exchange nulls form_ so the fixture destructor does not free the setup form a second
  // time.
  FreeTestForm(std::exchange(form_, nullptr));
  // No during-copy windows are counted once the setup form is gone, even though the window still
  // exists.
  EXPECT_EQ(DuringCopyFormCount(), 0);
  FreeForm(window);
  // A fresh setup form, so the fixture destructor has one to free as usual.
  form_ = StreamForm(holder_, std::string("object Setup: TForm\n") + kSetupDialogsForm + "end\n");
}

// What the result dialog shows, checked while it is up.
void ExpectResultDialog(TResultInstallForm* form, const char* caption) {
  EXPECT_EQ(WindowTextOf(form->Handle()), caption);
  const LONG_PTR style = StyleOf(form->Handle());
  EXPECT_EQ(style & WS_SYSMENU, WS_SYSMENU);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  // Topmost, so the dialog stays above other windows.
  EXPECT_NE(GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  RECT client{};
  GetClientRect(form->Handle(), &client);
  // Client area of 470 by 368.
  EXPECT_EQ(client.right, 470);
  EXPECT_EQ(client.bottom, 368);
  // Without a picture of the dialog's own, the install object's.
  EXPECT_EQ(form->ThemeBitmap->Picture()->Width(), 117);
  EXPECT_EQ(form->ThemeBitmap->Picture()->Height(), 290);
  // Modal on its own: Previous hidden, Next and Finish at the same place with Finish on top.
  EXPECT_FALSE(IsWindowVisible(form->BackBtn->Handle()));
  EXPECT_TRUE(IsWindowVisible(form->ProceedBtn->Handle()));
  EXPECT_TRUE(IsWindowVisible(form->FinishBtn->Handle()));
  // Finish and Next share one rectangle, (384, 15) to (459, 48).
  EXPECT_EQ(form->FinishBtn->BoundsRect(), form->ProceedBtn->BoundsRect());
  EXPECT_EQ(form->FinishBtn->BoundsRect(), (TRect{384, 15, 459, 48}));
  EXPECT_EQ(WindowTextOf(form->FinishBtn->Handle()), "Finish");
  EXPECT_EQ(WindowTextOf(form->ProceedBtn->Handle()), "Next >");
  // The point (400, 30) in the buttons' parent lies inside that shared rectangle; hitting Finish
  // there shows Finish is the button on top.
  EXPECT_EQ(WindowFromPoint([&] {
              POINT p{400, 30};
              ClientToScreen(form->FinishBtn->Parent()->Handle(), &p);
              return p;
            }()),
            form->FinishBtn->Handle());
  EXPECT_EQ(form->Font()->Name(), "Arial");
  EXPECT_EQ(form->Font()->Height(), -11);
  EXPECT_EQ(form->Panel2->Width(), 136);
}

TEST_F(Dialogs, TheGoodDialogShowsItsReportAndAnyCloseAcknowledgesIt) {
  auto* good = Find<TGoodInstallationDlg>("GoodInstallationDlg");
  // The Finish click is sent at once; the close box and WM_CLOSE are posted, so they only arrive
  // once the dialog's modal loop pumps messages.
  const struct {
    const char* how;
    std::function<void(TGoodInstallForm*)> close;
  } cases[] = {
      {"Finish", [](TGoodInstallForm* f) { SendMessageA(f->FinishBtn->Handle(), BM_CLICK, 0, 0); }},
      {"close box",
       [](TGoodInstallForm* f) { PostMessageA(f->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"close request", [](TGoodInstallForm* f) { PostMessageA(f->Handle(), WM_CLOSE, 0, 0); }},
  };
  // The screenshot is saved for the first case only.
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    int executed = 0;
    // Each way of closing must run OnAfterExecute exactly once.
    good->OnAfterExecute = [&](TObject*) { ++executed; };
    // The step returns false until the good dialog is up, then checks it, closes it and returns
    // true.
    TModalScript script({[&] {
      auto* shown = ShownForm<TGoodInstallForm>();
      if (shown == nullptr) return false;
      EXPECT_EQ(good->Form(), shown);
      ExpectResultDialog(shown, "Setup complete");
      EXPECT_EQ(WindowTextOf(shown->Label1->Handle()),
                "The software has been properly installed. You may start the software by "
                "clicking on the icon.");
      if (first) SaveShot(shown->Handle(), "good-install");
      c.close(shown);
      return true;
    }});
    // Send runs the dialog modally, so it does not return until the script has closed it.
    EXPECT_NO_THROW(Send(dcGoodInstall));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(good->Form(), nullptr);
    EXPECT_FALSE(AnyFormOfClass(TGoodInstallForm::StaticClassInfo()));
    first = false;
  }
}

TEST_F(Dialogs, TheBadDialogOnItsOwnIsAcknowledgedOnlyByFinish) {
  // Without its manager, the bad dialog answers its own message.
  auto* bad = Find<TBadInstallationDlg>("BadInstallationDlg");
  // Detaches the dialog from its manager.
  bad->SetDialogManager(nullptr);
  TModalScript finish({[&] {
    auto* shown = ShownForm<TBadInstallForm>();
    if (shown == nullptr) return false;
    ExpectResultDialog(shown, "Setup incomplete");
    EXPECT_EQ(WindowTextOf(shown->TopLabel->Handle()),
              "This software has not been properly installed and will not work correctly if "
              "you try to use it.");
    SaveShot(shown->Handle(), "bad-install");
    SendMessageA(shown->FinishBtn->Handle(), BM_CLICK, 0, 0);
    return true;
  }});
  // Finish closes the dialog without throwing.
  EXPECT_NO_THROW(Send(dcBadInstall));
  EXPECT_TRUE(finish.Finished());

  TModalScript closeBox({[&] {
    auto* shown = ShownForm<TBadInstallForm>();
    if (shown == nullptr) return false;
    PostMessageA(shown->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }});
  // Any other close turns into EAIUserAbort, thrown out of Send.
  EXPECT_THROW(Send(dcBadInstall), EAIUserAbort);
  EXPECT_TRUE(closeBox.Finished());
  EXPECT_EQ(bad->Form(), nullptr);
}

}  // namespace
