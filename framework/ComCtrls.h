// The common controls: progress bars, list views and page controls.
#pragma once

#include <windows.h>

#include <cstdint>

#include <string>
#include <vector>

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
