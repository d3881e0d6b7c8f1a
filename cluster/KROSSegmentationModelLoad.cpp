// Loading a stored clustering model: the legacy model file (the clustering
// result's text, then the similarity-matrix section), and building the
// model from the clustering result.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <locale>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "cluster/KROSimilarityMatrix.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroModelFields.h"
#include "cluster/kroOwned.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUFile.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODCluster.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "libdatacore/results/kroResultText.h"

namespace {

template <class T>
long elements(const KROArray<T>* array) {
  return array != nullptr ? array->numberOfElements() : 0;
}

template <class T>
void releaseWithElements(KROArray<T*>*& array) {
  if (array == nullptr) return;
  for (long i = 0; i < array->numberOfElements(); ++i) delete array->get(i);
  delete array;
  array = nullptr;
}

KROMsg* msg() { return KROMsg::getInstance(); }

std::string realText(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.16g", v);
  return text;
}

// ---- The similarity-matrix section -------------------------------------------
//
// It follows the clustering result's text in a legacy model file of version
// 6.2 and later: a count of matrices, then per matrix the name of an active
// categorical or discrete numeric field on a line of its own (blank lines
// skipped, blanks around the name dropped), the matrix size n, and n rows
// holding the lower triangle of the value similarities by value index, row
// i giving elements (i, 0) .. (i, i):
//
//   1
//   COLOR
//   3
//   1.0
//   0.5 1.0
//   0.0 0.0 1.0
//
// The numbers are read one after the other (white space between them is
// free); after the count, the size and each row one character, the line
// end, is skipped. Cells are similarities: finite and within [0, 1].
class SectionReader {
 public:
  SectionReader(std::istream& in, const char* file) : in_(in), file_(file), bound_(in) {}

  // End of input where the count would be: 0 matrices.
  bool count(long& n) {
    in_ >> std::ws;
    if (in_.peek() == std::char_traits<char>::eof()) {
      n = 0;
      return true;
    }
    // Every entry needs a name line and a size line.
    return number(n) && bound_.fits(n, 4) && skip();
  }

  // The next non-blank line, trimmed; false at the end of input.
  bool name(std::string& text) {
    std::string line;
    while (std::getline(in_, line)) {
      const char* blanks = " \t\r";
      const std::string::size_type first = line.find_first_not_of(blanks);
      if (first == std::string::npos) continue;
      text = line.substr(first, line.find_last_not_of(blanks) - first + 1);
      return true;
    }
    return false;
  }

  // A matrix size whose n rows the rest of the input can hold.
  bool size(long& n) {
    // The cells of n rows, n(n+1)/2, must fit a long.
    const long largest = 3037000499L;
    return number(n) && n <= largest && bound_.fits(n * (n + 1) / 2, 2) && skip();
  }

  // Rows 0 .. n-1 into cells (packed by row), or dropped with cells null.
  bool rows(long n, std::vector<double>* cells) {
    if (cells) cells->reserve(static_cast<std::size_t>(n * (n + 1) / 2));
    for (long i = 0; i < n; ++i) {
      for (long j = 0; j <= i; ++j) {
        double x = 0.0;
        in_ >> x;
        if (in_.fail() || !std::isfinite(x) || x < 0.0 || x > 1.0) return false;
        if (cells) cells->push_back(x);
      }
      in_.get();
    }
    return true;
  }

  // Warning 3150 with the file and the field (or "0"): rc 1.
  short malformed(const char* field) {
    return msg()->iexception(1, KRO_COMP_KERNEL, 3150, file_, field ? field : "0");
  }

 private:
  // A decimal integer of 0 or more, ended by white space or the end.
  bool number(long& n) {
    in_ >> n;
    if (in_.fail() || n < 0) return false;
    const int next = in_.peek();
    return next == std::char_traits<char>::eof() || std::isspace(next);
  }
  bool skip() {
    in_.get();
    return true;
  }

