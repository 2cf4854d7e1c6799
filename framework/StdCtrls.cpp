// The standard controls over the system's window classes.
#include "framework/StdCtrls.h"

#include <algorithm>

#include "framework/DeviceContext.h"
#include "framework/Properties.h"

namespace {

bool IsLoading(const TComponent& component) {
  // While this is set, setters only store their value and leave sizing and selection to Loaded.
  return component.ComponentState().Contains(csLoading);
}

// The size AutoSize gives a label whose text measures text: an aligned label keeps
// the extent its alignment gives it (all of it when it fills the client area).
TSize AutoSizeFor(const TControl& label, TSize text, bool wordWrap) {
  // For example, text measuring 40×13 on an alTop label keeps the label's width and takes height
  // 13. An unaligned label without word wrap becomes 40×13.
  switch (label.Align()) {
    case alTop:
    case alBottom:
      return TSize{label.Width(), text.cy};
    case alLeft:
    case alRight:
      return TSize{text.cx, label.Height()};
    case alClient:
      return TSize{label.Width(), label.Height()};
    default:
      return TSize{wordWrap ? label.Width() : text.cx, text.cy};
  }
}

// What the text of a label measures in font: one line, or wrapped at width.
TSize MeasureLabelText(const TFont& labelFont, const std::string& caption, std::int32_t width,
                       UINT flags) {
  // A copy of the font: while the font changes its own handle is the old one.
  TFont font;
  font.Assign(labelFont);
  // A screen DC is enough to measure text. Without one, the size is 0×0.
  const TWindowDC screen;
  HDC dc = screen.Handle();
  if (dc == nullptr) return TSize{0, 0};
  const TSelectedObject selectFont(dc, font.Handle());
  // An empty label keeps the height of one line.
  std::string text = caption.empty() ? std::string(" ") : caption;
  // With word wrap, the label's width (at least 1) bounds each line and DT_CALCRECT finds the
  // height. Without it, the right edge starts at 0 and is widened to the single line.
  RECT r{0, 0, (flags & DT_WORDBREAK) ? std::max(width, 1) : 0, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
  return TSize{r.right - r.left, r.bottom - r.top};
}

// The lines of a string list as one text with CR LF between them (none after the last).
std::string JoinLines(const TStrings& lines) {
  std::string text = lines.Text();
  // For example, the lines "a" and "b" give "a\r\nb\r\n", trimmed to "a\r\nb". An empty list gives
  // "".
  if (text.size() >= 2) text.resize(text.size() - 2);
  return text;
}

}  // namespace

const TEnumInfo& EnumInfoOf(TAlignment) {
  // Each table is built once, on first use; it pairs the names of the published values with the
  // enum values.
  static const TEnumInfo info("TAlignment", {{"taLeftJustify", taLeftJustify},
                                             {"taRightJustify", taRightJustify},
                                             {"taCenter", taCenter}});
  return info;
}

const TEnumInfo& EnumInfoOf(TStaticBorderStyle) {
  static const TEnumInfo info(
      "TStaticBorderStyle",
      {{"sbsNone", sbsNone}, {"sbsSingle", sbsSingle}, {"sbsSunken", sbsSunken}});
  return info;
}

const TEnumInfo& EnumInfoOf(TScrollStyle) {
  static const TEnumInfo info("TScrollStyle", {{"ssNone", ssNone},
                                               {"ssHorizontal", ssHorizontal},
                                               {"ssVertical", ssVertical},
                                               {"ssBoth", ssBoth}});
  return info;
}

const TEnumInfo& EnumInfoOf(TComboBoxStyle) {
  static const TEnumInfo info(
      "TComboBoxStyle",
      {{"csDropDown", csDropDown}, {"csSimple", csSimple}, {"csDropDownList", csDropDownList}});
  return info;
}

// ---- TCustomLabel

IMPLEMENT_CLASS(TCustomLabel)
IMPLEMENT_CLASS(TLabel)

void TLabel::DescribeClass(TClassBuilder<TLabel>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Caption", "Alignment", "AutoSize", "WordWrap", "ShowAccelChar"});
}

TCustomLabel::TCustomLabel(TComponent* owner) : TWinControl(owner) {
  TControl::SetColor(clBtnFace);
  // Starts at 65×13.
  SetBoundsFields(0, 0, 65, 13);
}

void TCustomLabel::DescribeClass(TClassBuilder<TCustomLabel>& c) {
  // Hidden here; TLabel and TStaticText publish these four by name.
  c.Property("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment).Hidden();
  c.Property("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Hidden();
  c.Property("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Hidden();
  c.Property("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar)
      .Hidden();
}

void TCustomLabel::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = "STATIC";
  // Alignment picks one STATIC style. Word wrap counts only for left alignment, where it chooses
  // between SS_LEFT and SS_LEFTNOWORDWRAP.
  params.Style |= alignment_ == taCenter         ? SS_CENTER
                  : alignment_ == taRightJustify ? SS_RIGHT
                  : wordWrap_                    ? SS_LEFT
                                                 : SS_LEFTNOWORDWRAP;
  if (!showAccelChar_) params.Style |= SS_NOPREFIX;
}

// These styles are fixed when the window is created, so changing them needs a new window. A window
// is made again only if one existed and the parent has its own.
void TCustomLabel::RecreateWnd() {
  if (!HandleAllocated()) return;
  DestroyHandle();
  if (Parent() && Parent()->HandleAllocated()) HandleNeeded();
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  RecreateWnd();
}

void TCustomLabel::SetAutoSize(bool autoSize) {
  // There is no early return, so setting AutoSize to true always measures again.
  autoSize_ = autoSize;
  AdjustSize();
}

void TCustomLabel::SetWordWrap(bool wordWrap) {
  if (wordWrap == wordWrap_) return;
  wordWrap_ = wordWrap;
  // The window is made again before it is resized, so the new styles and the new size go together.
  RecreateWnd();
  AdjustSize();
}

void TCustomLabel::SetShowAccelChar(bool show) {
  if (show == showAccelChar_) return;
  showAccelChar_ = show;
  RecreateWnd();
  AdjustSize();
}

void TCustomLabel::SetText(const std::string& text) {
  TWinControl::SetText(text);
  // Text, font and the end of loading all change the measured size; AdjustSize ignores calls while
  // loading.
  AdjustSize();
}

void TCustomLabel::FontChanged() {
  TWinControl::FontChanged();
  AdjustSize();
}

void TCustomLabel::Loaded() {
  TWinControl::Loaded();
  AdjustSize();
}

void TCustomLabel::AdjustSize() {
  if (!autoSize_ || IsLoading(*this)) return;
  // The measuring flags match what CreateParams chose: DT_WORDBREAK with word wrap, and
  // DT_NOPREFIX when "&" is shown as typed.
  UINT flags = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0) | (showAccelChar_ ? 0 : DT_NOPREFIX);
  const TSize size =
      AutoSizeFor(*this, MeasureLabelText(*Font(), Caption(), Width(), flags), wordWrap_);
  // Only the size changes; Left and Top stay where they are.
  SetBounds(Left(), Top(), size.cx, size.cy);
}

// ---- TCustomGraphicLabel

IMPLEMENT_CLASS(TCustomGraphicLabel)
IMPLEMENT_CLASS(TGraphicLabel)

TCustomGraphicLabel::TCustomGraphicLabel(TComponent* owner) : TGraphicControl(owner) {
  TControl::SetColor(clBtnFace);
  // Takes the parent's color unless ParentColor is later turned off.
  SetParentColor(true);
  SetBoundsFields(0, 0, 65, 13);
}

void TGraphicLabel::DescribeClass(TClassBuilder<TGraphicLabel>& c) {
  c.Publish(kControlProperties);
  c.Publish({"Caption"});
  c.Property("Alignment", &TGraphicLabel::Alignment, &TGraphicLabel::SetAlignment);
  c.Property("AutoSize", &TGraphicLabel::AutoSize, &TGraphicLabel::SetAutoSize);
  c.Property("WordWrap", &TGraphicLabel::WordWrap, &TGraphicLabel::SetWordWrap);
  c.Property("ShowAccelChar", &TGraphicLabel::ShowAccelChar, &TGraphicLabel::SetShowAccelChar);
  c.Property("Transparent", &TGraphicLabel::Transparent, &TGraphicLabel::SetTransparent);
  c.Property("ParentColor", &TGraphicLabel::ParentColor, &TGraphicLabel::SetParentColor);
}

void TCustomGraphicLabel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  // There is no window to make again: a repaint picks up the new flags.
  Invalidate();
}

void TCustomGraphicLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  AdjustSize();
}

void TCustomGraphicLabel::SetWordWrap(bool wordWrap) {
  wordWrap_ = wordWrap;
  AdjustSize();
  Invalidate();
}

void TCustomGraphicLabel::SetShowAccelChar(bool show) {
  showAccelChar_ = show;
  AdjustSize();
  Invalidate();
}

void TCustomGraphicLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  Invalidate();
}

