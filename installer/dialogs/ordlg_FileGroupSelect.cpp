// The file-group selection page.
#include "installer/dialogs/ordlg_FileGroupSelect.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "framework/Application.h"
#include "framework/DeviceContext.h"
#include "framework/FileStream.h"
#include "framework/Types.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "routines/routines_FileSystem.h"
#include "routines/routines_Strings.h"

// The form's registration entry; it stays null until RegisterFileGroupSelectFormClass has run.
TBIFEntry* FileGroupSelectFormRegistration = nullptr;

void RegisterFileGroupSelectFormClass() {
  FileGroupSelectFormRegistration =
      RegisterInstallForm(TFileGroupSelectForm::StaticClassInfo(), nullptr);
}

namespace {

// The texts of the two exceptions CheckedFileContainer raises; the second takes the name of the
// control that asked.
const char kBlankContainer[] =
    "Cannot show the install file groups dialog for blank container property";
const char kNotAFileContainer[] = "Container is not a TFileContainer for %s";
// TDriveTable keeps at most this many drives; a new drive met after that is dropped, while bytes
// for drives already listed are still added.
constexpr std::size_t kMostDrives = 25;
// Indexes into ilDriveSpace as FillDriveImages fills it: the plain drive on the left of the strip,
// the drive between red bars on the right.
constexpr int kDriveImage = 0;
constexpr int kWarningImage = 1;
const TColor kImageMask = clFuchsia;
// Asks the tree, once it has done with the message that moved its rows, to move the columns.
constexpr UINT kFollowRowsMessage = WM_APP + 0x240;

// Checks both cases before anything is cleared, so a bad container raises with the list or tree
// still untouched; on success returns the same object as a TFileContainer.
TFileContainer* CheckedFileContainer(TInstallContainer* container, const TComponent& who) {
  if (container == nullptr) throw IEFileGroupSelectForm(kBlankContainer);
  auto* group = dynamic_cast<TFileContainer*>(container);
  if (group == nullptr) throw IEFileGroupSelectForm(kNotAFileContainer, {who.Name()});
  return group;
}

// The drives the groups go to, in the order they are first met.
struct TDriveSpace {
  // Always an upper-case letter, as DestinationDrive returns it.
  char drive;
  std::int64_t required;
  // Read once, when the drive is first added; -1 when the drive cannot be read or no query is set.
  std::int64_t available;
};

class TDriveTable {
 public:
  // Linear search: a known drive only grows its total, and a new one is appended. Example:
  // Add('C',100), Add('D',50), Add('C',20) gives C 120 then D 50.
  void Add(char drive, std::int64_t bytes) {
    for (TDriveSpace& entry : entries_) {
      if (entry.drive == drive) {
        entry.required += bytes;
        return;
      }
    }
    if (entries_.size() >= kMostDrives) return;
    // DriveFreeSpace is a std::function that may be empty, and then the available space is -1.
    entries_.push_back({drive, bytes, DriveFreeSpace ? DriveFreeSpace(drive) : -1});
  }
  // The group's own selected files on its drive (0 when it is left out, so that its drive is
  // still listed), then its sub-groups when it takes part.
  void Collect(TFileContainer* group) {
    // Inclusion is decided before the recursion, so a left-out group hides all its sub-groups,
    // even those whose own Include is set.
    const bool included = TFileGroupSelectForm::IsGroupIncluded(group);
    // A folder without a drive letter adds no row, but an included group's sub-groups are still
    // visited. The walk is depth-first, so drives appear in tree order.
    if (char drive = DestinationDrive(group->GetDestDir())) {
      Add(drive, included ? group->OwnFilesSize(false) : 0);
    }
    if (!included) return;
    for (int i = 0; i < group->FileContainerCount(); ++i) Collect(group->FileContainers(i));
  }
  const std::vector<TDriveSpace>& Entries() const { return entries_; }