  std::istream& in_;
  const char* file_;
  KRODStreamBound bound_;
};

// Reads the section into the model's catSimilarityMatrices and
// discNumSimilarityMatrices. A malformed count, size or cell, or input
// ending inside a matrix, gives 3150 and ends the reading (the matrix being
// read is dropped); a matrix of the wrong size gives 3150 and is read and
// dropped; a matrix for a field that is no active categorical or discrete
// numeric field is read and dropped silently; a second matrix for a field
// replaces the first, with 3150. 0, or 1 after a warning.
short readSimilarityMatrices(KROSSegmentationModel& model, std::istream& in, const char* file) {
  SectionReader reader(in, file);
  short rc = 0;
  long count = 0;
  if (!reader.count(count)) return reader.malformed(nullptr);
  for (long e = 0; e < count; ++e) {
    std::string name;
    if (!reader.name(name)) return KROMsg::combineRc(rc, reader.malformed(nullptr));
    long c = -1, d = -1;
    findCatField(name.c_str(), model.activeCatFields, c);
    if (c < 0) findNumField(name.c_str(), model.activeDiscNumFields, d);
    long n = 0;
    if (!reader.size(n)) return KROMsg::combineRc(rc, reader.malformed(name.c_str()));
    KROField* field = c >= 0 ? static_cast<KROField*>(model.activeCatFields->get(c))
                      : d >= 0 ? static_cast<KROField*>(model.activeDiscNumFields->get(d))
                               : nullptr;
    if (field == nullptr) {
      if (!reader.rows(n, nullptr)) return KROMsg::combineRc(rc, reader.malformed(name.c_str()));
      continue;
    }
    if (n != field->numberOfValues()) {
      rc = KROMsg::combineRc(rc, reader.malformed(name.c_str()));
      if (!reader.rows(n, nullptr)) return rc;
      continue;
    }
    std::vector<double> cells;
    if (!reader.rows(n, &cells)) return KROMsg::combineRc(rc, reader.malformed(name.c_str()));

    auto matrix = std::make_unique<KROSimilarityMatrix>(field);
    for (long i = 0, at = 0; i < n; ++i)
      for (long j = 0; j <= i; ++j) matrix->setElement(i, j, cells[static_cast<std::size_t>(at++)]);
    KROArray<KROSimilarityMatrix*>*& list =
        c >= 0 ? model.catSimilarityMatrices : model.discNumSimilarityMatrices;
    const long index = c >= 0 ? c : d;
    if (list == nullptr)
      list = new KROArray<KROSimilarityMatrix*>(
          nullptr, c >= 0 ? elements(model.activeCatFields) : elements(model.activeDiscNumFields));
    const bool twice = list->get(index) != nullptr;
    kroPut(*list, index, std::move(matrix));
    if (twice) rc = KROMsg::combineRc(rc, reader.malformed(name.c_str()));
  }
  return rc;
}

// A distance unit that can be used: finite and above 0.
bool usableUnit(double u) { return std::isfinite(u) && u > 0.0; }

// 0.5 x the standard deviation; 3106 and 0.001 when that is 0 (or cannot be
// used).
double unitFromVariance(double variance, short& rc) {
  const double u = 0.5 * std::sqrt(variance);
  if (usableUnit(u)) return u;
  rc = KROMsg::combineRc(rc, msg()->iexception(1, KRO_COMP_KERNEL, 3106));
  return 0.001;
}

// A field weight that can be used: finite and 0 or more; else 3151 and 1.0.
double checkedWeight(const char* field, double w, short& rc) {
  if (std::isfinite(w) && w >= 0.0) return w;
  const std::string value = realText(w);
  rc = KROMsg::combineRc(rc, msg()->iexception(1, KRO_COMP_KERNEL, 3151, field ? field : "",
                                              value.c_str()));
  return 1.0;
}

KRO_WeightingType checkedType(KRO_WeightingType t) {
  return (t >= KRO_WEIGHTING_NONE && t <= KRO_WEIGHTING_COMP_PROB) ? t : KRO_WEIGHTING_NONE;
}

// The entries of a result list at the given positions; def for every
// entry when the result has no such list.
template <class T>
KROArray<T>* pick(const KROArray<T>* from, const KROArray<long>* positions, T def) {
  auto* out = new KROArray<T>(def, elements(positions));
  for (long i = 0; i < elements(positions); ++i)
    out->addAsLast(from != nullptr ? from->get(positions->get(i)) : def);
  return out;
}

}  // namespace

long KROSSegmentationModel::resultListPosition(long position, long activeBefore) const {
  return inputFileName != nullptr ? position : activeBefore;
}

