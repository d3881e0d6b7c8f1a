// Reading a PMML ClusteringModel document into a clustering result.
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/foundation/KROLangContext.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODCluster.h"
#include "libdatacore/results/KRODClusteringResult.h"

namespace {

bool hasTag(const KRODOMDocument& doc, const DOM_Node& node, const char* tag) {
  return doc.elementHasTagName(DOM_Element(node), tag) != 0;
}

// The first element child of node that is no Extension (and, when other is
// given, has not that tag either); null when none.
DOM_Node firstChildWithout(const KRODOMDocument& doc, const DOM_Node& node,
                           const char* other) {
  DOM_Node child;
  if (node.isNull()) return child;
  doc.getFirstElementChild(node, child);
  // For a Cluster with the children Extension, Array and Partition and other = "Array", two rounds
  // pass and Partition is returned. With other = null the Array would be the answer.
  while (!child.isNull() &&
         (hasTag(doc, child, "Extension") || (other != nullptr && hasTag(doc, child, other)))) {
    // A new null node each round, so that a call that finds no sibling and sets nothing ends the
    // loop instead of repeating the same child.
    DOM_Node next;
    doc.getNextElementSibling(child, next);
    child = next;
  }
  return child;
}

// The ClusteringModel element whose content is read: the first of the
// document (its repetition was reported when the model was looked up).
DOM_Element modelElement(const KRODOMDocument& doc) {
  DOM_NodeList models;
  doc.getElementsByTagName(doc.getDOMDocumentElement(), "ClusteringModel", models);
  if (models.getLength() > 0) return DOM_Element(models.item(0));
  // The search above covers only what lies below the root, so a document whose root is the model
  // itself needs this test. When neither finds it, the null element returned makes below() give an
  // empty list.
  if (doc.elementHasTagName(doc.getDOMDocumentElement(), "ClusteringModel") != 0) {
    return doc.getDOMDocumentElement();
  }
  return DOM_Element();
}

// The elements with that tag below element, in document order.
DOM_NodeList below(const KRODOMDocument& doc, const DOM_Element& element, const char* tag) {
  DOM_NodeList list;
  if (!element.isNull()) doc.getElementsByTagName(element, tag, list);
  return list;
}

// The worse of two codes: any error before a warning, the lower error first.
short worse(short a, short b) {
  // worse(0, 1) is 1, worse(1, -2) is -2 and worse(-2, -5) is -5. The plain maximum would let a
  // warning hide an error.
  if (a < 0 || b < 0) return a < b ? a : b;
  return a > b ? a : b;
}

// Reads the words writeWeightingType writes. The caller casts the number to KRO_WeightingType, so
// it has to agree with the values of that enum; -1 for an unknown word is filtered out by the test
// for type > 0.
long weightingType(const char* text) {
  if (std::strcmp(text, "info") == 0) return 1;
  if (std::strcmp(text, "prob") == 0) return 2;
  if (std::strcmp(text, "compInfo") == 0) return 3;
  if (std::strcmp(text, "compProb") == 0) return 4;
  return -1;
}

bool isRealType(KRO_FieldType type) {
  return type == KRO_FIELD_CONTINUOUS || type == KRO_FIELD_DISCRETE_NUMERIC ||
         type == KRO_FIELD_NUMERIC;
}

// Sets value at position i of the array made on first need; a gap holds
// the init value.
template <class T>
void setAt(KROArray<T>*& array, T init, long capacity, long i, T value) {
  // The array comes by reference, so the member itself is set. An attribute that occurs in no
  // element leaves its member null, and the writer then leaves the attribute out again.
  if (array == nullptr) array = new KROArray<T>(init, capacity);
  array->replaceAtPosition(i, value);
}

// A real attribute; -1.0 when absent or no number.
double realOrNone(KRODOMDocument& doc, const DOM_Element& element, const char* name) {
  // The callers compare with -1.0 to see whether there is something to store, so an attribute that
  // says -1.0 counts as not given.
  double value = -1.0;
  if (doc.getAttributeValue(element, name, value) != 0) return -1.0;
  return value;
}

}  // namespace

