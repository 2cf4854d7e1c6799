/*
 * Collects the lines of a string list and, on Windows, the items of list and combo box windows
 * into vectors. Both box readers share one loop that asks for the count, then each item's length
 * and text, through the messages passed in.
 */
#include "tests/support/Lists.h"

std::vector<std::string> LinesOf(const TStrings& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

#ifdef _WIN32

namespace {

// An item's text by the window's length and text messages; "<none>" for an index
// the window does not have.
std::string ItemText(HWND window, UINT getText, UINT getLength, int index) {
  const LRESULT length = SendMessageA(window, getLength, static_cast<WPARAM>(index), 0);
  if (length < 0) return "<none>";
  // The extra byte holds the terminating NUL the text message writes, and the resize then drops
  // it.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendMessageA(window, getText, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::vector<std::string> Items(HWND window, UINT getCount, UINT getText, UINT getLength) {
  std::vector<std::string> items;
  const LRESULT count = SendMessageA(window, getCount, 0, 0);
  for (int i = 0; i < count; ++i) items.push_back(ItemText(window, getText, getLength, i));
  return items;
}

}  // namespace

std::vector<std::string> ListBoxItems(HWND listBox) {
  return Items(listBox, LB_GETCOUNT, LB_GETTEXT, LB_GETTEXTLEN);
}

std::vector<std::string> ComboItems(HWND comboBox) {
  return Items(comboBox, CB_GETCOUNT, CB_GETLBTEXT, CB_GETLBTEXTLEN);
}

#endif
