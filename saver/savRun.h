// The full-screen window: covers the screen, hides the cursor, tells Windows a
// screen saver runs, and ends the run on a key, a mouse button or sustained mouse
// movement, after the system's password check where one is set.
#pragma once

#include "framework/Forms.h"
#include "framework/MediaPlayer.h"
#include "framework/Thread.h"
#include "framework/Timer.h"
#include "saver/MPEGPlay.h"
#include "saver/savThr.h"

class TfrmFullScreen : public TForm {
  DECLARE_CLASS(TfrmFullScreen, TForm)
  DECLARE_MESSAGE_MAP()

  using TForm::TForm;
  ~TfrmFullScreen() override;
  static void DescribeClass(TClassBuilder<TfrmFullScreen>& c);

  // Published fields, filled from the form resource.
  TTimer* Timer1 = nullptr;
  TMediaPlayer* SaverMediaPlayer = nullptr;
  TMPEGPlayer* Mpeg3Player = nullptr;

  // Published handlers.
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormPaint(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Timer1Timer(TObject* Sender);
  void Mpeg3PlayerPlayEnd(TObject* Sender);

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  void WMKeyDown(TMessage& Message);
  void WMSysKeyDown(TMessage& Message);
  void WMEraseBkgnd(TMessage& Message);
  void WMSysCommand(TMessage& Message);

  // Ends the run, after the password check when one is set.
  void RequestClose();
  // Stops what the run started and closes the window.
  void CloseSaver();
  // A mouse movement or button release: tolerated while the allowance lasts.
  void MouseActivity();
  // Starts the extracted music once, when a wave-out device exists and the sound is on: MP3
  // loops through Mpeg3Player, anything else plays once through SaverMediaPlayer. A failure
  // leaves the run without music and shows nothing over the full-screen window.
  void StartMusic();
  // Stops the music and unloads the decoder library.
  void StopMusic();
  // The player's stream events, for a player set to read through them (FromStream).
  void AssignStreamHandlers();

  // Gives back what the run took from the system (the screen-saver-running flag,
  // the hidden cursor); safe to call more than once.
  void RestoreSystemState();

  // Starts the slideshow on the window's canvas, once; a package that cannot be read leaves
  // the screen as it is, and input still ends the run.
  void StartSlideshow();
  // Asks the slideshow to stop and waits for its end, before the canvas can go.
  void StopSlideshow();

  // The slideshow drawing on this window, or none.
  TThreadPtr<TSaverThread> SaverThread;
  // Further mouse movements or button releases tolerated before the run ends;
  // reset by every timer tick.
  int MouseCountdown = 6;
  bool saverRunningSet_ = false;
  bool cursorHidden_ = false;
  bool verifyingPassword_ = false;
  bool musicStarted_ = false;
};
