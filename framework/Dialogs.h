// Message boxes: a question or a notice in the system's message box, answered
// with the modal result of the button chosen; and a one-line input box.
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

// Asks for one line of text in a box of its own: caption, prompt over an edit holding value
// (selected, so typing replaces it), OK and Cancel. OK or Enter answers true with the text in
// value; Cancel, Escape or the close box answers false and leaves value as it was.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
