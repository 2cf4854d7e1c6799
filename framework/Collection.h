// Collections: owned lists of persistent items of one class, published as one
// property ("Columns = < item ... end >" in a form description).
#pragma once

#include <memory>
#include <vector>

#include "framework/Component.h"
#include "framework/Types.h"

class TCollection;

// One item of a collection; it publishes its own properties.
class TCollectionItem : public TPersistent {
  DECLARE_CLASS(TCollectionItem, TPersistent)

  explicit TCollectionItem(TCollection& collection) : collection_(collection) {}

  TCollection& Collection() const { return collection_; }
  // The item's place in its collection.
  int Index() const;

 protected:
  // Tells the collection that this item changed.
  void Changed();

 private:
  TCollection& collection_;
};

// Items are made by the collection's class (NewItem) and owned by it.
class TCollection : public TPersistent {
  DECLARE_CLASS(TCollection, TPersistent)

  TCollection() = default;
  ~TCollection() override;

  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError "List index out of bounds (%d)" for a bad index.
  TCollectionItem* Items(int index) const;
  // Appends a new item and returns it.
  TCollectionItem* Add();
  void Delete(int index);
  void Clear();
  int IndexOf(const TCollectionItem* item) const;

  // Nested; the change notification goes out once, at the outermost EndUpdate.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

  // Told after every change outside an update block.
  TNotifyEvent OnChange;

 protected:
  virtual std::unique_ptr<TCollectionItem> NewItem() = 0;
  void Changed();

 private:
  friend class TCollectionItem;
  std::vector<std::unique_ptr<TCollectionItem>> items_;
  int updateCount_ = 0;
  bool changedInUpdate_ = false;
};