// Parses the data and passes the document to the other overload. Only null data with a length
// other than 0 is refused here; null data of length 0 goes on to the parser, which decides about
// it. Without a language context a default one is used for the parse.
short KRODClusteringResult::loadResults(KRODMemData data, const KROLangContext* langContext) {
  if (data.data == nullptr && data.length != 0) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2497,
                                             data.bufferId != nullptr ? data.bufferId : "", "0",
                                             "0", "no data");
  }
  const KROLangContext defaultContext;
  KRODOMDocument document;
  const short rc = KRODOMDocument::parseDocument(
      data, 0, langContext != nullptr ? langContext : &defaultContext, document);
  if (rc < 0) return rc;
  return loadResults(document);
}

short KRODClusteringResult::loadResults(KRODOMDocument document) {
  // What an earlier read left goes first; the clusters go with the
  // partitions when the statistics are read anew.
  delete clustersForApplication;
  // Set to null at once, because the returns further down can leave the object without new
  // clusters and the pointer would then refer to freed memory.
  clustersForApplication = nullptr;
  delete clustersForVisualization;
  clustersForVisualization = nullptr;
  // The tables, weights, units and weighting types have to be cleared before reading. setAt makes
  // an array only when there is none, so values from an earlier document would stay for each field
  // whose new element lacks the attribute.
  setSimilarityTables(nullptr, 1);
  setDiscrFieldWeights(nullptr);
  setContFieldWeights(nullptr);
  setDiscrFieldDistanceUnits(nullptr);
  setContFieldDistanceUnits(nullptr);
  setDiscrValueWeightingTypes(nullptr);
  setContValueWeightingTypes(nullptr);

  // Comes before everything about the model, since the later steps look up names in discreteFields
  // and numericFields and ask the indicators which fields are active.
  short rc = readDataDictionaryMiningSchemaModelStats(document);
  if (rc < 0) return rc;
  initialized = 1;

  const DOM_Element model = document.getUniqueElementByTagName("ClusteringModel");
  if (model.isNull()) return -2;
  char* modelClass = xmlGetnewStringAttrValue(document, model, "modelClass");
  // Only the class is in the document, not the exact type: a result saved with type 12 is read
  // back as 10, one saved with 15 as 13. A missing or unknown modelClass also gives 13. The next
  // two readers choose what they expect by this value, so it has to be set before them.
  resultType = modelClass != nullptr && std::strcmp(modelClass, "distributionBased") == 0 ? 10 : 13;
  delete[] modelClass;
  xmlGetIntAttrValue(document, model, "numberOfClusters");  // not used
  delete[] resultName;
  resultName = xmlGetnewStringAttrValue(document, model, "modelName");

  // The codes of these two calls are dropped: a measure or a field that deviates does not fail the
  // load. The answer comes from the clusters alone.
  readComparisonMeasure(document);
  readClusteringFields(document);
  return readClustersXML(document);
}

short KRODClusteringResult::readComparisonMeasure(KRODOMDocument document) {
  const DOM_NodeList measures = below(document, modelElement(document), "ComparisonMeasure");
  if (measures.getLength() == 0) return -2;
  const DOM_Element measure(measures.item(0));
  char* kindText = xmlGetnewStringAttrValue(document, measure, "kind");
  const std::string kind = kindText != nullptr ? kindText : "";
  delete[] kindText;
  // The measure is named by the tag of its element, not by an attribute, so the first child that
  // is no Extension gives it.
  const DOM_Node child = firstChildWithout(document, measure, nullptr);
  std::string tag;
  if (!child.isNull()) {
    KROString name = document.DOMStringToKROString(child.getNodeName());
    tag = name.c_str();
  }

  const char* expectedKind = nullptr;
  const char* modelKind = nullptr;
  const char* expectedTag = nullptr;
  // loadResults sets only 10 or 13, the first value of each range, so these two are compared. For
  // another type there is nothing to expect, and having a child at all is enough.
  if (resultType == 10) {
    expectedKind = "similarity";
    modelKind = "distributionBased";
    expectedTag = "cityBlock";
  } else if (resultType == 13) {
    expectedKind = "distance";
    modelKind = "centerBased";
    expectedTag = "squaredEuclidean";
  } else {
    return child.isNull() ? -2 : 0;
  }
  KROMsg* msg = KROMsg::getInstance();
  short rc = child.isNull() ? -2 : 0;
  // Kind and tag are tested one after the other and not as alternatives, so a document with both
  // wrong gets both messages. A missing kind was turned into an empty string and is reported like
  // a wrong one.
  if (kind != expectedKind) {
    rc = msg->iexception(1, KRO_COMP_DATA_ACCESS, 2505, kind.c_str(), modelKind, expectedKind);
  }
  if (tag != expectedTag) {
    rc = msg->iexception(1, KRO_COMP_DATA_ACCESS, 2506, tag.c_str(), expectedTag);
  }
  return rc;
}

