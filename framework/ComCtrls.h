// The common controls: progress bars, list views, tree views, tab controls and page controls.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Collection.h"
#include "framework/Controls.h"
#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "framework/Strings.h"

// A bar over msctls_progress32 that fills from Min to Max as Position moves;
// positions outside the range are held at its ends.
class TProgressBar : public TWinControl {
  DECLARE_CLASS(TProgressBar, TWinControl)

  explicit TProgressBar(TComponent* owner);
  // Publishes Min, Max, Position, Step and Smooth.
  static void DescribeClass(TClassBuilder<TProgressBar>& c);

  std::int32_t Min() const { return min_; }
  void SetMin(std::int32_t min);
  std::int32_t Max() const { return max_; }
  void SetMax(std::int32_t max);
  std::int32_t Position() const { return position_; }
  void SetPosition(std::int32_t position);
  std::int32_t Step() const { return step_; }
  void SetStep(std::int32_t step) { step_ = step; }
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool smooth) { smooth_ = smooth; }
  // Moves the position by Step / by delta.
  void StepIt() { SetPosition(position_ + step_); }
  void StepBy(std::int32_t delta) { SetPosition(position_ + delta); }

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;

 private:
  void UpdateWindow();

  std::int32_t min_ = 0;
  std::int32_t max_ = 100;
  std::int32_t position_ = 0;
  std::int32_t step_ = 10;
  bool smooth_ = false;
};

enum TViewStyle : std::uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };
const TEnumInfo& EnumInfoOf(TViewStyle);

// A column of a list view in report style.
class TListColumn : public TCollectionItem {
  DECLARE_CLASS(TListColumn, TCollectionItem)

  using TCollectionItem::TCollectionItem;
  // Publishes Caption and Width.
  static void DescribeClass(TClassBuilder<TListColumn>& c);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  std::int32_t Width() const { return width_; }
  void SetWidth(std::int32_t width);

 private:
  std::string caption_;
  std::int32_t width_ = 50;
};

class TListColumns : public TCollection {
  DECLARE_CLASS(TListColumns, TCollection)

  TListColumn* Items(int index) const {
    return static_cast<TListColumn*>(TCollection::Items(index));
  }
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }

 protected:
  std::unique_ptr<TCollectionItem> NewItem() override;
};

class TListItems;

// One row of a list view: Caption in the first column and SubItems in the next ones, the
// small image (ImageIndex) and the state image (StateIndex) beside it, -1 for none, and a
// pointer the program keeps with it. Every change shows at once. The window keeps state
// images in 4 bits: a row shows one of the first 15 images of its state image list.
class TListItem {
 public:
  explicit TListItem(TListItems& owner);
  ~TListItem();
  TListItem(const TListItem&) = delete;
  TListItem& operator=(const TListItem&) = delete;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TStrings* SubItems() { return &subItems_; }
  std::int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(std::int32_t index);
  std::int32_t StateIndex() const { return stateIndex_; }
  void SetStateIndex(std::int32_t index);
  void* Data() const { return data_; }
  void SetData(void* data) { data_ = data; }
  // The row's place in its list.
  int Index() const;

 private:
  void Changed();

  TListItems& owner_;
  std::string caption_;
  TStringList subItems_;
  std::int32_t imageIndex_ = -1;
  std::int32_t stateIndex_ = -1;
  void* data_ = nullptr;
};

class TListView;

// The rows of a list view, owned by it.
class TListItems {
 public:
  explicit TListItems(TListView& view) : view_(view) {}
  TListItems(const TListItems&) = delete;
  TListItems& operator=(const TListItems&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError for a bad index.
  TListItem* Item(int index) const;
  // Appends an empty row and returns it.
  TListItem* Add();
  // Raises EListError for a bad index.
  void Delete(int index);
  void Clear();
  int IndexOf(const TListItem* item) const;
  // Nested; the window is redrawn once, at the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TListItem;
  friend class TListView;
  void ItemChanged(TListItem& item);
  void FillWindow();
  void WriteRow(int index, bool insert);

  TListView& view_;
  std::vector<std::unique_ptr<TListItem>> items_;
  int updateCount_ = 0;
};

// A list view over SysListView32; its columns and rows are shown at once as they change.
// The user cannot edit the rows. SmallImages and StateImages are image lists shown beside
// the rows (the view never frees them).
class TListView : public TWinControl {
  DECLARE_CLASS(TListView, TWinControl)

  explicit TListView(TComponent* owner);
  ~TListView() override;
  // Publishes Columns, ViewStyle, ColumnClick, SmallImages and StateImages.
  static void DescribeClass(TClassBuilder<TListView>& c);

