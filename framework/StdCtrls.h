// The standard controls over the system's window classes: labels and static
// texts (STATIC), buttons, check boxes, radio buttons and group boxes (BUTTON),
// edits and memos (EDIT), list boxes (LISTBOX) and combo boxes (COMBOBOX).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/Controls.h"
#include "framework/Forms.h"
#include "framework/Strings.h"

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TStaticBorderStyle : std::uint8_t { sbsNone, sbsSingle, sbsSunken };
enum TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TComboBoxStyle : std::uint8_t { csDropDown, csSimple, csDropDownList };
const TEnumInfo& EnumInfoOf(TAlignment);
const TEnumInfo& EnumInfoOf(TStaticBorderStyle);
const TEnumInfo& EnumInfoOf(TScrollStyle);
const TEnumInfo& EnumInfoOf(TComboBoxStyle);

// Text over a STATIC window. With AutoSize (the default) the control takes the
// size of its text in its font after every change of text, font or wrapping:
// the text's width and height on one line, or with WordWrap the height of the
// text wrapped at the current width.
class TCustomLabel : public TWinControl {
  DECLARE_CLASS(TCustomLabel, TWinControl)

  explicit TCustomLabel(TComponent* owner);
  // Publishes Alignment, AutoSize, WordWrap and ShowAccelChar.
  static void DescribeClass(TClassBuilder<TCustomLabel>& c);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  // With ShowAccelChar (the default) "&" underlines the next character.
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool show);

  void Loaded() override;
  bool TakesTabOrder() const override { return false; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void SetText(const std::string& text) override;
  void FontChanged() override;
  void AlignChanged() override { AdjustSize(); }
  // Sizes the control to its text when AutoSize is on (not while loading).
  void AdjustSize();
  // Recreates the window so that a new style takes effect.
  void RecreateWnd();

 private:
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
};

class TLabel : public TCustomLabel {
  DECLARE_CLASS(TLabel, TCustomLabel)
  using TCustomLabel::TCustomLabel;
  static void DescribeClass(TClassBuilder<TLabel>& c);
};

// A label without a window of its own: its parent paints it, so with Transparent
// whatever the parent painted shows around the text (a gradient, a picture).
// Opaque, it fills its rectangle with its Color, which is its parent's while
// ParentColor is on (the default). AutoSize works as for TLabel. Classes that
// draw their text in another way override Paint.
class TCustomGraphicLabel : public TGraphicControl {
  DECLARE_CLASS(TCustomGraphicLabel, TGraphicControl)

  explicit TCustomGraphicLabel(TComponent* owner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool show);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

  void Loaded() override;
  void Paint(TCanvas& canvas) override;

 protected:
  void SetText(const std::string& text) override;
  void FontChanged() override;
  void AlignChanged() override { AdjustSize(); }
  void AdjustSize();
  // The DrawText flags of the label's settings.
  UINT TextFlags() const;

 private:
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
  bool transparent_ = false;
};

class TGraphicLabel : public TCustomGraphicLabel {
  DECLARE_CLASS(TGraphicLabel, TCustomGraphicLabel)
  using TCustomGraphicLabel::TCustomGraphicLabel;
  // Publishes Alignment, AutoSize, WordWrap, ShowAccelChar, Transparent and
  // ParentColor.
  static void DescribeClass(TClassBuilder<TGraphicLabel>& c);
};

// A static text with an optional border.
class TStaticText : public TCustomLabel {
  DECLARE_CLASS(TStaticText, TCustomLabel)

  using TCustomLabel::TCustomLabel;
  // Publishes BorderStyle.
  static void DescribeClass(TClassBuilder<TStaticText>& c);

  TStaticBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TStaticBorderStyle style);

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  TStaticBorderStyle borderStyle_ = sbsNone;
};

// Base of the controls over BUTTON windows: a click notification is the control's
// click.
class TButtonControl : public TWinControl {
  DECLARE_CLASS(TButtonControl, TWinControl)
  DECLARE_MESSAGE_MAP()

  explicit TButtonControl(TComponent* owner);

 protected:
  void CreateParams(TCreateParams& params) override;
  // A BN_CLICKED from the window: the user clicked or pressed the space bar.
  virtual void ButtonClicked() { Click(); }
  void CNCommand(TMessage& message);
};

// A push button. A click fires OnClick, then gives the form the button's
// ModalResult when it is not mrNone. The Default button answers Enter and the
// Cancel button Escape anywhere on its form.
class TButton : public TButtonControl {
  DECLARE_CLASS(TButton, TButtonControl)

  explicit TButton(TComponent* owner);
  // Publishes Default, Cancel and ModalResult.
  static void DescribeClass(TClassBuilder<TButton>& c);

  bool Default() const { return default_; }
  void SetDefault(bool isDefault);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool cancel) { cancel_ = cancel; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }

  // Fires OnClick, then gives the form the ModalResult.
  void Click() override;
  // Enter clicks the Default button (or the focused one), Escape the Cancel
  // button, when they are shown and enabled.
  bool DialogKey(std::uint16_t key, bool focused) override;

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  bool default_ = false;
  bool cancel_ = false;
  TModalResult modalResult_ = mrNone;
};

// A check box. OnClick fires whenever Checked changes, by the user or by code
// (not while the form loads).
class TCheckBox : public TButtonControl {
  DECLARE_CLASS(TCheckBox, TButtonControl)

  explicit TCheckBox(TComponent* owner);
  // Publishes Checked and Alignment (the box on the left with taRightJustify).
  static void DescribeClass(TClassBuilder<TCheckBox>& c);

  bool Checked() const;
  void SetChecked(bool checked);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment) { alignment_ = alignment; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void ButtonClicked() override;

 private:
  bool checked_ = false;
  TAlignment alignment_ = taRightJustify;
};

