// The common controls: progress bars, list views, tree views, tab controls and page controls.
#include "framework/ComCtrls.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "framework/Properties.h"

// ---- TProgressBar

IMPLEMENT_CLASS(TProgressBar)

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
  // Starts with a 150 by 16 box; the range and position fields keep their own initial values until
  // a setter changes them.
  SetBoundsFields(0, 0, 150, 16);
}

// Registers the shared control and window properties, then the bar's own, each read through its
// getter and written through its setter, so the range rules below also apply to loaded values.
void TProgressBar::DescribeClass(TClassBuilder<TProgressBar>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Property("Min", &TProgressBar::Min, &TProgressBar::SetMin);
  c.Property("Max", &TProgressBar::Max, &TProgressBar::SetMax);
  c.Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition);
  c.Property("Step", &TProgressBar::Step, &TProgressBar::SetStep);
  c.Property("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth);
}

// Smooth is only read here, at window creation, so changing it while a window exists does not
// restyle that window.
void TProgressBar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = PROGRESS_CLASSA;
  if (smooth_) params.Style |= PBS_SMOOTH;
}

// A new window starts with the control's default range, so the stored range and position are
// pushed into it as soon as it exists.
void TProgressBar::HandleCreated() { UpdateWindow(); }

// The range goes first because the control clamps a position to its current range; before any
// window exists the fields alone hold the state and HandleCreated pushes them later.
void TProgressBar::UpdateWindow() {
  if (!HandleAllocated()) return;
  SendMessageA(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

// Keeps min <= position <= max, which std::clamp needs. With range 0..100 and position 50,
// SetMin(120) raises max to 120 and moves position to 120.
void TProgressBar::SetMin(std::int32_t min) {
  min_ = min;
  max_ = std::max(max_, min_);
  position_ = std::clamp(position_, min_, max_);
  UpdateWindow();
}

// The mirror of SetMin. With range 0..100 and position 50, SetMax(-5) lowers min to -5, and
// position becomes -5.
void TProgressBar::SetMax(std::int32_t max) {
  max_ = max;
  min_ = std::min(min_, max_);
  position_ = std::clamp(position_, min_, max_);
  UpdateWindow();
}

// Out-of-range values are clamped rather than rejected: in range 0..100, SetPosition(150) stores
// 100.
void TProgressBar::SetPosition(std::int32_t position) {
  position_ = std::clamp(position, min_, max_);
  UpdateWindow();
}

// ---- TListView

const TEnumInfo& EnumInfoOf(TViewStyle) {
  // Built once on first call; the names pair the stream spelling of each view style with its
  // value.
  static const TEnumInfo info("TViewStyle", {{"vsIcon", vsIcon},
                                             {"vsSmallIcon", vsSmallIcon},
                                             {"vsList", vsList},
                                             {"vsReport", vsReport}});
  return info;
}

IMPLEMENT_CLASS(TListColumn)
IMPLEMENT_CLASS(TListColumns)
IMPLEMENT_CLASS(TListView)

void TListColumn::DescribeClass(TClassBuilder<TListColumn>& c) {
  c.Property("Caption", &TListColumn::Caption, &TListColumn::SetCaption);
  c.Property("Width", &TListColumn::Width, &TListColumn::SetWidth);
}

// Changed reports to the owning collection; for a list view's columns that reaches FillColumns,
// which rebuilds every column in the window.
void TListColumn::SetCaption(const std::string& caption) {
  caption_ = caption;
  Changed();
}

void TListColumn::SetWidth(std::int32_t width) {
  // Negative widths are stored as 0, so the window never receives a negative column width.
  width_ = std::max(width, 0);
  Changed();
}

std::unique_ptr<TCollectionItem> TListColumns::NewItem() {
  // The new column is bound to this collection, so its Changed calls report here.
  return std::make_unique<TListColumn>(*this);
}

TListView::TListView(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBoundsFields(0, 0, 250, 150);
  // Any change to the column collection rebuilds all columns of a live window; FillColumns does
  // nothing before a window exists.
  columns_.OnChange = [this](TObject*) { FillColumns(); };
}

// Clears the callback first so no column change can reach FillColumns on a view that is being torn
// down.
TListView::~TListView() { columns_.OnChange = nullptr; }

void TListView::DescribeClass(TClassBuilder<TListView>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Property("Columns", &TListView::Columns);
  c.Property("ViewStyle", &TListView::ViewStyle, &TListView::SetViewStyle);
  c.Property("ColumnClick", &TListView::ColumnClick, &TListView::SetColumnClick);
  c.Property("SmallImages", &TListView::SmallImages, &TListView::SetSmallImages);
  c.Property("StateImages", &TListView::StateImages, &TListView::SetStateImages);
}

// The style is rebuilt from the fields each time a window is made, so properties set with no
// window take effect here.
void TListView::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = WC_LISTVIEWA;
  params.ExStyle |= WS_EX_CLIENTEDGE;
  // With LVS_SHAREIMAGELISTS the window does not destroy the image lists it is given; they stay
  // owned by their TImageList components.
  params.Style |= LVS_SHAREIMAGELISTS;
  params.Style |= viewStyle_ == vsReport      ? LVS_REPORT
                  : viewStyle_ == vsList      ? LVS_LIST
                  : viewStyle_ == vsSmallIcon ? LVS_SMALLICON
                                              : LVS_ICON;
  // Sorting headers are on unless ColumnClick is false.
  if (!columnClick_) params.Style |= LVS_NOSORTHEADER;
}

// Columns go first so that the sub-item texts written by FillWindow have columns to land in; image
// lists come before the rows that use their indexes.
void TListView::HandleCreated() {
  FillColumns();
  ApplyImageLists();
  items_.FillWindow();
}

// With a live window the style bit is flipped in place; otherwise the field is used at the next
// CreateParams.
void TListView::SetColumnClick(bool columnClick) {
  columnClick_ = columnClick;
  if (!HandleAllocated()) return;
  LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
  style =
      columnClick ? (style & ~static_cast<LONG_PTR>(LVS_NOSORTHEADER)) : (style | LVS_NOSORTHEADER);
  SetWindowLongPtrA(Handle(), GWL_STYLE, style);
}

void TListView::SetSmallImages(TImageList* images) { SetImageList(smallImages_, images); }

void TListView::SetStateImages(TImageList* images) { SetImageList(stateImages_, images); }

// Both setters share this: it takes the field by reference, swaps in the new list, registers for
// the new list's removal notice and drops the old link only when neither field still points to it.
void TListView::SetImageList(TImageList*& field, TImageList* images) {
  if (field == images) return;
  TImageList* old = field;
  field = images;
  // The link stays while the other field still shows the old list.
  if (old && old != smallImages_ && old != stateImages_) RemoveFreeNotification(old);
  if (images) FreeNotification(images);
  ApplyImageLists();
}

// When a linked image list is removed, every field pointing to it is cleared (both may point to
// the same list) and the window gets the cleared lists.
void TListView::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation != opRemove) return;
  bool changed = false;
  if (component == smallImages_) {
    smallImages_ = nullptr;
    changed = true;
  }
  if (component == stateImages_) {
    stateImages_ = nullptr;
    changed = true;
  }
  if (changed) ApplyImageLists();
}

