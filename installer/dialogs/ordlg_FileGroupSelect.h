// The page on which the user chooses what to install: the tree of the install's file groups
// with a check box and a byte count beside each row shown, the selected group's destination
// folder and description, and the drives the chosen groups go to with the space required and
// available on each.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ComCtrls.h"
#include "framework/ExtCtrls.h"
#include "framework/ImgList.h"
#include "framework/StdCtrls.h"
#include "installer/components/translator/cmp_TTranslateControls.h"
#include "installer/components/translator/cmp_TTranslator.h"
#include "installer/dialogs/dlgcmp_TBaseContainer.h"

DECLARE_EXCEPTION(IEFileGroupSelectForm, IException);

class TFileGroupSelectForm;

// The bytes free on a drive ('A' to 'Z') for the caller; -1 when the drive cannot be read.
using TDriveFreeSpaceQuery = std::function<std::int64_t(char drive)>;
// What the page asks; the system's answer (SystemDriveFreeSpace) unless replaced.
extern TDriveFreeSpaceQuery DriveFreeSpace;
std::int64_t SystemDriveFreeSpace(char drive);
// The drive a destination folder lies on, in upper case: only a letter followed by ":"
// names one; 0 for any other folder (a network path, a relative one).
char DestinationDrive(const std::string& folder);

// An edit that turns every character typed into lower case.
class TLowerCaseEdit : public TEdit {
  DECLARE_CLASS(TLowerCaseEdit, TEdit)
  using TEdit::TEdit;
  static void DescribeClass(TClassBuilder<TLowerCaseEdit>& c);

 protected:
  void CreateParams(TCreateParams& params) override;
};

// The tree of groups. Whenever its rows move (a node opened or closed, or another row at the
// top however it came there: scrolling, the wheel, a key, a typed name, a click), the page's
// columns follow them; after a click or a key the directory box follows its selection.
class TGroupTreeView : public TTreeView {
  DECLARE_CLASS(TGroupTreeView, TTreeView)
  DECLARE_MESSAGE_MAP()

  explicit TGroupTreeView(TComponent* owner);

  TFileGroupSelectForm* Page = nullptr;

  // One node per group, the install object at the root; raises IEFileGroupSelectForm for a
  // container that is missing or not a file container.
  void LoadGroups(TInstallContainer* container);
  // The group of the selected node; null when none.
  TFileContainer* SelectedGroup() const;
  // The two columns end where the rows end, above the horizontal scroll bar.
  void AlignColumnSpacers();
  // Lines the include and size columns up with the rows shown now.
  void UpdateColumns();

 protected:
  void WndProc(TMessage& message) override;
  void Click() override;
  void Change(TTreeNode* node) override;
  void NodeExpanded(TTreeNode* node) override;
  void NodeCollapsed(TTreeNode* node) override;
  void WMKeyDown(TMessage& message);
  void WMFollowRows(TMessage& message);

 private:
  void AddChildren(TTreeNode* node, TFileContainer* group);
  HTREEITEM FirstRowShown();

  // The row at the top when the columns were placed last.
  HTREEITEM columnsTopRow_ = nullptr;
  // Set while a request to follow the rows waits in the queue, or while the top row is read.
  bool followPosted_ = false;
  bool readingTopRow_ = false;
};

class TDriveSpaceListView : public TListView {
  DECLARE_CLASS(TDriveSpaceListView, TListView)
  using TListView::TListView;
};

// A check box of the include column: the user's click includes or excludes its group.
class TIncludeCheckBox : public TCheckBox {
  DECLARE_CLASS(TIncludeCheckBox, TCheckBox)
  using TCheckBox::TCheckBox;

  bool Updating = false;  // set while the page itself sets Checked
  TFileContainer* Group = nullptr;
  TFileGroupSelectForm* Page = nullptr;

 protected:
  void Click() override;
};

// A label of the size column: the bytes of its group.
class TSizeLabel : public TLabel {
  DECLARE_CLASS(TSizeLabel, TLabel)
  using TLabel::TLabel;
  static void DescribeClass(TClassBuilder<TSizeLabel>& c);

  TFileContainer* FileContainer = nullptr;
};

// A pool of controls lined up with the tree's rows: created when a row needs one, reused,
// hidden when no row needs it.
class TFGSFList {
 public:
  // The pool's controls live on panel, left of its divider.
  TFGSFList(TFileGroupSelectForm& page, TPanel& panel, TControl& divider)
      : page_(page), panel_(panel), divider_(divider) {}
  virtual ~TFGSFList() = default;
  TFGSFList(const TFGSFList&) = delete;
  TFGSFList& operator=(const TFGSFList&) = delete;

