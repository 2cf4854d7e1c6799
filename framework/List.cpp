// A plain list of objects.
#include "framework/List.h"

#include <cstdint>

IMPLEMENT_CLASS(TList)

TList::~TList() = default;

// The limit is inclusive, so callers pass Count() - 1 to reach an existing item and Count() to
// allow one past the end; on an empty list Count() - 1 is -1 and every index fails.
void TList::CheckIndex(int index, int limit) const {
  if (index < 0 || index > limit) {
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
}

TObject* TList::Items(int index) const {
  CheckIndex(index, Count() - 1);
  return items_[static_cast<std::size_t>(index)];
}

void TList::Put(int index, TObject* item) {
  CheckIndex(index, Count() - 1);
  items_[static_cast<std::size_t>(index)] = item;
}

int TList::Add(TObject* item) {
  items_.push_back(item);
  return Count() - 1;
}

void TList::Insert(int index, TObject* item) {
  // With three items this accepts 0 to 3, and 3 appends, as Add does.
  CheckIndex(index, Count());
  items_.insert(items_.begin() + index, item);
}

void TList::Delete(int index) {
  CheckIndex(index, Count() - 1);
  items_.erase(items_.begin() + index);
}

// Only the first match is removed; later duplicates stay.
int TList::Remove(const TObject* item) {
  const int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

int TList::IndexOf(const TObject* item) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == item) return static_cast<int>(i);
  }
  return -1;
}
