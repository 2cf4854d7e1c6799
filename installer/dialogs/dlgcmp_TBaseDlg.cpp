// Dialog components, dialog managers and the registries of form classes.
#include "installer/dialogs/dlgcmp_TBaseDlg.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "framework/Application.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/dialogs/dlgcmp_TBaseContainer.h"
#include "routines/exceptions_Tamberly.h"

namespace {

// The messages with %s or %d are translated and then filled in with the component name or index
// before being thrown.
const char kNoFormToAssign[] = "Cannot AssignDialogProperties for %s because the Dialog is Nil";
const char kNilDialog[] = "Cannot add a NIL Dialog to the Dialog Manager %s";
const char kNoBIFList[] = "The BIFList is NIL";
const char kBadBIFIndex[] = "%d is an invalid index in the BIFList";
const char kNilBIFEntry[] = "The %d 'th entry in the BIFList is NIL";
const char kNilPO[] = "%s got a nil PO parameter";
const char kNotFileStatus[] = "The PO object passed to %s is not a TFileStatusParameter object";
const char kNotDownloadStatus[] =
    "The PO object passed to %s is not a TDownloadStatusParameter object";
const char kNilDiskPO[] =
    "The ParameterObject is Nil in the TDialogManager. Cannot show the change disk form";
const char kDiskPONotList[] = "TChangeDiskDlg--PO is not a TList object";
const char kDiskPOTooShort[] = "TChangeDiskDlg--Not engouh parameters for status event";
const char kDiskBadFirst[] = "TChangeDiskDlg says bad first parameter";
const char kDiskBadSecond[] = "TChangeDiskDlg says bad second parameter";

// One registry: entries owned, kept in registration order.
template <class Entry>
using TRegistry = std::vector<std::unique_ptr<Entry>>;

// The registries live for the whole run; the process-wide object nulls them as it goes, so
// that a withdrawal after the end finds no registry and does nothing.
struct TRegistries {
  // Null until Made creates it, either on the first registration or in InitializeDialogRegistries;
  // counts and lookups read null as an empty registry.
  std::unique_ptr<TRegistry<TBIFEntry>> installForms;
  std::unique_ptr<TRegistry<TDCFEntry>> duringCopyForms;
  std::unique_ptr<TRegistry<TBCDFEntry>> changeDiskForms;
};
TRegistries& Registries() {
  // A function-local static is built on its first call, so registrations made from other files'
  // static initialisers find it ready.
  static TRegistries registries;
  return registries;
}

template <class Entry>
TRegistry<Entry>& Made(std::unique_ptr<TRegistry<Entry>>& registry) {
  if (!registry) registry = std::make_unique<TRegistry<Entry>>();
  return *registry;
}

template <class Entry>
Entry* Append(std::unique_ptr<TRegistry<Entry>>& registry, Entry entry) {
  // The entry is copied into its own heap node, so the returned pointer stays valid while the
  // vector grows, until Withdraw erases that entry.
  return Made(registry).emplace_back(std::make_unique<Entry>(entry)).get();
}

template <class Entry>
void Withdraw(std::unique_ptr<TRegistry<Entry>>& registry, Entry* entry) {
  if (!registry || entry == nullptr) return;
  // Removal is by identity; an unknown or already withdrawn pointer leaves the registry unchanged.
  // Erasing destroys the entry.
  std::erase_if(*registry, [entry](const std::unique_ptr<Entry>& e) { return e.get() == entry; });
}

template <class Entry>
int CountOf(const std::unique_ptr<TRegistry<Entry>>& registry) {
  // A missing registry counts as 0, so loops over it run no iterations.
  return registry ? static_cast<int>(registry->size()) : 0;
}

template <class Entry>
Entry* EntryAt(const std::unique_ptr<TRegistry<Entry>>& registry, int index) {
  // Bad indexes and a missing registry give null here; InstallFormEntry is the variant that raises
  // instead.
  if (!registry || index < 0 || index >= CountOf(registry)) return nullptr;
  return (*registry)[static_cast<std::size_t>(index)].get();
}

// The base exception with a translated format.
[[noreturn]] void RaiseTranslated(const char* format, std::initializer_list<FormatArg> args) {
  // The format is translated before the arguments are put in, so a translation has to keep the
  // placeholders.
  throw Exception(Format(TranslateString(format), args));
}

}  // namespace