short KROSSegmentationModel::loadModelV6(const char* fileName, KRODClusteringResult*& result,
                                         int complete) {
  kroReplaceText(inputFileName, kroNewStr(fileName ? fileName : ""));
  short rc = readResultStatistics(result, 0);
  if (rc < 0) return rc;
  rc = KROMsg::combineRc(rc, loadModelFromResult(result));
  if (complete == 0 || rc < 0) return rc;
  return KROMsg::combineRc(rc, completeModel(result));
}

short KROSSegmentationModel::loadModelXML(KRODMemData document, const KROLangContext* context,
                                          KRODClusteringResult*& result, int complete) {
  kroReplaceText(inputFileName, nullptr);
  modelDocument = document;
  langContext = context;
  short rc = readResultStatistics(result, 0);
  if (rc < 0) return rc;
  rc = KROMsg::combineRc(rc, loadModelFromResult(result));
  if (complete == 0 || rc < 0) return rc;
  return KROMsg::combineRc(rc, completeModel(result));
}

short KROSSegmentationModel::readResultStatistics(KRODClusteringResult*& result, int) {
  short rc = 0;
  std::unique_ptr<KRODClusteringResult> read;
  std::streampos sectionAt = -1;
  const bool fromFile = inputFileName != nullptr;
  if (fromFile) {
    std::ifstream in(inputFileName, std::ios::in | std::ios::binary);
    read.reset(new KRODClusteringResult(rc, in, inputFileName));
    in.get();  // the line end of the clustering section's last line
    if (in.good()) sectionAt = in.tellg();
  } else {
    // The document and the language context are read here only: the
    // caller may free both once the load has returned.
    read.reset(new KRODClusteringResult());
    rc = read->loadResults(modelDocument, langContext);
  }
  if (rc < 0) return msg()->iexception(-2, KRO_COMP_KERNEL, 3112);
  KRODClusteringResult* r = read.get();

  resultVersion = r->formatVersion;
  if (resultVersion <= 6.1) {
    outlierTreatment = KRO_OUTLIER_AS_MISSING;
    msg()->iexception(1, KRO_COMP_KERNEL, 3149);
  } else {
    outlierTreatment = r->outlierTreatment;
  }
  rc = loadAllFieldsFromResult(r);
  const long nDisc = elements(activeDiscNumFields);
  const long nCont = elements(activeContFields);

  // The similarity-matrix section, unless an embedded data sample starts
  // where it would.
  if (fromFile && resultVersion >= 6.2 && sectionAt != std::streampos(-1)) {
    std::ifstream in(inputFileName, std::ios::in | std::ios::binary);
    in.imbue(std::locale::classic());
    in.seekg(sectionAt);
    bool before = true;
    if (elements(r->offsets) > 0)
      before = KROUFile::tellgLine(in) < r->offsets->get(0) + r->offsetBase;
    if (in.good() && before) rc = KROMsg::combineRc(rc, readSimilarityMatrices(*this, in, inputFileName));
  }

  // Distance units: a stored unit that is not above 0 (-1.0 for "none") is
  // computed from the field's statistics, as is every unit of a kind the
  // result holds none of.
  const KROArray<double>* discUnits = r->discrFieldDistanceUnits;
  const KROArray<double>* contUnits = r->contFieldDistanceUnits;
  bool units = discUnits != nullptr || contUnits != nullptr;
  if (!units && (nDisc > 0 || nCont > 0)) {
    rc = KROMsg::combineRc(rc, msg()->iexception(1, KRO_COMP_KERNEL, fromFile ? 3147 : 3148));
    units = true;
  }
  if (units) {
    kroReplace(discDistanceUnits, new KROArray<double>(0.0, nDisc));
    kroReplace(contDistanceUnits, new KROArray<double>(0.0, nCont));
    for (long i = 0; i < nDisc; ++i) {
      double u = discUnits ? discUnits->get(discNumUnitPositions->get(i)) : -1.0;
      if (!usableUnit(u)) {
        long count = 0;
        double mean = 0.0, variance = 0.0, minimum = 0.0, maximum = 0.0;
        const KRONumericField* f = activeDiscNumFields->get(i);
        if (f != nullptr) f->numericStats(count, mean, variance, minimum, maximum);
        u = unitFromVariance(variance, rc);
      }
      discDistanceUnits->addAsLast(u);
    }
    for (long i = 0; i < nCont; ++i) {
      double u = contUnits ? contUnits->get(contListPositions->get(i)) : -1.0;
      if (!usableUnit(u)) {
        const KRONumericField* f = activeContFields->get(i);
        const double variance =
            (f && f->continuousStatistics) ? f->continuousStatistics->getVariance() : 0.0;
        u = unitFromVariance(variance, rc);
      }
      contDistanceUnits->addAsLast(u);
    }
  }

  // Field weights and value weighting types; results before 6.1 take them
  // from the mining parameters, which a model for application has not.
  fieldWeighting = 0;
  valueWeighting = 0;
  if (resultVersion >= 6.1) {
    const KROArray<double>* dw = r->discrFieldWeights;
    const KROArray<double>* cw = r->contFieldWeights;
    if (dw != nullptr || cw != nullptr) {
      fieldWeighting = 1;
      // A kind without weights in the result weighs 1.
      kroReplace(discNumFieldWeights, pick(dw, discNumListPositions, 1.0));
      kroReplace(catFieldWeights, pick(dw, catListPositions, 1.0));
      kroReplace(contFieldWeights, pick(cw, contListPositions, 1.0));
      auto check = [&rc](KROArray<double>* weights, auto* fields) {
        for (long i = 0; i < elements(weights); ++i) {
          const auto* f = fields->get(i);
          weights->replaceAtPosition(
              i, checkedWeight(f ? f->name : nullptr, weights->get(i), rc));
        }
      };
      check(discNumFieldWeights, activeDiscNumFields);
      check(catFieldWeights, activeCatFields);
      check(contFieldWeights, activeContFields);
    }
    const KROArray<KRO_WeightingType>* dt = r->discrValueWeightingTypes;
    const KROArray<KRO_WeightingType>* ct = r->contValueWeightingTypes;
    if (dt != nullptr || ct != nullptr) {
      valueWeighting = 1;
      kroReplace(discNumWeightingTypes, pick(dt, discNumListPositions, KRO_WEIGHTING_NONE));
      kroReplace(catWeightingTypes, pick(dt, catListPositions, KRO_WEIGHTING_NONE));
      kroReplace(contWeightingTypes, pick(ct, contListPositions, KRO_WEIGHTING_NONE));
      for (KROArray<KRO_WeightingType>* types :
           {discNumWeightingTypes, catWeightingTypes, contWeightingTypes})
        for (long i = 0; i < types->numberOfElements(); ++i)
          types->replaceAtPosition(i, checkedType(types->get(i)));
    }
  }
  result = read.release();
  return rc;
}