void TCustomGraphicLabel::SetText(const std::string& text) {
  TGraphicControl::SetText(text);
  AdjustSize();
  Invalidate();
}

void TCustomGraphicLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustSize();
}

void TCustomGraphicLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustSize();
}

UINT TCustomGraphicLabel::TextFlags() const {
  // Shared by AdjustSize and Paint, so the text is measured and drawn the same way. Without word
  // wrap the text is a single line.
  return DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE) |
         (showAccelChar_ ? 0 : DT_NOPREFIX) |
         (alignment_ == taCenter         ? DT_CENTER
          : alignment_ == taRightJustify ? DT_RIGHT
                                         : DT_LEFT);
}

void TCustomGraphicLabel::AdjustSize() {
  if (!autoSize_ || IsLoading(*this)) return;
  const TSize size =
      AutoSizeFor(*this, MeasureLabelText(*Font(), Caption(), Width(), TextFlags()), wordWrap_);
  SetBounds(Left(), Top(), size.cx, size.cy);
}

void TCustomGraphicLabel::Paint(TCanvas& canvas) {
  // The canvas is held for the whole paint.
  TCanvasLock lock(canvas);
  // A transparent label skips the fill, so whatever the parent drew stays under the text.
  if (!transparent_) {
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(Color());
    canvas.FillRect(Rect(0, 0, Width(), Height()));
  }
  const std::string text = Caption();
  // An empty caption leaves only the background.
  if (text.empty()) return;
  HDC dc = canvas.Handle();
  const TSelectedObject selectFont(dc, canvas.Font().Handle());
  // TRANSPARENT stops DrawTextA from filling behind each glyph. The old mode and color are put
  // back after drawing.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor =
      SetTextColor(dc, ColorToRGB(Enabled() ? canvas.Font().Color() : clGrayText));
  RECT r{0, 0, Width(), Height()};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFlags());
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
}

