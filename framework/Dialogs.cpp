// Message boxes over the system's message box.
#include "framework/Dialogs.h"

#include <windows.h>

#include "framework/Application.h"

namespace {

UINT ButtonFlags(TMsgDlgButtons buttons) {
  struct Choice {
    TMsgDlgButtons buttons;
    UINT flags;
  };
  static const Choice choices[] = {
      {{mbOK}, MB_OK},
      {{mbOK, mbCancel}, MB_OKCANCEL},
      {{mbYes, mbNo}, MB_YESNO},
      {{mbYes, mbNo, mbCancel}, MB_YESNOCANCEL},
      {{mbRetry, mbCancel}, MB_RETRYCANCEL},
      {{mbAbort, mbRetry, mbIgnore}, MB_ABORTRETRYIGNORE},
  };
  for (const Choice& choice : choices) {
    if (choice.buttons == buttons) return choice.flags;
  }
  throw EInvalidOperation("The system's message box has no such set of buttons");
}

}  // namespace

TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons) {
  UINT flags = ButtonFlags(buttons);
  std::string caption;
  switch (type) {
    case mtWarning:
      flags |= MB_ICONWARNING;
      caption = "Warning";
      break;
    case mtError:
      flags |= MB_ICONERROR;
      caption = "Error";
      break;
    case mtInformation:
      flags |= MB_ICONINFORMATION;
      caption = "Information";
      break;
    case mtConfirmation:
      flags |= MB_ICONQUESTION;
      caption = "Confirm";
      break;
    case mtCustom:
      break;
  }
  return Application->MessageBox(message, caption, flags);
}

void ShowMessage(const std::string& message) { Application->MessageBox(message, "", MB_OK); }
