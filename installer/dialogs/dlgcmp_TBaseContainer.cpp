// The installer's form bases and the wizard container.
#include "installer/dialogs/dlgcmp_TBaseContainer.h"

#include <windows.h>

#include <utility>

#include "framework/Application.h"
#include "installer/components/netlocation/cmp_TNetInstallLocation.h"

namespace {

// Message raised by LoadPages when no manager is current; it goes through TranslateString before
// being thrown.
const char kNoCurrentManager[] = "The current dialog manager is not defined";

}  // namespace

// ---- TBaseInstallForm

IMPLEMENT_CLASS(TBaseInstallForm)

void TBaseInstallForm::DescribeClass(TClassBuilder<TBaseInstallForm>& c) {
  // DC and DM are references settable by name, and Order is the key that
  // TBaseFormContainer::LoadPages sorts pages by.
  c.Property("DC", &TBaseInstallForm::DC, &TBaseInstallForm::DC);
  c.Property("DM", &TBaseInstallForm::DM, &TBaseInstallForm::DM);
  c.Property("Order", &TBaseInstallForm::Order, &TBaseInstallForm::Order);
}

TBaseFormContainer* TBaseInstallForm::OwnerContainer() const {
  // Null when the owner is not a wizard container, for example a form that ShowDialog creates with
  // the Application as owner. The paging methods below then answer false, do nothing, or act on
  // the form itself.
  return dynamic_cast<TBaseFormContainer*>(Owner());
}

bool TBaseInstallForm::IsFirst() {
  TBaseFormContainer* container = OwnerContainer();
  return container != nullptr && container->IsFirstPage();
}

bool TBaseInstallForm::IsLast() {
  TBaseFormContainer* container = OwnerContainer();
  return container != nullptr && container->IsLastPage();
}

void TBaseInstallForm::GoNext() {
  // On a standalone form this does nothing; in a container it shows the next page that does not
  // ask to be skipped, or finishes the wizard.
  if (TBaseFormContainer* container = OwnerContainer()) container->NextPage();
}

void TBaseInstallForm::GoBack() {
  if (TBaseFormContainer* container = OwnerContainer()) container->PriorPage();
}

void TBaseInstallForm::AbortNoAsk() {
  if (TBaseFormContainer* container = OwnerContainer()) {
    // Setting the container's result ends its ShowModal, and FormClose lets the close through
    // because the result is mrAbort.
    container->SetModalResult(mrAbort);
  } else {
    SetModalResult(mrAbort);
  }
}

void TBaseInstallForm::CancelWithConfirm() {
  // As shown, InstallQueryUserAbort returns true, so this aborts without a prompt.
  if (InstallQueryUserAbort()) AbortNoAsk();
}

void TBaseInstallForm::ActivatePage() {
  // Only a page owned by a form is initialised and raised; any other owner leaves the form as it
  // is.
  if (dynamic_cast<TCustomForm*>(Owner()) == nullptr) return;
  InitPage();
  BringToFront();
}

void TBaseInstallForm::LoadDefaultThemeBitmap(TStoredPicture* picture) {
  if (picture == nullptr) return;
  // As shown, InstallDialogThemeBitmap returns null, so picture keeps what it already holds.
  if (const TStoredPicture* installPicture = InstallDialogThemeBitmap()) {
    picture->Assign(*installPicture);
  }
}

void TBaseInstallForm::CreateParams(TCreateParams& params) {
  TBaseTamberlyForm::CreateParams(params);
  auto* owner = dynamic_cast<TCustomForm*>(Owner());
  if (owner == nullptr) return;
  // For a form-owned page the window is created as a child of the owner's handle at the owner's
  // client origin. Style is replaced outright, so no caption or border bits from the base survive.
  params.WndParent = owner->Handle();
  params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  params.X = 0;
  params.Y = 0;
}