 private:
  std::vector<TDriveSpace> entries_;
};

// The missing folders of path, deepest first.
std::vector<std::string> MissingFolders(const std::string& path) {
  std::vector<std::string> missing;
  std::string folder = RemoveTrailingBackslash(path);
  while (!folder.empty() && !DirectoryExists(folder)) {
    missing.push_back(folder);
    std::string parent = ExtractFileDir(folder);
    // A folder that is its own parent ends the walk, so a missing root is listed once and the loop
    // cannot spin.
    if (parent == folder) break;
    folder = RemoveTrailingBackslash(parent);
  }
  return missing;
}

// Removes the folders (deepest first) that are still there and empty.
void RemoveFolders(const std::vector<std::string>& folders) {
  // RemoveDirectoryA fails on a folder that is not empty or already gone, and its result is
  // ignored. Deepest first, so a parent is empty once its child has gone.
  for (const std::string& folder : folders) RemoveDirectoryA(folder.c_str());
}

// Makes every missing folder of path, for the time the browser is open; returns them
// deepest first. None when path is no full path or one cannot be made (a drive that is not
// there), after removing those it made.
std::vector<std::string> MakeMissingFolders(const std::string& path) {
  // A relative or blank path is never made, so nothing is created beside the working folder.
  if (!IsFullPath(path)) return {};
  std::vector<std::string> missing = MissingFolders(path);
  try {
    // ForceDirectories makes every missing level. If it fails part way, the levels it did make are
    // removed, found through the list read before.
    ForceDirectories(path);
  } catch (const EInOutError&) {
    RemoveFolders(missing);
    return {};
  }
  return missing;
}

}  // namespace

std::int64_t SystemDriveFreeSpace(char drive) {
  // The root "X:\" of the drive, the form GetDiskFreeSpaceExA takes.
  const char root[] = {drive, ':', '\\', '\0'};
  ULARGE_INTEGER available{};
  // Only the bytes free to the calling user are asked for, so a disk quota counts.
  if (!GetDiskFreeSpaceExA(root, &available, nullptr, nullptr)) return -1;
  // Clamped so that a huge unsigned count cannot turn negative when cast to std::int64_t.
  const ULONGLONG most = static_cast<ULONGLONG>(INT64_MAX);
  return static_cast<std::int64_t>(std::min(available.QuadPart, most));
}

// The query the page uses; assigning another function changes every later drive row.
TDriveFreeSpaceQuery DriveFreeSpace = SystemDriveFreeSpace;

char DestinationDrive(const std::string& folder) {
  // Example: "d:\apps" gives 'D', while "\\server\share", "apps" and "" give 0.
  if (folder.size() < 2 || folder[1] != ':') return 0;
  const auto letter = static_cast<unsigned char>(folder[0]);
  // The check against 0x7F keeps out characters that std::isalpha may take as letters in some
  // locales.
  if (!std::isalpha(letter) || letter > 0x7F) return 0;
  return static_cast<char>(std::toupper(letter));
}

// ---- TLowerCaseEdit

IMPLEMENT_CLASS(TLowerCaseEdit)

void TLowerCaseEdit::DescribeClass(TClassBuilder<TLowerCaseEdit>&) {}

void TLowerCaseEdit::CreateParams(TCreateParams& params) {
  TEdit::CreateParams(params);
  // The style is given when the window is made, so the edit control itself lowers every character
  // typed or pasted.
  params.Style |= ES_LOWERCASE;
}

// ---- TGroupTreeView

IMPLEMENT_CLASS(TGroupTreeView)

BEGIN_MESSAGE_MAP(TGroupTreeView)
  MESSAGE_HANDLER(WM_KEYDOWN, WMKeyDown)
  MESSAGE_HANDLER(kFollowRowsMessage, WMFollowRows)
END_MESSAGE_MAP()

TGroupTreeView::TGroupTreeView(TComponent* owner) : TTreeView(owner) {}