// Set only while ShowDialogs or ShowChangeDisk is running its forms and reset to null when they
// end; LoadPages reads it to pick pages.
TDialogManager* CurrentDialogManager = nullptr;

const TEnumInfo& EnumInfoOf(TManagerType) {
  // Maps each TManagerType value to the name it goes by in class descriptions.
  static const TEnumInfo info("TManagerType", {{"dmBeforeInstall", dmBeforeInstall},
                                               {"dmAfterGoodInstall", dmAfterGoodInstall},
                                               {"dmAfterBadInstall", dmAfterBadInstall},
                                               {"dmDuringCopyFiles", dmDuringCopyFiles},
                                               {"dmChangeDisk", dmChangeDisk},
                                               {"dmReboot", dmReboot}});
  return info;
}

const TEnumInfo& EnumInfoOf(TTamberlyDialogPosition) {
  static const TEnumInfo info("TTamberlyDialogPosition", {{"tdpCenterLeft", tdpCenterLeft},
                                                          {"tdpCenter", tdpCenter},
                                                          {"tdpCenterRight", tdpCenterRight},
                                                          {"tdpBottomLeft", tdpBottomLeft},
                                                          {"tdpBottomCenter", tdpBottomCenter},
                                                          {"tdpBottomRight", tdpBottomRight},
                                                          {"tdpTopLeft", tdpTopLeft},
                                                          {"tdpTopCenter", tdpTopCenter},
                                                          {"tdpTopRight", tdpTopRight}});
  return info;
}

// ---- Registries

TBIFEntry* RegisterInstallForm(const TClassInfo& formClass, TCustomBaseInstallDlg* dialog) {
  // The entry keeps the form class by address, so that TClassInfo has to outlive the entry.
  return Append(Registries().installForms, TBIFEntry{&formClass, dialog});
}

int InstallFormCount() { return CountOf(Registries().installForms); }

TBIFEntry* InstallFormEntry(int index) {
  const auto& registry = Registries().installForms;
  // Example: with 3 entries, index 3 raises the bad-index message; a missing registry or a null
  // entry raise their own messages.
  if (!registry) RaiseTranslated(kNoBIFList, {});
  if (index < 0 || index >= CountOf(registry)) RaiseTranslated(kBadBIFIndex, {index});
  TBIFEntry* entry = EntryAt(registry, index);
  if (entry == nullptr) RaiseTranslated(kNilBIFEntry, {index});
  return entry;
}

void UnregisterInstallForm(TBIFEntry* entry) { Withdraw(Registries().installForms, entry); }

TDCFEntry* RegisterDuringCopyForm(const TClassInfo& formClass, TCustomBaseInstallDlg* dialog) {
  return Append(Registries().duringCopyForms, TDCFEntry{&formClass, dialog});
}

int DuringCopyFormCount() { return CountOf(Registries().duringCopyForms); }

TDCFEntry* DuringCopyFormEntry(int index) { return EntryAt(Registries().duringCopyForms, index); }

void UnregisterDuringCopyForm(TDCFEntry* entry) { Withdraw(Registries().duringCopyForms, entry); }

TBCDFEntry* RegisterChangeDiskForm(const TClassInfo& formClass) {
  return Append(Registries().changeDiskForms, TBCDFEntry{&formClass});
}

int ChangeDiskFormCount() { return CountOf(Registries().changeDiskForms); }

TBCDFEntry* ChangeDiskFormEntry(int index) { return EntryAt(Registries().changeDiskForms, index); }

void UnregisterChangeDiskForm(TBCDFEntry* entry) { Withdraw(Registries().changeDiskForms, entry); }

