/*
 * Checks how a data input finds its fields and hands them out, by single name, by kind and as
 * lists, and how argument texts are turned into fields or constants. The tests share one fixture
 * that fills a test source with fields whose names collide on purpose, so that each result shows
 * which kind is searched first. No records are added, so the results depend on the field lists and
 * field types alone. Output references are mostly preset to a valid field before a call, so a null
 * afterwards proves that the call wrote it.
 */
#include "libdatacore/dataaccess/KRODataInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/KROTestSource.h"

namespace {

// The names of the fields of a list, in order.
template <class F>
std::vector<std::string> names(KROArray<F*>* list) {
  // Takes ownership of the list, so it suits the freshly made lists of the getters; passing a
  // member such as src.allFields would delete the source's own list. The fields outlive the list,
  // since the next getter reads them again.
  std::vector<std::string> out;
  for (long i = 0; i < list->numberOfElements(); ++i) out.push_back(list->get(i)->name);
  delete list;
  return out;
}

using Names = std::vector<std::string>;

// Numeric fields: x continuous, y discrete numeric, u of type 3, z numeric,
// x again as discrete numeric; categorical: c, b binary, y.
struct Lookups : ::testing::Test {
  // The order of creation is the order the list getters are checked against. The continuous x must
  // come before the discrete x, or the lookups that pass over the first x would prove nothing.
  Lookups() {
    x = src.numeric("x", KRO_FIELD_CONTINUOUS);
    y = src.numeric("y", KRO_FIELD_DISCRETE_NUMERIC);
    u = src.numeric("u", KRO_FIELD_NUMERIC);
    // The type is changed after the field has joined the numeric list. So u stays a numeric field
    // for list searches but is neither continuous nor discrete in searches by type.
    u->fieldType = KRO_FIELD_UNCLASSIFIED;
    z = src.numeric("z", KRO_FIELD_NUMERIC);
    x2 = src.numeric("x", KRO_FIELD_DISCRETE_NUMERIC);
    c = src.categorical("c");
    b = src.categorical("b", KRO_FIELD_BINARY);
    yc = src.categorical("y");
  }
  static KROArray<char*> list(std::vector<const char*> texts) {
    KROArray<char*> a(nullptr, 2);
    // The cast only satisfies the element type: the texts are string literals and must not be
    // written to.
    for (const char* t : texts) a.addAsLast(const_cast<char*>(t));
    return a;
  }
  KROTestSource src;
  KRONumericField *x, *y, *u, *z, *x2;
  KROCategoricalField *c, *b, *yc;
};

TEST_F(Lookups, FindTheFirstFieldOfItsKind) {
  EXPECT_EQ(x, src.findNumField("x"));
  EXPECT_EQ(x, src.findContField("x"));
  EXPECT_EQ(x2, src.findDiscrNumField("x"));  // the continuous x is passed over
  EXPECT_EQ(nullptr, src.findContField("y"));
  EXPECT_EQ(nullptr, src.findDiscrNumField("u"));
  EXPECT_EQ(nullptr, src.findContField("u"));
  // Found because this search goes by membership in the numeric list, whereas the two searches
  // above also look at the type.
  EXPECT_EQ(u, src.findNumField("u"));
  EXPECT_EQ(y, src.findField("y"));  // numeric before categorical
  EXPECT_EQ(yc, src.findDiscrNonNumField("y"));
  EXPECT_EQ(c, src.findDiscrField("c"));
  EXPECT_EQ(x2, src.findDiscrField("x"));
  // Names are compared with regard to case, and a null name finds nothing instead of failing.
  EXPECT_EQ(nullptr, src.findField("X"));
  EXPECT_EQ(nullptr, src.findField(nullptr));
}

TEST_F(Lookups, TypedLookupsSetTheFoundReferenceAndNullTheOthers) {
  // Starts at c, so that z after the first call and null after the failed one are both seen to be
  // written.
  KROField* field = c;
  EXPECT_TRUE(src.getField("z", field));
  EXPECT_EQ(z, field);
  EXPECT_FALSE(src.getField("none", field));
  EXPECT_EQ(nullptr, field);
  KRONumericField* num = nullptr;
  // A field of type KRO_FIELD_NUMERIC counts as discrete numeric, which is why z is found here and
  // refused as continuous on the next line.
  EXPECT_TRUE(src.getDiscreteNumericField("z", num));
  EXPECT_FALSE(src.getContinuousField("z", num));
  EXPECT_EQ(nullptr, num);
  KROCategoricalField* cat = nullptr;
  EXPECT_TRUE(src.getDiscreteNonNumericField("b", cat));
  EXPECT_EQ(b, cat);

  // Continuous, else discrete.
  KRONumericField* cont = z;
  KROField* other = z;
  EXPECT_TRUE(src.getField("x", cont, other));
  EXPECT_EQ(x, cont);
  EXPECT_EQ(nullptr, other);
  EXPECT_TRUE(src.getField("c", cont, other));
  EXPECT_EQ(nullptr, cont);
  EXPECT_EQ(c, other);
  EXPECT_FALSE(src.getField("u", cont, other));  // type 3 is neither
  EXPECT_EQ(nullptr, cont);
  EXPECT_EQ(nullptr, other);

  // Continuous, then discrete numeric, then categorical.
  const struct {
    const char* name;
    int found;
    KRONumericField* cont;
    KRONumericField* discr;
    KROCategoricalField* cat;
  } cases[] = {
      {"x", 1, x, nullptr, nullptr},
      {"y", 1, nullptr, y, nullptr},
      {"c", 1, nullptr, nullptr, c},
      {"u", 0, nullptr, nullptr, nullptr},
      {"none", 0, nullptr, nullptr, nullptr},
  };
  // The three references start at fields that no row expects, so each null in the table is a null
  // set by the call. For "x" the discrete x2 is not reported besides x, and for "y" the
  // categorical y is not reported besides the numeric one: the search stops at the first kind that
  // matches.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    KRONumericField* a = z;
    KRONumericField* d = z;
    KROCategoricalField* g = b;
    EXPECT_EQ(k.found, src.getField(k.name, a, d, g));
    EXPECT_EQ(k.cont, a);
    EXPECT_EQ(k.discr, d);
    EXPECT_EQ(k.cat, g);
  }

