// A plain list of objects: references only, in the order they were added; it owns nothing.
#pragma once

#include <vector>

#include "framework/Component.h"

// Indexes are int, as in the classic lists; every index is checked and a bad one raises
// EListError "List index out of bounds (%d)". Null items are allowed here; typed lists that
// must refuse them check before Add.
class TList : public TObject {
  DECLARE_CLASS(TList, TObject)

  TList() = default;
  ~TList() override;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  TObject* Items(int index) const;
  void Put(int index, TObject* item);
  // Appends item and returns its index.
  int Add(TObject* item);
  // Inserts before index (0..Count).
  void Insert(int index, TObject* item);
  void Delete(int index);
  // Removes the first occurrence of item, found by identity; its former index, or -1.
  int Remove(const TObject* item);
  // The index of the first occurrence of item; -1 when absent.
  int IndexOf(const TObject* item) const;
  void Clear() { items_.clear(); }

 private:
  void CheckIndex(int index, int limit) const;
  std::vector<TObject*> items_;
};
