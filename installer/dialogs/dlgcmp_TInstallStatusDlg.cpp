// The status dialog component.
#include "installer/dialogs/dlgcmp_TInstallStatusDlg.h"

#include <windows.h>

#include <cmath>

#include "framework/Application.h"
#include "framework/DeviceContext.h"
#include "installer/dialogs/ordlg_InstallStatus.h"

namespace {

// Format strings for DialogMessage's checks on PO; %s takes the component's Name.
const char kNilPO[] = "%s got a nil PO parameter";
const char kNotMessage[] = "The PO object passed to %s is not a TMessageParameter object";

// To the nearest integer, halves to the even neighbour (the default rounding mode).
std::int32_t RoundHalfEven(double value) {
  // Example: 12.5 gives 12 and 13.5 gives 14.
  return static_cast<std::int32_t>(std::nearbyint(value));
}

// Measures the pixel width of text as one line, with font selected into a screen device context.
// It measures the caption as actually shown, after translation.
std::int32_t TextWidthIn(TFont& font, const std::string& text) {
  TWindowDC screen;
  TSelectedObject selected(screen.Handle(), font.Handle());
  SIZE size{};
  GetTextExtentPoint32A(screen.Handle(), text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

}  // namespace

IMPLEMENT_CLASS(TInstallStatusDlg)

TInstallStatusDlg::TInstallStatusDlg(TComponent* owner)
    : TCustomBaseInstallDlg(owner), messageStack_(std::make_unique<TStringList>()) {}

TInstallStatusDlg::~TInstallStatusDlg() = default;

void TInstallStatusDlg::DescribeClass(TClassBuilder<TInstallStatusDlg>& c) {
  c.Property("AutoSetFont", &TInstallStatusDlg::AutoSetFont, &TInstallStatusDlg::AutoSetFont);
  c.Property("AutoTranslate", &TInstallStatusDlg::AutoTranslate, &TInstallStatusDlg::AutoTranslate);
  c.Property("Container", &TInstallStatusDlg::Container, &TInstallStatusDlg::SetContainer);
  c.Property("OverrideMainTranslator", &TInstallStatusDlg::OverrideMainTranslator,
             &TInstallStatusDlg::OverrideMainTranslator);
  c.Property("ThemeBitmap", &TInstallStatusDlg::ThemeBitmap);
  c.Property("TranslateIntoLanguage", &TInstallStatusDlg::TranslateIntoLanguage,
             &TInstallStatusDlg::TranslateIntoLanguage);
}

const TClassInfo& TInstallStatusDlg::FormClass() const {
  return TInstallStatusForm::StaticClassInfo();
}

void TInstallStatusDlg::DialogMessage(TInstallContainer* Sender, std::int32_t Code, TObject* PO) {
  // The inherited handling runs first. With a DialogManager, the status texts are neither stacked
  // nor shown here.
  TCustomBaseInstallDlg::DialogMessage(Sender, Code, PO);
  if (DialogManager() != nullptr) return;
  if (Code == dcShowStatus) {
    // PO must be a non-null TMessageParameter; each failed check raises with the component's Name.
    if (PO == nullptr) throw IException(kNilPO, {Name()});
    auto* message = dynamic_cast<TMessageParameter*>(PO);
    if (message == nullptr) throw IException(kNotMessage, {Name()});
    // The pushed text becomes both the top of the stack and the text shown.
    StatusText = message->Text;
    messageStack_->Add(StatusText);
    ShowStatus();
  } else if (Code == dcHideStatus) {
    // A pop on an empty stack deletes nothing and hides the window. Example: after pushing A then
    // B, one pop shows A again and a second pop hides the window.
    if (messageStack_->Count() > 0) messageStack_->Delete(messageStack_->Count() - 1);
    if (messageStack_->Count() > 0) {
      StatusText = messageStack_->Strings(messageStack_->Count() - 1);
      ShowStatus();
    } else {
      HideStatus();
    }
  }
}

void TInstallStatusDlg::Translate() {
  TCustomBaseInstallDlg::Translate();
  // Set back to English after each translation, so the next caption, which ShowStatus sets from an
  // English status text, is translated from English again.
  TextLanguage = qlEnglish;
}

void TInstallStatusDlg::ShowStatus() {
  // The window is made at the first text and then reused. HideStatus only hides it, so later texts
  // show the same form.
  if (Form() == nullptr) {
    SetForm(NewForm<TInstallStatusForm>(*Application));
    // SetForm must come first: AssignDialogProperties raises when Form is null.
    AssignDialogProperties();
  }
  auto* form = static_cast<TInstallStatusForm*>(Form());
  TLabel* label = form->lblMessage;
  // No alignment and no wrapping: the label keeps one line at its own width, and the form's width
  // is then fitted to it.
  label->SetAlign(alNone);
  label->SetWordWrap(false);
  label->SetCaption(StatusText);
  // Translated after the caption is set, so the text measured and shown is the translated one.
  Translate();
  // Off and on again: the label takes the size of its one line.
  label->SetAutoSize(false);
  label->SetAutoSize(true);
  // Centres the label vertically. Example: a ClientHeight of 60 and a label height of 15 give 30 -
  // 7.5 = 22.5, which rounds to 22.
  label->SetTop(RoundHalfEven(form->ClientHeight() * 0.5 - label->Height() * 0.5));
  // The form's width is the caption's pixel width plus the left offsets of the two panels and the
  // label, plus 25. Example: a 300-pixel text with offsets 8, 8 and 16 gives 357.
  const std::int32_t width = TextWidthIn(*form->Font(), label->Caption()) + form->pnlBack->Left() +
                             form->pnlMessage->Left() + label->Left() + 25;
  form->SetWidth(width);
  // Centres the form horizontally on the screen. Example: a 1024-wide screen and a width of 357
  // give 512 - 178.5 = 333.5, which rounds to 334.
  form->SetLeft(RoundHalfEven(Screen->Width() * 0.5 - width * 0.5));
  form->Show();
  // At once, the label included: the engine works on this thread between status texts.
  RedrawWindow(form->Handle(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Application->ProcessMessages();
}

void TInstallStatusDlg::HideStatus() {
  // There is nothing to hide before the first text.
  if (Form() == nullptr) return;
  Form()->Hide();
  // Pending messages run so that the hide takes effect before the engine goes on.
  Application->ProcessMessages();
}
