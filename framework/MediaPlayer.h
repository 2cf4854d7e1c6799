// The media player control: plays a file through the system's media control interface (MCI),
// which picks the device by the file's extension. It draws no buttons: programs drive it from
// code (Visible is kept for form descriptions).
//
// The drivers it opens stay loaded for the rest of the process. Closing the last device of a
// driver would unload it, yet a driver's own play thread reports the end of a play and only then
// returns through the driver's code; a device closed on that report (or by a stop at that
// moment) would take the code from under the thread, and the program would crash.
#pragma once

#include <memory>
#include <string>

#include "framework/Component.h"
#include "framework/Messages.h"

// An MCI command failed; the message is the system's MCI error text.
DECLARE_EXCEPTION(EMCIDeviceError, Exception);

class TMediaPlayer : public TComponent {
  DECLARE_CLASS(TMediaPlayer, TComponent)

  // Raises EOutOfResources when its notification window cannot be made.
  explicit TMediaPlayer(TComponent* owner);
  // Closes an open device.
  ~TMediaPlayer() override;
  // Publishes FileName, Visible and the form designer's hidden Left, Top, Width, Height.
  static void DescribeClass(TClassBuilder<TMediaPlayer>& c);

  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }

  // Opens FileName on the device MCI chooses for its extension (closing one open before), and
  // keeps the driver that the open loaded for the rest of the process. Raises EMCIDeviceError.
  void Open();
  // Plays the open file once from its start and returns; the device closes itself when the
  // end has been played (and only then: the end of a play of a device closed since is not
  // taken for it, however late it is reported). Raises EMCIDeviceError, also when nothing is
  // open.
  void Play();
  // Stops and closes the device; nothing when none is open.
  void Close();
  // The MCI device of the open file; 0 when none is open.
  unsigned DeviceID() const { return deviceId_; }

 private:
  bool Notified(TMessage& message);

  std::unique_ptr<TMessageWindow> window_;
  std::string fileName_;
  bool visible_ = true;
  unsigned deviceId_ = 0;
  bool played_ = false;  // whether the open device has been played
  std::int32_t designLeft_ = 0, designTop_ = 0, designWidth_ = 0, designHeight_ = 0;
};
