// The base of the installer's dialog windows.
#include "framework/Application.h"
#include "installer/components/engine/cmp_TInstallContainer.h"

// Base dialog window of the installer. Each form adds itself to InstallerWindowList when built and
// removes itself when destroyed. It tracks one install container through free notification, so the
// pointer is cleared if that container goes first. Localize applies the translator's font and text
// as AutoSetFont, AutoTranslate and OverrideMainTranslator select.
IMPLEMENT_CLASS(TBaseTamberlyForm)

TBaseTamberlyForm::TBaseTamberlyForm(TComponent* owner) : TForm(owner) {
  if (InstallerWindowList != nullptr) InstallerWindowList->Add(this);
}

TBaseTamberlyForm::~TBaseTamberlyForm() {
  if (InstallerWindowList != nullptr) InstallerWindowList->Remove(this);
  // Clearing the container also drops the free-notification link, so a container that outlives
  // this form never notifies it.
  SetContainer(nullptr);
}

void TBaseTamberlyForm::AfterConstruction() {
  TForm::AfterConstruction();
  Font()->SetCharset(TFontCharset(ANSI_CHARSET));
}

void TBaseTamberlyForm::SetContainer(TInstallContainer* value) {
  // Assigning the same container again is a no-op; otherwise the old link is removed before the
  // pointer moves.
  if (value == container_) return;
  if (container_ != nullptr) RemoveFreeNotification(container_);
  container_ = value;
  if (value != nullptr) FreeNotification(value);
}

void TBaseTamberlyForm::Localize() { ApplyFontAndTranslation(); }

void TBaseTamberlyForm::InitPage() {}

void TBaseTamberlyForm::ApplyFontAndTranslation() {
  if (AutoSetFont) {
    if (OverrideMainTranslator) {
      ApplyTranslatorFontIn(TranslateIntoLanguage, this, false);
    } else {
      ApplyTranslatorFont(this, false);
    }
  }
  if (AutoTranslate) {
    TextLanguage = OverrideMainTranslator
                       ? TranslateFormInto(TextLanguage, TranslateIntoLanguage, this)
                       : TranslateForm(TextLanguage, this);
  }
  // Pending window messages are handled before returning, after the new font and text are applied.
  Application->ProcessMessages();
}

void TBaseTamberlyForm::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr && component == container_) {
    container_ = nullptr;
  }
  TForm::Notification(component, operation);
}