void TBaseInstallForm::Loaded() {
  TBaseTamberlyForm::Loaded();
  auto* owner = dynamic_cast<TCustomForm*>(Owner());
  if (owner == nullptr) return;
  // A page: a hidden, borderless child window over its owner's client area.
  SetVisible(false);
  SetPosition(poDesigned);
  SetBorderIcons({});
  SetBorderStyle(bsNone);
  SetParent(owner);
  // Forces the window to exist now, because FormResize skips pages with no handle.
  HandleNeeded();
  // Covers the owner's client width and its full outer height; LoadPages then sets the page to
  // DisplayPanel's bounds.
  SetBounds(0, 0, owner->ClientWidth(), owner->Height());
}

// ---- TBaseDuringCopyForm

IMPLEMENT_CLASS(TBaseDuringCopyForm)

void TBaseDuringCopyForm::DescribeClass(TClassBuilder<TBaseDuringCopyForm>& c) {
  c.Property("DM", &TBaseDuringCopyForm::DM, &TBaseDuringCopyForm::DM);
}

void TBaseDuringCopyForm::CancelCopy() {
  if (!InstallQueryUserAbort()) return;
  // The archive flag is set only when a shared archive exists; NetAbort is set either way, and
  // neither is set if the user does not confirm.
  if (SharedArchive != nullptr) SharedArchive->Abort = true;
  NetAbort = true;
}

void TBaseDuringCopyForm::UpdateProgress(TFileStatusParameter*, TDownloadStatusParameter*) {}

// ---- TBaseChangeDiskForm

IMPLEMENT_CLASS(TBaseChangeDiskForm)

void TBaseChangeDiskForm::DescribeClass(TClassBuilder<TBaseChangeDiskForm>& c) {
  c.Property("DM", &TBaseChangeDiskForm::DM, &TBaseChangeDiskForm::DM);
}

void TBaseChangeDiskForm::CancelChangeDisk() {
  // If the user declines, the result stays as it was and the form remains open.
  if (InstallQueryUserAbort()) SetModalResult(mrAbort);
}

void TBaseChangeDiskForm::DoClose(TCloseAction& action) {
  TBaseTamberlyForm::DoClose(action);
  // The base handler runs first, so it may already have refused the close with caNone. A close
  // with result mrOk or mrAbort is let through. Example: Alt+F4 with result mrNone asks through
  // CancelChangeDisk; if that set mrAbort the close goes on, otherwise the form stays.
  if (action == caNone || ModalResult() == mrOk || ModalResult() == mrAbort) return;
  CancelChangeDisk();
  if (ModalResult() != mrAbort) action = caNone;
}

// ---- TBaseFormContainer

IMPLEMENT_FORM_CLASS(TBaseFormContainer)

void TBaseFormContainer::DescribeClass(TClassBuilder<TBaseFormContainer>& c) {
  c.Field("DisplayPanel", &TBaseFormContainer::DisplayPanel);
  c.Field("Tabs", &TBaseFormContainer::Tabs);
  c.Handler("FormResize", &TBaseFormContainer::FormResize);
  c.Handler("FormDestroy", &TBaseFormContainer::FormDestroy);
  c.Handler("TabsChange", &TBaseFormContainer::TabsChange);
  c.Handler("FormShow", &TBaseFormContainer::FormShow);
  c.Handler("TabsChanging", &TBaseFormContainer::TabsChanging);
  c.Handler("FormCreate", &TBaseFormContainer::FormCreate);
  c.Handler("FormClose", &TBaseFormContainer::FormClose);
  c.Uses<TPanel, TTabControl>();
}

void TBaseFormContainer::FormCreate(TObject*) {
  Font()->SetCharset(TFontCharset(ANSI_CHARSET));
  // resizing_ stops FormResize from reacting to this fixed 478×395 size; ShowDialogs later resizes
  // the container to the manager's Width and Height.
  resizing_ = true;
  SetBounds(Left(), Top(), 478, 395);
  resizing_ = false;
  // Until NextPage sets this, FormClose refuses every close that is not an abort.
  finished_ = false;
}

