// Message boxes over the system's message box, and the input box.
#include "framework/Dialogs.h"

#include <windows.h>

#include <algorithm>

#include "framework/Application.h"
#include "framework/StdCtrls.h"

namespace {

// Looks up the system message box flag for a button set by comparing it with each table entry;
// {mbOK, mbCancel} gives MB_OKCANCEL, while a set such as {mbOK, mbYes} matches no entry and
// raises EInvalidOperation.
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
  // The button flags are looked up first, so an unsupported set raises before any box is shown.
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
    // mtCustom adds no icon and leaves the caption empty, the case the header documents as showing
    // the application's title.
    case mtCustom:
      break;
  }
  return Application->MessageBox(message, caption, flags);
}

void ShowMessage(const std::string& message) { Application->MessageBox(message, "", MB_OK); }

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  constexpr std::int32_t kMargin = 8;
  constexpr std::int32_t kMinEditWidth = 233;
  constexpr std::int32_t kButtonWidth = 75;
  constexpr std::int32_t kButtonHeight = 25;
  // The form has a local owner, and FreeAtEnd frees it on every way out, including an exception
  // from ShowModal; being declared after owner, it runs before owner is destroyed.
  TComponent owner(nullptr);
  TForm* form = NewForm<TForm>(owner);
  struct FreeAtEnd {
    TForm* form;
    ~FreeAtEnd() { FreeForm(form); }
  } freeAtEnd{form};
  form->SetBorderStyle(bsDialog);
  form->SetBorderIcons({biSystemMenu});
  form->SetPosition(poScreenCenter);
  form->SetCaption(caption);

  auto* label = TComponent::Create<TLabel>(*form);
  label->SetParent(form);
  label->SetCaption(prompt);
  label->SetLeft(kMargin);
  label->SetTop(kMargin);
  auto* edit = TComponent::Create<TEdit>(*form);
  edit->SetParent(form);
  edit->SetText(value);
  // The edit is at least 233 wide so a short prompt still leaves a usable field, and it widens to
  // the label's width for a longer prompt.
  const std::int32_t width = std::max(kMinEditWidth, label->Width());
  edit->SetBounds(kMargin, label->Top() + label->Height() + 4, width, 21);

  const std::int32_t buttonTop = edit->Top() + edit->Height() + kMargin + 4;
  // Centres both buttons and the gap between them under the edit; with width 233 this gives (233 -
  // 150 - 8) / 2 = 37, so OK is at 45 and Cancel at 45 + 75 + 8 = 128.
  const std::int32_t buttonsLeft = kMargin + (width - 2 * kButtonWidth - kMargin) / 2;
  auto* ok = TComponent::Create<TButton>(*form);
  ok->SetParent(form);
  ok->SetCaption("OK");
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  ok->SetBounds(buttonsLeft, buttonTop, kButtonWidth, kButtonHeight);
  auto* cancel = TComponent::Create<TButton>(*form);
  cancel->SetParent(form);
  cancel->SetCaption("Cancel");
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  cancel->SetBounds(buttonsLeft + kButtonWidth + kMargin, buttonTop, kButtonWidth, kButtonHeight);
  form->SetClientWidth(width + 2 * kMargin);
  form->SetClientHeight(buttonTop + kButtonHeight + kMargin);

  // This runs in OnShow, once the form is being shown, so the edit can take focus; EM_SETSEL with
  // 0 and -1 selects all of the text, so typing replaces it.
  form->OnShow = [edit](TObject*) {
    edit->SetFocus();
    SendMessageA(edit->Handle(), EM_SETSEL, 0, -1);
  };
  // Any result other than mrOk leaves value untouched; the edit's text is read before FreeAtEnd
  // frees the form.
  if (form->ShowModal() != mrOk) return false;
  value = edit->Text();
  return true;
}