short KROSSegmentationModel::loadAllFieldsFromResult(KRODClusteringResult* result) {
  const long nDiscrete = elements(result->discreteFields);
  const long nNumeric = elements(result->numericFields);
  kroReplace(activeContFields, new KROArray<KRONumericField*>(nullptr, nNumeric));
  kroReplace(supplContFields, new KROArray<KRONumericField*>(nullptr, nNumeric));
  kroReplace(activeDiscNumFields, new KROArray<KRONumericField*>(nullptr, nDiscrete));
  kroReplace(supplDiscNumFields, new KROArray<KRONumericField*>(nullptr, nDiscrete));
  kroReplace(activeCatFields, new KROArray<KROCategoricalField*>(nullptr, nDiscrete));
  kroReplace(supplCatFields, new KROArray<KROCategoricalField*>(nullptr, nDiscrete));
  kroReplace(catListPositions, new KROArray<long>(0, nDiscrete));
  kroReplace(discNumListPositions, new KROArray<long>(0, nDiscrete));
  kroReplace(discNumUnitPositions, new KROArray<long>(0, nDiscrete));
  kroReplace(contListPositions, new KROArray<long>(0, nNumeric));

  // Discrete fields: discrete numeric ones (type 2, and a numeric field not
  // yet classified, type 4, which is no categorical field) and categorical
  // ones, active or supplementary by their usage indicator.
  long activeBefore = 0, numericBefore = 0, activeNumericBefore = 0;
  for (long i = 0; i < nDiscrete; ++i) {
    KROField* field = result->discreteFields->get(i);
    if (field == nullptr) continue;
    const bool active = elements(result->discreteIndicators) <= i ||
                        result->discreteIndicators->get(i) >= 0;
    auto* numeric = dynamic_cast<KRONumericField*>(field);
    auto* categorical = dynamic_cast<KROCategoricalField*>(field);
    if (numeric != nullptr) {
      if (active) {
        activeDiscNumFields->addAsLast(numeric);
        discNumListPositions->addAsLast(resultListPosition(i, activeBefore));
        discNumUnitPositions->addAsLast(resultListPosition(numericBefore, activeNumericBefore));
      } else {
        supplDiscNumFields->addAsLast(numeric);
      }
      if (field->fieldType == KRO_FIELD_DISCRETE_NUMERIC) {
        ++numericBefore;
        if (active) ++activeNumericBefore;
      }
    } else if (categorical != nullptr) {
      if (active) {
        activeCatFields->addAsLast(categorical);
        catListPositions->addAsLast(resultListPosition(i, activeBefore));
      } else {
        supplCatFields->addAsLast(categorical);
      }
    }
    if (active) ++activeBefore;
  }
  activeBefore = 0;
  for (long i = 0; i < nNumeric; ++i) {
    KRONumericField* field = result->numericFields->get(i);
    if (field == nullptr) continue;
    const bool active =
        elements(result->numericIndicators) <= i || result->numericIndicators->get(i) >= 0;
    if (active) {
      activeContFields->addAsLast(field);
      contListPositions->addAsLast(resultListPosition(i, activeBefore));
      ++activeBefore;
    } else {
      supplContFields->addAsLast(field);
    }
  }
  return 0;
}

