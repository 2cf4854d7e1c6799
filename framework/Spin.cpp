// Spin edits: an EDIT window with an up-down control inside it.
#include "framework/Spin.h"

#include <commctrl.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "framework/Properties.h"

namespace {

// The arrows' width in pixels, which is also the right margin kept clear of typed text.
constexpr int kArrowsWidth = 15;
// The child-window id given to the up-down control.
constexpr UINT kArrowsId = 1;

}  // namespace

IMPLEMENT_CLASS(TSpinEdit)

BEGIN_MESSAGE_MAP(TSpinEdit)
  MESSAGE_HANDLER(WM_NOTIFY, WMNotify)
  MESSAGE_HANDLER(WM_SIZE, WMSize)
END_MESSAGE_MAP()

TSpinEdit::TSpinEdit(TComponent* owner) : TCustomEdit(owner) { TControl::SetText("0"); }

// Adds the edit properties that TEdit publishes by name, plus the four number properties.
void TSpinEdit::DescribeClass(TClassBuilder<TSpinEdit>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Text", "ReadOnly", "MaxLength", "BorderStyle", "OnChange"});
  c.Property("MinValue", &TSpinEdit::MinValue, &TSpinEdit::SetMinValue);
  c.Property("MaxValue", &TSpinEdit::MaxValue, &TSpinEdit::SetMaxValue);
  c.Property("Increment", &TSpinEdit::Increment, &TSpinEdit::SetIncrement);
  c.Property("Value", &TSpinEdit::Value, &TSpinEdit::SetValue);
}

std::int32_t TSpinEdit::Limited(std::int64_t value) const {
  // When both limits are 0, only the int32 range applies. Otherwise, with MinValue 1 and MaxValue
  // 10, 15 gives 10 and -3 gives 1.
  if (minValue_ == 0 && maxValue_ == 0) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, minValue_, maxValue_));
}

std::int32_t TSpinEdit::Value() const {
  const std::string text = GetText();
  std::size_t begin = text.find_first_not_of(' ');
  std::size_t end = text.find_last_not_of(' ');
  // Only spaces are trimmed. Empty or all-space text counts as MinValue, without Limited.
  if (begin == std::string::npos) return minValue_;
  std::int32_t value = 0;
  const char* first = text.data() + begin;
  const char* last = text.data() + end + 1;
  auto [stop, error] = std::from_chars(first, last, value);
  // "4x", "abc" and numbers outside the int32 range all fail the parse, or stop before the end,
  // and count as MinValue. "  42 " gives 42.
  if (error != std::errc() || stop != last) return minValue_;
  return value;
}

void TSpinEdit::SetValue(std::int32_t value) {
  const std::string text = std::to_string(Limited(value));
  // Skipping unchanged text avoids writing the window text, and the change notification that
  // writing would send.
  if (text == GetText()) return;
  SetText(text);
  if (HandleAllocated()) {
    // A start equal to the end, both at the text's length, puts the caret after the number with
    // nothing selected.
    SendMessageA(Handle(), EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
  }
}

void TSpinEdit::HandleCreated() {
  TCustomEdit::HandleCreated();
  arrows_ = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, kArrowsWidth,
                            Height(), Handle(), reinterpret_cast<HMENU>(kArrowsId),
                            GetModuleHandleA(nullptr), nullptr);
  // The arrows never run out: each step is taken from their notification.
  if (arrows_) SendMessageA(arrows_, UDM_SETRANGE32, static_cast<WPARAM>(-100), 100);
  // Called at once so that the arrows and the right margin fit the new window.
  PlaceArrows();
}

void TSpinEdit::PlaceArrows() {
  if (arrows_ == nullptr) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  // Keeps the arrows against the client area's right edge at its full height.
  MoveWindow(arrows_, client.right - kArrowsWidth, 0, kArrowsWidth, client.bottom, TRUE);
  SendMessageA(Handle(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, kArrowsWidth + 1));
}

void TSpinEdit::WMSize(TMessage& message) {
  // The default handler runs first, so the client rectangle already has the new size.
  DefaultHandler(message);
  PlaceArrows();
}

void TSpinEdit::WMNotify(TMessage& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  if (header->hwndFrom != arrows_ || header->code != static_cast<UINT>(UDN_DELTAPOS)) {
    return DefaultHandler(message);
  }
  const auto* change = reinterpret_cast<const NMUPDOWN*>(message.LParam);
  // Worked in 64 bits, so INT32_MAX plus one step is clamped by Limited instead of wrapping. For
  // example, Value 5, iDelta 1 and Increment 10 give 15.
  SetValue(Limited(std::int64_t{Value()} + std::int64_t{change->iDelta} * increment_));
  message.Result = 1;  // the arrows keep their own position
}

bool TSpinEdit::KeyDown(std::uint16_t& key, TShiftState shift) {
  if (!TCustomEdit::KeyDown(key, shift)) return false;
  if (key == VK_UP || key == VK_DOWN) {
    // Down negates in 64 bits, so an Increment of INT32_MIN does not overflow.
    const std::int64_t step = key == VK_UP ? increment_ : -std::int64_t{increment_};
    SetValue(Limited(Value() + step));
    // Up and Down are consumed here: the key is cleared and false returned. Every other key gets
    // the base's answer.
    key = 0;
    return false;
  }
  return true;
}
