/*
 * Checks the registry of named predicates and the comparison functions behind it. Rows of short
 * text forms become real fields, and the predicate is then looked up by name and called through
 * its function pointer. The registry is shared by the tests of the process, so the registration
 * test deletes the one predicate it adds, and the listing test looks only at the first eight
 * names.
 */
#include "libdatacore/datamodel/KROPredicate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"

namespace {

// An argument: 'n' a numeric constant of the text's value, 't' a text
// constant; a trailing '!' makes it invalid. "n3.5", "t3.50", "nX!".
std::unique_ptr<KROField> argument(const std::string& form) {
  const bool invalid = form.back() == '!';
  // The kind letter and a trailing '!' are cut off: "n3!" has length 3 and loses 2, leaving "3";
  // "t3.50" loses 1, leaving "3.50".
  const std::string text = form.substr(1, form.size() - 1 - (invalid ? 1 : 0));
  std::unique_ptr<KROField> f;
  if (form[0] == 'n')
    f = std::make_unique<KRONumericField>(std::atof(text.c_str()));
  else
    f = std::make_unique<KROCategoricalField>(text.c_str());
  if (invalid) {
    f->allValuesValid = 0;
    f->valid = 0;
  }
  return f;
}

TEST(KROPredicate, BuiltInsAreRegisteredInOrder) {
  KROArray<char*>* names = KROPredicate::getPredicateNames();
  std::vector<std::string> listed;
  for (long i = 0; i < names->numberOfElements(); ++i) listed.push_back(names->get(i));
  delete names;
  const std::vector<std::string> builtIns = {"equal", "lessp", "=", "<>", "<", "<=", ">", ">="};
  // Predicates registered after the built-ins are cut off. std::min leaves a list shorter than
  // eight as it is, where a plain resize would pad it.
  listed.resize(std::min(listed.size(), builtIns.size()));
  EXPECT_EQ(builtIns, listed);
  EXPECT_EQ(2, KROPredicate::get("lessp")->signature->get(0)->code);  // single real
  EXPECT_EQ(3, KROPredicate::get(">=")->signature->get(0)->code);     // single any
  EXPECT_EQ(2, KROPredicate::get("<>")->nbArguments);
  EXPECT_EQ(nullptr, KROPredicate::get("=="));
}

TEST(KROPredicate, BuiltInsCompare) {
  // Two numbers compare by value, so 2 < 10. A text on either side makes it a comparison of texts:
  // "2" sorts after "10", and 3.5 becomes "3.5", which is not "3.50". With an invalid argument
  // "equal", "lessp", "=" and "<=" do not hold, but "<>", ">" and ">=" do.
  const struct {
    const char* predicate;
    std::vector<std::string> args;
    int holds;
  } cases[] = {
      {"equal", {"n3", "n3"}, 1},      {"equal", {"n3", "n4"}, 0},
      {"equal", {"n3", "n3!"}, 0},     {"lessp", {"n3", "n4"}, 1},
      {"lessp", {"n4", "n3"}, 0},      {"lessp", {"n3!", "n4"}, 0},
      {"=", {"n3", "t3"}, 1},          {"=", {"n3.5", "t3.50"}, 0},
      {"=", {"t3.50", "t3.50"}, 1},    {"=", {"n3.5", "n3.50"}, 1},
      {"=", {"ta", "ta!"}, 0},         {"=", {"n3"}, 0},
      {"<>", {"n3", "n3"}, 0},         {"<>", {"n3", "n3!"}, 1},
      {"<>", {"n3", "n3", "n3"}, 1},   {"<", {"ta", "tb"}, 1},
      {"<", {"n2", "n10"}, 1},         {"<", {"t2", "t10"}, 0},
      {"<", {"n2", "t10"}, 0},         {"<=", {"tb", "tb"}, 1},
      {"<=", {"tb!", "tb"}, 0},        {">", {"n4", "n3"}, 1},
      {">", {"n3", "n3"}, 0},          {">", {"n3!", "n9"}, 1},
      {">=", {"ta", "tb"}, 0},         {">=", {"tb", "tb"}, 1},
      {">=", {"ta!", "tb"}, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<KROField>> owned;
    std::vector<KROField*> args;
    std::string shown = c.predicate;
    for (const std::string& form : c.args) {
      owned.push_back(argument(form));
      args.push_back(owned.back().get());
      shown += " " + form;
    }
    KROPredicate* p = KROPredicate::get(c.predicate);
    ASSERT_NE(nullptr, p) << c.predicate;
    EXPECT_EQ(c.holds, p->function(args.data(), static_cast<long>(args.size())) ? 1 : 0) << shown;
  }
}

int always(KROField**, long) { return 1; }

TEST(KROPredicate, RegistrationIsRefusedWithoutAMessage) {
  KROPredicate::predicateDeclarations();  // "=" is taken
  // Makes a new signature per call, because each one goes to the predicate built with it; the test
  // frees none itself.
  auto sig = [] { return KROExtendedFieldType::signature(KRO_CARD_SINGLE); };
  const struct {
    const char* name;
    KROArray<KROExtendedFieldType*>* signature;
  } refused[] = {{nullptr, sig()},
                 {"", sig()},
                 {"noSignature", nullptr},
                 {"emptySignature", new KROArray<KROExtendedFieldType*>(nullptr, 2)},
                 {"=", sig()}};
  for (const auto& c : refused) {
    // Starts at a value other than -2, so that the check proves the constructor set it.
    short rc = 0;
    auto* p = new KROPredicate(rc, c.name, always, c.signature, 1);
    EXPECT_EQ(-2, rc) << (c.name ? c.name : "(null)");
    EXPECT_EQ(nullptr, p->name);
    delete p;
  }
  EXPECT_EQ(nullptr, KROPredicate::get("noSignature"));
  // The refused "=" must not have displaced the function of the built-in.
  EXPECT_NE(always, KROPredicate::get("=")->function);

  short rc = -1;
  char name[] = "always";
  auto* p = new KROPredicate(rc, name, always, sig(), 1);
  ASSERT_EQ(0, rc);
  EXPECT_EQ(p, KROPredicate::get(name));
  // A registered predicate that is deleted leaves its place empty.
  delete p;
  EXPECT_EQ(nullptr, KROPredicate::get("always"));

  KROPredicate empty;
  EXPECT_EQ(nullptr, empty.name);
  EXPECT_EQ(nullptr, empty.function);
}

}  // namespace
