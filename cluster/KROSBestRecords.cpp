/*
 * Keeps the highest-scoring records in a list whose links are slot numbers, not pointers.
 * addRecord finds the place of a new score by walking down from the head, then either makes a
 * buffer in the next free slot or refills the lowest record's buffer and moves it. Both ways copy
 * the current field values through fill, so the fields must still hold the record when addRecord
 * is called. The head and tail buffers stay in place for the object's whole life, which spares
 * linkBefore the cases of an empty end.
 */
#include "cluster/KROSBestRecords.h"

#include <cmath>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

// Frees the texts but leaves their pointers in the array, so a caller must empty or delete the
// array straight afterwards.
void releaseTexts(KROArray<char*>* texts) {
  if (texts == nullptr) return;
  for (long i = 0; i < texts->numberOfElements(); ++i) delete[] texts->get(i);
}

// Appends the current values of numeric fields; a missing value is 0.0.
void takeNumeric(KROArray<KRONumericField*>* fields, KROArray<double>& values,
                 KROArray<int>& valid) {
  if (fields == nullptr) return;
  // Each field adds one entry to both arrays, even when missing, so index i means the same field
  // in values and valid.
  for (long i = 0; i < fields->numberOfElements(); ++i) {
    const KRONumericField* field = fields->get(i);
    if (field != nullptr && field->validity()) {
      values.addAsLast(field->getRealValue());
      valid.addAsLast(1);
    } else {
      values.addAsLast(0.0);
      valid.addAsLast(0);
    }
  }
}

}  // namespace

KROSBestRecords::KROSBestRecords() : count(0) {
  for (KROSRecordBuffer*& slot : slots) slot = nullptr;
  // The infinite scores put the two ends outside the finite scores; their buffers hold empty
  // arrays because no field lists are given.
  slots[cvHead] = constructRecordBuffer(HUGE_VAL, nullptr, nullptr, nullptr);
  try {
    slots[cvTail] = constructRecordBuffer(-HUGE_VAL, nullptr, nullptr, nullptr);
  } catch (...) {
    releaseRecordBuffer(slots[cvHead]);  // no destructor for a constructor that throws
    throw;
  }
  slots[cvHead]->next = cvTail;
  slots[cvTail]->previous = cvHead;
}

KROSBestRecords::~KROSBestRecords() {
  // Slots not yet filled are null, which releaseRecordBuffer accepts.
  for (KROSRecordBuffer* slot : slots) releaseRecordBuffer(slot);
}

void KROSBestRecords::releaseRecordBuffer(KROSRecordBuffer* buffer) {
  if (buffer == nullptr) return;
  releaseTexts(buffer->categoricalValues);
  delete buffer->categoricalValues;
  delete buffer->discreteNumericValues;
  delete buffer->continuousValues;
  delete buffer->categoricalValid;
  delete buffer->discreteNumericValid;
  delete buffer->continuousValid;
  delete buffer;
}

void KROSBestRecords::fill(KROArray<KROCategoricalField*>* categorical,
                           KROArray<KRONumericField*>* discreteNumeric,
                           KROArray<KRONumericField*>* continuous, KROSRecordBuffer& buffer) {
  if (categorical != nullptr) {
    for (long i = 0; i < categorical->numberOfElements(); ++i) {
      const KROCategoricalField* field = categorical->get(i);
      // A valid value whose text cannot be had is kept as missing.
      const char* text =
          (field != nullptr && field->validity()) ? field->getStringValue() : nullptr;
      buffer.categoricalValues->addAsLast(text != nullptr ? kroNewStr(text) : nullptr);
      buffer.categoricalValid->addAsLast(text != nullptr ? 1 : 0);
    }
  }
  takeNumeric(discreteNumeric, *buffer.discreteNumericValues, *buffer.discreteNumericValid);
  takeNumeric(continuous, *buffer.continuousValues, *buffer.continuousValid);
}