  virtual void UpdateColumn() = 0;
  int Count() const { return static_cast<int>(controls_.size()); }

 protected:
  struct TRow {
    TTreeNode* node;
    TRect rect;
  };
  // The tree's rows shown now, top to bottom.
  std::vector<TRow> RowsShown() const;
  // The width a control of the column takes: the panel's, less a margin and the divider.
  std::int32_t ColumnWidth() const;

  TFileGroupSelectForm& page_;
  TPanel& panel_;
  TControl& divider_;
  std::vector<TControl*> controls_;
};

class TIncludeList : public TFGSFList {
 public:
  using TFGSFList::TFGSFList;
  void UpdateColumn() override;
  TIncludeCheckBox* Items(int index) const {
    return static_cast<TIncludeCheckBox*>(controls_.at(static_cast<std::size_t>(index)));
  }
  TIncludeCheckBox* Add();
};

class TSizeList : public TFGSFList {
 public:
  using TFGSFList::TFGSFList;
  void UpdateColumn() override;
  TSizeLabel* Items(int index) const {
    return static_cast<TSizeLabel*>(controls_.at(static_cast<std::size_t>(index)));
  }
  TSizeLabel* Add();
};

class TFileGroupSelectForm : public TBaseInstallForm {
  DECLARE_CLASS(TFileGroupSelectForm, TBaseInstallForm)
  // Belongs to the manager of the before-install messages and works for the install object;
  // Order 50.
  explicit TFileGroupSelectForm(TComponent* owner);
  static void DescribeClass(TClassBuilder<TFileGroupSelectForm>& c);

  TPanel *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr;
  TBevel* Bevel1 = nullptr;
  TTranslateBitBtn *BackBtn = nullptr, *ProceedBtn = nullptr, *CancelBtn = nullptr;
  TImage* ThemeBitmap = nullptr;
  TTranslateLabel* TopDescriptionLabel = nullptr;
  TPanel *TopSpacer = nullptr, *pnlGroups = nullptr, *pnlIncludeColumn = nullptr,
         *pnlInclude = nullptr, *pnlIncludeDivider = nullptr, *pnlIncludeSpacer = nullptr,
         *pnlSizeColumn = nullptr, *pnlSize = nullptr, *pnlSizeDivider = nullptr,
         *pnlSizeSpacer = nullptr, *pnlGroupDesc = nullptr, *pnlMemo = nullptr,
         *pnlDriveSpace = nullptr;
  TTranslateLabel* GroupDescLabel = nullptr;
  TMemo* DescriptionMemo = nullptr;
  TGroupBox* DirectoryGroupBox = nullptr;
  TLowerCaseEdit* DirectoryLabel = nullptr;
  TTranslateBitBtn* BrowseBtn = nullptr;
  TImageList* ilDriveSpace = nullptr;

  TGroupTreeView* GroupTree() const { return groupTree_; }
  TDriveSpaceListView* DriveList() const { return driveList_; }
  TIncludeList* IncludeList() const { return includeList_.get(); }
  TSizeList* SizeList() const { return sizeList_.get(); }

  // Skipped without an install object and for install types that are not chosen by hand.
  bool ShouldSkip() override;
  // Rebuilds the tree, the columns, the drive list and the directory box from Container.
  void InitPage() override;
  // The selected group's folder, Browse and description.
  void UpdateDirectoryBox();
  // One row per drive the groups of container go to; raises IEFileGroupSelectForm for a
  // container that is missing or not a file container.
  void FillDriveSpaceList(TListView* list, TInstallContainer* container);
  // Include, and whether the group's install type takes part.
  static bool IsGroupIncluded(TFileContainer* group);
  // The text of a byte count: "1,234 Bytes" in the current language.
  static std::string BytesText(std::int64_t bytes);

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void BackBtnClick(TObject* Sender);
  void ProceedBtnClick(TObject* Sender);
  void CancelBtnClick(TObject* Sender);
  // Opens the folder browser on the group's folder (made for the while when missing and it
  // can be made; otherwise the browser opens on its nearest existing folder).
  void BrowseBtnClick(TObject* Sender);
  // What the user types is the group's folder.
  void DirectoryLabelChange(TObject* Sender);

 private:
  void FillDriveImages();

  bool updating_ = false;
  std::unique_ptr<TIncludeList> includeList_;
  std::unique_ptr<TSizeList> sizeList_;
  // Owned by their panels, freed by FormDestroy.
  TDriveSpaceListView* driveList_ = nullptr;
  TGroupTreeView* groupTree_ = nullptr;
};

void RegisterFileGroupSelectFormClass();
extern TBIFEntry* FileGroupSelectFormRegistration;