// Pre-order recursion. Each node's Data holds its group, which SelectedGroup and the columns cast
// back.
void TGroupTreeView::AddChildren(TTreeNode* node, TFileContainer* group) {
  for (int i = 0; i < group->FileContainerCount(); ++i) {
    TFileContainer* child = group->FileContainers(i);
    TTreeNode* childNode = Items()->AddChildObject(node, TranslateString(child->GroupName), child);
    AddChildren(childNode, child);
  }
}

// BeginUpdate and EndUpdate stay paired when building throws. The tree is expanded and the spacers
// placed only after EndUpdate, on the finished nodes.
void TGroupTreeView::LoadGroups(TInstallContainer* container) {
  TFileContainer* root = CheckedFileContainer(container, *this);
  TTreeNodes& nodes = *Items();
  nodes.BeginUpdate();
  try {
    nodes.Clear();
    TTreeNode* rootNode = nodes.AddChildObject(nullptr, TranslateString(root->GroupName), root);
    AddChildren(rootNode, root);
    SetSelected(rootNode);
  } catch (...) {
    nodes.EndUpdate();
    throw;
  }
  nodes.EndUpdate();
  TTreeNode* rootNode = nodes.GetFirstNode();
  // Expand(false) opens only the root's own level.
  rootNode->Expand(false);
  AlignColumnSpacers();
  SetSelected(rootNode);
}

TFileContainer* TGroupTreeView::SelectedGroup() const {
  TTreeNode* node = Selected();
  return node != nullptr ? static_cast<TFileContainer*>(node->Data()) : nullptr;
}

void TGroupTreeView::AlignColumnSpacers() {
  // The horizontal scroll bar is forced on, so the spacer panels under both columns, set to its
  // height, keep the columns' last rows level with the tree's.
  if (HandleAllocated()) ShowScrollBar(Handle(), SB_HORZ, TRUE);
  if (Page == nullptr) return;
  const int scrollBar = GetSystemMetrics(SM_CYHSCROLL);
  for (TPanel* spacer : {Page->pnlIncludeSpacer, Page->pnlSizeSpacer}) {
    spacer->SetHeight(scrollBar);
    spacer->SetVisible(true);
  }
}

void TGroupTreeView::UpdateColumns() {
  // Does nothing until FormCreate has made the page's pools. Recording the top row lets WndProc
  // tell later when the rows have moved.
  if (Page == nullptr || Page->IncludeList() == nullptr || Page->SizeList() == nullptr) return;
  columnsTopRow_ = FirstRowShown();
  Page->IncludeList()->UpdateColumn();
  Page->SizeList()->UpdateColumn();
}

HTREEITEM TGroupTreeView::FirstRowShown() {
  if (!HandleAllocated()) return nullptr;
  // The question is itself a message to the tree, which must not ask again.
  TFlagScope reading(readingTopRow_);
  return TreeView_GetFirstVisible(Handle());
}

void TGroupTreeView::WndProc(TMessage& message) {
  TTreeView::WndProc(message);
  // The tree moves its rows itself on a wheel notch, Home, End, a typed name or a click on a
  // half-shown row, without a message of its own. The columns follow once it has done: the
  // nodes may be half changed while the message is handled.
  if (followPosted_ || readingTopRow_ || Page == nullptr || !HandleAllocated()) return;
  // No request is posted while the window is being destroyed.
  if (message.Msg == WM_DESTROY || message.Msg == WM_NCDESTROY) return;
  if (FirstRowShown() == columnsTopRow_) return;
  // followPosted_ stays set until WMFollowRows runs, so at most one request waits. A failed post
  // leaves it false, and the next message tries again.
  followPosted_ = PostMessageA(Handle(), kFollowRowsMessage, 0, 0) != FALSE;
}

void TGroupTreeView::WMFollowRows(TMessage&) {
  // The flag is cleared first, so moves made while the columns update can post a new request.
  followPosted_ = false;
  UpdateColumns();
}

