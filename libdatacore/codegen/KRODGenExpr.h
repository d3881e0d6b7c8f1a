// KRODGenExpr: base of the expression objects that a caller builds and hands
// to a program writer (KRODGenProgram) to be written as code.
//
// Every expression carries a validity tag: 44 from its constructor until its
// destructor sets it to 0. The writer checks the tag before it writes an
// expression, so that a destroyed or never built one is noticed.
#ifndef KRO_CODEGEN_KRODGENEXPR_H
#define KRO_CODEGEN_KRODGENEXPR_H

class KRODGenProgram;

// The validity tag, in a base without virtual functions, so that reading it
// never goes through the expression's class: the sanitizer build rightly
// rejects any call on a destroyed polymorphic object.
class KRODGenExprTag {
 public:
  static const int kValidTag = 44;
  bool tagIsValid() const { return tag_ == kValidTag; }

 protected:
  KRODGenExprTag() : tag_(kValidTag) {}
  KRODGenExprTag(const KRODGenExprTag&) : tag_(kValidTag) {}
  KRODGenExprTag& operator=(const KRODGenExprTag&) { return *this; }
  ~KRODGenExprTag() = default;

  int tag_;
};

class KRODGenExpr : public KRODGenExprTag {
 public:
  KRODGenExpr() = default;
  KRODGenExpr(const KRODGenExpr&) = default;
  KRODGenExpr& operator=(const KRODGenExpr&) = default;

  // Writes the expression's text through the writer.
  virtual void writeTo(KRODGenProgram& program) const = 0;
  // 1 for an array initializer; isArray2 is 1 for an initializer of
  // initializers.
  virtual int isArray() const { return 0; }
  virtual int isArray2() const { return 0; }
  virtual ~KRODGenExpr();
  // True while the tag is 44.
  virtual bool invariant() const { return tagIsValid(); }

  // The tag read in place, without any call on the expression itself, so
  // that also an expression whose destructor has run can be looked at.
  static bool hasValidTag(const KRODGenExpr& expr) {
    const KRODGenExprTag& tag = expr;
    return tag.tagIsValid();
  }
};

#endif  // KRO_CODEGEN_KRODGENEXPR_H