  KRONumericField* d = nullptr;
  KROCategoricalField* g = nullptr;
  EXPECT_TRUE(src.getDiscreteField("y", d, g));
  EXPECT_EQ(y, d);
  EXPECT_EQ(nullptr, g);
  EXPECT_TRUE(src.getDiscreteField("c", d, g));
  EXPECT_EQ(nullptr, d);
  EXPECT_EQ(c, g);
  KROField* any = nullptr;
  EXPECT_TRUE(src.getDiscreteField("x", any));
  EXPECT_EQ(x2, any);
}

TEST_F(Lookups, ListGettersByKind) {
  EXPECT_EQ((Names{"x", "y", "u", "z", "x"}), names(src.getNumericFields()));
  EXPECT_EQ((Names{"x"}), names(src.getContinuousFields()));
  EXPECT_EQ((Names{"y", "z", "x"}), names(src.getDiscreteNumericFields()));
  // Here the categorical fields come first: c, b, y, then the discrete numeric y, z, x. The list
  // of all fields below has the opposite order, numeric before categorical.
  EXPECT_EQ((Names{"c", "b", "y", "y", "z", "x"}), names(src.getDiscreteFields()));
  EXPECT_EQ((Names{"c", "b", "y"}), names(src.getCategoricalFields()));
  EXPECT_EQ((Names{"c", "b", "y"}), names(src.getDiscreteNonNumericFields()));
  EXPECT_EQ((Names{"b"}), names(src.getBinaryFields()));

  // The all-fields list is empty here: numeric first, then categorical.
  EXPECT_EQ((Names{"x", "y", "u", "z", "x", "c", "b", "y"}), names(src.getFields()));
  // Once the all-fields list has an entry it is the whole answer: two fields are returned in the
  // order they were added, and the other six are left out.
  src.allFields->addAsLast(c);
  src.allFields->addAsLast(x);
  EXPECT_EQ((Names{"c", "x"}), names(src.getFields()));
}