short KROSSegmentationModel::loadModelFromResult(KRODClusteringResult* result) {
  calculateScoreBuckets();
  calculateSimilarityMatrices();
  short rc = readValueMapping(result);
  if (valueWeighting == 1) calculateValueWeights();
  rc = KROMsg::combineRc(rc, buildSegments(result));
  maxNumberOfClusters = elements(segments);
  // The segments keep the sums that make scoring a record cheaper, now that
  // matrices, weights and integral tables are in place.
  for (long k = 0; k < elements(segments); ++k) segments->get(k)->keepScoreSums();
  currentRecord.reserve(elements(activeCatFields), elements(activeDiscNumFields),
                        elements(activeContFields));
  constructArraysOfStatistics();
  constructGlobalSegment();
  // Scoring reads tables laid out once for the segments as loaded.
  scoreTables.prepare(*this);
  return rc;
}

short KROSSegmentationModel::readValueMapping(KRODClusteringResult* result) {
  const long nCat = elements(activeCatFields);
  kroReplace(valueMappingFlags, new KROArray<int>(0, nCat));
  for (long i = 0; i < nCat; ++i) valueMappingFlags->addAsLast(0);
  releaseWithElements(valueMappings);
  valueMappings = new KROArray<KROTriangularMatrix*>(nullptr, 2);
  KROArray<KRODSymmMatrix<double>*>* tables = result->similarityTables;
  if (tables == nullptr) return 0;

  // A table is used only when it has a row per value of the field and every
  // cell is a similarity (finite, within [0, 1]); else warning 3150 with the
  // model's file or buffer name, and the field scores without it.
  short rc = 0;
  auto sound = [&](KRODSymmMatrix<double>& table, const KROField& field) {
    const long n = field.numberOfValues();
    bool ok = table.getNbRows() == n && table.getNbCols() == n;
    for (long r = 0; ok && r < n; ++r)
      for (long j = 0; ok && j <= r; ++j) {
        const double x = table.getElement(r, j);
        ok = std::isfinite(x) && x >= 0.0 && x <= 1.0;
      }
    if (!ok) {
      const char* source = inputFileName != nullptr ? inputFileName : modelDocument.bufferId;
      rc = KROMsg::combineRc(rc, msg()->iexception(1, KRO_COMP_KERNEL, 3150,
                                                   source != nullptr ? source : "0",
                                                   field.name != nullptr ? field.name : ""));
    }
    return ok;
  };

  // Table k belongs to the k-th active discrete field of the result.
  long k = 0;
  for (long i = 0; i < elements(result->discreteFields); ++i) {
    if (elements(result->discreteIndicators) > i && result->discreteIndicators->get(i) < 0) continue;
    const KROField* field = result->discreteFields->get(i);
    KRODSymmMatrix<double>* table = tables->get(k++);
    if (table == nullptr || field == nullptr) continue;
    long c = -1, d = -1;
    findCatField(field->name, activeCatFields, c);
    if (c < 0) findNumField(field->name, activeDiscNumFields, d);
    if (c < 0 && d < 0) continue;
    if (!sound(*table, *field)) continue;
    const long n = field->numberOfValues();
    if (c >= 0) {
      valueMappingFlags->replaceAtPosition(c, 1);
      auto m = std::make_unique<KROTriangularMatrix>(n);
      for (long r = 0; r < n; ++r)
        for (long j = 0; j <= r; ++j) m->setElement(r, j, table->getElement(r, j));
      kroPut(*valueMappings, c, std::move(m));
      continue;
    }
    if (distanceMatrices == nullptr) continue;
    KROTriangularMatrix* m = distanceMatrices->get(d);
    if (m == nullptr) continue;
    const long rows = std::min(n, m->getSize());
    for (long r = 0; r < rows; ++r)
      for (long j = 0; j <= r; ++j) m->setElement(r, j, table->getElement(r, j));
  }
  return rc;
}

