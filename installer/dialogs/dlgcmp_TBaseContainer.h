// The bases of the installer's dialog forms (wizard pages, modeless progress forms, the
// change-disk form) and the wizard container, a modal window whose pages are forms of their
// own living as borderless child windows over its display panel.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ComCtrls.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StoredPicture.h"
#include "installer/components/engine/cmp_TInstallContainer.h"
#include "installer/dialogs/dlgcmp_TBaseDlg.h"

// A wizard page. Owned by a wizard container (TBaseFormContainer) it is a hidden child window
// of it, exactly WS_CHILD | WS_CLIPSIBLINGS, and pages through it; owned by anything else it
// is a dialog of its own. Published: DC, DM, Order.
class TBaseInstallForm : public TBaseTamberlyForm {
  DECLARE_CLASS(TBaseInstallForm, TBaseTamberlyForm)

  using TBaseTamberlyForm::TBaseTamberlyForm;
  static void DescribeClass(TClassBuilder<TBaseInstallForm>& c);

  TCustomBaseInstallDlg* DC = nullptr;  // the dialog component that shows the page
  TDialogManager* DM = nullptr;         // the manager the page belongs to
  std::int32_t Order = 0;               // the page's place in the wizard

  virtual bool IsFirst();
  virtual bool IsLast();
  // The hidden tab control is about to leave the page; nothing here.
  virtual void LeavePage() {}
  // Ends the wizard (or this form) with Abort, without asking.
  virtual void AbortNoAsk();
  virtual void GoNext();
  virtual void GoBack();
  // InitPage, then to the front (in a container).
  virtual void ActivatePage();
  // Pages that answer True are left out of paging.
  virtual bool ShouldSkip() { return false; }
  // AbortNoAsk when the install object agrees that the user's cancel stands.
  virtual void CancelWithConfirm();
  // Gives picture the install object's dialog picture, when both exist.
  void LoadDefaultThemeBitmap(TStoredPicture* picture);

  void Loaded() override;

 protected:
  void CreateParams(TCreateParams& params) override;
  // The wizard container that owns the page; null when it stands alone.
  class TBaseFormContainer* OwnerContainer() const;
};

// A modeless progress form, shown while files are copied. Published: DM.
class TBaseDuringCopyForm : public TBaseTamberlyForm {
  DECLARE_CLASS(TBaseDuringCopyForm, TBaseTamberlyForm)
  using TBaseTamberlyForm::TBaseTamberlyForm;
  static void DescribeClass(TClassBuilder<TBaseDuringCopyForm>& c);

  TDialogManager* DM = nullptr;

  // When the install object agrees, sets the shared archive's and the downloads' abort flags,
  // which stop the running extraction or download.
  virtual void CancelCopy();
  // One of the two is given; nothing here.
  virtual void UpdateProgress(TFileStatusParameter* fileStatus,
                              TDownloadStatusParameter* downloadStatus);
};

// The form that asks for the next disk. Published: DiskParameter, DM.
class TBaseChangeDiskForm : public TBaseTamberlyForm {
  DECLARE_CLASS(TBaseChangeDiskForm, TBaseTamberlyForm)
  using TBaseTamberlyForm::TBaseTamberlyForm;
  static void DescribeClass(TClassBuilder<TBaseChangeDiskForm>& c);

  TDiskParameter* DiskParameter = nullptr;
  TDialogManager* DM = nullptr;

  // Abort when the install object agrees that the user's cancel stands.
  virtual void CancelChangeDisk();

 protected:
  // Closing the form other than with Proceed (OK) or a confirmed cancel (Abort), by Alt+F4 or
  // a close request, is the user's cancel: asked as such, and the form stays unless confirmed.
  void DoClose(TCloseAction& action) override;
};

// The wizard: loads the pages of CurrentDialogManager from the install-form registry, sorted
// by Order, and pages through them. It closes only through Next on the last page (OK) or a
// page's cancel (Abort); every other close request is refused.
class TBaseFormContainer : public TForm {
  DECLARE_CLASS(TBaseFormContainer, TForm)

  using TForm::TForm;
  static void DescribeClass(TClassBuilder<TBaseFormContainer>& c);

  TPanel* DisplayPanel = nullptr;
  TTabControl* Tabs = nullptr;

  enum TDirection : std::uint8_t { Forward = 0, Backward = 1 };

  // The pages loaded, in paging order.
  const std::vector<TBaseInstallForm*>& Pages() const { return pages_; }
  bool Finished() const { return finished_; }

  // Raises Exception "The current dialog manager is not defined" without CurrentDialogManager.
  int LoadPages();
  // Shows the page at index, or the nearest one in direction that does not ask to be
  // skipped; False when there is none.
  bool ShowPage(int index, TDirection direction);
  bool IsFirstPage();
  bool IsLastPage();
  virtual void NextPage();
  virtual void PriorPage();
  // The placement rule with the container's own size.
  virtual void PlaceOnScreen(TTamberlyDialogPosition position, std::int32_t leftOffset,
                             std::int32_t topOffset);

  void FormCreate(TObject* Sender);
  void FormResize(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void TabsChange(TObject* Sender);
  void TabsChanging(TObject* Sender, bool& AllowChange);

 private:
  bool resizing_ = false;
  bool finished_ = false;
  bool pagesMade_ = false;
  std::vector<TBaseInstallForm*> pages_;
};