TEST_F(Lookups, NamedListGettersKeepTheNamesOrderAndSkipUnknownNames) {
  // One unknown name and one null entry; neither may end the search, as x and c come after the
  // first of them.
  KROArray<char*> wanted = list({"z", "missing", "x", "c", nullptr});
  // Each name yields at most one field: x appears once although two fields bear that name.
  EXPECT_EQ((Names{"z", "x", "c"}), names(src.getFields(&wanted)));
  EXPECT_EQ((Names{"z", "x"}), names(src.getNumericFields(&wanted)));
  EXPECT_EQ((Names{"x"}), names(src.getContinuousFields(&wanted)));
  EXPECT_EQ((Names{"z", "x"}), names(src.getDiscreteNumericFields(&wanted)));
  // The order is that of the names, so z and x come before the categorical c, unlike in the getter
  // without names.
  EXPECT_EQ((Names{"z", "x", "c"}), names(src.getDiscreteFields(&wanted)));
  EXPECT_EQ((Names{"c"}), names(src.getDiscreteNonNumericFields(&wanted)));
  KROArray<char*> ys = list({"y"});
  KROArray<KROField*>* discrete = src.getDiscreteFields(&ys);
  ASSERT_EQ(1, discrete->numberOfElements());
  EXPECT_EQ(y, discrete->get(0));  // discrete numeric before categorical
  delete discrete;
  // A null list of names gives an empty list and not null, which names() could not take.
  EXPECT_EQ(Names{}, names(src.getFields(nullptr)));
}

TEST_F(Lookups, WholeListOperations) {
  src.allValuesAreValid(0);
  for (KROField* f : std::vector<KROField*>{x, y, u, z, x2, c, b, yc}) EXPECT_EQ(0, f->allValuesValid);
  src.allValuesAreValid(1);
  EXPECT_EQ(1, yc->allValuesValid);

  KROTestSource upper("UPPER");
  // The lists receive the same field objects and not copies, as the lookup of x2 below shows. The
  // null source that follows adds and removes nothing, so the counts stay 5 and 3.
  upper.copyFieldArraysFrom(&src);
  upper.copyFieldArraysFrom(nullptr);
  EXPECT_EQ(5, upper.numericFields->numberOfElements());
  EXPECT_EQ(3, upper.categoricalFields->numberOfElements());
  EXPECT_EQ(0, upper.allFields->numberOfElements());
  EXPECT_EQ(x2, upper.findDiscrNumField("x"));

  EXPECT_STREQ("UPPER", kroDataInputName(&upper));
  EXPECT_EQ(nullptr, kroDataInputName(nullptr));
  KRODataInput* self = nullptr;
  EXPECT_EQ(0, upper.openO(&self));
  EXPECT_EQ(&upper, self);
  EXPECT_EQ(KRO_INPUT_OPEN, kroGetState(&upper));
  EXPECT_FALSE(kroGetNextRecord(&upper));  // no records
  kroClose(&upper);
  EXPECT_EQ(KRO_INPUT_CLOSED, kroGetState(&upper));
  EXPECT_EQ(0, kroOpen(&upper));
  EXPECT_EQ(0, upper.willHandleQueryPar(nullptr));
}