// Spreads the attributes of the ClusteringField elements over the arrays of weights, units,
// weighting types and tables. Elements are matched by field name, so their order in the document
// does not matter. The arrays are indexed by place among the active fields, not by position in the
// field lists.
short KRODClusteringResult::readClusteringFields(KRODOMDocument document) {
  const long nD = discreteFields != nullptr ? discreteFields->numberOfElements() : 0;
  const long nN = numericFields != nullptr ? numericFields->numberOfElements() : 0;
  // Places among the active fields: p for every discrete field, q among the
  // discrete numeric ones, and the place of every numeric field (-1 for a
  // field that is not active).
  KROArray<long> discretePlace(-1, nD);
  KROArray<long> unitPlace(-1, nD);
  KROArray<long> numericPlace(-1, nN);
  long activeD = 0;
  long activeUnits = 0;
  long activeN = 0;
  // With A categorical and active, B discrete numeric with a negative indicator and C discrete
  // numeric and active, discretePlace becomes 0, -1, 1 and unitPlace -1, -1, 0, with activeD 2 and
  // activeUnits 1. Without an indicator array every field is active.
  for (long d = 0; d < nD; ++d) {
    const bool active = discreteIndicators == nullptr || discreteIndicators->get(d) >= 0;
    discretePlace.addAsLast(active ? activeD : -1);
    const bool unit = active && discreteFields->get(d)->fieldType == KRO_FIELD_DISCRETE_NUMERIC;
    unitPlace.addAsLast(unit ? activeUnits : -1);
    if (active) ++activeD;
    if (unit) ++activeUnits;
  }
  for (long n = 0; n < nN; ++n) {
    const bool active = numericIndicators == nullptr || numericIndicators->get(n) >= 0;
    // activeN goes up only when the field is active; the number before the increase is the field's
    // place.
    numericPlace.addAsLast(active ? activeN++ : -1);
  }
  // Active fields that have had an element.
  KROArray<long> seenD(0, nD);
  KROArray<long> seenN(0, nN);
  long matched = 0;
  if (similarityTables == nullptr) setSimilarityTables(new KROArray<KRODSymmMatrix<double>*>(nullptr, nD), 1);

  KROMsg* msg = KROMsg::getInstance();
  short rc = 0;
  const DOM_NodeList elements = below(document, modelElement(document), "ClusteringField");
  // The length once: a deep node list walks the whole tree for its length
  // and starts again from the root for an index below the last one.
  const unsigned long count = elements.getLength();
  const FieldPlaces places(*this);
  for (unsigned long e = 0; e < count; ++e) {
    const DOM_Element element(elements.item(e));
    // The attribute texts are new arrays owned by the caller. The unique_ptr frees them at the end
    // of each round, whichever branch is taken.
    const std::unique_ptr<char[]> nameText(xmlGetnewStringAttrValue(document, element, "field"));
    const std::string name = nameText != nullptr ? nameText.get() : "";
    const bool named = nameText != nullptr;
    const double weight = realOrNone(document, element, "fieldWeight");
    const double scale = realOrNone(document, element, "similarityScale");
    const std::unique_ptr<char[]> compareText(
        xmlGetnewOptStringAttrValue(document, element, "compareFunction"));
    const std::unique_ptr<char[]> weightingText(
        xmlGetnewOptStringAttrValue(document, element, "x-weightingType"));
    const char* compare = compareText.get();
    const char* weighting = weightingText.get();
    const long type = weighting != nullptr ? weightingType(weighting) : -1;
    rc = 0;

    // The numeric fields are searched only when no discrete field has the name, so at most one of
    // d and n is 0 or more. An element without the field attribute is not looked up at all and
    // ends as an unknown field with code 1.
    const long d = named ? findFirstIndexOfField(discreteFields, name.c_str()) : -1;
    const long n = named && d < 0 ? findFirstIndexOfField(numericFields, name.c_str()) : -1;
    if (d < 0 && n < 0) {
      rc = 1;
    } else if (d >= 0) {
      const KROField* field = discreteFields->get(d);
      const long p = discretePlace.get(d);
      // An element for a field that is not active has no place in the arrays and is passed over
      // without a message.
      if (p >= 0) {
        // matched counts fields, not elements. A second element for the same field overwrites the
        // values of the first but must not raise the count, or it would make up for a field that
        // has no element.
        if (seenD.get(d) == 0) ++matched;
        seenD.replaceAtPosition(d, 1);
        if (weight != -1.0) setAt(discrFieldWeights, 0.0, activeD, p, weight);
        if (type > 0) {
          setAt(discrValueWeightingTypes, static_cast<KRO_WeightingType>(0), activeD, p,
                static_cast<KRO_WeightingType>(type));
        }
        const long q = unitPlace.get(d);
        // Only discrete numeric fields have a unit. A similarityScale on a categorical field is
        // ignored, as q is -1 there.
        if (scale != -1.0 && q >= 0) setAt(discrFieldDistanceUnits, -1.0, activeD, q, scale);
        if (compare != nullptr) {
          const char* expected = nullptr;
          if (resultType == 10) expected = isRealType(field->fieldType) ? "gaussSim" : "equal";
          if (resultType == 13) expected = isRealType(field->fieldType) ? "absDiff" : "delta";
          if (expected != nullptr && std::strcmp(compare, expected) != 0) {
            rc = msg->iexception(1, KRO_COMP_DATA_ACCESS, 2507, compare, name.c_str(), expected);
          }
        }
        if (compare != nullptr && std::strcmp(compare, "table") == 0) {
          // The table is looked for in the Matrix directly inside the element's own Comparisons
          // child. If either is missing, the code turns negative and the entry at p stays as it
          // was.
          DOM_Node comparisons;
          DOM_Node matrix;
          document.getFirstElementChildWithName(element, "Comparisons", comparisons);
          const short found =
              comparisons.isNull()
                  ? -2
                  : document.getFirstElementChildWithName(comparisons, "Matrix", matrix);
          if (found < 0) {
            rc = found;
          } else {
            // The matrix has one row and column for each value of the field, so its size comes
            // from the dictionary and not from the document. A field without values and a matrix
            // that does not load both end with message 2509 and no table.
            const long values = field->numberOfValues();
            std::unique_ptr<KRODSymmMatrix<double>> table(
                values > 0 ? new KRODSymmMatrix<double>(values) : nullptr);
            if (table != nullptr && table->loadXML(document, matrix) < 0) table.reset();
            if (table == nullptr) {
              rc = msg->iexception(1, KRO_COMP_DATA_ACCESS, 2509, name.c_str());
            } else {
              // The unique_ptr lets go only after the array has taken the pointer, so an exception
              // in the replacement does not lose the table. The pointer handed back is the table
              // of an earlier element for the same field, or null, and nobody else frees it.
              KRODSymmMatrix<double>* old = similarityTables->replaceAtPosition(p, table.get());
              table.release();
              delete old;
            }
          }
        }
      }
    } else {
      const KRONumericField* field = numericFields->get(n);
      const long p = numericPlace.get(n);
      if (p >= 0) {
        if (seenN.get(n) == 0) ++matched;
        seenN.replaceAtPosition(n, 1);
        if (weight != -1.0) setAt(contFieldWeights, 0.0, activeN, p, weight);
        if (scale != -1.0) setAt(contFieldDistanceUnits, -1.0, activeN, p, scale);
        if (compare != nullptr) {
          // All numeric fields are real, so the expected function follows from the model class
          // alone. A different one gives a warning, while the weight, the scale and the weighting
          // type are still taken.
          const char* expected = resultType == 10 ? "gaussSim" : resultType == 13 ? "absDiff"
                                                                                   : nullptr;
          if (expected != nullptr && std::strcmp(compare, expected) != 0) {
            rc = msg->iexception(1, KRO_COMP_DATA_ACCESS, 2507, compare, field->name != nullptr ? field->name : "",
                                 expected);
          }
        }
        if (type > 0) {
          setAt(contValueWeightingTypes, static_cast<KRO_WeightingType>(0), activeN, p,
                static_cast<KRO_WeightingType>(type));
        }
      }
    }
  }
  // A distribution based model needs an element for each active field: with three active and two
  // matched the answer is -2, whatever the last element gave. A center based model may leave
  // fields out.
  if (resultType >= 10 && resultType <= 12 && matched < activeD + activeN) rc = -2;
  return rc;
}