// Creates any missing registry empty, keeps entries already registered, and clears the current
// manager.
void InitializeDialogRegistries() {
  TRegistries& registries = Registries();
  Made(registries.installForms);
  Made(registries.duringCopyForms);
  Made(registries.changeDiskForms);
  CurrentDialogManager = nullptr;
}

TDialogManager* FindDialogManager(TManagerType type) {
  // Returns the first manager in the global list with the given type whose container is
  // GlobalInstall. It returns null when either global is missing or nothing matches.
  if (GlobalContainerList == nullptr || GlobalInstall == nullptr) return nullptr;
  for (int i = 0; i < GlobalContainerList->Count(); ++i) {
    auto* manager = dynamic_cast<TDialogManager*>(GlobalContainerList->Items(i));
    if (manager != nullptr && manager->ManagerType == type &&
        manager->Container() == GlobalInstall) {
      return manager;
    }
  }
  return nullptr;
}

// ---- What the dialogs ask of the install object

// The install object does not ask yet: every cancel stands, and dialogs without a picture of
// their own show none.
bool InstallQueryUserAbort() { return true; }

const TStoredPicture* InstallDialogThemeBitmap() { return nullptr; }

// ---- TCustomBaseInstallDlg

IMPLEMENT_CLASS(TCustomBaseInstallDlg)
IMPLEMENT_CLASS(TBaseInstallDlg)

TCustomBaseInstallDlg::TCustomBaseInstallDlg(TComponent* owner) : TInstallObject(owner) {
  TakeDesignDefaults();
}

TCustomBaseInstallDlg::~TCustomBaseInstallDlg() {
  // Drops the free notification on a form that may outlive this component, then leaves the manager
  // so its list keeps no pointer to this component.
  SetForm(nullptr);
  if (dialogManager_ != nullptr) dialogManager_->RemoveDialog(this);
  dialogManager_ = nullptr;
}

void TCustomBaseInstallDlg::SetForm(TCustomForm* form) {
  // Setting the same form again registers no second notification.
  if (form == form_) return;
  if (form_ != nullptr) RemoveFreeNotification(form_);
  form_ = form;
  // The form may go first (a page goes with its wizard): it then clears this reference.
  if (form != nullptr) FreeNotification(form);
}

void TCustomBaseInstallDlg::SetDialogManager(TDialogManager* value) {
  if (value == dialogManager_) return;
  // The new manager is joined before the old one is left; a null value only leaves the old one.
  if (value != nullptr) value->AddDialog(this);
  if (dialogManager_ != nullptr) dialogManager_->RemoveDialog(this);
  dialogManager_ = value;
}

void TCustomBaseInstallDlg::SetThemeBitmap(const TStoredPicture& picture) {
  themeBitmap_.Assign(picture);
}

void TCustomBaseInstallDlg::Translate() {
  if (form_ == nullptr) return;
  if (AutoSetFont) {
    if (OverrideMainTranslator) {
      // With OverrideMainTranslator the font comes from the component's own TranslateIntoLanguage;
      // otherwise the main translator's font is used.
      ApplyTranslatorFontIn(TranslateIntoLanguage, form_, false);
    } else {
      ApplyTranslatorFont(form_, false);
    }
  }
  if (AutoTranslate) {
    // TextLanguage takes the language the form was translated into, so the next call translates
    // from that language.
    TextLanguage = OverrideMainTranslator
                       ? TranslateFormInto(TextLanguage, TranslateIntoLanguage, form_)
                       : TranslateForm(TextLanguage, form_);
  }
}

void TCustomBaseInstallDlg::AssignDialogProperties() {
  // Callers call SetForm first, as LoadPages and ShowDialog do.
  if (form_ == nullptr) RaiseTranslated(kNoFormToAssign, {Name()});
  // A form that is not a TBaseTamberlyForm gets none of these settings, only the translation
  // below.
  if (auto* form = dynamic_cast<TBaseTamberlyForm*>(form_)) {
    form->AutoSetFont = AutoSetFont;
    form->AutoTranslate = AutoTranslate;
    form->SetContainer(Container());
    form->OverrideMainTranslator = OverrideMainTranslator;
    form->TranslateIntoLanguage = TranslateIntoLanguage;
  }
  if (auto* page = dynamic_cast<TBaseInstallForm*>(form_)) page->DC = this;
  Translate();
}

