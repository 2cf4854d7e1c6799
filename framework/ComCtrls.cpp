// The common controls: progress bars, list views and page controls.
#include "framework/ComCtrls.h"

#include <commctrl.h>

#include <algorithm>

#include "framework/Properties.h"

// ---- TProgressBar

IMPLEMENT_CLASS(TProgressBar)

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
  SetBoundsFields(0, 0, 150, 16);
}

void TProgressBar::DescribeClass(TClassBuilder<TProgressBar>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Property("Min", &TProgressBar::Min, &TProgressBar::SetMin);
  c.Property("Max", &TProgressBar::Max, &TProgressBar::SetMax);
  c.Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition);
  c.Property("Step", &TProgressBar::Step, &TProgressBar::SetStep);
  c.Property("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth);
}

void TProgressBar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = PROGRESS_CLASSA;
  if (smooth_) params.Style |= PBS_SMOOTH;
}

void TProgressBar::HandleCreated() { UpdateWindow(); }

void TProgressBar::UpdateWindow() {
  if (!HandleAllocated()) return;
  SendMessageA(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetMin(std::int32_t min) {
  min_ = min;
  max_ = std::max(max_, min_);
  position_ = std::clamp(position_, min_, max_);
  UpdateWindow();
}

void TProgressBar::SetMax(std::int32_t max) {
  max_ = max;
  min_ = std::min(min_, max_);
  position_ = std::clamp(position_, min_, max_);
  UpdateWindow();
}

void TProgressBar::SetPosition(std::int32_t position) {
  position_ = std::clamp(position, min_, max_);
  UpdateWindow();
}

// ---- TListView

const TEnumInfo& EnumInfoOf(TViewStyle) {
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

void TListColumn::SetCaption(const std::string& caption) {
  caption_ = caption;
  Changed();
}

void TListColumn::SetWidth(std::int32_t width) {
  width_ = std::max(width, 0);
  Changed();
}

std::unique_ptr<TCollectionItem> TListColumns::NewItem() {
  return std::make_unique<TListColumn>(*this);
}

TListView::TListView(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBoundsFields(0, 0, 250, 150);
  columns_.OnChange = [this](TObject*) { FillColumns(); };
}

TListView::~TListView() { columns_.OnChange = nullptr; }

void TListView::DescribeClass(TClassBuilder<TListView>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Property("Columns", &TListView::Columns);
  c.Property("ViewStyle", &TListView::ViewStyle, &TListView::SetViewStyle);
}

void TListView::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = WC_LISTVIEWA;
  params.ExStyle |= WS_EX_CLIENTEDGE;
  params.Style |= LVS_SHAREIMAGELISTS;
  params.Style |= viewStyle_ == vsReport      ? LVS_REPORT
                  : viewStyle_ == vsList      ? LVS_LIST
                  : viewStyle_ == vsSmallIcon ? LVS_SMALLICON
                                              : LVS_ICON;
}

void TListView::HandleCreated() { FillColumns(); }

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

// ---- TTabSheet and TPageControl

IMPLEMENT_CLASS(TTabSheet)

void TTabSheet::DescribeClass(TClassBuilder<TTabSheet>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Caption"});
}
IMPLEMENT_CLASS(TPageControl)

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) { TControl::SetColor(clBtnFace); }

TTabSheet::~TTabSheet() {
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.ExStyle |= WS_EX_CONTROLPARENT;
}

void TTabSheet::SetParent(TWinControl* parent) {
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = dynamic_cast<TPageControl*>(parent);
  TWinControl::SetParent(parent);
  if (pageControl_) pageControl_->InsertPage(this);
}

void TTabSheet::SetText(const std::string& text) {
  TWinControl::SetText(text);
  if (pageControl_) pageControl_->PageCaptionChanged(this);
}

BEGIN_MESSAGE_MAP(TPageControl)
  MESSAGE_HANDLER(CN_BASE + WM_NOTIFY, CNNotify)
END_MESSAGE_MAP()

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBoundsFields(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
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

void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  if (activePage_ == nullptr) activePage_ = page;
  FillTabs();
  ArrangePages();
}

void TPageControl::RemovePage(TTabSheet* page) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
  if (activePage_ == page) activePage_ = pages_.empty() ? nullptr : pages_.front();
  FillTabs();
  ArrangePages();
}

void TPageControl::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && component == activePage_) {
    activePage_ = pages_.empty() ? nullptr : pages_.front();
  }
}

void TPageControl::SetActivePage(TTabSheet* page) {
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

void TPageControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                             std::int32_t height) {
  TWinControl::SetBounds(left, top, width, height);
  ArrangePages();
}

void TPageControl::CNNotify(TMessage& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  if (header->code != static_cast<UINT>(TCN_SELCHANGE)) return;
  auto index = static_cast<int>(SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
  if (index < 0 || index >= PageCount()) return;
  SetActivePage(pages_[static_cast<std::size_t>(index)]);
  if (OnChange) OnChange(this);
}
