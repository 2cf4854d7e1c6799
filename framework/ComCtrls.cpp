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

IMPLEMENT_CLASS(TListColumn)
IMPLEMENT_CLASS(TListView)

void TListColumn::SetCaption(const std::string& caption) {
  caption_ = caption;
  UpdateWindow(false);
}

void TListColumn::SetWidth(std::int32_t width) {
  width_ = std::max(width, 0);
  UpdateWindow(false);
}

void TListColumn::UpdateWindow(bool insert) const {
  if (!listView_.HandleAllocated()) return;
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<char*>(caption_.c_str());
  column.cx = width_;
  SendMessageA(listView_.Handle(), insert ? LVM_INSERTCOLUMNA : LVM_SETCOLUMNA,
               static_cast<WPARAM>(index_), reinterpret_cast<LPARAM>(&column));
}

TListColumn* TListColumns::Add() {
  columns_.push_back(std::make_unique<TListColumn>(listView_, Count()));
  columns_.back()->UpdateWindow(true);
  return columns_.back().get();
}

TListColumn* TListColumns::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
  return columns_[static_cast<std::size_t>(index)].get();
}

TListView::TListView(TComponent* owner) : TWinControl(owner) { SetBoundsFields(0, 0, 250, 150); }

TListView::~TListView() = default;

void TListView::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = WC_LISTVIEWA;
  params.Style |= LVS_REPORT;
}

void TListView::HandleCreated() {
  for (int i = 0; i < columns_.Count(); ++i) columns_.Items(i)->UpdateWindow(true);
}