// ---- TStaticText

IMPLEMENT_CLASS(TStaticText)

void TStaticText::DescribeClass(TClassBuilder<TStaticText>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Caption", "Alignment", "AutoSize", "WordWrap", "ShowAccelChar"});
  c.Property("BorderStyle", &TStaticText::BorderStyle, &TStaticText::SetBorderStyle);
}

void TStaticText::SetBorderStyle(TStaticBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  // The border styles are fixed when the window is created, so the window is made again.
  RecreateWnd();
}

void TStaticText::CreateParams(TCreateParams& params) {
  TCustomLabel::CreateParams(params);
  // sbsSingle adds WS_BORDER and sbsSunken adds SS_SUNKEN; sbsNone adds neither.
  if (borderStyle_ == sbsSingle) params.Style |= WS_BORDER;
  if (borderStyle_ == sbsSunken) params.Style |= SS_SUNKEN;
}

// ---- TButtonControl

IMPLEMENT_CLASS(TButtonControl)

BEGIN_MESSAGE_MAP(TButtonControl)
  MESSAGE_HANDLER(CN_BASE + WM_COMMAND, CNCommand)
END_MESSAGE_MAP()

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
  TControl::SetColor(clBtnFace);
  SetTabStop(true);
}

void TButtonControl::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = "BUTTON";
}

void TButtonControl::CNCommand(TMessage& message) {
  // Only BN_CLICKED is handled; it is the single hook the subclasses implement as ButtonClicked.
  if (HIWORD(message.WParam) == BN_CLICKED) ButtonClicked();
}

