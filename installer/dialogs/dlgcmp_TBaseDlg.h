// The dialog helpers of the install engine: dialog components, which stand for one form class
// and show it modally themselves, dialog managers, which answer the engine's dialog messages
// of their type with a wizard of pages, modeless progress forms or the change-disk form, and
// the process-wide registries through which form classes become known.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/Forms.h"
#include "framework/StoredPicture.h"
#include "installer/components/engine/cmp_TInstallContainer.h"
#include "installer/dialogs/routines_DialogPlacement.h"

class TDialogManager;
class TBaseInstallForm;
class TBaseDuringCopyForm;
class TBaseChangeDiskForm;

enum TManagerType : std::uint8_t {
  dmBeforeInstall,
  dmAfterGoodInstall,
  dmAfterBadInstall,
  dmDuringCopyFiles,
  dmChangeDisk,
  dmReboot
};
const TEnumInfo& EnumInfoOf(TManagerType);
const TEnumInfo& EnumInfoOf(TTamberlyDialogPosition);

// The screen area a dialog takes.
struct TDialogBounds {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool operator==(const TDialogBounds&) const = default;
};

// ---- Dialog components.

// Stands for one form class (FormClass). Without a DialogManager it shows its form modally
// on its own trigger message; with one, the manager shows the form instead.
class TCustomBaseInstallDlg : public TInstallObject {
  DECLARE_CLASS(TCustomBaseInstallDlg, TInstallObject)

  // In the designer the new component joins the install object.
  explicit TCustomBaseInstallDlg(TComponent* owner);
  ~TCustomBaseInstallDlg() override;

  bool AutoSetFont = true;
  bool AutoTranslate = true;
  TTmbrLanguage TextLanguage = qlEnglish;  // the language the form's texts are in now
  std::int32_t Height = 0;
  // The page's place among the pages of one wizard (not its place among the helpers).
  std::int32_t Order = 0;
  bool OverrideMainTranslator = false;
  TTamberlyDialogPosition Position = tdpCenter;
  std::int32_t RelativeLeftOffset = 0;
  std::int32_t RelativeTopOffset = 0;
  TTmbrLanguage TranslateIntoLanguage = qlUser;
  std::int32_t Width = 0;
  TNotifyEvent OnAfterExecute;
  TNotifyEvent OnBeforeExecute;

  // The form shown now; not owned. It is cleared when that form is destroyed.
  TCustomForm* Form() const { return form_; }
  void SetForm(TCustomForm* form);
  TDialogManager* DialogManager() const { return dialogManager_; }
  // Joins the new manager's dialogs, then leaves the old one's; nothing for the current one.
  virtual void SetDialogManager(TDialogManager* value);
  TStoredPicture* ThemeBitmap() { return &themeBitmap_; }
  // Takes a copy of picture.
  virtual void SetThemeBitmap(const TStoredPicture& picture);

  // The translator's font and texts into Form (nothing without one).
  virtual void Translate();
  // The component's settings (and itself as DC of a page) into Form, then Translate. Raises
  // Exception "Cannot AssignDialogProperties for %s because the Dialog is Nil" without a form.
  virtual void AssignDialogProperties();
  // OnBeforeExecute, ShowDialog, the message queue, OnAfterExecute. The silent abort ends it
  // quietly (False unless ShowDialog had answered); other exceptions pass on.
  virtual bool Execute();
  // True at once when ShouldShow is False; otherwise a modal form of FormClass owned by the
  // application, freed (Form cleared) on every path. True when the user acknowledged it;
  // EAIUserAbort otherwise.
  virtual bool ShowDialog();
  virtual const TClassInfo& FormClass() const = 0;
  virtual bool ShouldShow() { return true; }

  // The placement rule with the component's settings on a screen of that size.
  TDialogBounds ComputeDialogBounds(std::int32_t screenHeight, std::int32_t screenWidth) const;
  // Places Form on the screen (nothing without one).
  void PlaceDialogForm();
  // Into picture: the component's own theme picture, else the install object's.
  void LoadThemeBitmap(TStoredPicture* picture);

  void HelperDestroyed(TInstallContainer* helper) override;
  std::int32_t RegisteredType() override { return 9000; }
  void RefreshLanguage() override { Translate(); }
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // Takes a manager without joining its dialogs (what the product's components do when made).
  void StoreDialogManager(TDialogManager* value) { dialogManager_ = value; }
  // Whether the modal result of the shown form stands for the user's acknowledgment.
  virtual bool IsAcknowledgment(TModalResult result) const { return result == mrOk; }

 private:
  TCustomForm* form_ = nullptr;
  TDialogManager* dialogManager_ = nullptr;
  TStoredPicture themeBitmap_;
};

// The published dialog component: AutoSetFont, AutoTranslate, Container, DialogManager, Order,
// OverrideMainTranslator, ThemeBitmap, TranslateIntoLanguage, OnAfterExecute, OnBeforeExecute.
class TBaseInstallDlg : public TCustomBaseInstallDlg {
  DECLARE_CLASS(TBaseInstallDlg, TCustomBaseInstallDlg)
  using TCustomBaseInstallDlg::TCustomBaseInstallDlg;
  static void DescribeClass(TClassBuilder<TBaseInstallDlg>& c);
};

