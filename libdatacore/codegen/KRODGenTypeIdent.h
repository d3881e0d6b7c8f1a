// KRODGenTypeIdent: a type as generated code names it, with the type codes
// and passing kinds that the program writers translate into each
// language's words.
//
// A type is a code (or, for code 6, a name of its own), a passing kind that
// decides the mark written after it ("*", "&" or nothing) and a struct flag
// that puts "struct " in front. The name is an owned copy; copies of a type
// copy the name.
#ifndef KRO_CODEGEN_KRODGENTYPEIDENT_H
#define KRO_CODEGEN_KRODGENTYPEIDENT_H

// Type code of generated code. Codes 0 and 5 have no name in any language:
// a type of those codes writes nothing.
enum KRO_TYP {
  KRO_TYP_REAL = 1,
  KRO_TYP_STRING = 2,
  KRO_TYP_INT = 3,
  KRO_TYP_VOID = 4,
  KRO_TYP_NAMED = 6  // the type carries its own name
};

// How a value is passed.
enum KRO_ADDR_KIND {
  KRO_BY_VALUE = 1,
  KRO_BY_REFERENCE = 2,
  KRO_BY_POINTER = 3
};

class KRODGenTypeIdent {
 public:
  // Code 0, by value, no struct flag, no name.
  KRODGenTypeIdent();
  // A named type (code 6) with a copy of the name (null: no name).
  explicit KRODGenTypeIdent(const char* name, KRO_ADDR_KIND kind = KRO_BY_VALUE,
                            int structFlag = 0);
  // A type of the given code, without a name of its own.
  explicit KRODGenTypeIdent(KRO_TYP code, KRO_ADDR_KIND kind = KRO_BY_VALUE,
                            int structFlag = 0);
  KRODGenTypeIdent(const KRODGenTypeIdent& other);
  KRODGenTypeIdent& operator=(const KRODGenTypeIdent& other);
  ~KRODGenTypeIdent();

  // Takes every field of the other type, with a copy of its name.
  void copy(const KRODGenTypeIdent& other);

  int structFlag() const { return structFlag_; }
  KRO_TYP code() const { return code_; }
  KRO_ADDR_KIND addrKind() const { return addrKind_; }
  // The own name (code 6), or null.
  const char* name() const { return name_; }

 private:
  int structFlag_;
  KRO_TYP code_;
  KRO_ADDR_KIND addrKind_;
  char* name_;  // new[] copy, owned
};

#endif  // KRO_CODEGEN_KRODGENTYPEIDENT_H
