// Message boxes: a question or a notice in the system's message box, answered
// with the modal result of the button chosen.
#pragma once

#include <cstdint>
#include <string>

#include "framework/Forms.h"
#include "framework/Types.h"

enum TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : std::uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// Shows message with the type's icon and caption ("Warning", "Error",
// "Information", "Confirm"; the application's title for mtCustom, which has no
// icon) and answers mrOk, mrYes ... for the button chosen (mrCancel when the box
// is closed otherwise). The buttons are one of the sets the system offers: OK;
// OK Cancel; Yes No; Yes No Cancel; Retry Cancel; Abort Retry Ignore. Raises
// EInvalidOperation for any other set.
TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons);

// The message with an OK button, captioned with the application's title.
void ShowMessage(const std::string& message);
