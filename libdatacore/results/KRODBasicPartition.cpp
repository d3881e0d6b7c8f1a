/*
 * Builds, checks, fills and frees the per-field statistics that describe one subset of a result's
 * records. Either empty statistics are laid out from the result's fields, then filled record by
 * record through updateStatistics and closed by completeStatistics, or finished statistics are
 * handed in and build checks them against the fields while keeping them. Position alone links a
 * statistics object to its field, so the order of the result's field lists must not change under a
 * partition. The result's partition list is shared: joinResult adds to it and the destructor
 * removes from it, so the result must still be readable when a partition is destroyed.
 */
#include "libdatacore/results/KRODBasicPartition.h"

#include <cmath>
#include <cstdio>

#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"

namespace {

// Message arguments are filled from the leading non-null texts, so a
// missing name is passed as "" to keep the arguments after it in place.
const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

// A null list counts as empty, so the loops and comparisons below need no null test of their own.
template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

// Texts of figures for message arguments.
struct Figure {
  // The text lives inside the object, so a temporary Figure in an argument list stays valid until
  // that call has returned. 40 characters hold the longest 64-bit long (20 with its sign) and the
  // longest %g text (13, as in -1.79769e+308).
  explicit Figure(long value) { std::snprintf(text, sizeof text, "%ld", value); }
  explicit Figure(double value) { std::snprintf(text, sizeof text, "%g", value); }
  char text[40];
};

// Limits of a partition and of its result match within this distance.
const double kLimitTolerance = 0.000001;

bool limitsMatch(double given, double own) {
  return std::fabs(given - own) <= kLimitTolerance;  // false for a NaN
}

}  // namespace

KRODBasicPartition::KRODBasicPartition()
    : result(nullptr), partitionName(nullptr), discreteStatistics(nullptr),
      continuousStatistics(nullptr) {}

// Because it delegates to the default constructor, the object counts as constructed before this
// body runs. An exception in the body therefore runs the destructor, and each early return leaves
// members the destructor can free.
KRODBasicPartition::KRODBasicPartition(short& rc, const char* name,
                                       KRODBasicDescrStatsResult* result_)
    : KRODBasicPartition() {
  rc = 0;
  // The name is stored before the checks because their messages quote it.
  partitionName = kroNewStr(name);
  result = result_;
  KROMsg* msg = KROMsg::getInstance();
  if (result == nullptr) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2069, orEmpty(partitionName));
    return;
  }
  if (result->initialized == 0) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2116, orEmpty(result->resultName),
                         orEmpty(partitionName));
    return;
  }
  // No check that sets rc follows, so the partition can join here, ahead of its statistics.
  joinResult();

  if (result->discreteFields != nullptr) {
    const long nD = result->discreteFields->numberOfElements();
    // Made even for zero fields, so the list is then empty rather than null; build leaves it null
    // in that case.
    discreteStatistics = new KROArray<KRODiscreteStatistics*>(nullptr, nD);
    for (long i = 0; i < nD; ++i) discreteStatistics->addAsLast(new KRODiscreteStatistics());
  }
  if (result->numericFields != nullptr) {
    const long nN = result->numericFields->numberOfElements();
    continuousStatistics = new KROArray<KROContinuousStatistics*>(nullptr, nN);
    for (long i = 0; i < nN; ++i) {
      const KRONumericField* field = result->numericFields->get(i);
      const KROContinuousStatistics* own = field != nullptr ? field->continuousStatistics : nullptr;
      KROContinuousStatistics* layout;
      if (own == nullptr) {
        // A field without statistics of its own still gets an object: leaving it out would shift
        // the later objects to the wrong fields.
        layout = new KROContinuousStatistics();
      } else if (own->bucketLimits != nullptr && own->bucketLimits->numberOfElements() > 0) {
        // Explicit bucket limits take precedence; count, width and end limits describe the layout
        // only when there are none.
        layout = new KROContinuousStatistics(own->bucketLimits, own->widthUnit);
      } else {
        layout = new KROContinuousStatistics(own->nbBuckets, own->bucketWidth, own->lowestLimit,
                                             own->highestLimit, own->widthUnit);
      }
      continuousStatistics->addAsLast(layout);
    }
  }
}