bool TCustomBaseInstallDlg::Execute() {
  bool shown = false;
  // An EAbort from either hook or from showing ends the run quietly, and other exceptions pass on.
  // If OnBeforeExecute aborts, Execute returns false; if only OnAfterExecute aborts, it returns
  // true.
  try {
    if (OnBeforeExecute) OnBeforeExecute(this);
    shown = ShowDialog();
    Application->ProcessMessages();
    if (OnAfterExecute) OnAfterExecute(this);
  } catch (const EAbort&) {
  }
  return shown;
}

bool TCustomBaseInstallDlg::ShowDialog() {
  // A dialog that should not be shown counts as done, so Execute returns true.
  if (!ShouldShow()) return true;
  TModalResult result = mrNone;
  {
    TCustomForm* form = NewFormOfClass(FormClass(), *Application);
    SetForm(form);
    struct FreeOnExit {
      TCustomBaseInstallDlg& dialog;
      TCustomForm* form;
      // Runs on a normal exit and when AssignDialogProperties or ShowModal throws; it clears the
      // component's reference before the form is freed.
      ~FreeOnExit() {
        dialog.SetForm(nullptr);
        FreeForm(form);
      }
    } freeOnExit{*this, form};
    AssignDialogProperties();
    result = form->ShowModal();
  }
  // Checked after the form is gone; any result that IsAcknowledgment rejects becomes EAIUserAbort.
  if (!IsAcknowledgment(result)) throw EAIUserAbort();
  return true;
}

TDialogBounds TCustomBaseInstallDlg::ComputeDialogBounds(std::int32_t screenHeight,
                                                         std::int32_t screenWidth) const {
  const TDialogPlacement placement{Position, RelativeLeftOffset, RelativeTopOffset, Width, Height};
  // The parameters come as height then width and are swapped into TSize's width, height order.
  const TPoint topLeft =
      DialogTopLeft(placement, TSize{screenWidth, screenHeight}, GetSystemMetrics(SM_CYCAPTION));
  return TDialogBounds{topLeft.X, topLeft.Y, Width, Height};
}

void TCustomBaseInstallDlg::PlaceDialogForm() {
  if (form_ == nullptr) return;
  const TDialogBounds bounds = ComputeDialogBounds(Screen->Height(), Screen->Width());
  form_->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
}

void TCustomBaseInstallDlg::LoadThemeBitmap(TStoredPicture* picture) {
  if (picture == nullptr) return;
  // The component's own bitmap wins. Otherwise the install object's picture is used, which is null
  // as shown, so picture is left unchanged.
  if (themeBitmap_.Empty()) {
    if (const TStoredPicture* installPicture = InstallDialogThemeBitmap()) {
      picture->Assign(*installPicture);
    }
  } else {
    picture->Assign(themeBitmap_);
  }
}

void TCustomBaseInstallDlg::HelperDestroyed(TInstallContainer* helper) {
  TInstallObject::HelperDestroyed(helper);
  // The manager is being destroyed, so only the pointer is cleared and RemoveDialog is not called.
  if (helper != nullptr && helper == dialogManager_) dialogManager_ = nullptr;
}

void TCustomBaseInstallDlg::Notification(TComponent* component, TOperation operation) {
  // A form freed elsewhere, such as a page freed with its wizard, is forgotten before the base
  // sees the notification.
  if (operation == opRemove && component != nullptr && component == form_) form_ = nullptr;
  TInstallObject::Notification(component, operation);
}

namespace {

// The manager field of a form's description: a reference set by name.
TDialogManager* ManagerOf(TCustomBaseInstallDlg& dialog) { return dialog.DialogManager(); }
// Goes through SetDialogManager so the manager's dialog list stays in step with this reference.
void SetManagerOf(TCustomBaseInstallDlg& dialog, TDialogManager* manager) {
  dialog.SetDialogManager(manager);
}

}  // namespace

