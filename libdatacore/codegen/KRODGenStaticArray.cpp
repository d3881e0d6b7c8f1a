/*
 * Assembles a C static array definition from a type, a name and a borrowed initializer, and writes
 * it as one statement. The brackets stay empty, so the C compiler takes the length from the
 * initializer.
 */
#include "libdatacore/codegen/KRODGenStaticArray.h"

#include "libdatacore/codegen/KRODGenProgram.h"
#include "libdatacore/codegen/KRODUStdString.h"

namespace {
// newstr would turn null into an empty text; the test keeps null as null.
char* copyOrNull(const char* s) { return s != nullptr ? KRODUStdString::newstr(s) : nullptr; }
}  // namespace

KRODGenStaticArray::KRODGenStaticArray(const KRODGenVariable& variable,
                                       const KRODGenArrayInitializer& init)
    : type_(variable.type()), name_(copyOrNull(variable.ident().id())), init_(init) {}

KRODGenStaticArray::KRODGenStaticArray(const char* typeName, const char* name,
                                       const KRODGenArrayInitializer& init)
    : type_(typeName), name_(copyOrNull(name)), init_(init) {}

// Needed because a memberwise copy would share name_ and both destructors would delete it.
KRODGenStaticArray::KRODGenStaticArray(const KRODGenStaticArray& other)
    : KRODGenExpr(other), type_(other.type_), name_(copyOrNull(other.name_)), init_(other.init_) {}

KRODGenStaticArray::~KRODGenStaticArray() { delete[] name_; }

void KRODGenStaticArray::writeTo(KRODGenProgram& program) const {
  program << "static " << program.typenam2(type_) << " " << name_ << "[] = " << init_ << ";\n";
}
