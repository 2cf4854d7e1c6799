// String lists: TStrings' operations over its storage, and TStringList.
#include "framework/Strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "framework/Properties.h"
#include "framework/Scopes.h"

namespace {

// Folds only ASCII a-z to upper case; other bytes compare as unsigned values, and a prefix sorts
// before the longer string. Example: "abc" vs "ABD" gives -1, "ab" vs "AB" 0, "ab" vs "ABC" -1.
int CompareNoCase(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// std::string_view::compare orders by unsigned byte, like CompareNoCase; its result is reduced to
// -1, 0 or 1 so both comparisons return the same range.
int CompareExact(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Deleter for unique_ptr<FILE>, so the file is closed on every path out of LoadFromFile and
// SaveToFile, throws included; unique_ptr never calls it for null.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// ---- TStrings

IMPLEMENT_CLASS(TStrings)

TStrings::~TStrings() = default;

void TStrings::IndexError(int index) {
  throw EStringListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
}

TObject* TStrings::GetObject(int index) const {
  // The index is checked even though the base stores no objects, so Put and Move raise for a bad
  // index through this call.
  if (index < 0 || index >= GetCount()) IndexError(index);
  return nullptr;
}

void TStrings::Put(int index, const std::string& text) {
  // GetObject both validates index and keeps the object for the re-inserted line. Example: [a, b,
  // c], Put(1, "x") inserts to [a, x, b, c], then deletes index 2, leaving [a, x, c].
  TObject* object = GetObject(index);
  TUpdateScope<TStrings> update(*this);
  // Insert first: if the storage refuses the new line, the old one is still there.
  InsertObject(index, text, object);
  Delete(index + 1);
}

void TStrings::PutObject(int, TObject*) {}

void TStrings::InsertObject(int index, const std::string& text, TObject* object) {
  // One update scope around Insert and PutObject turns both changes into one notification pair.
  TUpdateScope<TStrings> update(*this);
  Insert(index, text);
  PutObject(index, object);
}

int TStrings::Add(const std::string& text) {
  int index = GetCount();
  Insert(index, text);
  return index;
}

int TStrings::AddObject(const std::string& text, TObject* object) {
  TUpdateScope<TStrings> update(*this);
  int index = Add(text);
  PutObject(index, object);
  return index;
}

void TStrings::AddStrings(const TStrings& strings) {
  TUpdateScope<TStrings> update(*this);
  // Read the count each time: strings may be this list.
  int count = strings.GetCount();
  // The count was taken before the loop, so adding a list to itself copies each original line and
  // object once and then stops.
  for (int i = 0; i < count; ++i) AddObject(strings.Get(i), strings.GetObject(i));
}

void TStrings::Move(int curIndex, int newIndex) {
  // A move to the same index returns before any check, even for an invalid index; otherwise Get
  // checks curIndex.
  if (curIndex == newIndex) return;
  if (newIndex < 0 || newIndex >= GetCount()) IndexError(newIndex);
  std::string text = Get(curIndex);
  TObject* object = GetObject(curIndex);
  TUpdateScope<TStrings> update(*this);
  // Insert the copy before deleting the original, so a refused insert loses nothing.
  if (newIndex > curIndex) {
    // Example: [a, b, c, d], Move(0, 2) inserts at 3 to give [a, b, c, a, d], then deletes 0,
    // giving [b, c, a, d]; Move(3, 1) inserts at 1, [a, d, b, c, d], then deletes 4, giving [a, d,
    // b, c].
    InsertObject(newIndex + 1, text, object);
    Delete(curIndex);
  } else {
    InsertObject(newIndex, text, object);
    Delete(curIndex + 1);
  }
}

void TStrings::Exchange(int index1, int index2) {
  TUpdateScope<TStrings> update(*this);
  // Both lines are read before either is written, and the update scope makes the four writes one
  // notification.
  std::string text1 = Get(index1);
  std::string text2 = Get(index2);
  TObject* object1 = GetObject(index1);
  TObject* object2 = GetObject(index2);
  Put(index1, text2);
  PutObject(index1, object2);
  Put(index2, text1);
  PutObject(index2, object1);
}

void TStrings::Assign(const TPersistent& source) {
  const auto* strings = dynamic_cast<const TStrings*>(&source);
  if (strings == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Assigning a list to itself would otherwise Clear it before copying, leaving it empty.
  if (strings == this) return;
  TUpdateScope<TStrings> update(*this);
  Clear();
  AddStrings(*strings);
}

int TStrings::IndexOf(std::string_view text) const {
  int count = GetCount();
  for (int i = 0; i < count; ++i) {
    // The base search always folds ASCII case; TStringList replaces it with one that honours
    // CaseSensitive.
    if (CompareNoCase(Get(i), text) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
  int count = GetCount();
  for (int i = 0; i < count; ++i) {
    if (GetObject(i) == object) return i;
  }
  return -1;
}

bool TStrings::Equals(const TStrings& other) const {
  int count = GetCount();
  if (count != other.GetCount()) return false;
  for (int i = 0; i < count; ++i) {
    // Texts compare exactly, case included; objects are ignored.
    if (Get(i) != other.Get(i)) return false;
  }
  return true;
}

std::string TStrings::Names(int index) const {
  std::string line = Get(index);
  // Example: "Key=a=b" gives name "Key" and value "a=b"; a line without "=" has neither, and
  // IndexOfName skips it.
  std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

int TStrings::IndexOfName(std::string_view name) const {
  int count = GetCount();
  for (int i = 0; i < count; ++i) {
    std::string line = Get(i);
    std::size_t eq = line.find('=');
    if (eq != std::string::npos && CompareNoCase(std::string_view(line).substr(0, eq), name) == 0) {
      return i;
    }
  }
  return -1;
}

std::string TStrings::Values(std::string_view name) const {
  int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

std::string TStrings::ValueFromIndex(int index) const {
  std::string line = Get(index);
  std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

void TStrings::SetValue(std::string_view name, std::string_view value) {
  int index = IndexOfName(name);
  // An absent name with an empty value changes nothing.
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (index >= 0) {
    Put(index, line);
  } else {
    Add(line);
  }
}

std::string TStrings::Text() const {
  std::string text;
  int count = GetCount();
  for (int i = 0; i < count; ++i) {
    // An empty list gives an empty string; one empty line gives just CR LF.
    text += Get(i);
    text += "\r\n";
  }
  return text;
}

void TStrings::SetText(std::string_view text) {
  TUpdateScope<TStrings> update(*this);
  Clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    // CR directly followed by LF counts as one break. Example: "a\r\nb\n\nc" gives a, b, an empty
    // line and c, while "\r\n" alone gives one empty line.
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      Add(std::string(text.substr(pos)));
      break;
    }
    Add(std::string(text.substr(pos, end - pos)));
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
}

std::string TStrings::CommaText() const {
  std::string out;
  int count = GetCount();
  for (int i = 0; i < count; ++i) {
    std::string line = Get(i);
    // A lone empty line is quoted, because empty text reads back as no lines. Among several lines,
    // an empty one is written as nothing between commas and still reads back. Example: lines a b
    // and c give "a b",c.
    bool quote = line.empty() && count == 1;
    for (char c : line) {
      if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"') quote = true;
    }
    if (i > 0) out += ',';
    if (!quote) {
      out += line;
      continue;
    }
    out += '"';
    for (char c : line) {
      // Each quote in a quoted line is doubled, so say "hi" is written as "say ""hi""".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

void TStrings::SetCommaText(std::string_view text) {
  TUpdateScope<TStrings> update(*this);
  Clear();
  // Outside quotes any byte at or below space, control characters included, separates items, and
  // blanks around commas are dropped. Example: a b,c gives a, b and c; a,,b gives a, an empty item
  // and b.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < text.size() && blank(text[pos])) ++pos;
  };
  skipBlanks();
  while (pos < text.size()) {
    std::string item;
    if (text[pos] == '"') {
      ++pos;
      while (pos < text.size()) {
        if (text[pos] == '"') {
          // A doubled quote inside quotes stands for one quote; a quote that is never closed runs
          // to the end of the text.
          if (pos + 1 < text.size() && text[pos + 1] == '"') {
            item += '"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        item += text[pos++];
      }
    } else {
      while (pos < text.size() && !blank(text[pos]) && text[pos] != ',') item += text[pos++];
    }
    Add(item);
    skipBlanks();
    if (pos < text.size() && text[pos] == ',') {
      ++pos;
      skipBlanks();
      // A comma at the very end stands for one more, empty, item.
      if (pos >= text.size()) Add("");
    }
  }
}

void TStrings::LoadFromStream(TStream& stream) {
  // Only the bytes after the current position are read; a position at or past the end gives an
  // empty list.
  std::int64_t left = stream.Size() - stream.Position();
  if (left < 0) left = 0;
  // ReadBuffer takes an int32 count, so anything larger is refused before allocating.
  if (left > std::numeric_limits<std::int32_t>::max()) throw EReadError("Stream read error");
  std::string text(static_cast<std::size_t>(left), '\0');
  // The read finishes before SetText, so a read error leaves the lines unchanged.
  if (left > 0) stream.ReadBuffer(text.data(), static_cast<std::int32_t>(left));
  SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const {
  std::string text = Text();
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw EWriteError("Stream write error");
  }
  if (!text.empty()) stream.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
  if (!file) {
    throw EFOpenError(Format("Cannot open file \"%s\". %s",
                             {std::string_view(fileName), std::string_view(std::strerror(errno))}));
  }
  std::string text;
  char buffer[16384];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
  // fread returning 0 means either the end or an error; ferror tells them apart.
  if (std::ferror(file.get())) throw EReadError("Stream read error");
  SetText(text);
}

void TStrings::SaveToFile(const std::string& fileName) const {
  // The text is built before fopen truncates the file, so a throw from Get leaves the file as it
  // was.
  std::string text = Text();
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "wb"));
  if (!file) {
    throw EFCreateError(
        Format("Cannot create file \"%s\". %s",
               {std::string_view(fileName), std::string_view(std::strerror(errno))}));
  }
  // fflush pushes the buffered bytes out, so a write failure is raised here as EWriteError.
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
      std::fflush(file.get()) != 0) {
    throw EWriteError("Stream write error");
  }
}

void TStrings::BeginUpdate() {
  // The state changes while the count is still 0, so the list's notification fires.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (updateCount_ == 0) return;
  // Decrementing first means SetUpdateState(false) runs with the count at 0, so the list's Changed
  // passes its check.
  if (--updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// ---- TStringList

IMPLEMENT_CLASS(TStringList)

TStringList::~TStringList() = default;

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? CompareExact(a, b) : CompareNoCase(a, b);
}

std::string TStringList::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)].text;
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)].object;
}

void TStringList::Put(int index, const std::string& text) {
  // Replacing the text could break the order Find's binary search needs, so it is refused;
  // PutObject below is allowed, since objects do not affect order.
  if (sorted_) throw EStringListError("Operation not allowed on sorted string list");
  CheckIndex(index);
  Changing();
  items_[static_cast<std::size_t>(index)].text = text;
  Changed();
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  Changing();
  items_[static_cast<std::size_t>(index)].object = object;
  Changed();
}

// The list's own operations never call each other's virtual versions, so a subclass
// that overrides one sees exactly the calls made to it.
void TStringList::Insert(int index, const std::string& text) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted string list");
  // index may equal Count, which appends.
  if (index < 0 || index > GetCount()) IndexError(index);
  InsertItem(index, text, nullptr);
}

void TStringList::InsertObject(int index, const std::string& text, TObject* object) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted string list");
  if (index < 0 || index > GetCount()) IndexError(index);
  InsertItem(index, text, object);
}

// Callers check the index and the sorted rule; AddItem uses this to place a line in a sorted list,
// where Insert itself is refused.
void TStringList::InsertItem(int index, const std::string& text, TObject* object) {
  Changing();
  items_.insert(items_.begin() + index, Item{text, object});
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  items_.erase(items_.begin() + index);
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list fires no notifications.
  if (items_.empty()) return;
  Changing();
  items_.clear();
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  // Text and object move together in one Changing/Changed pair, without going through Put.
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
  Changed();
}

int TStringList::Add(const std::string& text) { return AddItem(text, nullptr); }

int TStringList::AddObject(const std::string& text, TObject* object) {
  return AddItem(text, object);
}

int TStringList::AddItem(const std::string& text, TObject* object) {
  int index = GetCount();
  // Example: sorted, case-insensitive [a, b, b, c] adding B: Find gives 1. dupIgnore returns 1
  // unchanged; dupAccept steps to 3 and gives [a, b, b, B, c]. On a miss, Find's index is already
  // the insertion point. An unsorted list appends and ignores Duplicates.
  if (sorted_) {
    if (Find(text, index)) {
      if (duplicates_ == dupIgnore) return index;
      if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
      // dupAccept: after the equal lines already there, so equal lines keep their order.
      while (index < GetCount() &&
             CompareStrings(items_[static_cast<std::size_t>(index)].text, text) == 0) {
        ++index;
      }
    }
  }
  InsertItem(index, text, object);
  return index;
}

bool TStringList::Find(std::string_view text, int& index) const {
  if (!sorted_) {
    for (int i = 0; i < GetCount(); ++i) {
      if (CompareStrings(items_[static_cast<std::size_t>(i)].text, text) == 0) {
        index = i;
        return true;
      }
    }
    // A miss reports Count, where Add would append.
    index = GetCount();
    return false;
  }
  // The first of equal lines.
  int low = 0;
  int high = GetCount();
  // A lower-bound search: low ends at the first line not less than text. Example: [a, c, e] and d:
  // mid 1 (c < d) sets low 2, mid 2 (e) sets high 2, so index 2 and false.
  while (low < high) {
    int mid = low + (high - low) / 2;
    if (CompareStrings(items_[static_cast<std::size_t>(mid)].text, text) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  index = low;
  return low < GetCount() && CompareStrings(items_[static_cast<std::size_t>(low)].text, text) == 0;
}

int TStringList::IndexOf(std::string_view text) const {
  int index;
  // The linear search on an unsorted list also uses CompareStrings, so IndexOf honours
  // CaseSensitive either way.
  return Find(text, index) ? index : -1;
}

void TStringList::Sort() {
  Changing();
  // Runs and notifies even when the lines are already in order.
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
    return CompareStrings(a.text, b.text) < 0;
  });
  Changed();
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
  // Fewer than two lines return without notifications.
  if (GetCount() < 2) return;
  Changing();
  // Sort an index permutation so the comparison can look at the lines by index.
  std::vector<int> order(items_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  // items_ stays untouched while compare runs, so the indexes it receives refer to the original
  // order; the lines are rebuilt in sorted order afterwards.
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(items_[static_cast<std::size_t>(i)]);
  items_ = std::move(sorted);
  Changed();
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  // Sorting happens before the flag is set; switching off keeps the current order.
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  caseSensitive_ = caseSensitive;
  // Order depends on the comparison: exact comparison puts B (66) before b (98), where folding
  // treats them as equal. A sorted list is re-sorted so Find's binary search stays valid.
  if (sorted_) Sort();
}

void TStringList::Changing() {
  // Suppressed inside a BeginUpdate/EndUpdate block, where SetUpdateState sends a single pair
  // instead.
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) {
    // BeginUpdate calls this while the count is still 0 and EndUpdate after it is back to 0, so
    // OnChanging and OnChange each fire once per outermost block, even if nothing inside it
    // changed.
    Changing();
  } else {
    Changed();
  }
}