void TGroupTreeView::Click() {
  TTreeView::Click();
  // UpdateDirectoryBox returns at once without a selection; the check here only saves the call.
  if (Page != nullptr && Selected() != nullptr) Page->UpdateDirectoryBox();
}

void TGroupTreeView::Change(TTreeNode* node) {
  TTreeView::Change(node);
  if (Page != nullptr && node != nullptr) Page->UpdateDirectoryBox();
}

void TGroupTreeView::NodeExpanded(TTreeNode* node) {
  TTreeView::NodeExpanded(node);
  if (Page == nullptr) return;
  // The rows below the node move while the top row may stay.
  UpdateColumns();
  AlignColumnSpacers();
}

void TGroupTreeView::NodeCollapsed(TTreeNode* node) {
  TTreeView::NodeCollapsed(node);
  if (Page == nullptr) return;
  UpdateColumns();
  AlignColumnSpacers();
}

void TGroupTreeView::WMKeyDown(TMessage& message) {
  // The default handling runs first, so the selection has already moved when the directory box
  // reads it.
  InheritedMessage<inherited>(message);
  if (Page != nullptr && Selected() != nullptr) Page->UpdateDirectoryBox();
}

// ---- The column controls

IMPLEMENT_CLASS(TDriveSpaceListView)
IMPLEMENT_CLASS(TIncludeCheckBox)

void TIncludeCheckBox::Click() {
  TCheckBox::Click();
  // Updating is set while the page itself sets Checked, so only a real user click writes Include
  // back to the group.
  if (Updating || Group == nullptr || Page == nullptr) return;
  Group->Include = Checked();
  Page->SizeList()->UpdateColumn();
  Page->UpdateDirectoryBox();
  // The drive list is rebuilt, since including or leaving out a group changes the bytes each drive
  // needs.
  Page->FillDriveSpaceList(Page->DriveList(), Page->Container());
}

IMPLEMENT_CLASS(TSizeLabel)

void TSizeLabel::DescribeClass(TClassBuilder<TSizeLabel>& c) {
  c.Property("FileContainer", &TSizeLabel::FileContainer, &TSizeLabel::FileContainer);
}

// Nodes are walked in index order. Hidden ones (under a collapsed parent) and those scrolled above
// the top are skipped, and the walk stops at the first below the client area. A row cut off at the
// bottom still counts.
std::vector<TFGSFList::TRow> TFGSFList::RowsShown() const {
  std::vector<TRow> rows;
  TGroupTreeView* tree = page_.GroupTree();
  if (tree == nullptr) return rows;
  TTreeNodes& nodes = *tree->Items();
  const std::int32_t height = tree->ClientHeight();
  for (int i = 0; i < nodes.Count(); ++i) {
    TTreeNode* node = nodes.Item(i);
    if (!node->IsVisible()) continue;
    const TRect rect = node->DisplayRect(false);
    if (rect.Top < 0) continue;
    if (rect.Top > height) break;
    rows.push_back({node, rect});
  }
  return rows;
}

// Example: a panel 100 wide with a divider 4 wide gives 93.
std::int32_t TFGSFList::ColumnWidth() const { return panel_.Width() - 3 - divider_.Width(); }

TIncludeCheckBox* TIncludeList::Add() {
  // Owned by and parented to the column's panel; kept in controls_ so later updates reuse it.
  auto* box = TComponent::Create<TIncludeCheckBox>(panel_);
  box->SetParent(&panel_);
  controls_.push_back(box);
  return box;
}