// A radio button. Checking one unchecks the other radio buttons of the same
// parent; OnClick fires when it becomes checked, by the user or by code (not
// while the form loads).
class TRadioButton : public TButtonControl {
  DECLARE_CLASS(TRadioButton, TButtonControl)

  explicit TRadioButton(TComponent* owner);
  // Publishes Checked.
  static void DescribeClass(TClassBuilder<TRadioButton>& c);

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void ButtonClicked() override;

 private:
  bool checked_ = false;
};

// A frame with a caption that holds other controls.
class TGroupBox : public TWinControl {
  DECLARE_CLASS(TGroupBox, TWinControl)
  DECLARE_MESSAGE_MAP()

  explicit TGroupBox(TComponent* owner);
  static void DescribeClass(TClassBuilder<TGroupBox>& c);

 protected:
  void CreateParams(TCreateParams& params) override;
  // The system control leaves its inside unpainted: it is filled with Color.
  void WMEraseBkgnd(TMessage& message);
};

// Base of edits and memos: the EDIT window's text is the control's Text, and
// OnChange fires when it changes (by the user or by code).
class TCustomEdit : public TWinControl {
  DECLARE_CLASS(TCustomEdit, TWinControl)
  DECLARE_MESSAGE_MAP()

  explicit TCustomEdit(TComponent* owner);
  // Publishes Text, ReadOnly, MaxLength, BorderStyle and OnChange.
  static void DescribeClass(TClassBuilder<TCustomEdit>& c);

  std::string Text() const { return GetText(); }
  void SetText(const std::string& text) override { TWinControl::SetText(text); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  // The most characters the user can type; 0 for no limit.
  std::int32_t MaxLength() const { return maxLength_; }
  void SetMaxLength(std::int32_t maxLength);
  // bsSingle (the default) draws a sunken border, bsNone none.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style) { borderStyle_ = style; }

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  // Fires OnChange.
  virtual void Change();
  void CNCommand(TMessage& message);

 private:
  bool readOnly_ = false;
  std::int32_t maxLength_ = 0;
  TBorderStyle borderStyle_ = bsSingle;
};

class TEdit : public TCustomEdit {
  DECLARE_CLASS(TEdit, TCustomEdit)
  using TCustomEdit::TCustomEdit;
  static void DescribeClass(TClassBuilder<TEdit>& c);
};

// A multi-line edit whose text is kept as Lines, in step both ways: changing
// Lines rewrites the window, typing refills Lines.
class TMemo : public TCustomEdit {
  DECLARE_CLASS(TMemo, TCustomEdit)

  explicit TMemo(TComponent* owner);
  ~TMemo() override;
  // Publishes Lines, ScrollBars and WordWrap.
  static void DescribeClass(TClassBuilder<TMemo>& c);

  TStrings* Lines() { return &lines_; }
  void SetText(const std::string& text) override;
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle scrollBars) { scrollBars_ = scrollBars; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap) { wordWrap_ = wordWrap; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void Change() override;

 private:
  void LinesChanged();

  TStringList lines_;
  TScrollStyle scrollBars_ = ssNone;
  bool wordWrap_ = true;
  bool syncing_ = false;
};

// A list of texts to choose from. Items changes are shown at once; ItemIndex is
// the selected item (-1 for none); OnClick fires when the user selects an item.
class TListBox : public TWinControl {
  DECLARE_CLASS(TListBox, TWinControl)
  DECLARE_MESSAGE_MAP()

  explicit TListBox(TComponent* owner);
  ~TListBox() override;
  // Publishes Items, ItemIndex and Sorted.
  static void DescribeClass(TClassBuilder<TListBox>& c);

  TStrings* Items() { return &items_; }
  std::int32_t ItemIndex() const;
  void SetItemIndex(std::int32_t index);
  bool Sorted() const { return items_.Sorted(); }
  void SetSorted(bool sorted) { items_.SetSorted(sorted); }
  void Loaded() override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void CNCommand(TMessage& message);

 private:
  void FillWindow();

  TStringList items_;
  std::int32_t itemIndex_ = -1;
};

// An edit with a drop-down list (csDropDown), a list shown below the edit
// (csSimple), or a drop-down list without edit (csDropDownList). Text is the
// edit's text, or in csDropDownList the selected item (setting it selects the
// item of that text). OnChange fires when the user types or selects an item.
class TComboBox : public TWinControl {
  DECLARE_CLASS(TComboBox, TWinControl)
  DECLARE_MESSAGE_MAP()

  explicit TComboBox(TComponent* owner);
  ~TComboBox() override;
  // Publishes Items, ItemIndex, Style, Text, Sorted, DropDownCount and OnChange.
  static void DescribeClass(TClassBuilder<TComboBox>& c);

  TStrings* Items() { return &items_; }
  std::int32_t ItemIndex() const;
  void SetItemIndex(std::int32_t index);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style) { style_ = style; }
  std::string Text() const { return GetText(); }
  void SetText(const std::string& text) override;
  // The height is the edit's; the window reaches below it for the drop-down list.
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                 std::int32_t height) override;
  bool Sorted() const { return items_.Sorted(); }
  void SetSorted(bool sorted) { items_.SetSorted(sorted); }
  // The number of items the drop-down list shows without scrolling.
  std::int32_t DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(std::int32_t count) { dropDownCount_ = std::max(count, 1); }
  void Loaded() override;

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  std::string GetText() const override;
  virtual void Change();
  void CNCommand(TMessage& message);

 private:
  void FillWindow();
  std::int32_t DroppedHeight() const;

  TStringList items_;
  TComboBoxStyle style_ = csDropDown;
  std::int32_t itemIndex_ = -1;
  std::int32_t dropDownCount_ = 8;
};