void TBaseInstallDlg::DescribeClass(TClassBuilder<TBaseInstallDlg>& c) {
  c.Property("AutoSetFont", &TBaseInstallDlg::AutoSetFont, &TBaseInstallDlg::AutoSetFont);
  c.Property("AutoTranslate", &TBaseInstallDlg::AutoTranslate, &TBaseInstallDlg::AutoTranslate);
  c.Property("Container", &TBaseInstallDlg::Container, &TBaseInstallDlg::SetContainer);
  c.Property("DialogManager", &ManagerOf, &SetManagerOf);
  c.Property("Order", &TBaseInstallDlg::Order, &TBaseInstallDlg::Order);
  c.Property("OverrideMainTranslator", &TBaseInstallDlg::OverrideMainTranslator,
             &TBaseInstallDlg::OverrideMainTranslator);
  c.Property("ThemeBitmap", &TBaseInstallDlg::ThemeBitmap);
  c.Property("TranslateIntoLanguage", &TBaseInstallDlg::TranslateIntoLanguage,
             &TBaseInstallDlg::TranslateIntoLanguage);
  c.Event("OnAfterExecute", &TBaseInstallDlg::OnAfterExecute, &TBaseInstallDlg::OnAfterExecute);
  c.Event("OnBeforeExecute", &TBaseInstallDlg::OnBeforeExecute, &TBaseInstallDlg::OnBeforeExecute);
}

// ---- TDialogManager

IMPLEMENT_CLASS(TDialogManager)

TDialogManager::TDialogManager(TComponent* owner) : TInstallObject(owner) { TakeDesignDefaults(); }

TDialogManager::~TDialogManager() {
  // The during-copy forms are owned by the Application, not this manager; dropping their
  // notifications stops them calling back into this object once it is gone.
  for (TBaseDuringCopyForm* form : duringCopyForms_) RemoveFreeNotification(form);
  duringCopyForms_.clear();
  dialogs_.clear();
}

void TDialogManager::DescribeClass(TClassBuilder<TDialogManager>& c) {
  c.Property("Container", &TDialogManager::Container, &TDialogManager::SetContainer);
  c.Property("Height", &TDialogManager::Height, &TDialogManager::Height);
  c.Property("ManagerType", &TDialogManager::ManagerType, &TDialogManager::ManagerType);
  c.Property("Position", &TDialogManager::Position, &TDialogManager::Position);
  c.Property("RelativeLeftOffset", &TDialogManager::RelativeLeftOffset,
             &TDialogManager::RelativeLeftOffset);
  c.Property("RelativeTopOffset", &TDialogManager::RelativeTopOffset,
             &TDialogManager::RelativeTopOffset);
  c.Property("Width", &TDialogManager::Width, &TDialogManager::Width);
}

void TDialogManager::AddDialog(TCustomBaseInstallDlg* dialog) {
  if (dialog == nullptr) RaiseTranslated(kNilDialog, {Name()});
  // There is no duplicate check; SetDialogManager adds only when the manager actually changes.
  dialogs_.push_back(dialog);
}

void TDialogManager::RemoveDialog(TCustomBaseInstallDlg* dialog) {
  if (dialog == nullptr) return;
  auto found = std::find(dialogs_.begin(), dialogs_.end(), dialog);
  // Only the first match is removed, and a dialog not in the list is ignored.
  if (found != dialogs_.end()) dialogs_.erase(found);
}

void TDialogManager::HelperDestroyed(TInstallContainer* helper) {
  TInstallObject::HelperDestroyed(helper);
  // By identity: the helper may no longer be its derived class here.
  std::erase_if(dialogs_, [helper](TCustomBaseInstallDlg* dialog) {
    // Compared as base pointers.
    return static_cast<TInstallContainer*>(dialog) == helper;
  });
}

