/*
 * Checks how the pieces of generated code are stored and copied: lists that pair a type with an
 * identifier, the types and identifiers themselves, static arrays, and the string class. The first
 * test follows a list's capacity through growth and copying. The second destroys each original
 * before it reads the copies, so shared storage would show as a read of freed memory. The third
 * reads the header of a string block directly to watch its handle count rise and fall.
 */
#include "libdatacore/codegen/KRODGenArgList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "libdatacore/codegen/KRODGenArrayInitializer.h"
#include "libdatacore/codegen/KRODGenStaticArray.h"
#include "libdatacore/codegen/KRODUStdString.h"

namespace {

TEST(KRODGenArgList, GrowsByDoublingAndCopiesItsEntries) {
  KRODGenArgList list;
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.capacity(), 0);
  // A list grows as soon as an add brings the count up to the capacity, and the new capacity is
  // twice the new count: the second entry fills 2 and gives 4, the fourth gives 8, the eighth 16.
  const int capacities[] = {2, 4, 4, 8, 8, 8, 8, 16, 16};
  for (int i = 0; i < 9; ++i) {
    std::string name = "f" + std::to_string(i);
    list.add(KRODGenTypeIdent(name.c_str()), KRODGenIdent(name.c_str()));
    EXPECT_EQ(list.capacity(), capacities[i]) << i;
  }
  // An entry of the list itself, added while the arrays move.
  KRODGenArgList self;
  self.add(KRODGenTypeIdent("T"), KRODGenIdent("x"));
  // This add takes the capacity from 2 to 4, so the arguments must be copied before the old arrays
  // are released.
  self.add(self.type(0), self.ident(0));
  EXPECT_STREQ(self.type(1).name(), "T");
  EXPECT_STREQ(self.ident(1).id(), "x");

  KRODGenArgList copied;
  copied.copy(list);
  EXPECT_EQ(copied.count(), 9);
  // A copy is sized to its 9 entries, not to the 16 of the source. The next add finds no room and
  // makes the capacity twice the new count of 10, hence 20.
  EXPECT_EQ(copied.capacity(), 9);
  copied.add(KRODGenVariable(KRODGenTypeIdent(KRO_TYP_REAL), KRODGenIdent("v")));
  EXPECT_EQ(copied.capacity(), 20);
  KRODGenArgList empty;
  copied.copy(empty);
  EXPECT_EQ(copied.count(), 0);
  EXPECT_EQ(copied.capacity(), 0);
}

// Each copy must own what it holds: the sanitizer build reads freed memory
// otherwise.
TEST(KRODGenArgList, CopiesOfTypesIdentifiersAndListsOutliveTheirOriginals) {
  std::unique_ptr<KRODGenArgList> list(new KRODGenArgList);
  list->add(KRODGenTypeIdent("KROModelInput", KRO_BY_POINTER, 1), KRODGenIdent("scope", "pf"));
  KRODGenArgList byCopy(*list);
  KRODGenArgList byAssign;
  // An entry already present must be replaced by the assignment, not added to: the count below is
  // 1.
  byAssign.add(KRODGenTypeIdent("old"), KRODGenIdent("old"));
  byAssign = *list;
  // Self-assignment must not release the entries before they have been copied.
  byAssign = byAssign;
  list.reset();
  for (const KRODGenArgList* l : {&byCopy, &byAssign}) {
    ASSERT_EQ(l->count(), 1);
    EXPECT_STREQ(l->type(0).name(), "KROModelInput");
    EXPECT_EQ(l->type(0).addrKind(), KRO_BY_POINTER);
    EXPECT_EQ(l->type(0).structFlag(), 1);
    EXPECT_STREQ(l->ident(0).name(), "pf");
    EXPECT_STREQ(l->ident(0).scope(), "scope");
    // The id leaves out the scope, which is kept apart from the name.
    EXPECT_STREQ(l->ident(0).id(), "pf");
  }

  std::unique_ptr<KRODGenTypeIdent> type(new KRODGenTypeIdent("T"));
  KRODGenTypeIdent typeCopy(*type), typeAssigned;
  typeAssigned = *type;
  typeAssigned = typeAssigned;
  type.reset();
  EXPECT_STREQ(typeCopy.name(), "T");
  EXPECT_STREQ(typeAssigned.name(), "T");

  std::unique_ptr<KRODGenIdent> ident(new KRODGenIdent("a b"));
  KRODGenIdent identCopy(*ident), identAssigned("x");
  identAssigned = *ident;
  ident.reset();
  // The id has an underscore for the blank, while the name keeps the blank.
  EXPECT_STREQ(identCopy.id(), "a_b");
  EXPECT_STREQ(identAssigned.name(), "a b");

  const double values[] = {1};
  KRODGenArrayInitializer init(1, values);
  std::unique_ptr<KRODGenStaticArray> array(new KRODGenStaticArray("T", "w", init));
  KRODGenStaticArray arrayCopy(*array);
  array.reset();
  EXPECT_STREQ(arrayCopy.name(), "w");
  EXPECT_STREQ(arrayCopy.type().name(), "T");
}

TEST(KRODUStdString, BlocksAreSharedCountedAndGuarded) {
  KRODUStdString a("abc");
  // The header is read as three ints: block[1] is the length with the terminating null, 4 for
  // "abc", and block[2] is the number of handles on the block.
  const int* block = a.header();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 33);
  EXPECT_EQ(block[1], 4);
  EXPECT_EQ(block[2], 1);
  EXPECT_STREQ(a.c_str(), "abc");
  // Index 3 is the terminating null; the guard byte follows it.
  EXPECT_EQ(a.c_str()[4], 'x');
  EXPECT_EQ(a.mylength(), 3);
  {
    KRODUStdString b(a);
    EXPECT_EQ(b.header(), block);
    EXPECT_EQ(block[2], 2);
    // Both handles are on the same block already, so one is given up and one taken and the count
    // stays 2.
    b = a;
    EXPECT_EQ(block[2], 2);
    b.append("de");  // a new block; the old one loses a handle
    EXPECT_STREQ(b.c_str(), "abcde");
    EXPECT_EQ(b.header()[2], 1);
    EXPECT_EQ(block[2], 1);
    b = a;
    EXPECT_EQ(block[2], 2);
  }
  // The destructor of b has given its handle back.
  EXPECT_EQ(block[2], 1);

  KRODUStdString empty(nullptr);
  EXPECT_EQ(empty.c_str(), nullptr);
  EXPECT_EQ(empty.mylength(), 0);
  KRODUStdString shared(empty);
  EXPECT_EQ(shared.c_str(), nullptr);
  // a gives up the last handle on its block here, and block is not read after this.
  a = empty;
  EXPECT_EQ(a.c_str(), nullptr);
  // Appending to a null string starts from nothing and gives just the added text.
  empty.append("z");
  EXPECT_STREQ(empty.c_str(), "z");
  empty.discardRef();
  EXPECT_EQ(empty.c_str(), nullptr);

  char* joined = KRODUStdString::newstrcat("ab", "cd");
  EXPECT_STREQ(joined, "abcd");
  // newstrcat hands over a plain array that the caller must release with delete[].
  delete[] joined;
}

}  // namespace