// A null field sends a null list, which detaches that list from the window.
void TListView::ApplyImageLists() {
  if (!HandleAllocated()) return;
  SendMessageA(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL,
               reinterpret_cast<LPARAM>(smallImages_ ? smallImages_->Handle() : nullptr));
  SendMessageA(Handle(), LVM_SETIMAGELIST, LVSIL_STATE,
               reinterpret_cast<LPARAM>(stateImages_ ? stateImages_->Handle() : nullptr));
}

// LVS_TYPEMASK covers all four view bits, so the old view is cleared before the new one is set;
// ORing alone could leave two set.
void TListView::SetViewStyle(TViewStyle style) {
  viewStyle_ = style;
  if (!HandleAllocated()) return;
  LONG_PTR windowStyle =
      GetWindowLongPtrA(Handle(), GWL_STYLE) & ~static_cast<LONG_PTR>(LVS_TYPEMASK);
  windowStyle |= style == vsReport      ? LVS_REPORT
                 : style == vsList      ? LVS_LIST
                 : style == vsSmallIcon ? LVS_SMALLICON
                                        : LVS_ICON;
  SetWindowLongPtrA(Handle(), GWL_STYLE, windowStyle);
}

// Rebuilds from scratch: deleting column 0 until the message answers false empties the header,
// then each column is inserted at its index. The caption is copied because pszText needs a
// writable buffer.
void TListView::FillColumns() {
  if (!HandleAllocated()) return;
  HWND window = Handle();
  while (SendMessageA(window, LVM_DELETECOLUMN, 0, 0)) {
  }
  for (int i = 0; i < columns_.Count(); ++i) {
    TListColumn* column = columns_.Items(i);
    std::string caption = column->Caption();
    LVCOLUMNA info{};
    info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    info.pszText = caption.data();
    info.cx = column->Width();
    info.iSubItem = i;
    SendMessageA(window, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(&info));
  }
}

TListItem::TListItem(TListItems& owner) : owner_(owner) {
  // A change to the sub-item strings rewrites this item's row just like a caption change.
  subItems_.OnChange = [this](TObject*) { Changed(); };
}

// Clears the callback so sub-item changes cannot reach Changed on an item being destroyed.
TListItem::~TListItem() { subItems_.OnChange = nullptr; }

void TListItem::SetCaption(const std::string& caption) {
  caption_ = caption;
  Changed();
}

void TListItem::SetImageIndex(std::int32_t index) {
  // Any index below -1 is stored as -1; a higher index is kept as given.
  imageIndex_ = std::max(index, -1);
  Changed();
}

// A row's state image is one of the first 15 of its list: the window keeps it in 4 bits.
void TListItem::SetStateIndex(std::int32_t index) {
  stateIndex_ = std::clamp(index, -1, 14);
  Changed();
}