void TDialogManager::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr) {
    // A during-copy form freed elsewhere, for example closed by its own Cancel, leaves the list so
    // later updates and closing skip it.
    std::erase_if(duringCopyForms_, [component](TBaseDuringCopyForm* form) {
      return static_cast<TComponent*>(form) == component;
    });
  }
  TInstallObject::Notification(component, operation);
}

void TDialogManager::DialogMessage(TInstallContainer* Sender, std::int32_t Code, TObject* PO) {
  TInstallObject::DialogMessage(Sender, Code, PO);
  // Each code acts only on a manager of the matching type, so every manager can receive every
  // message. Status messages need a PO of the right class: dcFileStatus carrying a
  // TDownloadStatusParameter raises.
  switch (Code) {
    case dcBeforeInstall:
      if (ManagerType == dmBeforeInstall) ShowDialogs();
      break;
    case dcAfterGoodInstall:
      if (ManagerType == dmAfterGoodInstall) ShowDialogs();
      break;
    case dcAfterBadInstall:
      if (ManagerType == dmAfterBadInstall) ShowDialogs();
      break;
    case dcRebootNeeded:
      if (ManagerType == dmReboot) ShowDialogs();
      break;
    case dcFileStatus:
      if (ManagerType != dmDuringCopyFiles) break;
      if (PO == nullptr) throw IException(kNilPO, {Name()});
      if (auto* status = dynamic_cast<TFileStatusParameter*>(PO)) {
        UpdateDuringCopyForms(status, nullptr);
      } else {
        throw IException(kNotFileStatus, {Name()});
      }
      break;
    case dcDownloadStatus:
      if (ManagerType != dmDuringCopyFiles) break;
      if (PO == nullptr) throw IException(kNilPO, {Name()});
      if (auto* status = dynamic_cast<TDownloadStatusParameter*>(PO)) {
        UpdateDuringCopyForms(nullptr, status);
      } else {
        throw IException(kNotDownloadStatus, {Name()});
      }
      break;
    case dcOperationDone:
      if (ManagerType == dmDuringCopyFiles) CloseDuringCopyForms();
      break;
    case dcNewDisk:
      if (ManagerType == dmChangeDisk) ShowChangeDisk(PO);
      break;
    default:
      break;
  }
}

void TDialogManager::ShowDialogs() {
  // Set before the container exists so that LoadPages, and the pages as they are made, see this
  // manager.
  CurrentDialogManager = this;
  TBaseFormContainer* container = nullptr;
  // On every path: the manager is no longer current and the wizard goes with its pages.
  struct EndOfWizard {
    TBaseFormContainer*& container;
    ~EndOfWizard() {
      CurrentDialogManager = nullptr;
      FreeForm(container);
    }
  } endOfWizard{container};
  container = NewForm<TBaseFormContainer>(*Application);
  container->SetPosition(poDesigned);
  // The manager's Width and Height replace FormCreate's 478×395 before placement, so PlaceOnScreen
  // works from this size.
  container->SetBounds(container->Left(), container->Top(), Width, Height);
  container->PlaceOnScreen(Position, RelativeLeftOffset, RelativeTopOffset);
  if (container->LoadPages() == 0) return;
  // Abort from a page turns into EAIUserAbort, and an mrOk finish carries on.
  if (container->ShowModal() == mrAbort) throw EAIUserAbort();
  // Repaints the main form where the wizard was before the next step runs.
  if (TCustomForm* mainForm = Application->MainForm()) mainForm->Repaint();
  Application->ProcessMessages();
}

