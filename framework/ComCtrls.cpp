// The common controls: progress bars and list views.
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
