// The common controls: progress bars and list views.
#pragma once

#include <windows.h>

#include <cstdint>

#include <string>

#include "framework/Collection.h"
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

// A list view over SysListView32; its columns are shown at once as they change.
class TListView : public TWinControl {
  DECLARE_CLASS(TListView, TWinControl)

  explicit TListView(TComponent* owner);
  ~TListView() override;
  // Publishes Columns and ViewStyle.
  static void DescribeClass(TClassBuilder<TListView>& c);

  TListColumns* Columns() { return &columns_; }
  TViewStyle ViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle style);

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;

 private:
  void FillColumns();

  TListColumns columns_;
  TViewStyle viewStyle_ = vsIcon;
};
