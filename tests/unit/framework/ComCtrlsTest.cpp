// The common controls streamed from a form resource as the installer's pages use them: a
// tree of groups with check boxes, a list of drives with sub-items and state images from
// an image list, and tabs whose change can be refused; read back from their windows and
// driven with the real mouse.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Bitmap.h"
#include "framework/ComCtrls.h"
#include "framework/Forms.h"
#include "tests/e2e/driver/Driver.h"

namespace {

class TCommonControlsForm : public TForm {
  DECLARE_CLASS(TCommonControlsForm, TForm)
  using TForm::TForm;

  static void DescribeClass(TClassBuilder<TCommonControlsForm>& c) {
    c.Handler("GroupTreeChange", &TCommonControlsForm::GroupTreeChange);
    c.Handler("GroupTreeExpanded", &TCommonControlsForm::GroupTreeExpanded);
    c.Handler("GroupTreeCollapsed", &TCommonControlsForm::GroupTreeCollapsed);
    c.Handler("TabsChange", &TCommonControlsForm::TabsChange);
    c.Handler("TabsChanging", &TCommonControlsForm::TabsChanging);
    c.Field("GroupTree", &TCommonControlsForm::GroupTree);
    c.Field("DriveList", &TCommonControlsForm::DriveList);
    c.Field("Tabs", &TCommonControlsForm::Tabs);
    c.Field("DriveImages", &TCommonControlsForm::DriveImages);
  }

  TTreeView* GroupTree = nullptr;
  TListView* DriveList = nullptr;
  TTabControl* Tabs = nullptr;
  TImageList* DriveImages = nullptr;

  // What the handlers saw, in order.
  std::vector<std::string> events;
  bool allowTabChange = true;
  void GroupTreeChange(TObject*, TTreeNode* node) {
    events.push_back("change " + (node ? node->Text() : std::string("none")));
  }
  void GroupTreeExpanded(TObject*, TTreeNode* node) {
    events.push_back("expanded " + node->Text());
  }
  void GroupTreeCollapsed(TObject*, TTreeNode* node) {
    events.push_back("collapsed " + node->Text());
  }
  void TabsChanging(TObject*, bool& allow) {
    events.push_back("changing from " + std::to_string(Tabs->TabIndex()));
    allow = allowTabChange;
  }
  void TabsChange(TObject*) { events.push_back("tab " + std::to_string(Tabs->TabIndex())); }
};

IMPLEMENT_CLASS(TCommonControlsForm)

using Strings = std::vector<std::string>;

constexpr TColor kDriveColor = clBlue;
constexpr TColor kWarningColor = clRed;
constexpr TColor kMaskColor = clFuchsia;

// Two 16 x 16 pictures in one strip: a blue square (the drive) and a red one (the
// warning), each on the mask colour.
void FillDriveImages(TImageList& images) {
  TBitmap strip;
  strip.SetSize(32, 16);
  TCanvas& canvas = strip.Canvas();
  canvas.Brush().SetColor(kMaskColor);
  canvas.FillRect(Rect(0, 0, 32, 16));
  canvas.Brush().SetColor(kDriveColor);
  canvas.FillRect(Rect(3, 3, 13, 13));
  canvas.Brush().SetColor(kWarningColor);
  canvas.FillRect(Rect(19, 3, 29, 13));
  images.AddMasked(canvas, Rect(0, 0, 32, 16), kMaskColor);
}

std::string TreeItemText(HWND tree, HTREEITEM item) {
  char text[128] = {};
  TVITEMA info{};
  info.mask = TVIF_TEXT | TVIF_HANDLE;
  info.hItem = item;
  info.pszText = text;
  info.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
  return text;
}

// The texts of the tree window's items in flat order, each indented by its depth.
void CollectTreeTexts(HWND tree, HTREEITEM item, const std::string& indent, Strings& texts) {
  for (; item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
    texts.push_back(indent + TreeItemText(tree, item));
    CollectTreeTexts(tree, TreeView_GetChild(tree, item), indent + "  ", texts);
  }
}

Strings TreeTexts(HWND tree) {
  Strings texts;
  CollectTreeTexts(tree, TreeView_GetRoot(tree), "", texts);
  return texts;
}

// A point of node's row in the tree's client area where a click hits the part the hit
// test names (the check box, the expand button); fails the test when there is none.
POINT PartOfRow(TTreeView& tree, TTreeNode& node, UINT part) {
  TRect row = node.DisplayRect(false);
  for (int x = row.Left; x < row.Right; ++x) {
    TVHITTESTINFO hit{};
    hit.pt = POINT{x, (row.Top + row.Bottom) / 2};
    SendMessageA(tree.Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if ((hit.flags & part) && hit.hItem == node.ItemId()) {
      // The middle of the part, away from its edges.
      int end = x;
      for (;; ++end) {
        TVHITTESTINFO next{};
        next.pt = POINT{end + 1, hit.pt.y};
        SendMessageA(tree.Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&next));
        if (!(next.flags & part)) break;
      }
      return POINT{(x + end) / 2, hit.pt.y};
    }
  }
  ADD_FAILURE() << "no such part in the row of " << node.Text();
  return POINT{0, 0};
}

// "caption|sub 1|sub 2|image|state" of each row of a list view window; state is the state
// image shown, -1 for none.
Strings ListRows(HWND list) {
  Strings rows;
  const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::string row;
    for (int column = 0; column < 3; ++column) {
      char text[64] = {};
      LVITEMA item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      row += std::string(text) + "|";
    }
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = i;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    auto state = static_cast<UINT>(
        SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK));
    row += std::to_string(item.iImage) + "|" +
           std::to_string(static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12) - 1);
    rows.push_back(row);
  }
  return rows;
}

class CommonControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterClasses<TCommonControlsForm, TTreeView, TListView, TTabControl, TImageList>();
    Application->ResetTerminated();
    form_ = NewForm<TCommonControlsForm>(*owner_);
  }
  void TearDown() override {
    FreeForm(form_);
    Application->ProcessMessages();
  }
  void ShowOnTop() {
    form_->Show();
    e2e::Activate(form_->Handle(), 3000);
    Application->ProcessMessages();
  }
  // The groups as the file-group page loads them: one root holding the data, a group
  // with a sub-group, and a second group; the root selected and opened one level.
  void LoadGroups() {
    TTreeNodes& nodes = *form_->GroupTree->Items();
    nodes.BeginUpdate();
    nodes.Clear();
    TTreeNode* root = nodes.AddObject(nullptr, "Kestrel", &groups_[0]);
    TTreeNode* pictures = nodes.AddChildObject(root, "Pictures", &groups_[1]);
    nodes.AddChildObject(pictures, "Samples", &groups_[2]);
    nodes.AddChildObject(root, "Music", &groups_[3]);
    form_->GroupTree->SetSelected(root);
    nodes.EndUpdate();
    root->Expand(false);
  }
  TTreeNode* Node(int index) { return form_->GroupTree->Items()->Item(index); }

  std::unique_ptr<TComponent> owner_ = std::make_unique<TComponent>(nullptr);
  TCommonControlsForm* form_ = nullptr;
  int groups_[4] = {};
};