// ---- Dialog managers.

// Answers the dialog messages of its ManagerType: the wizard of the pages registered for it
// (before, after a good or a bad install, reboot), the progress forms while files are copied,
// the change-disk form. Published: Container, Height, ManagerType, Position,
// RelativeLeftOffset, RelativeTopOffset, Width.
class TDialogManager : public TInstallObject {
  DECLARE_CLASS(TDialogManager, TInstallObject)

  explicit TDialogManager(TComponent* owner);
  ~TDialogManager() override;
  static void DescribeClass(TClassBuilder<TDialogManager>& c);

  std::int32_t Height = 395;
  TManagerType ManagerType = dmBeforeInstall;
  TTamberlyDialogPosition Position = tdpCenter;
  std::int32_t RelativeLeftOffset = 0;
  std::int32_t RelativeTopOffset = 0;
  std::int32_t Width = 478;

  // The progress forms open now, in the order they were opened.
  const std::vector<TBaseDuringCopyForm*>& DuringCopyForms() const { return duringCopyForms_; }
  // The components attached by AddDialog (bookkeeping only).
  const std::vector<TCustomBaseInstallDlg*>& Dialogs() const { return dialogs_; }

  // The wizard of this manager's pages, modal; nothing when it has none. EAIUserAbort when
  // the user cancelled it.
  virtual void ShowDialogs();
  // The first registered change-disk form for PO (a TList of the install file and its
  // TDiskParameter); nothing without one.
  virtual void ShowChangeDisk(TObject* PO);
  // Appends dialog (raises Exception "Cannot add a NIL Dialog to the Dialog Manager %s" for
  // nil); RemoveDialog drops it (nil is ignored).
  virtual void AddDialog(TCustomBaseInstallDlg* dialog);
  virtual void RemoveDialog(TCustomBaseInstallDlg* dialog);

  // Opens the progress forms when none is open, then updates each with the one status given.
  void UpdateDuringCopyForms(TFileStatusParameter* fileStatus,
                             TDownloadStatusParameter* downloadStatus);
  void CreateDuringCopyForms();
  // Closes and frees every open progress form.
  void CloseDuringCopyForms();

  void HelperDestroyed(TInstallContainer* helper) override;
  void DialogMessage(TInstallContainer* Sender, std::int32_t Code, TObject* PO) override;
  std::int32_t RegisteredType() override { return 9000; }
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::vector<TBaseDuringCopyForm*> duringCopyForms_;
  std::vector<TCustomBaseInstallDlg*> dialogs_;
};

// ---- The registries of form classes. Each registration makes an entry, appends it and
// returns it; whoever registered keeps it to withdraw it. Entries keep registration order.

struct TBIFEntry {
  const TClassInfo* FormClass;    // a TBaseInstallForm class
  TCustomBaseInstallDlg* Dialog;  // or null
};
struct TDCFEntry {
  const TClassInfo* FormClass;    // a TBaseDuringCopyForm class
  TCustomBaseInstallDlg* Dialog;  // the progress dialog component, or null
};
struct TBCDFEntry {
  const TClassInfo* FormClass;  // a TBaseChangeDiskForm class
};

// Wizard pages. InstallFormEntry raises Exception "The BIFList is NIL" without a registry and
// "%d is an invalid index in the BIFList" for an index outside it.
TBIFEntry* RegisterInstallForm(const TClassInfo& formClass, TCustomBaseInstallDlg* dialog);
int InstallFormCount();
TBIFEntry* InstallFormEntry(int index);
void UnregisterInstallForm(TBIFEntry* entry);
// Modeless progress forms.
TDCFEntry* RegisterDuringCopyForm(const TClassInfo& formClass, TCustomBaseInstallDlg* dialog);
int DuringCopyFormCount();
TDCFEntry* DuringCopyFormEntry(int index);  // null outside the registry
void UnregisterDuringCopyForm(TDCFEntry* entry);
// Change-disk forms.
TBCDFEntry* RegisterChangeDiskForm(const TClassInfo& formClass);
int ChangeDiskFormCount();
TBCDFEntry* ChangeDiskFormEntry(int index);  // null outside the registry
void UnregisterChangeDiskForm(TBCDFEntry* entry);
// Makes the three registries (when missing) and clears CurrentDialogManager.
void InitializeDialogRegistries();

// The manager whose wizard or change-disk form is being built; null at all other times.
extern TDialogManager* CurrentDialogManager;

// The first manager of that type in the process-wide list of containers whose Container is
// the install object; null when there is none.
TDialogManager* FindDialogManager(TManagerType type);

// ---- What the dialogs ask of the install object.

// Whether the user's cancel stands: the install object's answer; true without one.
bool InstallQueryUserAbort();
// The install object's picture for dialogs that hold none; null without one.
const TStoredPicture* InstallDialogThemeBitmap();
