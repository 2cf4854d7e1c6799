// The plain object list: order, removal by identity, checked indexes.
#include "framework/List.h"

#include <gtest/gtest.h>

namespace {

TEST(ListTest, KeepsOrderAndRemovesByIdentity) {
  TObject a, b, c;
  TList list;
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&b), 1);
  // Inserting at 0 moves the rest along: the list becomes c, a, b and then c, a, b, a.
  list.Insert(0, &c);
  list.Add(&a);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Items(0), &c);
  EXPECT_EQ(list.IndexOf(&a), 1);
  // Only the first occurrence goes.
  EXPECT_EQ(list.Remove(&a), 1);
  EXPECT_EQ(list.IndexOf(&a), 2);
  EXPECT_EQ(list.Remove(&a), 2);
  EXPECT_EQ(list.Remove(&a), -1);
  EXPECT_EQ(list.Count(), 2);
  // Storing nullptr is allowed.
  list.Put(1, nullptr);
  EXPECT_EQ(list.Items(1), nullptr);
  EXPECT_TRUE(list.InheritsFrom<TList>());
  EXPECT_EQ(list.ClassName(), "TList");
}

TEST(ListTest, BadIndexesRaise) {
  TObject a;
  TList list;
  list.Add(&a);
  for (int index : {-1, 1, 7}) {
    SCOPED_TRACE(index);
    EXPECT_THROW(list.Items(index), EListError);
    // Items, Delete and Put take only 0 to Count - 1.
    EXPECT_THROW(list.Delete(index), EListError);
    EXPECT_THROW(list.Put(index, &a), EListError);
  }
  // Insert also accepts Count, which appends: 2 raises here, but 1 works further down.
  EXPECT_THROW(list.Insert(2, &a), EListError);
  try {
    list.Items(3);
  } catch (const EListError& e) {
    // The message names the bad index.
    EXPECT_EQ(e.Message(), "List index out of bounds (3)");
  }
  list.Insert(1, &a);
  EXPECT_EQ(list.Count(), 2);
}

}  // namespace