void KROSSegmentationModel::calculateValueWeights() {
  releaseWithElements(catValueWeights);
  releaseWithElements(discNumValueWeights);
  releaseWithElements(contValueWeights);
  const long nCat = elements(activeCatFields);
  const long nDisc = elements(activeDiscNumFields);
  const long nCont = elements(activeContFields);
  catValueWeights = new KROArray<KROSDiscreteNonNumericWeight*>(nullptr, nCat);
  discNumValueWeights = new KROArray<KROSDiscreteNumericWeight*>(nullptr, nDisc);
  contValueWeights = new KROArray<KROSContinuousNumericWeight*>(nullptr, nCont);
  auto typeOf = [](const KROArray<KRO_WeightingType>* types, long i) {
    return types != nullptr ? types->get(i) : KRO_WEIGHTING_NONE;
  };
  // Types 3 and 4 divide the field weight by the number of values, in a
  // mining run and for results before 6.1 only.
  const bool divide = useMode == KRO_USE_TRAINING || resultVersion < 6.1;
  auto divideWeight = [&](KROArray<double>* weights, long i, KRO_WeightingType t, long n) {
    if (!divide || weights == nullptr || n == 0) return;
    if (t == KRO_WEIGHTING_COMP_INFO || t == KRO_WEIGHTING_COMP_PROB)
      weights->replaceAtPosition(i, weights->get(i) * (1.0 / static_cast<double>(n)));
  };

  for (long i = 0; i < nCat; ++i) {
    const KRO_WeightingType t = typeOf(catWeightingTypes, i);
    KROCategoricalField* f = activeCatFields->get(i);
    KRODiscreteStatistics* s = f ? f->discreteStatistics : nullptr;
    if (t == KRO_WEIGHTING_NONE || s == nullptr) {
      catValueWeights->addAsLast(nullptr);
      continue;
    }
    kroAppend(*catValueWeights, std::make_unique<KROSDiscreteNonNumericWeight>(this, *s, t, i));
    divideWeight(catFieldWeights, i, t, elements(s->frequencies));
  }
  for (long i = 0; i < nDisc; ++i) {
    const KRO_WeightingType t = typeOf(discNumWeightingTypes, i);
    KRONumericField* f = activeDiscNumFields->get(i);
    KRODiscreteStatistics* s = f ? f->discreteStatistics : nullptr;
    if (t == KRO_WEIGHTING_NONE || s == nullptr) {
      discNumValueWeights->addAsLast(nullptr);
      continue;
    }
    const double du = discDistanceUnits ? discDistanceUnits->get(i) : 0.0;
    KROTriangularMatrix* m = distanceMatrices ? distanceMatrices->get(i) : nullptr;
    kroAppend(*discNumValueWeights, std::make_unique<KROSDiscreteNumericWeight>(this, du, *s, *f, t, m));
    divideWeight(discNumFieldWeights, i, t, elements(s->frequencies));
  }
  for (long i = 0; i < nCont; ++i) {
    const KRO_WeightingType t = typeOf(contWeightingTypes, i);
    KRONumericField* f = activeContFields->get(i);
    KROContinuousStatistics* s = f ? f->continuousStatistics : nullptr;
    if (t == KRO_WEIGHTING_NONE || s == nullptr) {
      contValueWeights->addAsLast(nullptr);
      continue;
    }
    const double du = contDistanceUnits ? contDistanceUnits->get(i) : 0.0;
    kroAppend(*contValueWeights, std::make_unique<KROSContinuousNumericWeight>(
                                     this, du, *s, t, i, firstScoreBucket, extraScoreBuckets));
    divideWeight(contFieldWeights, i, t, s->nbBuckets);
  }
}