// A linear search of the owner, so it costs O(n); it answers -1 for an item the owner no longer
// holds.
int TListItem::Index() const { return owner_.IndexOf(this); }

// Every item setter ends here, so each change rewrites the row in a live window.
void TListItem::Changed() { owner_.ItemChanged(*this); }

TListItem* TListItems::Item(int index) const {
  if (index < 0 || index >= Count()) {
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
  return items_[static_cast<std::size_t>(index)].get();
}

// The item is stored before the window row is written, so WriteRow can reach it through items_;
// with no window, rows are written later by FillWindow.
TListItem* TListItems::Add() {
  items_.push_back(std::make_unique<TListItem>(*this));
  if (view_.HandleAllocated()) WriteRow(Count() - 1, true);
  return items_.back().get();
}

// Item(index) is called only to throw EListError on a bad index before anything is removed; the
// window row goes before the stored item so both stay at the same indexes.
void TListItems::Delete(int index) {
  Item(index);
  if (view_.HandleAllocated()) SendMessageA(view_.Handle(), LVM_DELETEITEM, index, 0);
  items_.erase(items_.begin() + index);
}

void TListItems::Clear() {
  if (view_.HandleAllocated()) SendMessageA(view_.Handle(), LVM_DELETEALLITEMS, 0, 0);
  items_.clear();
}

int TListItems::IndexOf(const TListItem* item) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

// Nested calls only count; the first one turns drawing off. Two BeginUpdate calls need two
// EndUpdate calls before drawing resumes.
void TListItems::BeginUpdate() {
  if (updateCount_++ == 0 && view_.HandleAllocated()) {
    SendMessageA(view_.Handle(), WM_SETREDRAW, FALSE, 0);
  }
}

void TListItems::EndUpdate() {
  // An EndUpdate with no open BeginUpdate does nothing, and only the one that brings the count to
  // zero turns drawing on and repaints the whole window.
  if (updateCount_ == 0 || --updateCount_ > 0 || !view_.HandleAllocated()) return;
  SendMessageA(view_.Handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(view_.Handle(), nullptr, TRUE);
}

// Items not found in the list, and any item while no window exists, are only stored.
void TListItems::ItemChanged(TListItem& item) {
  int index = IndexOf(&item);
  if (index >= 0 && view_.HandleAllocated()) WriteRow(index, false);
}

// Called by the view once its window exists; it assumes a live handle and empties the window first
// so rows are not doubled.
void TListItems::FillWindow() {
  SendMessageA(view_.Handle(), LVM_DELETEALLITEMS, 0, 0);
  for (int i = 0; i < Count(); ++i) WriteRow(i, true);
}

// Writes the caption, image and state of one row, inserting at index or overwriting it, then sets
// its sub-item texts column by column.
void TListItems::WriteRow(int index, bool insert) {
  HWND window = view_.Handle();
  TListItem& row = *items_[static_cast<std::size_t>(index)];
  std::string caption = row.Caption();
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
  item.iItem = index;
  item.pszText = caption.data();
  item.iImage = row.ImageIndex();
  item.stateMask = LVIS_STATEIMAGEMASK;
  // The window counts state images from 1 and uses 0 for none, so StateIndex 0 becomes image 1 and
  // -1 clears the state image; StateIndex 2 gives INDEXTOSTATEIMAGEMASK(3).
  item.state = row.StateIndex() >= 0 ? INDEXTOSTATEIMAGEMASK(row.StateIndex() + 1) : 0;
  if (insert) {
    // LVM_INSERTITEMA answers -1 on failure, which becomes EOutOfResources.
    if (SendMessageA(window, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)) < 0) {
      throw EOutOfResources("Cannot add a row to a list view");
    }
  } else {
    SendMessageA(window, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  // Every further column shows its sub-item; columns beyond them are emptied.
  const int subItems = row.SubItems()->Count();
  // With 3 columns and 1 sub-item, columns is 2: the sub-item goes to column 1 and column 2 is set
  // to an empty string.
  const int columns = std::max(subItems, view_.Columns()->Count() - 1);
  for (int column = 0; column < columns; ++column) {
    std::string text = column < subItems ? row.SubItems()->Strings(column) : std::string();
    LVITEMA sub{};
    sub.iSubItem = column + 1;
    sub.pszText = text.data();
    SendMessageA(window, LVM_SETITEMTEXTA, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&sub));
  }
}

// ---- TTabSheet and TPageControl

IMPLEMENT_CLASS(TTabSheet)

void TTabSheet::DescribeClass(TClassBuilder<TTabSheet>& c) {
  // Besides the shared properties, a sheet publishes only Caption, which is its tab text.
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Caption"});
}
IMPLEMENT_CLASS(TPageControl)

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) { TControl::SetColor(clBtnFace); }

TTabSheet::~TTabSheet() {
  // Leaves the page control's list so that it never keeps a pointer to a destroyed sheet.
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // WS_EX_CONTROLPARENT lets dialog keyboard navigation reach the controls placed on the sheet.
  params.ExStyle |= WS_EX_CONTROLPARENT;
}

// Changing the parent moves the sheet between page controls: it leaves the old list first, and a
// parent that is not a TPageControl leaves pageControl_ null, so the sheet belongs to no list.
void TTabSheet::SetParent(TWinControl* parent) {
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = dynamic_cast<TPageControl*>(parent);
  TWinControl::SetParent(parent);
  if (pageControl_) pageControl_->InsertPage(this);
}

void TTabSheet::SetText(const std::string& text) {
  TWinControl::SetText(text);
  // The tab caption is the sheet's text, so the page control rebuilds its tabs.
  if (pageControl_) pageControl_->PageCaptionChanged(this);
}

BEGIN_MESSAGE_MAP(TPageControl)
  MESSAGE_HANDLER(CN_BASE + WM_NOTIFY, CNNotify)
END_MESSAGE_MAP()

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  // Starts at 289 by 193; the pages are sized to fit it by ArrangePages.
  SetBoundsFields(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
  // Clears each sheet's back pointer so a sheet destroyed later does not call RemovePage on this
  // control.
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
}

void TPageControl::DescribeClass(TClassBuilder<TPageControl>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Property("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
  c.Event("OnChange", &TPageControl::OnChange);
}

TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) {
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
  return pages_[static_cast<std::size_t>(index)];
}

// Answers -1 when no page is active or the active page is not in the list.
std::int32_t TPageControl::ActivePageIndex() const {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i] == activePage_) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void TPageControl::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = WC_TABCONTROLA;
}