// The i-th row shown gets the i-th pooled box, and a new one is added only when the pool is short.
void TIncludeList::UpdateColumn() {
  const std::vector<TRow> rows = RowsShown();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TIncludeCheckBox* box = static_cast<int>(i) < Count() ? Items(static_cast<int>(i)) : Add();
    auto* group = static_cast<TFileContainer*>(rows[i].node->Data());
    box->SetVisible(true);
    box->SetCaption("");
    box->SetBounds(3, rows[i].rect.Top, ColumnWidth(), rows[i].rect.Height());
    box->Page = &page_;
    box->Group = group;
    // Updating is reset whether SetChecked succeeds or throws, so the box never stays deaf to
    // clicks.
    box->Updating = true;
    try {
      box->SetChecked(TFileGroupSelectForm::IsGroupIncluded(group));
    } catch (...) {
      box->Updating = false;
      throw;
    }
    box->Updating = false;
    box->SetEnabled(group->AllowChangeInclude);
  }
  // Controls left over from a taller view are hidden, not freed.
  for (int i = static_cast<int>(rows.size()); i < Count(); ++i) Items(i)->SetVisible(false);
}

TSizeLabel* TSizeList::Add() {
  auto* label = TComponent::Create<TSizeLabel>(panel_);
  label->SetParent(&panel_);
  controls_.push_back(label);
  return label;
}

void TSizeList::UpdateColumn() {
  const std::vector<TRow> rows = RowsShown();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TSizeLabel* label = static_cast<int>(i) < Count() ? Items(static_cast<int>(i)) : Add();
    auto* group = static_cast<TFileContainer*>(rows[i].node->Data());
    label->SetVisible(true);
    // Auto size is off so the right alignment works within the fixed column width.
    label->SetAutoSize(false);
    label->SetAlignment(taRightJustify);
    label->SetBounds(1, rows[i].rect.Top, ColumnWidth(), rows[i].rect.Height());
    label->FileContainer = group;
    label->SetCaption(TFileGroupSelectForm::BytesText(group->AllFilesSize(false)));
  }
  for (int i = static_cast<int>(rows.size()); i < Count(); ++i) Items(i)->SetVisible(false);
}

// ---- TFileGroupSelectForm

IMPLEMENT_FORM_CLASS(TFileGroupSelectForm)

TFileGroupSelectForm::TFileGroupSelectForm(TComponent* owner) : TBaseInstallForm(owner) {
  DM = FindDialogManager(dmBeforeInstall);
  SetContainer(GlobalInstall);
  Order = 50;
}

// Binds each name used by the form's resource to its field or handler, and registers the control
// classes that resource may create.
void TFileGroupSelectForm::DescribeClass(TClassBuilder<TFileGroupSelectForm>& c) {
  using F = TFileGroupSelectForm;
  c.Field("Panel1", &F::Panel1);
  c.Field("Panel2", &F::Panel2);
  c.Field("Panel3", &F::Panel3);
  c.Field("Panel4", &F::Panel4);
  c.Field("Bevel1", &F::Bevel1);
  c.Field("BackBtn", &F::BackBtn);
  c.Field("ProceedBtn", &F::ProceedBtn);
  c.Field("CancelBtn", &F::CancelBtn);
  c.Field("ThemeBitmap", &F::ThemeBitmap);
  c.Field("TopDescriptionLabel", &F::TopDescriptionLabel);
  c.Field("TopSpacer", &F::TopSpacer);
  c.Field("pnlGroups", &F::pnlGroups);
  c.Field("pnlIncludeColumn", &F::pnlIncludeColumn);
  c.Field("pnlInclude", &F::pnlInclude);
  c.Field("pnlIncludeDivider", &F::pnlIncludeDivider);
  c.Field("pnlIncludeSpacer", &F::pnlIncludeSpacer);
  c.Field("pnlSizeColumn", &F::pnlSizeColumn);
  c.Field("pnlSize", &F::pnlSize);
  c.Field("pnlSizeDivider", &F::pnlSizeDivider);
  c.Field("pnlSizeSpacer", &F::pnlSizeSpacer);
  c.Field("pnlGroupDesc", &F::pnlGroupDesc);
  c.Field("pnlMemo", &F::pnlMemo);
  c.Field("pnlDriveSpace", &F::pnlDriveSpace);
  c.Field("GroupDescLabel", &F::GroupDescLabel);
  c.Field("DescriptionMemo", &F::DescriptionMemo);
  c.Field("DirectoryGroupBox", &F::DirectoryGroupBox);
  c.Field("DirectoryLabel", &F::DirectoryLabel);
  c.Field("BrowseBtn", &F::BrowseBtn);
  c.Field("ilDriveSpace", &F::ilDriveSpace);
  c.Handler("FormCreate", &F::FormCreate);
  c.Handler("FormDestroy", &F::FormDestroy);
  c.Handler("BackBtnClick", &F::BackBtnClick);
  c.Handler("ProceedBtnClick", &F::ProceedBtnClick);
  c.Handler("CancelBtnClick", &F::CancelBtnClick);
  c.Handler("BrowseBtnClick", &F::BrowseBtnClick);
  c.Handler("DirectoryLabelChange", &F::DirectoryLabelChange);
  c.Uses<TPanel, TBevel, TTranslateBitBtn, TImage, TTranslateLabel, TMemo, TGroupBox,
         TLowerCaseEdit, TImageList>();
}