// Builds one KRODCluster for each Cluster element. A bad cluster does not stop the others, but its
// code is kept: if one of three fails with -2, two are built and the answer is still -2. With none
// built the answer is -2 in any case.
short KRODClusteringResult::readClustersXML(KRODOMDocument document) {
  const DOM_NodeList elements = below(document, modelElement(document), "Cluster");
  if (elements.getLength() == 0) {
    std::cerr << "No Cluster tag\n\n";
    return -2;
  }
  KROMsg* msg = KROMsg::getInstance();
  short rc = 0;
  long made = 0;
  // The length once: a deep node list walks the whole tree for its length
  // and starts again from the root for an index below the last one.
  const unsigned long count = elements.getLength();
  // Made once before the loop and shared by all clusters, since the fields do not change from one
  // cluster to the next.
  const FieldPlaces places(*this);
  for (unsigned long e = 0; e < count; ++e) {
    const DOM_Element element(elements.item(e));
    const std::unique_ptr<char[]> nameText(xmlGetnewStringAttrValue(document, element, "name"));
    const std::string name = nameText != nullptr ? nameText.get() : "";
    const bool named = nameText != nullptr;

    // The Array, if there is one, holds the center vector; the partition is the first other child,
    // whatever its tag.
    const DOM_Node partition = firstChildWithout(document, element, "Array");
    if (partition.isNull()) {
      // A cluster without a name is shown by its position counted from 1, so the first one (e = 0)
      // appears as "1" in the message.
      const std::string shown = named ? name : std::to_string(e + 1);
      rc = worse(rc, msg->iexception(1, KRO_COMP_DATA_ACCESS, 2512, shown.c_str()));
      continue;
    }
    // New lists for each cluster, so that no statistics of one cluster can end up in the next.
    KROArray<KRODiscreteStatistics*> discrete(nullptr, 2);
    KROArray<KROContinuousStatistics*> continuous(nullptr, 2);
    // The cluster takes the statistics it keeps; the rest go on every path.
    struct Release {
      // References to the two lists above. The guard is declared after them and so is destroyed
      // before them, while they still hold their entries.
      KROArray<KRODiscreteStatistics*>& discrete;
      KROArray<KROContinuousStatistics*>& continuous;
      // Deletes what is still in the lists. An entry the cluster has kept must have been taken out
      // or set to null by then, or it would be freed while the cluster uses it; null entries do no
      // harm.
      ~Release() {
        for (long i = 0; i < discrete.numberOfElements(); ++i) delete discrete.get(i);
        for (long i = 0; i < continuous.numberOfElements(); ++i) delete continuous.get(i);
      }
    } release{discrete, continuous};
    short code = readPartitionXML(document, DOM_Element(partition), &discrete, &continuous, places);
    if (code >= 0) {
      // A constructor cannot return a code, so it reports through code, which is why code is
      // tested again right after. The statistics are handed over with Adopt, not read a second
      // time.
      auto* cluster = new KRODCluster(code, name.c_str(), this, &continuous, &discrete,
                                       KRO_CLUSTER_APPLICATION_AND_VISUALIZATION, KRODCluster::Adopt());
      if (code < 0) {
        // A cluster that failed while being built is given up through this call and does not count
        // as made; its negative code still goes into rc below.
        releaseFailedCluster(cluster);
      } else {
        ++made;
      }
    }
    rc = worse(rc, code);
  }
  return made == 0 ? -2 : rc;
}