KRODBasicPartition::KRODBasicPartition(short& rc, const char* name,
                                       KRODBasicDescrStatsResult* result_,
                                       const KROArray<KROContinuousStatistics*>* contStats,
                                       const KROArray<KRODiscreteStatistics*>* discStats)
    : KRODBasicPartition() {
  // Copies only: the lists are read, never changed.
  build(rc, name, result_, const_cast<KROArray<KROContinuousStatistics*>*>(contStats),
        const_cast<KROArray<KRODiscreteStatistics*>*>(discStats), false);
}

// The Adopt tag picks this overload. Without it, the same non-const lists would convert to const
// ones and be copied.
KRODBasicPartition::KRODBasicPartition(short& rc, const char* name,
                                       KRODBasicDescrStatsResult* result_,
                                       KROArray<KROContinuousStatistics*>* contStats,
                                       KROArray<KRODiscreteStatistics*>* discStats, Adopt)
    : KRODBasicPartition() {
  build(rc, name, result_, contStats, discStats, true);
}

// The statistics kept are copies of the given ones, or with adopt the given
// objects themselves, their slots in the lists then set to null.
void KRODBasicPartition::build(short& rc, const char* name, KRODBasicDescrStatsResult* result_,
                               KROArray<KROContinuousStatistics*>* contStats,
                               KROArray<KRODiscreteStatistics*>* discStats, bool adopt) {
  // A later error overwrites the rc of an earlier one, but nothing that succeeds sets it back to
  // 0. An error anywhere thus still shows at the end, where joining is decided.
  rc = 0;
  partitionName = kroNewStr(name);
  result = result_;
  KROMsg* msg = KROMsg::getInstance();
  const char* pName = orEmpty(partitionName);
  if (result == nullptr) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2069, pName);
    return;
  }
  const char* rName = orEmpty(result->resultName);
  // This error does not stop the work: the statistics are still checked and kept, but rc keeps the
  // partition out of the result's list.
  if (result->basicStatsComplete(0) == 0) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2026, rName);
  }

  // Discrete part: one statistics object per discrete field of the result,
  // with at most as many value frequencies as the field's own.
  bool discreteFailed = false;
  const long nD = countOf(result->discreteFields);
  if (discStats == nullptr) {
    // A null list means no statistics at all, which is right for a result without discrete fields.
    if (nD > 0) {
      rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2070, pName, "0", rName, Figure(nD).text);
      discreteFailed = true;
    }
  } else {
    // Null slots are skipped before matching, and slots remembers where each object came from. A
    // list of A, null, B gives given = A, B and slots = 0, 2: B is matched with field 1, yet
    // adopting it must clear slot 2.
    KROArray<KRODiscreteStatistics*> given(nullptr, countOf(discStats));
    KROArray<long> slots(0, countOf(discStats));
    for (long i = 0; i < countOf(discStats); ++i) {
      if (discStats->get(i) != nullptr) {
        given.addAsLast(discStats->get(i));
        slots.addAsLast(i);
      }
    }
    const long c = given.numberOfElements();
    // Once the counts agree, one index i serves for both the given objects and the result's
    // fields.
    if (c != nD) {
      rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2070, pName, Figure(c).text, rName,
                           Figure(nD).text);
      discreteFailed = true;
    } else {
      for (long i = 0; i < c; ++i) {
        const KRODiscreteStatistics* stats = given.get(i);
        const KROField* field = result->discreteFields->get(i);
        const KRODiscreteStatistics* own = field != nullptr ? field->discreteStatistics : nullptr;
        const long givenCount = countOf(stats->frequencies);
        const long ownCount = own != nullptr ? countOf(own->frequencies) : 0;
        // Fewer frequencies are accepted, more are not: against 4 of the field's own, 3 pass and 5
        // fail. A field without statistics counts as 0, so only an object without frequencies
        // passes there.
        if (givenCount > ownCount) {
          rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2071,
                               orEmpty(field != nullptr ? field->name : nullptr), pName,
                               Figure(givenCount).text, rName, Figure(ownCount).text);
          discreteFailed = true;
          break;
        }
        // Made with the first object that passes, so the member stays null when none does.
        if (discreteStatistics == nullptr) {
          discreteStatistics = new KROArray<KRODiscreteStatistics*>(nullptr, c);
        }
        if (adopt) {
          discreteStatistics->addAsLast(const_cast<KRODiscreteStatistics*>(stats));
          // Cleared one by one as each object is taken. If a later object fails, each object still
          // has exactly one owner: the partition for those before it, the caller for the rest.
          discStats->replaceAtPosition(slots.get(i), nullptr);
        } else {
          discreteStatistics->addAsLast(new KRODiscreteStatistics(*stats));
        }
      }
    }
  }

  // Numeric part: one statistics object per numeric field, of the field's
  // bucket count and limits.
  bool numericFailed = false;
  // After a discrete error the numeric lists are not touched, so with adopt all continuous objects
  // stay with the caller.
  if (!discreteFailed) {
    const long nN = countOf(result->numericFields);
    if (contStats == nullptr) {
      if (nN > 0) {
        rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2072, pName, "0", rName, Figure(nN).text);
        numericFailed = true;
      }
    } else {
      KROArray<KROContinuousStatistics*> given(nullptr, countOf(contStats));
      KROArray<long> slots(0, countOf(contStats));
      for (long i = 0; i < countOf(contStats); ++i) {
        if (contStats->get(i) != nullptr) {
          given.addAsLast(contStats->get(i));
          slots.addAsLast(i);
        }
      }
      const long c = given.numberOfElements();
      if (c != nN) {
        rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2072, pName, Figure(c).text, rName,
                             Figure(nN).text);
        numericFailed = true;
      } else {
        for (long i = 0; i < c && !numericFailed; ++i) {
          const KROContinuousStatistics* stats = given.get(i);
          const KRONumericField* field = result->numericFields->get(i);
          const KROContinuousStatistics* own = field != nullptr ? field->continuousStatistics : nullptr;
          const char* fName = orEmpty(field != nullptr ? field->name : nullptr);
          const KROContinuousStatistics layout;
          // A field without statistics is compared with the default layout, the same one the
          // constructor for a statistics pass gives it.
          if (own == nullptr) own = &layout;
          // Tested in the order count, lowest, highest; only the first difference is reported, and
          // it ends the loop through numericFailed.
          if (stats->nbBuckets != own->nbBuckets) {
            rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2073, fName, pName,
                                 Figure(stats->nbBuckets).text, rName, Figure(own->nbBuckets).text);
            numericFailed = true;
          } else if (!limitsMatch(stats->lowestLimit, own->lowestLimit)) {
            rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2074, fName, pName,
                                 Figure(stats->lowestLimit).text, rName,
                                 Figure(own->lowestLimit).text);
            numericFailed = true;
          } else if (!limitsMatch(stats->highestLimit, own->highestLimit)) {
            rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2075, fName, pName,
                                 Figure(stats->highestLimit).text, rName,
                                 Figure(own->highestLimit).text);
            numericFailed = true;
          } else {
            if (continuousStatistics == nullptr) {
              continuousStatistics = new KROArray<KROContinuousStatistics*>(nullptr, c);
            }
            if (adopt) {
              continuousStatistics->addAsLast(const_cast<KROContinuousStatistics*>(stats));
              contStats->replaceAtPosition(slots.get(i), nullptr);
            } else {
              continuousStatistics->addAsLast(new KROContinuousStatistics(*stats));
            }
          }
        }
      }
    }
  }

  // Objects that fit are not enough: rc is also set when the result itself was incomplete, and the
  // partition then stays outside the list.
  if (rc == 0) joinResult();
}