  TListColumns* Columns() { return &columns_; }
  TListItems* Items() { return &items_; }
  TViewStyle ViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle style);
  // With ColumnClick (the default) the column headers are buttons.
  bool ColumnClick() const { return columnClick_; }
  void SetColumnClick(bool columnClick);
  TImageList* SmallImages() const { return smallImages_; }
  void SetSmallImages(TImageList* images);
  TImageList* StateImages() const { return stateImages_; }
  void SetStateImages(TImageList* images);

  void Notification(TComponent* component, TOperation operation) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;

 private:
  void FillColumns();
  void ApplyImageLists();
  void SetImageList(TImageList*& field, TImageList* images);

  TListColumns columns_;
  TListItems items_{*this};
  TViewStyle viewStyle_ = vsIcon;
  bool columnClick_ = true;
  TImageList* smallImages_ = nullptr;
  TImageList* stateImages_ = nullptr;
};

class TPageControl;

// One page of a page control; its caption is the page's tab.
class TTabSheet : public TWinControl {
  DECLARE_CLASS(TTabSheet, TWinControl)

  explicit TTabSheet(TComponent* owner);
  static void DescribeClass(TClassBuilder<TTabSheet>& c);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return pageControl_; }
  // Puts the sheet into a page control (a sheet nested in one in a form
  // description joins it); null takes it out.
  void SetParent(TWinControl* parent) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void SetText(const std::string& text) override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
};

// Pages with tabs over SysTabControl32: the active page is shown in the tab
// control's display area, the others are hidden. Clicking a tab shows its page
// and fires OnChange.
class TPageControl : public TWinControl {
  DECLARE_CLASS(TPageControl, TWinControl)
  DECLARE_MESSAGE_MAP()

  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;
  // Publishes ActivePage and OnChange.
  static void DescribeClass(TClassBuilder<TPageControl>& c);

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Raises EListError for a bad index.
  TTabSheet* Pages(int index) const;
  // The page shown; the first page when none was chosen.
  TTabSheet* ActivePage() const { return activePage_; }
  void SetActivePage(TTabSheet* page);
  std::int32_t ActivePageIndex() const;

  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                 std::int32_t height) override;
  void Notification(TComponent* component, TOperation operation) override;

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void CNNotify(TMessage& message);

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void PageCaptionChanged(TTabSheet* page);
  void FillTabs();
  void ArrangePages();

  std::vector<TTabSheet*> pages_;
  TTabSheet* activePage_ = nullptr;
};

class TTreeNodes;
class TTreeView;

// One node of a tree view: its text, a pointer the program keeps with it, its children,
// whether it shows them (Expanded) and its state image (with the tree's CheckBoxes, the
// check box: StateIndex 1 unchecked, 2 checked). What the user changes in the window (a
// node expanded, a box checked) is read from the window.
class TTreeNode {
 public:
  TTreeNode(TTreeNodes& owner, TTreeNode* parent, std::string text, void* data);
  ~TTreeNode();
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  void* Data() const { return data_; }
  void SetData(void* data) { data_ = data; }
  TTreeNode* Parent() const { return parent_; }
  // The children; Item raises EListError for a bad index.
  int Count() const { return static_cast<int>(children_.size()); }
  TTreeNode* Item(int index) const;
  bool HasChildren() const { return !children_.empty(); }
  // 0 for a root node.
  int Level() const;
  // The place in the tree's flat order (every node, parents before their children).
  int AbsoluteIndex() const;

  bool Expanded() const;
  void SetExpanded(bool expanded) { expanded ? Expand(false) : Collapse(false); }
  // Shows / hides the children (and with recursive, theirs); no expand notification.
  void Expand(bool recursive);
  void Collapse(bool recursive);
  // True when every parent is expanded, so that the node has a row in the tree.
  bool IsVisible() const;
  bool Selected() const;

  std::int32_t StateIndex() const;
  void SetStateIndex(std::int32_t index);
  bool Checked() const { return StateIndex() == 2; }
  void SetChecked(bool checked) { SetStateIndex(checked ? 2 : 1); }

  // The node's row in the tree's client area: the whole row, or only its text; empty when
  // the node has no row (a parent is collapsed) or the tree has no window.
  TRect DisplayRect(bool textOnly) const;
  // The window's item; null while the tree has no window.
  HTREEITEM ItemId() const { return item_; }

 private:
  friend class TTreeNodes;
  friend class TTreeView;
  void SetExpandedState(bool expanded);
  void SaveWindowState();

  TTreeNodes& owner_;
  TTreeNode* parent_;
  std::string text_;
  void* data_;
  std::vector<std::unique_ptr<TTreeNode>> children_;
  bool expanded_ = false;
  std::int32_t stateIndex_ = 0;
  HTREEITEM item_ = nullptr;
};

// The nodes of a tree view, owned by it. Item and Count walk the flat order.
class TTreeNodes {
 public:
  explicit TTreeNodes(TTreeView& tree) : tree_(tree) {}
  ~TTreeNodes();
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;