// The first page added becomes active; later ones are added after it, hidden by ArrangePages.
void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  if (activePage_ == nullptr) activePage_ = page;
  FillTabs();
  ArrangePages();
}

// If the removed page was active, the first remaining page takes over, or none when the list is
// empty.
void TPageControl::RemovePage(TTabSheet* page) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
  if (activePage_ == page) activePage_ = pages_.empty() ? nullptr : pages_.front();
  FillTabs();
  ArrangePages();
}

void TPageControl::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // A freed active page is replaced by the first page in the list.
  if (operation == opRemove && component == activePage_) {
    activePage_ = pages_.empty() ? nullptr : pages_.front();
  }
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A page owned by another page control is ignored; null is accepted and leaves every page
  // hidden.
  if (page != nullptr && page->PageControl() != this) return;
  activePage_ = page;
  if (HandleAllocated()) {
    SendMessageA(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(ActivePageIndex()), 0);
  }
  ArrangePages();
}

void TPageControl::PageCaptionChanged(TTabSheet*) { FillTabs(); }

void TPageControl::HandleCreated() {
  FillTabs();
  ArrangePages();
}

// Rebuilds every tab from the page captions in list order, so tab i always matches pages_[i], then
// reselects the active tab.
void TPageControl::FillTabs() {
  if (!HandleAllocated()) return;
  HWND window = Handle();
  SendMessageA(window, TCM_DELETEALLITEMS, 0, 0);
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    std::string caption = pages_[i]->Caption();
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    SendMessageA(window, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  SendMessageA(window, TCM_SETCURSEL, static_cast<WPARAM>(ActivePageIndex()), 0);
}

// Every page fills the display area; only the active one is visible.
void TPageControl::ArrangePages() {
  // Without a window the pages get the whole control; with one, TCM_ADJUSTRECT with FALSE shrinks
  // the client rectangle to the display area below the tabs.
  RECT area{0, 0, Width(), Height()};
  if (HandleAllocated()) {
    GetClientRect(Handle(), &area);
    SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  }
  for (TTabSheet* page : pages_) {
    page->SetBounds(area.left, area.top, area.right - area.left, area.bottom - area.top);
    page->SetVisible(page == activePage_);
  }
}

// Every resize of the control resizes the pages with it.
void TPageControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                             std::int32_t height) {
  TWinControl::SetBounds(left, top, width, height);
  ArrangePages();
}

