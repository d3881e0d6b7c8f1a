// KROFieldDescr: where a field's values come from and how wide they are.
// The base of the flat-file and matrix column descriptors and of the
// computed-field terms; its column accessors return neutral values that no
// descriptor of the system overrides (except fieldDescrType).
//
// KROOutputFieldDescr: the descriptor of a field the system creates itself
// (output fields, constants, widened fields); it carries only a width.
//
// A descriptor belongs to the field that holds it; the field deletes it
// through the virtual destructor.
#ifndef KRO_DATAMODEL_KROFIELDDESCR_H
#define KRO_DATAMODEL_KROFIELDDESCR_H

class KROFieldDescr {
 public:
  KROFieldDescr() : width(0), stateful(0) {}

  // Virtual operations in this order; subclasses append theirs after the
  // destructor.
  virtual long fieldDescrType() const { return 0; }
  virtual const char* getName() const { return nullptr; }
  virtual long getType() const { return 0; }
  virtual long getFCType() const { return 0; }
  virtual long getFSqlType() const { return 0; }
  virtual long getLength() const { return 0; }
  virtual long getScale() const { return 0; }
  virtual long getNullInd() const { return 48; }
  virtual const char* getUdtSchema() const { return nullptr; }
  virtual const char* getUdt() const { return nullptr; }
  virtual ~KROFieldDescr() {}

  // Number of characters of the field's values (KROField::getFieldWidth);
  // a field may widen itself by writing it.
  long width;
  // Non-zero for a term that keeps state from record to record.
  long stateful;
};

class KROOutputFieldDescr : public KROFieldDescr {
 public:
  // width when above 0, else 10.
  explicit KROOutputFieldDescr(long w) { width = w > 0 ? w : 10; }
  long fieldDescrType() const override { return 4; }
};

#endif  // KRO_DATAMODEL_KROFIELDDESCR_H