short KROSSegmentationModel::buildSegments(KRODClusteringResult* result) {
  // Each field's position in the result's lists, by name.
  short rc = 0;
  auto positions = [&](auto* fields, auto* list) {
    std::vector<long> at;
    for (long i = 0; i < elements(fields); ++i) {
      const KROField* f = fields->get(i);
      const long p = f ? result->findFirstIndexOfField(list, f->name) : -1;
      if (p < 0) rc = msg()->iexception(-2, KRO_COMP_KERNEL, 3113, f && f->name ? f->name : "");
      at.push_back(p);
    }
    return at;
  };
  const std::vector<long> cat = positions(activeCatFields, result->discreteFields);
  const std::vector<long> disc = positions(activeDiscNumFields, result->discreteFields);
  const std::vector<long> cont = positions(activeContFields, result->numericFields);
  const std::vector<long> supplCat = positions(supplCatFields, result->discreteFields);
  const std::vector<long> supplDisc = positions(supplDiscNumFields, result->discreteFields);
  const std::vector<long> supplCont = positions(supplContFields, result->numericFields);
  if (rc < 0) return rc;

  KROArray<KRODCluster*>* clusters = result->getClusters(KRO_CLUSTER_APPLICATION_ONLY);
  for (long k = 0; k < elements(clusters); ++k) {
    KRODCluster* cluster = clusters->get(k);
    if (cluster == nullptr) continue;
    // The cluster's statistics of the model's fields (borrowed; null where
    // the cluster has none).
    auto pickStatistics = [](const auto* from, const std::vector<long>& at) {
      using S = std::remove_pointer_t<decltype(from->get(0))>;
      auto out = std::make_unique<KROArray<S*>>(nullptr, static_cast<long>(at.size()));
      for (long p : at) out->addAsLast(from != nullptr ? from->get(p) : nullptr);
      return out;
    };
    auto contStats = pickStatistics(cluster->continuousStatistics, cont);
    auto discStats = pickStatistics(cluster->discreteStatistics, disc);
    auto catStats = pickStatistics(cluster->discreteStatistics, cat);
    auto supplContStats = pickStatistics(cluster->continuousStatistics, supplCont);
    auto supplDiscStats = pickStatistics(cluster->discreteStatistics, supplDisc);
    auto supplCatStats = pickStatistics(cluster->discreteStatistics, supplCat);
    auto segment = std::make_unique<KROSSegment>(
        rc, *contStats, *discStats, *catStats, *supplContStats, *supplDiscStats, *supplCatStats,
        *activeDiscNumFields, *supplDiscNumFields, contDistanceUnits, discDistanceUnits, this);
    if (rc < 0) continue;
    const long frequency = cluster->getFrequency();
    if (frequency >= 0) segment->memberCount = frequency;
    kroAppend(*segments, std::move(segment));
  }
  return rc;
}

short KROSSegmentationModel::completeModel(KRODClusteringResult* result) {
  kroReplaceText(miningSettings, nullptr);
  passNumber = result->nbOfPasses + 1;
  accuracy = result->accuracy;
  // The measures read the cells of the distance matrices over and over: a
  // computed matrix of a field of not too many values is stored for them
  // (the same doubles), then the computed form comes back.
  const long storedUpTo = 2048;
  std::vector<std::pair<long, std::unique_ptr<KROTriangularMatrix>>> computed;
  computed.reserve(static_cast<std::size_t>(elements(distanceMatrices)));
  for (long i = 0; i < elements(distanceMatrices); ++i) {
    KROTriangularMatrix* m = distanceMatrices->get(i);
    if (m == nullptr || !m->isComputed() || m->getSize() > storedUpTo) continue;
    auto stored = std::make_unique<KROTriangularMatrix>(m->getSize());
    for (long r = 0; r < m->getSize(); ++r)
      for (long c = 0; c <= r; ++c) stored->setElement(r, c, m->getElement(r, c));
    distanceMatrices->replaceAtPosition(i, stored.release());
    computed.emplace_back(i, m);
  }
  calculateSegmentSimilarityMatrix();
  double numerator = 0.0, denominator = 0.0, ratio = 0.0;
  calculateCondorcetOfModel(numerator, denominator, ratio);
  for (auto& back : computed) delete distanceMatrices->replaceAtPosition(back.first, back.second.release());
  resultType = result->resultType;
  resultName = result->resultName;
  return 0;
}