void TDialogManager::ShowChangeDisk(TObject* PO) {
  // Only the first registered change-disk form is used; with none registered, the request is
  // ignored.
  TBCDFEntry* entry = ChangeDiskFormEntry(0);
  if (entry == nullptr) return;
  TCustomForm* made = NewFormOfClass(*entry->FormClass, *Application);
  CurrentDialogManager = this;
  struct EndOfPrompt {
    TCustomForm* form;
    ~EndOfPrompt() {
      CurrentDialogManager = nullptr;
      FreeForm(form);
    }
  } endOfPrompt{made};
  auto* form = dynamic_cast<TBaseChangeDiskForm*>(made);
  // A form that is not a change-disk form, or belongs to another manager, is freed silently.
  if (form == nullptr || form->DM != this) return;
  if (PO == nullptr) RaiseTranslated(kNilDiskPO, {});
  auto* list = dynamic_cast<TList*>(PO);
  if (list == nullptr) RaiseTranslated(kDiskPONotList, {});
  // PO has to be a TList holding at least two items: item 0 the install file and item 1 the disk
  // parameter.
  if (list->Count() < 2) RaiseTranslated(kDiskPOTooShort, {});
  auto* file = dynamic_cast<TCustomInstallFile*>(static_cast<TObject*>(list->Items(0)));
  if (file == nullptr) throw Exception(kDiskBadFirst);
  auto* disk = dynamic_cast<TDiskParameter*>(static_cast<TObject*>(list->Items(1)));
  if (disk == nullptr) throw Exception(kDiskBadSecond);
  // Tells the file's own prompt that the request was answered here.
  file->SetTag(1);
  form->DiskParameter = disk;
  // DiskParameter is set first so InitPage can read it.
  form->InitPage();
  form->ApplyFontAndTranslation();
  if (form->ShowModal() == mrAbort) throw EAIUserAbort();
}

void TDialogManager::UpdateDuringCopyForms(TFileStatusParameter* fileStatus,
                                           TDownloadStatusParameter* downloadStatus) {
  // The forms are created on the first status message; if none belongs to this manager, the list
  // stays empty and the next message tries again.
  if (duringCopyForms_.empty()) CreateDuringCopyForms();
  // A form may close meanwhile (its own Cancel): walk a copy.
  const std::vector<TBaseDuringCopyForm*> forms = duringCopyForms_;
  for (TBaseDuringCopyForm* form : forms) {
    // UpdateProgress on an earlier form can free another form, and Notification then drops it from
    // the member list, so each form is checked for membership before use.
    if (std::find(duringCopyForms_.begin(), duringCopyForms_.end(), form) == duringCopyForms_.end())
      continue;
    form->UpdateProgress(fileStatus, downloadStatus);
  }
}

void TDialogManager::CreateDuringCopyForms() {
  for (int i = 0; i < DuringCopyFormCount(); ++i) {
    TDCFEntry* entry = DuringCopyFormEntry(i);
    TCustomForm* made = NewFormOfClass(*entry->FormClass, *Application);
    auto* form = dynamic_cast<TBaseDuringCopyForm*>(made);
    // Forms that are not during-copy forms, or belong to another manager, are freed at once.
    if (form == nullptr || form->DM != this) {
      FreeForm(made);
      continue;
    }
    try {
      if (entry->Dialog != nullptr) {
        entry->Dialog->SetForm(form);
        // With a dialog component, the form is placed by that component's position and size.
        entry->Dialog->PlaceDialogForm();
      }
      form->InitPage();
      form->ApplyFontAndTranslation();
      form->Show();
    } catch (...) {
      // A failure between linking and showing frees this form and passes the exception on; forms
      // already listed stay open.
      FreeForm(form);
      throw;
    }
    duringCopyForms_.push_back(form);
    // Registered only once the form is listed, so if it is freed elsewhere Notification removes
    // it.
    FreeNotification(form);
  }
}

void TDialogManager::CloseDuringCopyForms() {
  // The member list is emptied first, so notifications during closing find nothing to erase, and a
  // later status message builds new forms.
  std::vector<TBaseDuringCopyForm*> forms = std::exchange(duringCopyForms_, {});
  for (TBaseDuringCopyForm* form : forms) {
    // Dropped before freeing so the free does not call back into Notification.
    RemoveFreeNotification(form);
    form->Close();
    // Freed now rather than kept hidden until the end: a dialog component that pointed at it
    // is told through its free notification.
    FreeForm(form);
  }
}