void TFileGroupSelectForm::FillDriveImages() {
  // A grey drive with a green light, and the same drive between red bars for a drive that
  // lacks room; fuchsia stays transparent.
  TWindowDC screen;
  TMemoryDC memory(screen.Handle());
  // A 32-by-16 strip compatible with the screen. If it or the memory DC cannot be had, the strip
  // is freed before EOutOfResources is raised.
  HBITMAP strip = screen.Handle() ? CreateCompatibleBitmap(screen.Handle(), 32, 16) : nullptr;
  if (strip == nullptr || memory.Handle() == nullptr) {
    if (strip != nullptr) DeleteObject(strip);
    throw EOutOfResources("Cannot draw the drive pictures");
  }
  try {
    TSelectedObject selected(memory.Handle(), strip);
    TCanvas canvas(memory.Handle(), false);
    canvas.Brush().SetColor(kImageMask);
    canvas.FillRect(Rect(0, 0, 32, 16));
    for (int offset : {0, 16}) {
      canvas.Brush().SetColor(clGray);
      canvas.FillRect(Rect(offset + 1, 5, offset + 15, 12));
      canvas.Brush().SetColor(clSilver);
      canvas.FillRect(Rect(offset + 2, 6, offset + 14, 11));
      canvas.Brush().SetColor(clLime);
      canvas.FillRect(Rect(offset + 11, 8, offset + 13, 10));
    }
    canvas.Brush().SetColor(clRed);
    canvas.FillRect(Rect(16, 1, 32, 4));
    canvas.FillRect(Rect(16, 13, 32, 16));
    ilDriveSpace->AddMasked(canvas, Rect(0, 0, 32, 16), kImageMask);
  } catch (...) {
    DeleteObject(strip);
    throw;
  }
  // The strip is deleted only after the scopes of selected and canvas have ended, on both the
  // normal and the failing path.
  DeleteObject(strip);
}

void TFileGroupSelectForm::FormCreate(TObject*) {
  // The default theme picture is loaded only when the form's resource gave none.
  if (ThemeBitmap->Picture()->Empty()) LoadDefaultThemeBitmap(ThemeBitmap->Picture());
  // The drive pictures are drawn only when the image list is still empty.
  if (ilDriveSpace->Count() == 0) FillDriveImages();
  includeList_ = std::make_unique<TIncludeList>(*this, *pnlInclude, *pnlIncludeDivider);
  sizeList_ = std::make_unique<TSizeList>(*this, *pnlSize, *pnlSizeDivider);

  // The tree and drive list are made in code and owned by their panels. Page is set before any of
  // the tree's handlers can reach the page.
  groupTree_ = TComponent::Create<TGroupTreeView>(*pnlGroups);
  groupTree_->SetName("GroupTree");
  groupTree_->Page = this;
  // The window takes these settings when it is made, as it joins its parent.
  groupTree_->SetBorderStyle(bsNone);
  groupTree_->SetHideSelection(false);
  groupTree_->SetParent(pnlGroups);
  groupTree_->SetAlign(alClient);

  driveList_ = TComponent::Create<TDriveSpaceListView>(*pnlDriveSpace);
  driveList_->SetName("DriveSpaceList");
  driveList_->SetSmallImages(ilDriveSpace);
  driveList_->SetStateImages(ilDriveSpace);
  driveList_->SetViewStyle(vsReport);
  driveList_->SetColumnClick(false);
  driveList_->SetParent(pnlDriveSpace);
  driveList_->SetAlign(alClient);
  // The first column holds the drive letter and has no caption; only the two byte columns are
  // translated.
  TListColumn* drive = driveList_->Columns()->Add();
  drive->SetWidth(50);
  for (const char* caption : {"Space Required:", "Space Available:"}) {
    TListColumn* column = driveList_->Columns()->Add();
    column->SetCaption(TranslateString(caption));
    column->SetWidth(120);
  }
}