// Only TCN_SELCHANGE is handled; the tab index the window now shows picks the page, and an index
// without a page is ignored. OnChange fires only for changes made in the window, not for
// SetActivePage calls from code.
void TPageControl::CNNotify(TMessage& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  if (header->code != static_cast<UINT>(TCN_SELCHANGE)) return;
  auto index = static_cast<int>(SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
  if (index < 0 || index >= PageCount()) return;
  SetActivePage(pages_[static_cast<std::size_t>(index)]);
  if (OnChange) OnChange(this);
}

// ---- TTreeNode, TTreeNodes and TTreeView

IMPLEMENT_CLASS(TTreeView)

using TNodeList = std::vector<std::unique_ptr<TTreeNode>>;

namespace {

// Calls visit for node and everything below it in flat order, parents first, until visit
// answers false; answers whether the walk went to the end.
template <class F>
bool VisitSubtree(TTreeNode& node, F& visit) {
  if (!visit(node)) return false;
  for (int i = 0; i < node.Count(); ++i) {
    if (!VisitSubtree(*node.Item(i), visit)) return false;
  }
  return true;
}

// visit is taken by value and passed by reference into VisitSubtree, so one copy and its captured
// state serve all roots; a false answer ends the walk across every later root too.
template <class F>
void VisitAll(const TTreeNodes& nodes, F visit) {
  for (int i = 0; i < nodes.RootCount(); ++i) {
    if (!VisitSubtree(*nodes.Root(i), visit)) return;
  }
}

constexpr std::int32_t kMaxStateIndex = 15;  // the window keeps it in 4 bits

// The node a notification of our tree names; its item's data is the node.
TTreeNode* NotifiedNode(const NMHDR* header) {
  // The item fields lie at the same place in the ANSI and the Unicode notification.
  const auto* info = reinterpret_cast<const NMTREEVIEWA*>(header);
  return reinterpret_cast<TTreeNode*>(info->itemNew.lParam);
}

}  // namespace

// A node starts with no window item; item_ stays null until InsertInWindow gives it one.
TTreeNode::TTreeNode(TTreeNodes& owner, TTreeNode* parent, std::string text, void* data)
    : owner_(owner), parent_(parent), text_(std::move(text)), data_(data) {}

TTreeNode::~TTreeNode() = default;

// With no window item only the field changes; the window text is set from a copy because pszText
// needs a writable buffer.
void TTreeNode::SetText(const std::string& text) {
  text_ = text;
  if (item_ == nullptr) return;
  std::string copy = text;
  TVITEMA item{};
  item.mask = TVIF_TEXT;
  item.hItem = item_;
  item.pszText = copy.data();
  SendMessageA(owner_.tree_.Handle(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) {
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
  return children_[static_cast<std::size_t>(index)].get();
}

// Counts the parents above the node, so a root is at level 0 and its child at 1.
int TTreeNode::Level() const {
  int level = 0;
  for (const TTreeNode* node = parent_; node != nullptr; node = node->parent_) ++level;
  return level;
}

// Counts nodes before this one in flat, parents-first order. For roots A (with child A1) and B, B
// answers 2; a node not found answers -1.
int TTreeNode::AbsoluteIndex() const {
  int index = -1;
  int seen = 0;
  VisitAll(owner_, [&](TTreeNode& node) {
    if (&node == this) {
      index = seen;
      return false;
    }
    ++seen;
    return true;
  });
  return index;
}

// While a window item exists the window's state is read, since the user may have changed it;
// otherwise the stored value is used.
bool TTreeNode::Expanded() const {
  if (item_ == nullptr) return expanded_;
  LRESULT state = SendMessageA(owner_.tree_.Handle(), TVM_GETITEMSTATE,
                               reinterpret_cast<WPARAM>(item_), TVIS_EXPANDED);
  return (state & TVIS_EXPANDED) != 0;
}

// A node without children is only given the stored value, which FillWindow applies once children
// exist.
void TTreeNode::SetExpandedState(bool expanded) {
  expanded_ = expanded;
  if (item_ && HasChildren()) {
    // The window tells of the first expansion even when it is ours; only the user's count.
    TFlagScope byCode(owner_.expandingByCode_);
    SendMessageA(owner_.tree_.Handle(), TVM_EXPAND, expanded ? TVE_EXPAND : TVE_COLLAPSE,
                 reinterpret_cast<LPARAM>(item_));
  }
}

// The node opens before its children, so when the window exists each child opens below a parent
// that is already open.
void TTreeNode::Expand(bool recursive) {
  SetExpandedState(true);
  if (!recursive) return;
  for (const auto& child : children_) child->Expand(true);
}

void TTreeNode::Collapse(bool recursive) {
  SetExpandedState(false);
  if (!recursive) return;
  for (const auto& child : children_) child->Collapse(true);
}

// Visible here means every ancestor is expanded; a root is always visible, and scrolling is not
// considered.
bool TTreeNode::IsVisible() const {
  for (const TTreeNode* node = parent_; node != nullptr; node = node->parent_) {
    if (!node->Expanded()) return false;
  }
  return true;
}

bool TTreeNode::Selected() const { return owner_.tree_.Selected() == this; }

std::int32_t TTreeNode::StateIndex() const {
  if (item_ == nullptr) return stateIndex_;
  LRESULT state = SendMessageA(owner_.tree_.Handle(), TVM_GETITEMSTATE,
                               reinterpret_cast<WPARAM>(item_), TVIS_STATEIMAGEMASK);
  // The state image index sits in bits 12 to 15, so the shift recovers 0 to 15, with 0 meaning no
  // state image.
  return static_cast<std::int32_t>((state & TVIS_STATEIMAGEMASK) >> 12);
}

void TTreeNode::SetStateIndex(std::int32_t index) {
  // Unlike the list view, 0 means no state image here and the index is passed to the window
  // unchanged.
  stateIndex_ = std::clamp(index, 0, kMaxStateIndex);
  if (item_ == nullptr) return;
  TVITEMA item{};
  item.mask = TVIF_STATE;
  item.hItem = item_;
  item.stateMask = TVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(stateIndex_);
  SendMessageA(owner_.tree_.Handle(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// Answers an empty rectangle when the node has no window item or the window cannot give its
// rectangle, for example when the item is out of view.
TRect TTreeNode::DisplayRect(bool textOnly) const {
  if (item_ == nullptr) return TRect{};
  RECT r{};
  // The message takes the item in the rectangle's place.
  std::memcpy(&r, &item_, sizeof item_);
  if (!SendMessageA(owner_.tree_.Handle(), TVM_GETITEMRECT, textOnly ? TRUE : FALSE,
                    reinterpret_cast<LPARAM>(&r))) {
    return TRect{};
  }
  return Rect(r.left, r.top, r.right, r.bottom);
}

// Copies the window's expanded state and state image into the fields while the item still exists,
// so a later window can restore them.
void TTreeNode::SaveWindowState() {
  if (item_ == nullptr) return;
  expanded_ = Expanded();
  stateIndex_ = StateIndex();
}

TTreeNodes::~TTreeNodes() { roots_.clear(); }

int TTreeNodes::Count() const {
  int count = 0;
  // ++count is always positive, so every node is visited; the result is the total across all
  // levels.
  VisitAll(*this, [&](TTreeNode&) { return ++count > 0; });
  return count;
}

TTreeNode* TTreeNodes::Root(int index) const {
  if (index < 0 || index >= RootCount()) {
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
  return roots_[static_cast<std::size_t>(index)].get();
}

// Walks in flat order until the index is reached. For roots A (with child A1) and B, Item(1) is
// A1; a negative index or one past the last node throws EListError.
TTreeNode* TTreeNodes::Item(int index) const {
  TTreeNode* found = nullptr;
  int seen = 0;
  if (index >= 0) {
    VisitAll(*this, [&](TTreeNode& node) {
      if (seen++ == index) found = &node;
      return found == nullptr;
    });
  }
  if (found == nullptr) {
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
  return found;
}

// The new node is added last among the sibling's siblings; a null sibling adds a root.
TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const std::string& text, void* data) {
  return AddChildObject(sibling ? sibling->Parent() : nullptr, text, data);
}

// Nodes from another tree are refused. The node is stored before the window item is made, and
// removed again if that fails, so stored nodes and window items stay in step.
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data) {
  if (parent && &parent->owner_ != this) {
    throw EInvalidOperation("A node can only have children in its own tree");
  }
  TNodeList& list = parent ? parent->children_ : roots_;
  list.push_back(std::make_unique<TTreeNode>(*this, parent, text, data));
  TTreeNode* node = list.back().get();
  if (tree_.HandleAllocated()) {
    try {
      InsertInWindow(*node);
    } catch (...) {
      list.pop_back();
      throw;
    }
  }
  return node;
}

// Needs the parent's item to exist, which the parents-first order of callers provides. With check
// boxes a node without a state image gets image 1, so it shows a box.
void TTreeNodes::InsertInWindow(TTreeNode& node) {
  if (tree_.checkBoxes_ && node.stateIndex_ == 0) node.stateIndex_ = 1;
  std::string text = node.text_;
  TVINSERTSTRUCTA insert{};
  insert.hParent = node.parent_ ? node.parent_->item_ : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
  insert.item.pszText = text.data();
  // The node's address goes into lParam, which NodeOf and NotifiedNode read back to find the node
  // from a window item.
  insert.item.lParam = reinterpret_cast<LPARAM>(&node);
  insert.item.stateMask = TVIS_STATEIMAGEMASK;
  insert.item.state = INDEXTOSTATEIMAGEMASK(node.stateIndex_);
  auto item = reinterpret_cast<HTREEITEM>(
      SendMessageA(tree_.Handle(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  if (item == nullptr) throw EOutOfResources("Cannot add a node to a tree view");
  node.item_ = item;
}

// Deleting TVI_ROOT removes every item; deleting_ is set around it so the selection changes that
// deletion causes do not raise OnChange.
void TTreeNodes::FillWindow() {
  {
    TFlagScope deleting(deleting_);
    SendMessageA(tree_.Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  }
  VisitAll(*this, [&](TTreeNode& node) {
    InsertInWindow(node);
    return true;
  });
  // Parents open once their children are there.
  VisitAll(*this, [&](TTreeNode& node) {
    if (node.expanded_) node.SetExpandedState(true);
    return true;
  });
}

// Called once the window is gone, so no node keeps a handle to an item that no longer exists.
void TTreeNodes::ForgetWindow() {
  VisitAll(*this, [&](TTreeNode& node) {
    node.item_ = nullptr;
    return true;
  });
}

void TTreeNodes::SaveWindowState() {
  VisitAll(*this, [&](TTreeNode& node) {
    node.SaveWindowState();
    return true;
  });
}

// Clears selected_ when it is the node or lies below it, since erasing the node also frees its
// children. The window item and its subtree are deleted under deleting_ so no OnChange fires.
void TTreeNodes::Delete(TTreeNode* node) {
  if (node == nullptr || &node->owner_ != this) return;
  for (TTreeNode* n = tree_.selected_; n != nullptr; n = n->parent_) {
    if (n == node) {
      tree_.selected_ = nullptr;
      break;
    }
  }
  if (node->item_) {
    TFlagScope deleting(deleting_);
    SendMessageA(tree_.Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node->item_));
  }
  TNodeList& list = node->parent_ ? node->parent_->children_ : roots_;
  auto entry = std::find_if(list.begin(), list.end(),
                            [node](const auto& owned) { return owned.get() == node; });
  if (entry != list.end()) list.erase(entry);
}

// Deletes all items in the window under deleting_, then frees every node and drops the stored
// selection.
void TTreeNodes::Clear() {
  if (tree_.HandleAllocated()) {
    TFlagScope deleting(deleting_);
    SendMessageA(tree_.Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  }
  roots_.clear();
  tree_.selected_ = nullptr;
}

void TTreeNodes::BeginUpdate() {
  if (updateCount_++ == 0 && tree_.HandleAllocated()) {
    SendMessageA(tree_.Handle(), WM_SETREDRAW, FALSE, 0);
  }
}

// Same counting as TListItems::EndUpdate: only the call that closes the outermost BeginUpdate
// redraws.
void TTreeNodes::EndUpdate() {
  if (updateCount_ == 0 || --updateCount_ > 0 || !tree_.HandleAllocated()) return;
  SendMessageA(tree_.Handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(tree_.Handle(), nullptr, TRUE);
}

// Answers null for a null item, for no window, or when the window does not know the item.
TTreeNode* TTreeNodes::NodeOf(HTREEITEM item) const {
  if (item == nullptr || !tree_.HandleAllocated()) return nullptr;
  TVITEMA info{};
  info.mask = TVIF_PARAM | TVIF_HANDLE;
  info.hItem = item;
  if (!SendMessageA(tree_.Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info))) {
    return nullptr;
  }
  return reinterpret_cast<TTreeNode*>(info.lParam);
}

BEGIN_MESSAGE_MAP(TTreeView)
  MESSAGE_HANDLER(CN_BASE + WM_NOTIFY, CNNotify)
  MESSAGE_HANDLER(WM_DESTROY, WMDestroy)
END_MESSAGE_MAP()

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  // Starts at 121 by 97.
  SetBoundsFields(0, 0, 121, 97);
}

TTreeView::~TTreeView() = default;

void TTreeView::DescribeClass(TClassBuilder<TTreeView>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Property("BorderStyle", &TTreeView::BorderStyle, &TTreeView::SetBorderStyle);
  c.Property("CheckBoxes", &TTreeView::CheckBoxes, &TTreeView::SetCheckBoxes);
  c.Property("HideSelection", &TTreeView::HideSelection, &TTreeView::SetHideSelection);
  c.Property("ShowButtons", &TTreeView::ShowButtons, &TTreeView::SetShowButtons);
  c.Property("ShowLines", &TTreeView::ShowLines, &TTreeView::SetShowLines);
  c.Property("ShowRoot", &TTreeView::ShowRoot, &TTreeView::SetShowRoot);
  c.Event("OnChange", &TTreeView::OnChange);
  c.Event("OnExpanded", &TTreeView::OnExpanded);
  c.Event("OnCollapsed", &TTreeView::OnCollapsed);
}

// Like the list view, the style comes from the fields each time a window is made.
void TTreeView::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = WC_TREEVIEWA;
  if (showButtons_) params.Style |= TVS_HASBUTTONS;
  if (showLines_) params.Style |= TVS_HASLINES;
  if (showRoot_) params.Style |= TVS_LINESATROOT;
  if (!hideSelection_) params.Style |= TVS_SHOWSELALWAYS;
  if (borderStyle_ == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TTreeView::HandleCreated() {
  // The check boxes' state images are made when the style is added to a tree that exists.
  if (checkBoxes_) {
    SetWindowLongPtrA(Handle(), GWL_STYLE, GetWindowLongPtrA(Handle(), GWL_STYLE) | TVS_CHECKBOXES);
  }
  items_.FillWindow();
  // The window starts with no selection, so the remembered node is selected again.
  if (selected_) SetSelected(selected_);
}

// With a window the caret item is the truth, since the user can move it; otherwise the stored node
// is answered.
TTreeNode* TTreeView::Selected() const {
  if (!HandleAllocated()) return selected_;
  auto item = reinterpret_cast<HTREEITEM>(
      SendMessageA(const_cast<TTreeView*>(this)->Handle(), TVM_GETNEXTITEM, TVGN_CARET, 0));
  return items_.NodeOf(item);
}

void TTreeView::SetSelected(TTreeNode* node) {
  // A node from another tree is ignored; null clears the selection.
  if (node && &node->owner_ != &items_) return;
  selected_ = node;
  if (!HandleAllocated()) return;
  SendMessageA(Handle(), TVM_SELECTITEM, TVGN_CARET,
               reinterpret_cast<LPARAM>(node ? node->ItemId() : nullptr));
}

void TTreeView::Change(TTreeNode* node) {
  if (OnChange) OnChange(this, node);
}

void TTreeView::NodeExpanded(TTreeNode* node) {
  if (OnExpanded) OnExpanded(this, node);
}

void TTreeView::NodeCollapsed(TTreeNode* node) {
  if (OnCollapsed) OnCollapsed(this, node);
}

// Both the ANSI and Unicode forms of each notification are accepted. Selection changes are passed
// on except while nodes are being deleted, and expansions only when the user made them.
void TTreeView::CNNotify(TMessage& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  const UINT code = header->code;
  message.Result = 0;
  if (code == static_cast<UINT>(TVN_SELCHANGEDA) || code == static_cast<UINT>(TVN_SELCHANGEDW)) {
    if (!items_.deleting_) Change(NotifiedNode(header));
  } else if (code == static_cast<UINT>(TVN_ITEMEXPANDEDA) ||
             code == static_cast<UINT>(TVN_ITEMEXPANDEDW)) {
    const auto* info = reinterpret_cast<const NMTREEVIEWA*>(header);
    TTreeNode* node = NotifiedNode(header);
    if (node == nullptr || items_.expandingByCode_) return;
    // The action may carry flags beside the expand or collapse.
    if ((info->action & (TVE_EXPAND | TVE_COLLAPSE)) == TVE_EXPAND) NodeExpanded(node);
    if ((info->action & (TVE_EXPAND | TVE_COLLAPSE)) == TVE_COLLAPSE) NodeCollapsed(node);
  } else if (code == static_cast<UINT>(NM_CLICK)) {
    Click();
  }
}

// The window's items go with it: what the user made of them stays with the nodes, for a
// window made again.
void TTreeView::WMDestroy(TMessage& message) {
  // Runs before the default handler destroys the items, so expansion, state images and selection
  // can still be read; HandleDestroyed then drops the item handles.
  items_.SaveWindowState();
  selected_ = Selected();
  DefaultHandler(message);
}

void TTreeView::HandleDestroyed() { items_.ForgetWindow(); }

// ---- TTabControl

IMPLEMENT_CLASS(TTabControl)

BEGIN_MESSAGE_MAP(TTabControl)
  MESSAGE_HANDLER(CN_BASE + WM_NOTIFY, CNNotify)
END_MESSAGE_MAP()

TTabControl::TTabControl(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBoundsFields(0, 0, 289, 193);
  // Any change to the tab strings rebuilds every tab of a live window.
  tabs_.OnChange = [this](TObject*) { FillTabs(); };
}

// Clears the callback so no tab change reaches FillTabs during teardown.
TTabControl::~TTabControl() { tabs_.OnChange = nullptr; }

void TTabControl::DescribeClass(TClassBuilder<TTabControl>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Property("Tabs", &TTabControl::Tabs);
  c.Property("TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex);
  c.Event("OnChange", &TTabControl::OnChange);
  c.Event("OnChanging", &TTabControl::OnChanging);
}

// A stored index outside the tabs answers -1; an index set while loading before its tabs exist
// becomes valid once enough tabs are there.
std::int32_t TTabControl::TabIndex() const {
  return tabIndex_ >= 0 && tabIndex_ < tabs_.Count() ? tabIndex_ : -1;
}

void TTabControl::SetTabIndex(std::int32_t index) {
  // A form description may give the index before the tabs.
  const bool loading = ComponentState().Contains(csLoading);
  // Outside loading an out-of-range index is stored as -1, so SetTabIndex(5) with 3 tabs clears
  // the selection.
  tabIndex_ = loading || (index >= 0 && index < tabs_.Count()) ? index : -1;
  if (HandleAllocated()) SendMessageA(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(TabIndex()), 0);
}

void TTabControl::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = WC_TABCONTROLA;
}

void TTabControl::HandleCreated() { FillTabs(); }

// Rebuilds all tabs, then reselects TabIndex(), which may be -1 for no selection.
void TTabControl::FillTabs() {
  if (!HandleAllocated()) return;
  HWND window = Handle();
  SendMessageA(window, TCM_DELETEALLITEMS, 0, 0);
  for (int i = 0; i < tabs_.Count(); ++i) {
    std::string caption = tabs_.Strings(i);
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    SendMessageA(window, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  SendMessageA(window, TCM_SETCURSEL, static_cast<WPARAM>(TabIndex()), 0);
}

// OnChanging can set allow to false to keep the current tab.
bool TTabControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TTabControl::Change() {
  if (OnChange) OnChange(this);
}

void TTabControl::CNNotify(TMessage& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  message.Result = 0;
  if (header->code == static_cast<UINT>(TCN_SELCHANGING)) {
    // A true answer keeps the tab.
    message.Result = CanChange() ? FALSE : TRUE;
  } else if (header->code == static_cast<UINT>(TCN_SELCHANGE)) {
    // Reads the new index straight from the window, which has already switched, and then raises
    // OnChange.
    tabIndex_ = static_cast<std::int32_t>(SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
    Change();
  }
}