TEST_F(CommonControlsTest, TreeNodesReachTheWindowInOrderWithTheirRows) {
  form_->Show();
  LoadGroups();
  TTreeView& tree = *form_->GroupTree;
  HWND window = tree.Handle();
  EXPECT_EQ(e2e::ClassOf(window), "SysTreeView32");
  EXPECT_TRUE(e2e::StyleOf(window) & TVS_CHECKBOXES);
  EXPECT_TRUE(e2e::StyleOf(window) & TVS_SHOWSELALWAYS);
  EXPECT_EQ(TreeTexts(window), (Strings{"Kestrel", "  Pictures", "    Samples", "  Music"}));

  // The flat order, as the page walks it to line up its columns beside the rows.
  ASSERT_EQ(tree.Items()->Count(), 4);
  const char* names[] = {"Kestrel", "Pictures", "Samples", "Music"};
  const int levels[] = {0, 1, 2, 1};
  const bool visible[] = {true, true, false, true};
  const auto rowHeight = static_cast<int>(SendMessageA(window, TVM_GETITEMHEIGHT, 0, 0));
  int nextTop = 0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    TTreeNode* node = Node(i);
    EXPECT_EQ(node->Text(), names[i]);
    EXPECT_EQ(node->Data(), &groups_[i]);
    EXPECT_EQ(node->Level(), levels[i]);
    EXPECT_EQ(node->AbsoluteIndex(), i);
    EXPECT_EQ(node->IsVisible(), visible[i]);
    EXPECT_EQ(node->Checked(), false);
    TRect row = node->DisplayRect(false);
    if (!visible[i]) {
      EXPECT_TRUE(row.IsEmpty());
      continue;
    }
    // Whole rows, one under the other.
    EXPECT_EQ(row.Left, 0);
    EXPECT_EQ(row.Width(), tree.ClientWidth());
    EXPECT_GT(row.Height(), 0);
    EXPECT_EQ(row.Top, nextTop);
    nextTop += rowHeight;
    EXPECT_GT(node->DisplayRect(true).Left, row.Left) << "the text right of box and lines";
  }
  EXPECT_EQ(tree.Selected(), Node(0));
  EXPECT_TRUE(Node(0)->Expanded());
  EXPECT_FALSE(Node(1)->Expanded());
  EXPECT_EQ(form_->events, (Strings{"change Kestrel"})) << "only the selection tells";

  // Changed by code: the window follows.
  Node(3)->SetText("Sound");
  Node(3)->SetChecked(true);
  Node(1)->Expand(false);
  EXPECT_EQ(TreeItemText(window, Node(3)->ItemId()), "Sound");
  EXPECT_TRUE(Node(3)->Checked());
  EXPECT_TRUE(Node(2)->IsVisible());
  tree.Items()->Delete(Node(1));
  EXPECT_EQ(TreeTexts(window), (Strings{"Kestrel", "  Sound"}));
  EXPECT_THROW(tree.Items()->Item(2), EListError);

  // What the window held survives a new window.
  tree.DestroyHandle();
  EXPECT_TRUE(Node(1)->Checked());
  EXPECT_TRUE(Node(0)->Expanded());
  EXPECT_EQ(TreeTexts(tree.Handle()), (Strings{"Kestrel", "  Sound"}));
  EXPECT_TRUE(Node(1)->Checked());
  EXPECT_TRUE(Node(0)->Expanded());
  EXPECT_EQ(tree.Selected(), Node(0));

  tree.Items()->Clear();
  EXPECT_EQ(tree.Items()->Count(), 0);
  EXPECT_EQ(SendMessageA(tree.Handle(), TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(tree.Selected(), nullptr);
}

TEST_F(CommonControlsTest, ClicksToggleCheckBoxesAndOpenNodes) {
  ShowOnTop();
  LoadGroups();
  TTreeView& tree = *form_->GroupTree;
  form_->events.clear();
  struct Step {
    const char* what;
    int node;
    UINT part;
    bool checked[4];
    bool samplesVisible;
    Strings events;
  };
  const Step steps[] = {
      {"check Music", 3, TVHT_ONITEMSTATEICON, {false, false, false, true}, false, {}},
      {"check Pictures", 1, TVHT_ONITEMSTATEICON, {false, true, false, true}, false, {}},
      {"clear Music again", 3, TVHT_ONITEMSTATEICON, {false, true, false, false}, false, {}},
      {"open Pictures",
       1,
       TVHT_ONITEMBUTTON,
       {false, true, false, false},
       true,
       {"expanded Pictures"}},
      {"check Samples", 2, TVHT_ONITEMSTATEICON, {false, true, true, false}, true, {}},
      {"close Pictures",
       1,
       TVHT_ONITEMBUTTON,
       {false, true, true, false},
       false,
       {"collapsed Pictures"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    form_->events.clear();
    e2e::Activate(form_->Handle(), 3000);
    POINT at = PartOfRow(tree, *Node(step.node), step.part);
    e2e::ClickInWindow(tree.Handle(), at.x, at.y, e2e::MouseButton::Left);
    EXPECT_TRUE(e2e::WaitUntil(
        [&] {
          for (int i = 0; i < 4; ++i) {
            if (Node(i)->Checked() != step.checked[i]) return false;
          }
          return Node(2)->IsVisible() == step.samplesVisible &&
                 form_->events.size() >= step.events.size();
        },
        3000));
    // Clicks may move the selection too; the expand notifications are what is asked here.
    Strings expandEvents;
    for (const std::string& event : form_->events) {
      if (event.rfind("change", 0) != 0) expandEvents.push_back(event);
    }
    EXPECT_EQ(expandEvents, step.events);
  }
}

// A page's tree class: after the tree's own handling of a navigation key or of scrolling it
// lines up its column of check boxes, walking the rows shown (the rows of collapsed parents
// and the rows scrolled away above are skipped).
class TGroupTreeView : public TTreeView {
  DECLARE_CLASS(TGroupTreeView, TTreeView)
  DECLARE_MESSAGE_MAP()
  using TTreeView::TTreeView;

  // The flat indexes of the rows shown, and what asked for the last walk.
  std::vector<int> rowsShown;
  std::string lastCause;

  void WMKeyDown(TMessage& message) {
    InheritedMessage<inherited>(message);
    WalkRows("key");
  }
  void WMVScroll(TMessage& message) {
    InheritedMessage<inherited>(message);
    WalkRows("scroll");
  }

 private:
  void WalkRows(const char* cause) {
    rowsShown.clear();
    lastCause = cause;
    for (int i = 0; i < Items()->Count(); ++i) {
      TTreeNode* node = Items()->Item(i);
      if (!node->IsVisible()) continue;
      TRect row = node->DisplayRect(false);
      if (row.Top < 0) continue;
      if (row.Top >= ClientHeight()) break;
      rowsShown.push_back(i);
    }
  }
};

IMPLEMENT_CLASS(TGroupTreeView)

BEGIN_MESSAGE_MAP(TGroupTreeView)
  MESSAGE_HANDLER(WM_KEYDOWN, WMKeyDown)
  MESSAGE_HANDLER(WM_VSCROLL, WMVScroll)
END_MESSAGE_MAP()

TEST_F(CommonControlsTest, ATreeClassOfTheProgramFollowsKeysAndScrollingAfterTheTree) {
  // Made in code, as the page makes its tree when it is created.
  auto* tree = TComponent::Create<TGroupTreeView>(*form_);
  tree->SetParent(form_);
  tree->SetBounds(8, 216, 260, 104);
  tree->SetBorderStyle(bsNone);
  tree->SetHideSelection(false);
  ShowOnTop();
  TTreeNodes& nodes = *tree->Items();
  TTreeNode* root = nodes.Add(nullptr, "Everything");
  for (int i = 1; i <= 12; ++i) {
    TTreeNode* group = nodes.AddChild(root, "Group " + std::to_string(i));
    nodes.AddChild(group, "Part of " + std::to_string(i));
  }
  root->Expand(false);
  tree->SetSelected(root);
  const auto rowHeight = static_cast<int>(SendMessageA(tree->Handle(), TVM_GETITEMHEIGHT, 0, 0));
  const int rowsFitting = tree->ClientHeight() / rowHeight;
  ASSERT_GT(rowsFitting, 2);
  ASSERT_LT(rowsFitting, 13);

  // Page Down: the tree moves its selection and scrolls first, then the walk sees the rows.
  tree->SetFocus();
  e2e::PressKey(VK_NEXT);
  e2e::PressKey(VK_NEXT);
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        return tree->lastCause == "key" && !tree->rowsShown.empty() && tree->rowsShown[0] > 0;
      },
      3000));
  std::vector<int> shown = tree->rowsShown;
  EXPECT_EQ(static_cast<int>(shown.size()), rowsFitting);
  EXPECT_EQ(nodes.Item(shown[0])->DisplayRect(false).Top, 0);
  // Only the groups show: their parts' rows are under collapsed parents.
  for (int index : shown) EXPECT_EQ(nodes.Item(index)->Level(), 1) << index;
  EXPECT_TRUE(tree->Selected() != root);

  // The scroll bar's upper arrow, clicked: one row back.
  RECT client = e2e::ClientRectOnScreen(tree->Handle());
  const int arrow = GetSystemMetrics(SM_CYVSCROLL);
  tree->lastCause.clear();
  e2e::ClickAt(client.right + GetSystemMetrics(SM_CXVSCROLL) / 2, client.top + arrow / 2,
               e2e::MouseButton::Left);
  ASSERT_TRUE(e2e::WaitUntil([&] { return tree->lastCause == "scroll"; }, 3000));
  e2e::Pause(100);
  ASSERT_FALSE(tree->rowsShown.empty());
  EXPECT_EQ(tree->rowsShown[0], shown[0] - 2) << "a group and its part are two flat indexes";
}

