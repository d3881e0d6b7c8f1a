// The growable array: init value standing in for missing slots, growth by
// doubling, insertion and removal rules, copies, class elements.
#include "libdatacore/foundation/KROArray.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <vector>

#include "libdatacore/foundation/KROString.h"

namespace {

std::vector<long> contents(const KROArray<long>& a) {
  std::vector<long> v;
  for (long i = 0; i < a.numberOfElements(); ++i) v.push_back(a.get(i));
  return v;
}

KROArray<long>* arrayOf(long init, const std::vector<long>& values) {
  auto* a = new KROArray<long>(init, 0);
  for (long v : values) a->addAsLast(v);
  return a;
}

TEST(KROArray, EmptyArrayReadsInitValueEverywhere) {
  KROArray<long> a(7, 0);
  EXPECT_EQ(a.size(), 2);
  EXPECT_EQ(a.numberOfElements(), 0);
  EXPECT_EQ(a.get(0), 7);
  EXPECT_EQ(a.get(-1), 7);
  EXPECT_EQ(&a[5], &a[-3]);  // both the init value member
  EXPECT_EQ(a[5], 7);
}

TEST(KROArray, InsertPastTheEndLeavesInitValueGap) {
  KROArray<long> a(-1, 2);
  a.addAtPosition(5, 9);
  EXPECT_EQ(a.size(), 8);
  EXPECT_EQ(a.numberOfElements(), 6);
  EXPECT_EQ(contents(a), (std::vector<long>{-1, -1, -1, -1, -1, 9}));
  for (long i = 6; i < a.size(); ++i) EXPECT_EQ(a.array()[i], -1);  // new slots hold init
  a.addAtPosition(1, 4);
  EXPECT_EQ(contents(a), (std::vector<long>{-1, 4, -1, -1, -1, -1, 9}));
  a.addAtPosition(-1, 3);  // ignored
  EXPECT_EQ(a.numberOfElements(), 7);
  // A position no buffer can reach fails before anything is allocated.
  EXPECT_THROW(a.addAtPosition(LONG_MAX, 1), std::bad_alloc);
  EXPECT_THROW(a.grow(LONG_MAX), std::bad_alloc);
  EXPECT_EQ(a.numberOfElements(), 7);
  EXPECT_EQ(a.size(), 8);
  // The same on an empty array, where the slot count itself would overflow.
  KROArray<long> empty(0, 2);
  EXPECT_THROW(empty.addAtPosition(LONG_MAX, 1), std::bad_alloc);
  EXPECT_THROW(empty.replaceAtPosition(LONG_MAX, 1), std::bad_alloc);
  EXPECT_EQ(empty.numberOfElements(), 0);
  EXPECT_EQ(empty.size(), 2);
}

TEST(KROArray, AppendingManyKeepsOrderAndDoubles) {
  KROArray<long> a(0, 2);
  for (long i = 1; i <= 1000; ++i) a.addAsLast(i);
  EXPECT_EQ(a.numberOfElements(), 1000);
  EXPECT_EQ(a.size(), 1024);
  EXPECT_EQ(a.get(499), 500);
  EXPECT_EQ(a.find(1000), 999);
  EXPECT_EQ(a.find(0), -1);
}

TEST(KROArray, RemovalRules) {
  struct Case {
    const char* what;
    long init;
    std::vector<long> before;
    long position;
    long removed;
    std::vector<long> after;
  };
  const Case cases[] = {
      {"last element drops trailing init values", 0, {1, 0, 0, 5}, 3, 5, {1}},
      {"inner element shifts the rest down", 0, {1, 2, 3}, 0, 1, {2, 3}},
      {"inner removal keeps trailing init values", 0, {1, 2, 0}, 1, 2, {1, 0}},
      {"out of range changes nothing", 0, {1, 2}, 2, 0, {1, 2}},
      {"negative changes nothing", 9, {1, 2}, -1, 9, {1, 2}},
      {"only element", 0, {4}, 0, 4, {}},
  };
  for (const Case& c : cases) {
    KROArray<long>* a = arrayOf(c.init, c.before);
    EXPECT_EQ(a->removeAtPosition(c.position), c.removed) << c.what;
    EXPECT_EQ(contents(*a), c.after) << c.what;
    const bool inRange = c.position >= 0 && c.position < static_cast<long>(c.before.size());
    if (inRange) {
      EXPECT_EQ(a->array()[c.before.size() - 1], c.init) << c.what;  // freed slot
    }
    delete a;
  }
}

TEST(KROArray, RemoveInitValuesKeepsOrder) {
  KROArray<long>* a = arrayOf(0, {0, 3, 0, 4, 0, 0});
  a->removeInitValues();
  EXPECT_EQ(contents(*a), (std::vector<long>{3, 4}));
  delete a;
}

TEST(KROArray, ReplaceAtPosition) {
  KROArray<long>* a = arrayOf(0, {1, 2});
  EXPECT_EQ(a->replaceAtPosition(-1, 5), 0);
  EXPECT_EQ(contents(*a), (std::vector<long>{1, 2}));
  EXPECT_EQ(a->replaceAtPosition(1, 7), 2);
  EXPECT_EQ(a->replaceAtPosition(4, 8), 0);  // count + 2: appended with a gap
  EXPECT_EQ(contents(*a), (std::vector<long>{1, 7, 0, 0, 8}));
  delete a;
}

TEST(KROArray, RemoveAllKeepsBuffer) {
  KROArray<long>* a = arrayOf(-1, {1, 2, 3});
  const long capacity = a->size();
  a->removeAll();
  EXPECT_EQ(a->numberOfElements(), 0);
  EXPECT_EQ(a->size(), capacity);
  for (long i = 0; i < capacity; ++i) EXPECT_EQ(a->array()[i], -1);
  delete a;
}

TEST(KROArray, AppendOtherAndItself) {
  KROArray<long>* a = arrayOf(0, {1, 2, 3});
  KROArray<long>* b = arrayOf(0, {4, 5});
  a->append(b);
  a->append(nullptr);
  EXPECT_EQ(contents(*a), (std::vector<long>{1, 2, 3, 4, 5}));
  b->append(b);
  EXPECT_EQ(contents(*b), (std::vector<long>{4, 5, 4, 5}));
  delete a;
  delete b;
}

TEST(KROArray, CopyHasOwnBuffer) {
  KROArray<long> empty(3, 10);
  KROArray<long> emptyCopy(empty);
  EXPECT_EQ(emptyCopy.size(), 2);
  EXPECT_EQ(emptyCopy.initValue(), 3);

  KROArray<long>* a = arrayOf(0, {1, 2, 3, 4, 5});
  KROArray<long> copy(*a);
  EXPECT_EQ(copy.size(), 5);
  a->replaceAtPosition(0, 9);
  delete a;
  EXPECT_EQ(contents(copy), (std::vector<long>{1, 2, 3, 4, 5}));
  copy.addAsLast(6);
  EXPECT_EQ(copy.size(), 10);
}

TEST(KROArray, StringElementsShareAndSurviveShifts) {
  KROArray<KROString> a(KROString(""), 0);
  a.addAsLast("b");
  a.addAtPosition(0, "a");
  a.addAtPosition(4, "e");
  EXPECT_EQ(a.numberOfElements(), 5);
  EXPECT_STREQ(a.get(0).c_str(), "a");
  EXPECT_STREQ(a.get(1).c_str(), "b");
  EXPECT_STREQ(a.get(2).c_str(), "");
  EXPECT_STREQ(a[4].c_str(), "e");
  EXPECT_EQ(a.find("e"), 4);
  KROArray<KROString> copy(a);
  EXPECT_STREQ(a.removeAtPosition(0).c_str(), "a");
  EXPECT_STREQ(copy.get(0).c_str(), "a");
  EXPECT_STREQ(a.get(0).c_str(), "b");
}

TEST(KROArray, PointersAreComparedByAddress) {
  int x = 1;
  int y = 1;
  KROArray<int*> a(nullptr, 2);
  a.addAsLast(&x);
  EXPECT_EQ(a.find(&y), -1);
  EXPECT_EQ(a.find(&x), 0);
  EXPECT_EQ(a.get(3), nullptr);
}

}  // namespace
