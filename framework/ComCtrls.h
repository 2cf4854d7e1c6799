// The common controls: progress bars and list views.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Controls.h"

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

class TListView;

// One column of a list view: its caption and width, shown at once when changed.
class TListColumn : public TPersistent {
  DECLARE_CLASS(TListColumn, TPersistent)

  TListColumn(TListView& listView, int index) : listView_(listView), index_(index) {}

  int Index() const { return index_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  std::int32_t Width() const { return width_; }
  void SetWidth(std::int32_t width);

 private:
  friend class TListView;
  friend class TListColumns;
  void UpdateWindow(bool insert) const;

  TListView& listView_;
  int index_;
  std::string caption_;
  std::int32_t width_ = 50;
};

// The columns of a list view, in order. For now they are made in code only (a form
// description cannot list them yet).
class TListColumns {
 public:
  explicit TListColumns(TListView& listView) : listView_(listView) {}

  TListColumn* Add();
  int Count() const { return static_cast<int>(columns_.size()); }
  // Raises EListError "List index out of bounds (%d)".
  TListColumn* Items(int index) const;

 private:
  TListView& listView_;
  std::vector<std::unique_ptr<TListColumn>> columns_;
};

// A list view in report style over SysListView32, showing its columns' headers.
class TListView : public TWinControl {
  DECLARE_CLASS(TListView, TWinControl)

  explicit TListView(TComponent* owner);
  ~TListView() override;

  TListColumns* Columns() { return &columns_; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;

 private:
  TListColumns columns_{*this};
};
