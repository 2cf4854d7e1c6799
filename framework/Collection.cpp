// Collections: owned lists of persistent items of one class.
#include "framework/Collection.h"

#include "framework/Properties.h"

IMPLEMENT_CLASS(TCollectionItem)
IMPLEMENT_CLASS(TCollection)

int TCollectionItem::Index() const { return collection_.IndexOf(this); }

// Passes the change on to the collection, so an item's change also waits for the end of an update
// block.
void TCollectionItem::Changed() { collection_.Changed(); }

// Clearing the handler first means no OnChange handler runs while the items are destroyed.
TCollection::~TCollection() { OnChange = nullptr; }

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
  return items_[static_cast<std::size_t>(index)].get();
}

TCollectionItem* TCollection::Add() {
  items_.push_back(NewItem());
  Changed();
  return items_.back().get();
}

void TCollection::Delete(int index) {
  // Items raises EListError for a bad index before erase touches the vector.
  Items(index);  // checks the index
  items_.erase(items_.begin() + index);
  Changed();
}

void TCollection::Clear() {
  // Clearing an empty collection sends no notification.
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

int TCollection::IndexOf(const TCollectionItem* item) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

void TCollection::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate does nothing; the flag is reset before the handler
  // runs, so any change the handler makes notifies again.
  if (updateCount_ > 0 && --updateCount_ == 0 && changedInUpdate_) {
    changedInUpdate_ = false;
    if (OnChange) OnChange(this);
  }
}

void TCollection::Changed() {
  // Inside an update block a change is only recorded, for EndUpdate to report.
  if (updateCount_ > 0) {
    changedInUpdate_ = true;
    return;
  }
  if (OnChange) OnChange(this);
}