KRODBasicPartition::~KRODBasicPartition() {
  // A partition that never joined is simply not found, so one left over from a failed constructor
  // can be destroyed the same way.
  if (result != nullptr && result->partitions != nullptr) {
    // Partitions are mostly destroyed last first: search from the end.
    KROArray<KRODBasicPartition*>* list = result->partitions;
    for (long i = list->numberOfElements() - 1; i >= 0; --i) {
      if (list->get(i) == this) {
        // Removal shifts the positions behind it, so the search ends here; a partition joins only
        // once.
        list->removeAtPosition(i);
        break;
      }
    }
  }
  delete[] partitionName;
  if (discreteStatistics != nullptr) {
    for (long i = 0; i < discreteStatistics->numberOfElements(); ++i) delete discreteStatistics->get(i);
    delete discreteStatistics;
  }
  if (continuousStatistics != nullptr) {
    for (long i = 0; i < continuousStatistics->numberOfElements(); ++i) {
      delete continuousStatistics->get(i);
    }
    delete continuousStatistics;
  }
}

// Needs a non-null result; both callers have returned before this point without one.
void KRODBasicPartition::joinResult() {
  if (result->partitions == nullptr) result->partitions = new KROArray<KRODBasicPartition*>(nullptr, 2);
  result->partitions->addAsLast(this);
}