  TTreeView& Owner() const { return tree_; }
  int Count() const;
  // The node at index in the flat order; raises EListError for a bad index.
  TTreeNode* Item(int index) const;
  TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }
  int RootCount() const { return static_cast<int>(roots_.size()); }
  // Raises EListError for a bad index.
  TTreeNode* Root(int index) const;

  // A node after the last of sibling's level (a root node for null).
  TTreeNode* Add(TTreeNode* sibling, const std::string& text) {
    return AddObject(sibling, text, nullptr);
  }
  TTreeNode* AddObject(TTreeNode* sibling, const std::string& text, void* data);
  // A node after the last child of parent (a root node for null); raises
  // EInvalidOperation for a parent of another tree.
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text) {
    return AddChildObject(parent, text, nullptr);
  }
  TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data);
  // Removes the node with its children.
  void Delete(TTreeNode* node);
  void Clear();
  // Nested; the window is redrawn once, at the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TTreeNode;
  friend class TTreeView;
  void InsertInWindow(TTreeNode& node);
  void FillWindow();
  void SaveWindowState();
  void ForgetWindow();
  TTreeNode* NodeOf(HTREEITEM item) const;

  TTreeView& tree_;
  std::vector<std::unique_ptr<TTreeNode>> roots_;
  int updateCount_ = 0;
  // Set while items leave the window, whose selection then moves by itself.
  bool deleting_ = false;
  // Set while a node opens or closes by code.
  bool expandingByCode_ = false;
};

using TTVNodeEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;

// A tree view over SysTreeView32. The user cannot edit the texts. OnChange fires when the
// selection moves to another node, OnExpanded and OnCollapsed after the user opened or
// closed a node, OnClick on every click; a program's tree class can override the
// overridable steps (Click, NodeExpanded ...) and handle the window's own messages (a key,
// scrolling) in its message map.
class TTreeView : public TWinControl {
  DECLARE_CLASS(TTreeView, TWinControl)
  DECLARE_MESSAGE_MAP()

  explicit TTreeView(TComponent* owner);
  ~TTreeView() override;
  // Publishes BorderStyle, CheckBoxes, HideSelection, ShowButtons, ShowLines, ShowRoot,
  // OnChange, OnExpanded and OnCollapsed.
  static void DescribeClass(TClassBuilder<TTreeView>& c);

  TTreeNodes* Items() { return &items_; }
  // The node with the selection; null when none.
  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* node);

  // bsSingle (the default) draws a sunken border, bsNone none. These settings take effect
  // when the window is made.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style) { borderStyle_ = style; }
  // A check box before every node (its state image).
  bool CheckBoxes() const { return checkBoxes_; }
  void SetCheckBoxes(bool checkBoxes) { checkBoxes_ = checkBoxes; }
  // Without HideSelection the selection stays shown while another control has the focus.
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool hide) { hideSelection_ = hide; }
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool show) { showButtons_ = show; }
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool show) { showLines_ = show; }
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool show) { showRoot_ = show; }

  TTVNodeEvent OnChange;
  TTVNodeEvent OnExpanded;
  TTVNodeEvent OnCollapsed;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void HandleDestroyed() override;
  virtual void Change(TTreeNode* node);
  virtual void NodeExpanded(TTreeNode* node);
  virtual void NodeCollapsed(TTreeNode* node);
  void CNNotify(TMessage& message);
  void WMDestroy(TMessage& message);

 private:
  friend class TTreeNodes;
  friend class TTreeNode;

  TTreeNodes items_{*this};
  TTreeNode* selected_ = nullptr;  // the selection while there is no window
  TBorderStyle borderStyle_ = bsSingle;
  bool checkBoxes_ = false;
  bool hideSelection_ = true;
  bool showButtons_ = true;
  bool showLines_ = true;
  bool showRoot_ = true;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// Tabs without pages over SysTabControl32: Tabs are the tabs' captions and TabIndex the
// chosen tab (-1 for none). When the user picks another tab, OnChanging is asked first (its
// AllowChange false keeps the tab), then OnChange fires; setting TabIndex by code fires
// neither.
class TTabControl : public TWinControl {
  DECLARE_CLASS(TTabControl, TWinControl)
  DECLARE_MESSAGE_MAP()

  explicit TTabControl(TComponent* owner);
  ~TTabControl() override;
  // Publishes Tabs, TabIndex, OnChange and OnChanging.
  static void DescribeClass(TClassBuilder<TTabControl>& c);

  TStrings* Tabs() { return &tabs_; }
  std::int32_t TabIndex() const;
  // An index outside the tabs chooses none.
  void SetTabIndex(std::int32_t index);

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  // The steps of a change by the user: CanChange asks OnChanging.
  virtual bool CanChange();
  virtual void Change();
  void CNNotify(TMessage& message);

 private:
  void FillTabs();

  TStringList tabs_;
  std::int32_t tabIndex_ = -1;
};