// ---- TButton

IMPLEMENT_CLASS(TButton)

TButton::TButton(TComponent* owner) : TButtonControl(owner) { SetBoundsFields(0, 0, 75, 25); }

void TButton::DescribeClass(TClassBuilder<TButton>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Caption"});
  c.Property("Default", &TButton::Default, &TButton::SetDefault);
  c.Property("Cancel", &TButton::Cancel, &TButton::SetCancel);
  c.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult);
}

void TButton::CreateParams(TCreateParams& params) {
  TButtonControl::CreateParams(params);
  // Only a default button gets BS_DEFPUSHBUTTON when the window is created.
  params.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool isDefault) {
  default_ = isDefault;
  // An owner-drawn button draws its default frame itself and keeps its style.
  if (HandleAllocated() && (GetWindowLongPtrA(Handle(), GWL_STYLE) & BS_TYPEMASK) != BS_OWNERDRAW) {
    // Passing TRUE as the last argument redraws the button with its new frame.
    SendMessageA(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

void TButton::Click() {
  TButtonControl::Click();
  // mrNone leaves the form's modal result alone; any other result is passed to the parent form
  // after the base Click.
  if (modalResult_ == mrNone) return;
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
}

bool TButton::DialogKey(std::uint16_t key, bool focused) {
  // A button that cannot take focus handles no dialog key.
  if (!CanFocus()) return false;
  // Enter clicks the button when it is Default or has focus. Escape clicks it only when it is
  // Cancel. True tells the caller the key was used.
  if ((key == VK_RETURN && (default_ || focused)) || (key == VK_ESCAPE && cancel_)) {
    Click();
    return true;
  }
  return false;
}

// ---- TCheckBox

IMPLEMENT_CLASS(TCheckBox)

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) { SetBoundsFields(0, 0, 97, 17); }

void TCheckBox::DescribeClass(TClassBuilder<TCheckBox>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Caption"});
  c.Property("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment);
  c.Property("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked);
}

void TCheckBox::CreateParams(TCreateParams& params) {
  TButtonControl::CreateParams(params);
  // BS_AUTOCHECKBOX toggles itself when clicked; taLeftJustify puts the caption to the left of the
  // box.
  params.Style |= BS_AUTOCHECKBOX;
  if (alignment_ == taLeftJustify) params.Style |= BS_LEFTTEXT;
}

void TCheckBox::HandleCreated() {
  // Puts checked_ into each new window, so the state survives when the window is made again.
  SendMessageA(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::Checked() const { return checked_; }

void TCheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  if (HandleAllocated()) {
    SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  // A change made in code also fires Click, except while loading.
  if (!IsLoading(*this)) Click();
}

void TCheckBox::ButtonClicked() {
  // The system control has toggled itself already.
  checked_ = SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
  Click();
}

// ---- TRadioButton

IMPLEMENT_CLASS(TRadioButton)

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
  SetBoundsFields(0, 0, 113, 17);
}

void TRadioButton::DescribeClass(TClassBuilder<TRadioButton>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Caption"});
  c.Property("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked);
}

void TRadioButton::CreateParams(TCreateParams& params) {
  TButtonControl::CreateParams(params);
  // BS_RADIOBUTTON does not check itself; ButtonClicked sets the state through SetChecked.
  params.Style |= BS_RADIOBUTTON;
}

void TRadioButton::HandleCreated() {
  SendMessageA(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  if (HandleAllocated()) {
    SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  // Unchecking stops here, so a sibling that is unchecked below fires no Click and unchecks
  // nobody.
  if (!checked) return;
  if (TWinControl* parent = Parent()) {
    // All radio buttons with the same parent form one group. With A, B and C in a group box,
    // checking C unchecks A and B, and only C fires Click.
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i));
      if (other && other != this) other->SetChecked(false);
    }
  }
  if (!IsLoading(*this)) Click();
}

// Clicking a button that is already checked does nothing, because SetChecked returns early.
void TRadioButton::ButtonClicked() { SetChecked(true); }

// ---- TGroupBox

IMPLEMENT_CLASS(TGroupBox)

void TGroupBox::DescribeClass(TClassBuilder<TGroupBox>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Caption"});
}

BEGIN_MESSAGE_MAP(TGroupBox)
  MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgnd)
END_MESSAGE_MAP()

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
  TControl::SetColor(clBtnFace);
  SetBoundsFields(0, 0, 185, 105);
}

void TGroupBox::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = "BUTTON";
  params.Style |= BS_GROUPBOX;
  // WS_EX_CONTROLPARENT lets dialog keyboard navigation reach the controls inside the box.
  params.ExStyle |= WS_EX_CONTROLPARENT;
}

void TGroupBox::WMEraseBkgnd(TMessage& message) {
  RECT r{};
  GetClientRect(Handle(), &r);
  TBrush brush;
  brush.SetColor(Color());
  // Fills the whole client area with Color; a Result of 1 reports the background as erased.
  FillRect(reinterpret_cast<HDC>(message.WParam), &r, brush.Handle());
  message.Result = 1;
}

// ---- TCustomEdit

IMPLEMENT_CLASS(TCustomEdit)
IMPLEMENT_CLASS(TEdit)

void TEdit::DescribeClass(TClassBuilder<TEdit>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Text", "ReadOnly", "MaxLength", "BorderStyle", "OnChange"});
}

BEGIN_MESSAGE_MAP(TCustomEdit)
  MESSAGE_HANDLER(CN_BASE + WM_COMMAND, CNCommand)
END_MESSAGE_MAP()

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBoundsFields(0, 0, 121, 21);
}

void TCustomEdit::DescribeClass(TClassBuilder<TCustomEdit>& c) {
  c.Property("Text", &TCustomEdit::Text, &TCustomEdit::SetText).Hidden();
  c.Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Hidden();
  c.Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Hidden();
  c.Property("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Hidden();
  c.Event("OnChange", &TCustomEdit::OnChange).Hidden();
}

void TCustomEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = "EDIT";
  // ES_AUTOHSCROLL lets the text scroll past the right edge; any BorderStyle other than bsNone
  // adds a client edge.
  params.Style |= ES_AUTOHSCROLL;
  if (readOnly_) params.Style |= ES_READONLY;
  if (borderStyle_ != bsNone) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::HandleCreated() {
  // The limit set in code is applied to each new window; 0 gives the system's own maximum.
  SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TCustomEdit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (HandleAllocated()) SendMessageA(Handle(), EM_SETREADONLY, readOnly, 0);
}

void TCustomEdit::SetMaxLength(std::int32_t maxLength) {
  // Negative lengths are stored as 0.
  maxLength_ = std::max(maxLength, 0);
  if (HandleAllocated()) SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::CNCommand(TMessage& message) {
  // EN_CHANGE is sent for every change of the text. TMemo and TSpinEdit get their OnChange through
  // this.
  if (HIWORD(message.WParam) == EN_CHANGE) Change();
}

// ---- TMemo

IMPLEMENT_CLASS(TMemo)

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner) {
  SetBoundsFields(0, 0, 185, 89);
  // The lines_ callback is cleared in the destructor, so changes made while lines_ is torn down
  // reach no handler.
  lines_.OnChange = [this](TObject*) { LinesChanged(); };
}

TMemo::~TMemo() { lines_.OnChange = nullptr; }

void TMemo::DescribeClass(TClassBuilder<TMemo>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Text", "ReadOnly", "MaxLength", "BorderStyle", "OnChange"});
  c.Property("Lines", &TMemo::Lines);
  c.Property("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars);
  c.Property("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap);
}

void TMemo::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  // The flag inherited from the edit is cleared and put back only without word wrap; a multi-line
  // edit without it wraps at the right edge.
  params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
  params.Style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
  if (!wordWrap_) params.Style |= ES_AUTOHSCROLL;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.Style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) params.Style |= WS_HSCROLL;
}

void TMemo::SetText(const std::string& text) {
  {
    // syncing_ guards the two-way copy between lines_ and the window text: LinesChanged and Change
    // skip their copy while it is set. This keeps the lines_ notification from writing the text
    // back.
    TFlagScope syncing(syncing_);
    lines_.SetText(text);
  }
  TCustomEdit::SetText(text);
}

void TMemo::LinesChanged() {
  if (syncing_) return;
  TFlagScope syncing(syncing_);
  // Calls TWinControl::SetText and not TMemo::SetText, which would copy the text back into lines_.
  TWinControl::SetText(JoinLines(lines_));
}

void TMemo::Change() {
  // Copies typed text into lines_, except when the change came from lines_ itself, then fires
  // OnChange either way.
  if (!syncing_) {
    TFlagScope syncing(syncing_);
    lines_.SetText(GetText());
  }
  TCustomEdit::Change();
}

// ---- TListBox

IMPLEMENT_CLASS(TListBox)

BEGIN_MESSAGE_MAP(TListBox)
  MESSAGE_HANDLER(CN_BASE + WM_COMMAND, CNCommand)
END_MESSAGE_MAP()

TListBox::TListBox(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBoundsFields(0, 0, 121, 97);
  // Any change to items_ rebuilds the whole window list.
  items_.OnChange = [this](TObject*) { FillWindow(); };
}

TListBox::~TListBox() { items_.OnChange = nullptr; }

void TListBox::DescribeClass(TClassBuilder<TListBox>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Property("Items", &TListBox::Items);
  c.Property("ItemIndex", &TListBox::ItemIndex, &TListBox::SetItemIndex);
  c.Property("Sorted", &TListBox::Sorted, &TListBox::SetSorted);
}

void TListBox::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = "LISTBOX";
  // LBS_NOTIFY is needed for LBN_SELCHANGE to arrive; LBS_NOINTEGRALHEIGHT keeps the height
  // exactly as set.
  params.Style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::HandleCreated() { FillWindow(); }

void TListBox::FillWindow() {
  if (!HandleAllocated()) return;
  HWND window = Handle();
  SendMessageA(window, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < items_.Count(); ++i) {
    SendMessageA(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items_.Strings(i).c_str()));
  }
  // An index beyond the items becomes -1, except while loading, when the items may still be
  // coming. Passing -1 to LB_SETCURSEL clears the selection.
  if (itemIndex_ >= items_.Count() && !IsLoading(*this)) itemIndex_ = -1;
  SendMessageA(window, LB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
}

std::int32_t TListBox::ItemIndex() const { return itemIndex_; }

void TListBox::Loaded() {
  TWinControl::Loaded();
  SetItemIndex(itemIndex_);  // the index may have come before the items
}

void TListBox::SetItemIndex(std::int32_t index) {
  if (IsLoading(*this)) {
    itemIndex_ = index;
    return;
  }
  // For example, with 3 items an index of 5 becomes -1.
  itemIndex_ = index >= 0 && index < items_.Count() ? index : -1;
  if (HandleAllocated()) SendMessageA(Handle(), LB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
}

void TListBox::CNCommand(TMessage& message) {
  if (HIWORD(message.WParam) != LBN_SELCHANGE) return;
  // The selection made by the user is read back before Click, so handlers see it.
  itemIndex_ = static_cast<std::int32_t>(SendMessageA(Handle(), LB_GETCURSEL, 0, 0));
  Click();
}

// ---- TComboBox

IMPLEMENT_CLASS(TComboBox)

BEGIN_MESSAGE_MAP(TComboBox)
  MESSAGE_HANDLER(CN_BASE + WM_COMMAND, CNCommand)
END_MESSAGE_MAP()

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBoundsFields(0, 0, 145, 21);
  items_.OnChange = [this](TObject*) { FillWindow(); };
}

TComboBox::~TComboBox() { items_.OnChange = nullptr; }

void TComboBox::DescribeClass(TClassBuilder<TComboBox>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Property("Style", &TComboBox::Style, &TComboBox::SetStyle);
  c.Property("Items", &TComboBox::Items);
  c.Property("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex);
  c.Property("Text", &TComboBox::Text, &TComboBox::SetText);
  c.Property("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted);
  c.Property("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount);
  c.Event("OnChange", &TComboBox::OnChange);
}

std::int32_t TComboBox::DroppedHeight() const {
  // The window's height includes the drop-down list. For example, Height 21 with DropDownCount 8
  // gives 21 + 128 + 4 = 153. A csSimple box uses Height alone.
  return style_ == csSimple ? Height() : Height() + dropDownCount_ * 16 + 4;
}

void TComboBox::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = "COMBOBOX";
  params.Caption.clear();  // the text is put in once the items are there
  params.Style |= WS_VSCROLL | CBS_AUTOHSCROLL;
  params.Style |= style_ == csSimple         ? CBS_SIMPLE
                  : style_ == csDropDownList ? CBS_DROPDOWNLIST
                                             : CBS_DROPDOWN;
  params.Height = DroppedHeight();
}

void TComboBox::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                          std::int32_t height) {
  SetBoundsFields(left, top, width, height);
  if (HandleAllocated()) {
    // The window is given the height with the list, while Height keeps the closed height.
    SetWindowPos(Handle(), nullptr, Left(), Top(), Width(), DroppedHeight(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TComboBox::HandleCreated() {
  FillWindow();
  // A csDropDownList box has no edit; FillWindow has already selected itemIndex_.
  if (style_ != csDropDownList) SetWindowTextA(Handle(), text_.c_str());
}

void TComboBox::FillWindow() {
  if (!HandleAllocated()) return;
  HWND window = Handle();
  // The text is saved before CB_RESETCONTENT, which empties it.
  std::string text = GetText();
  SendMessageA(window, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < items_.Count(); ++i) {
    SendMessageA(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items_.Strings(i).c_str()));
  }
  // Same rule as the list box: an index past the items becomes -1, except while loading.
  if (itemIndex_ >= items_.Count() && !IsLoading(*this)) itemIndex_ = -1;
  if (style_ == csDropDownList) {
    SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
  } else {
    // Emptying the list empties the edit as well: the text comes back.
    SetWindowTextA(window, text.c_str());
  }
}

std::string TComboBox::GetText() const {
  // Before the window exists, text_ is the text.
  if (!HandleAllocated()) return text_;
  return TWinControl::GetText();
}

void TComboBox::SetText(const std::string& text) {
  text_ = text;
  if (IsLoading(*this)) return;  // Loaded puts it in
  if (style_ == csDropDownList) {
    // In a drop-down list the text chooses the matching item; with no match, IndexOf gives -1 and
    // the selection is cleared.
    SetItemIndex(items_.IndexOf(text));
    return;
  }
  if (HandleAllocated()) SetWindowTextA(Handle(), text.c_str());
}

std::int32_t TComboBox::ItemIndex() const {
  if (!HandleAllocated()) return itemIndex_;
  // Once the window exists, the selection is read from it: -1 when nothing is selected.
  return static_cast<std::int32_t>(
      SendMessageA(const_cast<TComboBox*>(this)->Handle(), CB_GETCURSEL, 0, 0));
}

void TComboBox::Loaded() {
  TWinControl::Loaded();
  // The index may have come before the items, the text before or after them.
  if (itemIndex_ >= 0) {
    SetItemIndex(itemIndex_);
  } else {
    SetText(text_);
  }
}

void TComboBox::SetItemIndex(std::int32_t index) {
  if (IsLoading(*this)) {
    itemIndex_ = index;
    return;
  }
  itemIndex_ = index >= 0 && index < items_.Count() ? index : -1;
  // The chosen item also becomes text_; for example, index 1 of "a", "b" makes text_ "b".
  if (itemIndex_ >= 0) text_ = items_.Strings(itemIndex_);
  if (HandleAllocated()) SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
}

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TComboBox::CNCommand(TMessage& message) {
  switch (HIWORD(message.WParam)) {
    // Typing in the edit fires only OnChange.
    case CBN_EDITCHANGE:
      Change();
      break;
    case CBN_SELCHANGE: {
      itemIndex_ = static_cast<std::int32_t>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
      // The edit shows the chosen item only after this notification: put it there
      // now so that OnChange reads the new text.
      if (itemIndex_ >= 0 && style_ != csDropDownList) {
        SetWindowTextA(Handle(), items_.Strings(itemIndex_).c_str());
      }
      // Choosing from the list fires Click and then OnChange.
      Click();
      Change();
      break;
    }
    default:
      break;
  }
}