void TFileGroupSelectForm::FormDestroy(TObject*) {
  includeList_.reset();
  sizeList_.reset();
  // std::exchange nulls the member before the panel frees the control, so the null checks in
  // UpdateDirectoryBox and elsewhere see it gone.
  if (groupTree_ != nullptr) pnlGroups->FreeComponent(std::exchange(groupTree_, nullptr));
  if (driveList_ != nullptr) pnlDriveSpace->FreeComponent(std::exchange(driveList_, nullptr));
}

bool TFileGroupSelectForm::ShouldSkip() {
  TInstallContainer* container = Container();
  if (container == nullptr) return true;
  const TInstallType type = container->CurrentInstallType();
  // The page is shown only for the itAlways and itCustom install types.
  return type != itAlways && type != itCustom;
}

void TFileGroupSelectForm::InitPage() {
  TBaseInstallForm::InitPage();
  BackBtn->SetVisible(!IsFirst());
  // The tree is loaded first: the columns read its rows, and the directory box reads its
  // selection.
  groupTree_->LoadGroups(Container());
  groupTree_->UpdateColumns();
  FillDriveSpaceList(driveList_, Container());
  UpdateDirectoryBox();
  // SetFocus is called only when both the button and the form are visible.
  if (ProceedBtn->Visible() && Visible()) ProceedBtn->SetFocus();
}

bool TFileGroupSelectForm::IsGroupIncluded(TFileContainer* group) {
  const TInstallType current = group->CurrentInstallType();
  const TInstallTypeSet types = group->InstallTypes();
  // Include alone is not enough: the group's types must also hold itAlways or the current type,
  // unless the current type is itAlways or itCustom.
  return group->Include && (current == itAlways || current == itCustom ||
                            types.Contains(itAlways) || types.Contains(current));
}

std::string TFileGroupSelectForm::BytesText(std::int64_t bytes) {
  // "%0.0n" prints the count with thousands separators and no decimals, as a double.
  return Format("%0.0n %s", {static_cast<double>(bytes), TranslateString("Bytes")});
}

void TFileGroupSelectForm::FillDriveSpaceList(TListView* list, TInstallContainer* container) {
  TFileContainer* root = CheckedFileContainer(container, *list);
  TDriveTable table;
  TListItems& items = *list->Items();
  items.BeginUpdate();
  try {
    items.Clear();
    table.Collect(root);
    for (const TDriveSpace& entry : table.Entries()) {
      TListItem* item = items.Add();
      item->SetCaption(std::string(1, entry.drive));
      item->SubItems()->Add(BytesText(entry.required));
      item->SubItems()->Add(BytesText(entry.available));
      item->SetImageIndex(kDriveImage);
      // Equality already warns, and an unreadable drive (available -1) always warns, even when it
      // needs 0 bytes.
      item->SetStateIndex(entry.required >= entry.available ? kWarningImage : -1);
    }
  } catch (...) {
    items.EndUpdate();
    throw;
  }
  items.EndUpdate();
  const int count = items.Count();
  // Example: 0 rows give 25, 1 gives 43, and 2 or more give 61, where the list scrolls.
  pnlDriveSpace->SetHeight(count > 2 ? 61 : 25 + 18 * count);
}