int TBaseFormContainer::LoadPages() {
  // ShowDialogs sets CurrentDialogManager before calling this; pages are matched against it.
  if (CurrentDialogManager == nullptr) throw Exception(TranslateString(kNoCurrentManager));
  pages_.clear();
  // Set before any page exists, so a resize during creation moves the pages already in pages_.
  pagesMade_ = true;
  for (int i = 0; i < InstallFormCount(); ++i) {
    TBIFEntry* entry = InstallFormEntry(i);
    TCustomBaseInstallDlg* dialog = entry->Dialog;
    // An entry with a dialog component is used only when that component belongs to the current
    // manager and ShouldShow allows it. An entry without one is judged after creation by the
    // form's own DM.
    if (dialog != nullptr &&
        (dialog->DialogManager() != CurrentDialogManager || !dialog->ShouldShow())) {
      continue;
    }
    // The container owns the page, so CreateParams and Loaded make it a child window of the
    // container.
    TCustomForm* made = NewFormOfClass(*entry->FormClass, *this);
    auto* page = dynamic_cast<TBaseInstallForm*>(made);
    // Forms that are not TBaseInstallForm, and dialog-less forms of another manager, are freed at
    // once.
    if (page == nullptr || (dialog == nullptr && page->DM != CurrentDialogManager)) {
      FreeForm(made);
      continue;
    }
    page->DC = dialog;
    if (dialog != nullptr) {
      page->SetContainer(dialog->Container());
      // The dialog component's Order replaces the form's streamed Order. AssignDialogProperties
      // then copies the font and translation settings and translates the page.
      page->Order = dialog->Order;
      dialog->SetForm(page);
      dialog->AssignDialogProperties();
    }
    // Tabs mirror pages_ in count, so TabIndex can serve as the index into pages_ after sorting.
    Tabs->Tabs()->Add(std::string(ClassName()));
    page->SetBounds(DisplayPanel->Left(), DisplayPanel->Top(), DisplayPanel->Width(),
                    DisplayPanel->Height());
    page->ApplyFontAndTranslation();
    // Loaded hid the page, and this shows it; all pages end up visible in a stack, and
    // ActivatePage brings the current one to the front.
    page->Show();
    pages_.push_back(page);
  }
  // The exchange sort: pages of equal Order keep no promised order beyond what it gives.
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    for (std::size_t j = i + 1; j < pages_.size(); ++j) {
      if (pages_[i]->Order > pages_[j]->Order) std::swap(pages_[i], pages_[j]);
    }
  }
  // Zero makes ShowDialogs return without showing the wizard.
  return static_cast<int>(pages_.size());
}

bool TBaseFormContainer::ShowPage(int index, TDirection direction) {
  // Skipped pages are passed over in a loop: a long run of them costs no stack.
  while (index >= 0 && index < static_cast<int>(pages_.size())) {
    TBaseInstallForm* page = pages_[static_cast<std::size_t>(index)];
    if (page->ShouldSkip()) {
      // Example with pages 0–4 where 2 and 3 skip: ShowPage(2, Forward) shows 4, and ShowPage(2,
      // Backward) shows 1. Leaving the range returns false with TabIndex unchanged.
      index += direction == Backward ? -1 : 1;
      continue;
    }
    // TabIndex records the current page for IsFirstPage, IsLastPage, NextPage and PriorPage.
    Tabs->SetTabIndex(index);
    SetCaption(page->Caption());
    page->ActivatePage();
    return true;
  }
  return false;
}

// First means every page before the current one asks to be skipped; at index 2 with pages 0 and 1
// skipping, this answers true.
bool TBaseFormContainer::IsFirstPage() {
  const int current = Tabs->TabIndex();
  for (int i = 0; i < current && i < static_cast<int>(pages_.size()); ++i) {
    if (!pages_[static_cast<std::size_t>(i)]->ShouldSkip()) return false;
  }
  return true;
}