KROSRecordBuffer* KROSBestRecords::constructRecordBuffer(
    double score, KROArray<KROCategoricalField*>* categorical,
    KROArray<KRONumericField*>* discreteNumeric, KROArray<KRONumericField*>* continuous) {
  // Without a field list the arrays get room for 4 entries but stay empty.
  const long cat = categorical ? categorical->numberOfElements() : 4;
  const long disc = discreteNumeric ? discreteNumeric->numberOfElements() : 4;
  const long cont = continuous ? continuous->numberOfElements() : 4;
  // The array pointers start as null so that releaseRecordBuffer can clean up after a failure at
  // any step below.
  KROSRecordBuffer* buffer =
      new KROSRecordBuffer{score, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1, -1};
  try {
    buffer->categoricalValues = new KROArray<char*>(nullptr, cat);
    buffer->discreteNumericValues = new KROArray<double>(0.0, disc);
    buffer->continuousValues = new KROArray<double>(0.0, cont);
    buffer->categoricalValid = new KROArray<int>(0, cat);
    buffer->discreteNumericValid = new KROArray<int>(0, disc);
    buffer->continuousValid = new KROArray<int>(0, cont);
    fill(categorical, discreteNumeric, continuous, *buffer);
  } catch (...) {
    releaseRecordBuffer(buffer);  // what was made so far
    throw;
  }
  return buffer;
}

void KROSBestRecords::constructRecordBuffer(double score,
                                            KROArray<KROCategoricalField*>* categorical,
                                            KROArray<KRONumericField*>* discreteNumeric,
                                            KROArray<KRONumericField*>* continuous,
                                            KROSRecordBuffer& buffer) {
  buffer.score = score;
  // The texts are freed while the array still lists them; after removeAll their pointers could no
  // longer be reached.
  releaseTexts(buffer.categoricalValues);
  buffer.categoricalValues->removeAll();
  buffer.discreteNumericValues->removeAll();
  buffer.continuousValues->removeAll();
  buffer.categoricalValid->removeAll();
  buffer.discreteNumericValid->removeAll();
  buffer.continuousValid->removeAll();
  fill(categorical, discreteNumeric, continuous, buffer);
}

// Slot s must not be linked elsewhere, and r must not be the head, which has no previous slot. The
// old neighbour is read first because the last assignment overwrites it.
void KROSBestRecords::linkBefore(int s, int r) {
  const int before = slots[r]->previous;
  slots[s]->previous = before;
  slots[s]->next = r;
  slots[before]->next = s;
  slots[r]->previous = s;
}

void KROSBestRecords::addRecord(double score, KROArray<KROCategoricalField*>* categorical,
                                KROArray<KRONumericField*>* discreteNumeric,
                                KROArray<KRONumericField*>* continuous) {
  if (count == 0) {
    slots[1] = constructRecordBuffer(score, categorical, discreteNumeric, continuous);
    slots[1]->previous = cvHead;
    slots[1]->next = cvTail;
    slots[cvHead]->next = 1;
    slots[cvTail]->previous = 1;
    count = 1;
    return;
  }
  const int lowest = slots[cvTail]->previous;
  // An equal score passes: with five records and a lowest score of 1.0, a new 1.0 replaces the
  // lowest while 0.9 is dropped.
  if (count == cvMaxRecords && score < slots[lowest]->score) return;
  int r = slots[cvHead]->next;
  while (r != cvTail && !(score >= slots[r]->score)) r = slots[r]->next;
  if (count < cvMaxRecords) {
    // Counted only once made: new may throw.
    slots[count + 1] = constructRecordBuffer(score, categorical, discreteNumeric, continuous);
    ++count;
    linkBefore(count, r);
    return;
  }
  // The place r was found before this call, which overwrites the lowest record's score and values.
  constructRecordBuffer(score, categorical, discreteNumeric, continuous, *slots[lowest]);
  // The refilled buffer already stands between its upper neighbour and the tail, so its links are
  // right.
  if (r == lowest) return;
  // Takes the slot off the end and links it in before r. With slots 3 (5.0), 1 (4.0), 2 (3.0), 5
  // (2.0), 4 (1.0), a score of 4.5 refills slot 4, makes slot 5 the last and gives the order 3, 4,
  // 1, 2, 5.
  const int above = slots[lowest]->previous;
  slots[above]->next = cvTail;
  slots[cvTail]->previous = above;
  linkBefore(lowest, r);
}