TEST_F(Lookups, ArgumentFieldsAndConstants) {
  // "F" or "#" is followed by a field name, "C" by a keyword and a value. After "Ccat" exactly one
  // separator is dropped and the rest is kept with its blanks, so "Ccat:a b " gives "a b " and
  // "Ccat " gives an empty text, while "Ccat" without separator fails. "Cnum" needs no separator,
  // so "Cnumber" fails because "ber" is no number.
  const struct {
    const char* text;
    int result;
    KROField* field;     // a field of the source, else null
    bool numConstant;    // a new numeric constant of value
    double value;
    const char* catConstant;  // a new categorical constant of this text
  } cases[] = {
      {"Fx", 1, x, false, 0, nullptr},
      {"#c", 1, c, false, 0, nullptr},
      {"Fnone", 0, nullptr, false, 0, nullptr},
      {"F", 0, nullptr, false, 0, nullptr},
      {"Ccat abc", 1, nullptr, false, 0, "abc"},
      {"Ccat:a b ", 1, nullptr, false, 0, "a b "},
      {"Ccat ", 1, nullptr, false, 0, ""},
      {"Ccat", 0, nullptr, false, 0, nullptr},
      {"Cnum5", 1, nullptr, true, 5.0, nullptr},
      {"Cnum 5", 1, nullptr, true, 5.0, nullptr},
      {"Ccont -2.5  ", 1, nullptr, true, -2.5, nullptr},
      {"Cnum", 0, nullptr, false, 0, nullptr},
      {"Cnum x", 0, nullptr, false, 0, nullptr},
      {"Cnum nan", 0, nullptr, false, 0, nullptr},
      {"Cnum 1e999", 0, nullptr, false, 0, nullptr},
      {"Cnumber", 0, nullptr, false, 0, nullptr},
      {"Cstr a", 0, nullptr, false, 0, nullptr},
      {"C", 0, nullptr, false, 0, nullptr},
      {"", 0, nullptr, false, 0, nullptr},
      {nullptr, 0, nullptr, false, 0, nullptr},
  };
  // Starts as null: the first constant makes the array, and later calls append to it.
  KROArray<KROField*>* constants = nullptr;
  long made = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text != nullptr ? k.text : "(null)");
    KROField* field = z;
    EXPECT_EQ(k.result, kroGetArgumentField(&src, k.text, constants, field));
    if (k.numConstant || k.catConstant != nullptr) {
      ASSERT_NE(nullptr, constants);
      // The macro evaluates its arguments once, so made grows by one for each constant row.
      ASSERT_EQ(++made, constants->numberOfElements());
      EXPECT_EQ(constants->get(made - 1), field);
      ASSERT_NE(nullptr, field);
      if (k.numConstant) {
        EXPECT_EQ(KRO_DATA_REAL, KROGeneralField::fieldTypeToDataType(field->fieldType));
        EXPECT_EQ(k.value, field->getRealValue());
      } else {
        EXPECT_STREQ(k.catConstant, field->getStringValue());
      }
    } else {
      EXPECT_EQ(k.field, field);
      // A field of the source or a failed text must not add to the constants. The array is still
      // null during the first rows, which counts as 0.
      EXPECT_EQ(made, constants != nullptr ? constants->numberOfElements() : 0);
    }
  }

  // Numeric arguments only: fields of the numeric list and "Ccont".
  KRONumericField* num = z;
  EXPECT_EQ(1, kroGetNumericField(&src, "Fx", constants, num));
  EXPECT_EQ(x, num);
  EXPECT_EQ(0, kroGetNumericField(&src, "Fc", constants, num));
  EXPECT_EQ(nullptr, num);
  EXPECT_EQ(1, kroGetNumericField(&src, "Ccont 3", constants, num));
  ASSERT_NE(nullptr, num);
  EXPECT_EQ(3.0, num->value);
  EXPECT_EQ(++made, constants->numberOfElements());
  // "Cnum 3" is a good argument for kroGetArgumentField but not here, where "Ccont" is the one
  // keyword taken.
  for (const char* text : {"Cnum 3", "Ccat a", "Ccont", "C", ""}) {
    num = z;
    EXPECT_EQ(0, kroGetNumericField(&src, text, constants, num)) << text;
    EXPECT_EQ(nullptr, num) << text;
  }
  EXPECT_EQ(made, constants->numberOfElements());

  // The caller owns the constants as well as the array. Fields of the source, such as x for "Fx",
  // were never put into it, so none of them is deleted here.
  for (long i = 0; i < constants->numberOfElements(); ++i) delete constants->get(i);
  delete constants;
}

}  // namespace