TEST_F(CommonControlsTest, ListRowsShowSubItemsAndStateImagesFromTheImageList) {
  TListView& list = *form_->DriveList;
  ASSERT_EQ(list.SmallImages(), form_->DriveImages);
  ASSERT_EQ(list.StateImages(), form_->DriveImages);
  FillDriveImages(*form_->DriveImages);
  EXPECT_EQ(form_->DriveImages->Count(), 2);
  TBitmap odd;
  odd.SetSize(20, 16);
  EXPECT_THROW(form_->DriveImages->AddMasked(odd.Canvas(), Rect(0, 0, 20, 16), kMaskColor),
               EInvalidOperation);
  ShowOnTop();

  // The drive rows as the file-group page fills them: the second drive lacks room.
  struct Drive {
    const char* letter;
    const char* required;
    const char* available;
    int state;
  };
  const Drive drives[] = {{"C", "1,024 Bytes", "52,428,800 Bytes", -1},
                          {"D", "4,096 Bytes", "4,096 Bytes", 1}};
  TListItems& items = *list.Items();
  items.BeginUpdate();
  items.Clear();
  for (const Drive& drive : drives) {
    TListItem* item = items.Add();
    item->SetCaption(drive.letter);
    item->SubItems()->Add(drive.required);
    item->SubItems()->Add(drive.available);
    item->SetImageIndex(0);
    item->SetStateIndex(drive.state);
  }
  items.EndUpdate();
  HWND window = list.Handle();
  EXPECT_TRUE(e2e::StyleOf(window) & LVS_NOSORTHEADER);
  EXPECT_EQ(ListRows(window),
            (Strings{"C|1,024 Bytes|52,428,800 Bytes|0|-1", "D|4,096 Bytes|4,096 Bytes|0|1"}));

  // On the screen: every row shows the drive picture, only the second the warning, and
  // the mask colour nowhere.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  Application->ProcessMessages();
  e2e::Image shown = e2e::CaptureClient(window);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(drives[i].letter);
    RECT r{};
    r.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageA(window, LVM_GETITEMRECT, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(&r)));
    EXPECT_GE(e2e::CountPixels(shown, r, ColorToRGB(kDriveColor), 8), 100u);
    EXPECT_EQ(e2e::CountPixels(shown, r, ColorToRGB(kWarningColor), 8) >= 100u, i == 1);
    EXPECT_EQ(e2e::CountPixels(shown, r, ColorToRGB(kMaskColor), 8), 0u);
  }

  // Changes of a row reach its window row; rows go.
  items.Item(1)->SubItems()->Put(0, "8,192 Bytes");
  items.Item(1)->SetStateIndex(-1);
  items.Item(0)->SetCaption("A");
  EXPECT_EQ(ListRows(window),
            (Strings{"A|1,024 Bytes|52,428,800 Bytes|0|-1", "D|8,192 Bytes|4,096 Bytes|0|-1"}));
  items.Delete(0);
  EXPECT_EQ(ListRows(window), (Strings{"D|8,192 Bytes|4,096 Bytes|0|-1"}));
  EXPECT_THROW(items.Delete(1), EListError);
  list.DestroyHandle();
  EXPECT_EQ(ListRows(list.Handle()), (Strings{"D|8,192 Bytes|4,096 Bytes|0|-1"}));

  // A freed image list leaves the view.
  form_->FreeComponent(form_->DriveImages);
  EXPECT_EQ(list.SmallImages(), nullptr);
  EXPECT_EQ(list.StateImages(), nullptr);
  EXPECT_EQ(SendMessageA(list.Handle(), LVM_GETIMAGELIST, LVSIL_STATE, 0), 0);
}