void TFileGroupSelectForm::UpdateDirectoryBox() {
  TFileContainer* group = groupTree_ != nullptr ? groupTree_->SelectedGroup() : nullptr;
  if (group == nullptr) return;
  // updating_ keeps DirectoryLabelChange from writing the shown folder back into the group while
  // the page sets it.
  updating_ = true;
  try {
    DirectoryLabel->SetText(group->GetDestDir());
    BrowseBtn->SetEnabled(group->AllowChangeDir);
    // A group without a description list leaves the memo, its panel and its label as the last
    // group left them.
    if (TStringList* description = group->Description()) {
      const bool hasLines = description->Count() > 0;
      pnlMemo->SetVisible(hasLines);
      DescriptionMemo->SetVisible(hasLines);
      GroupDescLabel->SetVisible(hasLines);
      if (hasLines) {
        if (GlobalTranslator != nullptr) {
          TStringList translated;
          // The description is translated from English into the current language when a translator
          // exists; otherwise it is shown as stored.
          GlobalTranslator->TranslateMemo(qlEnglish, *description, translated);
          DescriptionMemo->Lines()->Assign(translated);
        } else {
          DescriptionMemo->Lines()->Assign(*description);
        }
      }
      // Pending messages are handled here while updating_ is still set.
      Application->ProcessMessages();
    }
    groupTree_->Repaint();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TFileGroupSelectForm::DirectoryLabelChange(TObject*) {
  // Skips the page's own SetText in UpdateDirectoryBox.
  if (updating_) return;
  TFileContainer* group = groupTree_ != nullptr ? groupTree_->SelectedGroup() : nullptr;
  if (group == nullptr) return;
  std::string folder = DirectoryLabel->Text();
  std::transform(folder.begin(), folder.end(), folder.begin(),
                 [](char c) { return static_cast<char>(FoldCase(static_cast<unsigned char>(c))); });
  // The destination type is cleared before the folder is stored, as Browse does.
  group->SetDestDirType(nullptr);
  group->SetDestDir(folder);
}

void TFileGroupSelectForm::BrowseBtnClick(TObject*) {
  TFileContainer* group = groupTree_ != nullptr ? groupTree_->SelectedGroup() : nullptr;
  if (group == nullptr) return;
  TOpenFolderDialog browser(nullptr);
  // The untrimmed folder is what the browser is given; the trimmed one is what is tested and made.
  const std::string folder = group->GetDestDir();
  // The browser opens on an existing folder only: a missing destination is made for the
  // while and removed again, deepest first, unless something was put in it. A destination
  // that cannot be made (blank, or on a drive that is not there) is left as it is, and the
  // browser opens on its nearest existing folder.
  const std::string trimmed(Trimmed(folder));
  std::vector<std::string> madeFolders;
  if (!DirectoryExists(trimmed)) madeFolders = MakeMissingFolders(trimmed);
  try {
    browser.SetDirectory(folder);
    if (browser.Execute()) {
      group->SetDestDirType(nullptr);
      // The chosen folder is stored without its trailing backslash.
      group->SetDestDir(RemoveTrailingBackslash(browser.Directory()));
    }
  } catch (...) {
    RemoveFolders(madeFolders);
    throw;
  }
  // Made folders are removed after the browser closes, whether or not a folder was chosen.
  RemoveFolders(madeFolders);
  UpdateDirectoryBox();
  // The folder may now lie on another drive, so the drive rows are rebuilt.
  FillDriveSpaceList(driveList_, Container());
}

void TFileGroupSelectForm::BackBtnClick(TObject*) { GoBack(); }

void TFileGroupSelectForm::ProceedBtnClick(TObject*) { GoNext(); }

// Cancel asks the user to confirm.
void TFileGroupSelectForm::CancelBtnClick(TObject*) { CancelWithConfirm(); }
