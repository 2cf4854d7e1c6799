// The copy-progress dialog component.
#include "installer/dialogs/dlgcmp_TCopyFile.h"

#include "installer/dialogs/ordlg_CopyFile.h"

IMPLEMENT_CLASS(TCopyFileDlg)

namespace {

// These accessors back the published DialogManager property. Setting goes through
// SetDialogManager, so a manager set in the designer or by loading also joins that manager's
// dialogs and leaves the old one's.
TDialogManager* ManagerOf(TCopyFileDlg& dialog) { return dialog.DialogManager(); }
void SetManagerOf(TCopyFileDlg& dialog, TDialogManager* manager) {
  dialog.SetDialogManager(manager);
}

}  // namespace

// These defaults feed the placement rule: 474 x 146, at the bottom centre, raised 30 from the
// bottom.
TCopyFileDlg::TCopyFileDlg(TComponent* owner) : TCustomBaseInstallDlg(owner) {
  Height = 146;
  Width = 474;
  Position = tdpBottomCenter;
  RelativeTopOffset = 30;
  // Registers the copy-progress form class together with this component, so the during-copy
  // manager can open it. The entry is kept for the destructor to withdraw.
  formEntry_ = RegisterDuringCopyForm(TCopyFileForm::StaticClassInfo(), this);
  // StoreDialogManager, not SetDialogManager: this takes the during-copy manager found now without
  // joining its Dialogs list. The value is null when no such manager exists yet.
  StoreDialogManager(FindDialogManager(dmDuringCopyFiles));
}

TCopyFileDlg::~TCopyFileDlg() { UnregisterDuringCopyForm(formEntry_); }

const TClassInfo& TCopyFileDlg::FormClass() const { return TCopyFileForm::StaticClassInfo(); }

void TCopyFileDlg::DescribeClass(TClassBuilder<TCopyFileDlg>& c) {
  c.Property("AutoSetFont", &TCopyFileDlg::AutoSetFont, &TCopyFileDlg::AutoSetFont);
  c.Property("AutoTranslate", &TCopyFileDlg::AutoTranslate, &TCopyFileDlg::AutoTranslate);
  c.Property("Container", &TCopyFileDlg::Container, &TCopyFileDlg::SetContainer);
  c.Property("DialogManager", &ManagerOf, &SetManagerOf);
  c.Property("Height", &TCopyFileDlg::Height, &TCopyFileDlg::Height);
  c.Property("OverrideMainTranslator", &TCopyFileDlg::OverrideMainTranslator,
             &TCopyFileDlg::OverrideMainTranslator);
  c.Property("Position", &TCopyFileDlg::Position, &TCopyFileDlg::Position);
  c.Property("RelativeLeftOffset", &TCopyFileDlg::RelativeLeftOffset,
             &TCopyFileDlg::RelativeLeftOffset);
  c.Property("RelativeTopOffset", &TCopyFileDlg::RelativeTopOffset,
             &TCopyFileDlg::RelativeTopOffset);
  c.Property("ThemeBitmap", &TCopyFileDlg::ThemeBitmap);
  c.Property("TranslateIntoLanguage", &TCopyFileDlg::TranslateIntoLanguage,
             &TCopyFileDlg::TranslateIntoLanguage);
  c.Property("Width", &TCopyFileDlg::Width, &TCopyFileDlg::Width);
}