TEST_F(CommonControlsTest, TabsChangeOnClickUnlessTheChangeIsRefused) {
  ShowOnTop();
  TTabControl& tabs = *form_->Tabs;
  HWND window = tabs.Handle();
  EXPECT_EQ(e2e::ClassOf(window), "SysTabControl32");
  ASSERT_EQ(SendMessageA(window, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(tabs.TabIndex(), 0);
  auto clickTab = [&](int index) {
    RECT r{};
    SendMessageA(window, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    e2e::Activate(form_->Handle(), 3000);
    e2e::ClickInWindow(window, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                       e2e::MouseButton::Left);
  };

  clickTab(2);
  EXPECT_TRUE(e2e::WaitUntil([&] { return form_->events.size() >= 2; }, 3000));
  EXPECT_EQ(form_->events, (Strings{"changing from 0", "tab 2"}));
  EXPECT_EQ(tabs.TabIndex(), 2);

  form_->events.clear();
  form_->allowTabChange = false;
  clickTab(1);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !form_->events.empty(); }, 3000));
  e2e::Pause(200);
  EXPECT_EQ(form_->events, (Strings{"changing from 2"}));
  EXPECT_EQ(tabs.TabIndex(), 2);
  EXPECT_EQ(SendMessageA(window, TCM_GETCURSEL, 0, 0), 2);

  // By code: no events, the window follows; an index beyond the tabs chooses none.
  form_->events.clear();
  tabs.SetTabIndex(1);
  EXPECT_EQ(SendMessageA(window, TCM_GETCURSEL, 0, 0), 1);
  tabs.Tabs()->Add("Finish");
  EXPECT_EQ(SendMessageA(window, TCM_GETITEMCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageA(window, TCM_GETCURSEL, 0, 0), 1);
  tabs.SetTabIndex(7);
  EXPECT_EQ(tabs.TabIndex(), -1);
  EXPECT_TRUE(form_->events.empty());
}

}  // namespace