bool TBaseFormContainer::IsLastPage() {
  // Compares position only; with 5 pages it is true just at TabIndex 4, whatever the later pages'
  // ShouldSkip says.
  return Tabs->TabIndex() == static_cast<int>(pages_.size()) - 1;
}

void TBaseFormContainer::NextPage() {
  const int remembered = Tabs->TabIndex();
  // If nothing can be shown forward, the backward search from the same index may land on the
  // current page again. Example with 4 pages at index 1, where 2 and 3 skip: forward fails,
  // backward shows 1, and the wizard finishes below.
  if (!ShowPage(remembered + 1, Forward)) ShowPage(remembered + 1, Backward);
  if (Tabs->TabIndex() == remembered) {
    // The modal loop closes the wizard on this result.
    finished_ = true;
    SetModalResult(mrOk);
  }
}

void TBaseFormContainer::PriorPage() {
  const int index = Tabs->TabIndex() - 1;
  // At index 0 this asks for -1, both calls fail and nothing changes. If every earlier page skips,
  // the forward search from that index shows the first page that does not skip, often the current
  // one.
  if (!ShowPage(index, Backward)) ShowPage(index, Forward);
}

void TBaseFormContainer::PlaceOnScreen(TTamberlyDialogPosition position, std::int32_t leftOffset,
                                       std::int32_t topOffset) {
  // The rule is the same DialogTopLeft placement that dialog components use, fed the container's
  // current size and the caption height from SM_CYCAPTION.
  const TDialogPlacement placement{position, leftOffset, topOffset, Width(), Height()};
  const TPoint topLeft = DialogTopLeft(placement, TSize{Screen->Width(), Screen->Height()},
                                       GetSystemMetrics(SM_CYCAPTION));
  SetBounds(topLeft.X, topLeft.Y, Width(), Height());
}

void TBaseFormContainer::FormResize(TObject*) {
  // resizing_ covers FormCreate's SetBounds, and pagesMade_ covers the time before LoadPages and
  // after FormDestroy.
  if (resizing_ || !pagesMade_) return;
  for (TBaseInstallForm* page : pages_) {
    if (!page->HandleAllocated()) continue;
    // Works on the window handle directly; TRUE repaints the moved page.
    MoveWindow(page->Handle(), DisplayPanel->Left(), DisplayPanel->Top(), DisplayPanel->Width(),
               DisplayPanel->Height(), TRUE);
  }
}

void TBaseFormContainer::FormDestroy(TObject*) {
  // Only the pointers are dropped; the pages were created with the container as owner.
  pages_.clear();
  pagesMade_ = false;
}

void TBaseFormContainer::FormShow(TObject*) {
  // Backward from 0 succeeds only if page 0 itself shows, since the next step is -1. Otherwise the
  // forward search finds the first page that does not skip.
  if (!ShowPage(0, Backward)) ShowPage(0, Forward);
}

void TBaseFormContainer::FormClose(TObject*, TCloseAction& Action) {
  // NextPage sets finished_ before its mrOk, so the normal finish passes; an mrAbort from a page
  // passes too.
  if (!finished_ && ModalResult() != mrAbort) Action = caNone;
}

void TBaseFormContainer::TabsChange(TObject*) {
  const int index = Tabs->TabIndex();
  // Shows the page of the newly selected tab. If that page skips, the nearest earlier one is
  // shown, else the nearest later one.
  if (!ShowPage(index, Backward)) ShowPage(index, Forward);
}

void TBaseFormContainer::TabsChanging(TObject*, bool&) {
  const int index = Tabs->TabIndex();
  if (index >= 0 && index < static_cast<int>(pages_.size())) {
    // Runs before the selection changes, so TabIndex still names the page being left. AllowChange
    // is not touched, so the change is never refused here; the range check covers an empty wizard
    // or index -1.
    pages_[static_cast<std::size_t>(index)]->LeavePage();
  }
}