void KRODBasicPartition::updateName(const char* name) {
  // Copied before the old name is freed, so the current partitionName, or a part of it, may be
  // passed in.
  char* copy = kroNewStr(name);
  delete[] partitionName;
  partitionName = copy;
}

// Reads the values the result's fields hold at this moment and counts them with weight 1. Without
// a result there are no fields to read and nothing happens.
void KRODBasicPartition::updateStatistics() {
  if (result == nullptr) return;
  for (long i = 0; i < countOf(discreteStatistics); ++i) {
    const KROField* field = result->discreteFields != nullptr ? result->discreteFields->get(i) : nullptr;
    KRODiscreteStatistics* stats = discreteStatistics->get(i);
    if (field == nullptr || stats == nullptr) continue;
    long index = 0;
    const int valid = field->getIndexValue(index);
    // An invalid value is passed on with its flag rather than skipped, which leaves its treatment
    // to the statistics object.
    stats->update(index, valid, 1);
  }
  for (long i = 0; i < countOf(continuousStatistics); ++i) {
    const KRONumericField* field = result->numericFields != nullptr ? result->numericFields->get(i) : nullptr;
    KROContinuousStatistics* stats = continuousStatistics->get(i);
    if (field == nullptr || stats == nullptr) continue;
    double value = 0.0;
    const int valid = field->getRealValue(value);
    stats->update(value, valid, 1);
  }
}

// Belongs after the last updateStatistics of a pass.
void KRODBasicPartition::completeStatistics() {
  for (long i = 0; i < countOf(discreteStatistics); ++i) {
    if (discreteStatistics->get(i) != nullptr) discreteStatistics->get(i)->isComplete = 1;
  }
  for (long i = 0; i < countOf(continuousStatistics); ++i) {
    if (continuousStatistics->get(i) != nullptr) continuousStatistics->get(i)->complete();
  }
}

// Takes the maximum because the totals may differ between fields: totals of 100, 98 and 100 give
// 100.
long KRODBasicPartition::getFrequency() const {
  long frequency = 0;
  for (long i = 0; i < countOf(discreteStatistics); ++i) {
    const KRODiscreteStatistics* stats = discreteStatistics->get(i);
    if (stats != nullptr && stats->totalFrequency > frequency) frequency = stats->totalFrequency;
  }
  for (long i = 0; i < countOf(continuousStatistics); ++i) {
    const KROContinuousStatistics* stats = continuousStatistics->get(i);
    if (stats != nullptr && stats->totalFrequency > frequency) frequency = stats->totalFrequency;
  }
  return frequency;
}
