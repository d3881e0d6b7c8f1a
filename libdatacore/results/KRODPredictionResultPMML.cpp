// The RBFModel document of a prediction result, written and read:
//
//   <?xml version="1.0" encoding="UTF-8" ?>
//   <PMML version="1.1"
//   ><Header ...
//   <DataDictionary ...>
//   <RBFModel modelName="Prices" meanPredictedValue="12.5" hasConstantRegions="1">
//   <MiningSchema ...> <ModelStats ...>
//   <Region name="2" parentName="1" position="1" type="CONSTANT" weight="0.5" isConstant="1">
//   <Centers>
//   <Array n="2" type="real"> 1.5 2</Array>
//   </Centers>
//   <Variances> .. </Variances> <CoVariances> .. </CoVariances>
//   <Partition name="2" size="4"> .. </Partition>
//   </Region>
//   <categoricalPredictedValues>
//   <Array n="2" type="string"> "cheap" "say \"hi\""</Array>
//   </categoricalPredictedValues>
//   </RBFModel>
//   </PMML>
//
// position comes from the leading integer of the region name: 1 gives 0,
// other even numbers 1, odd ones 2. Regions of type 4 travel only as
// QuantileRegion elements (saveQuantilesXML, readQuantilesXML). The shared
// elements are the statistics result's writers and readers.
#include <climits>
#include <cstring>
#include <iostream>

#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KROGeneralField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/foundation/KROLangContext.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROString.h"
#include "libdatacore/results/KRODPredictionResult.h"
#include "libdatacore/results/KRODRegion.h"
#include "libdatacore/results/kroWriteFileAtomically.h"
#include "libdatacore/results/writeArray.h"

namespace {

template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

// The leading integer of a name as a decimal reading gives it (blanks, a
// sign, digits; 0 without digits), held at the ends of the range of long
// instead of overflowing.
long leadingInteger(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const int digit = *p - '0';
    if (negative) {
      value = value < (LONG_MIN + digit) / 10 ? LONG_MIN : value * 10 - digit;
    } else {
      value = value > (LONG_MAX - digit) / 10 ? LONG_MAX : value * 10 + digit;
    }
  }
  return value;
}

long positionOf(const char* name) {
  const long n = leadingInteger(name);
  if (n == 1) return 0;
  return n % 2 == 0 ? 1 : 2;
}

const char* typeText(KRO_RegionType type) {
  switch (type) {
    case KRO_REGION_BRANCH0:
    case KRO_REGION_BRANCH: return "BRANCH";
    case KRO_REGION_CONSTANT: return "CONSTANT";
    case KRO_REGION_LEAF: return "LEAF";
    default: return nullptr;
  }
}

// The region type of a type text; -1 for any other text.
long typeOf(const char* text) {
  if (std::strcmp(text, "BRANCH") == 0) return KRO_REGION_BRANCH;
  if (std::strcmp(text, "LEAF") == 0) return KRO_REGION_LEAF;
  if (std::strcmp(text, "CONSTANT") == 0) return KRO_REGION_CONSTANT;
  return -1;
}

bool hasAttributes(const DOM_Node& node) {
  return !node.isNull() && node.getNode()->hasAttributes();
}

// The first child element named tag; null when none.
DOM_Node childNamed(const KRODOMDocument& doc, const DOM_Node& node, const char* tag) {
  DOM_Node child;
  doc.getFirstElementChildWithName(node, tag, child);
  return child;
}

// The reals of the Array inside the first child element named tag, in a
// new array the caller owns. 0, or -2 (nothing made) when the element or
// its Array is missing or the Array cannot be read.
short readWrappedReals(const KRODOMDocument& doc, const DOM_Node& node, const char* tag,
                       KROArray<double>*& values) {
  values = nullptr;
  const DOM_Node wrapper = childNamed(doc, node, tag);
  const DOM_Node array = wrapper.isNull() ? DOM_Node() : childNamed(doc, wrapper, "Array");
  if (array.isNull()) return -2;
  const short rc = doc.getContentArray(array, values);
  if (rc < 0) {
    delete values;
    values = nullptr;
    return rc;
  }
  return 0;
}

// The statistics lists a Partition element is read into; they own the
// statistics read.
struct PartitionStats {
  KROArray<KRODiscreteStatistics*> discrete{nullptr, 2};
  KROArray<KROContinuousStatistics*> continuous{nullptr, 2};
  ~PartitionStats() {
    for (long i = 0; i < discrete.numberOfElements(); ++i) delete discrete.get(i);
    for (long i = 0; i < continuous.numberOfElements(); ++i) delete continuous.get(i);
  }
};

// The three arrays of a Region element, owned until the region copies them.
struct RegionArrays {
  KROArray<double>* centers = nullptr;
  KROArray<double>* variances = nullptr;
  KROArray<double>* covariances = nullptr;
  ~RegionArrays() {
    delete centers;
    delete variances;
    delete covariances;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Writing

short KRODPredictionResult::saveResultsXMLFile(const char* fileName) const {
  short rc = 0;
  const short written = kroWriteFileAtomically(fileName, [&](std::ostream& out) {
    KROUXMLostream xml(out);
    rc = saveResultsXML(xml);
    xml.flushPendingStuff(0);
    return rc >= 0;
  });
  // An unfinished document replaces nothing and counts as a failed write.
  if (rc < 0 || written != 0) return -2;
  return rc;
}

short KRODPredictionResult::saveResultsXML(KROUXMLostream& xml) const {
  writeCommonXMLHeader(xml, resultType);
  xml.flushPendingStuff(0);
  xml.startElemPrettyCompact("PMML");
  xml.writeAttr("version", "1.1");
  writePMMLHeader(xml);
  // A dictionary that cannot be written (a text with a line break) leaves
  // the document unfinished.
  short rc = writeDataDictionary(xml);
  if (rc < 0) return rc;

  xml.startElem("RBFModel");
  if (resultName != nullptr) xml.writeAttr("modelName", resultName);
  xml.writeAttr("meanPredictedValue", meanPredictedValue);
  bool constant = false;
  for (long i = 0; i < countOf(partitions) && !constant; ++i) {
    const auto* region = dynamic_cast<const KRODRegion*>(partitions->get(i));
    constant = region != nullptr && region->type == KRO_REGION_CONSTANT;
  }
  xml.writeAttr("hasConstantRegions", constant ? "1" : "0");
  if (xml.stream().fail()) return -2;

  writeMiningSchema(xml);
  // The statistics result's ModelStats (same name as this writer).
  rc = KRODBasicDescrStatsResult::saveResultsXML(xml);
  if (rc < 0) return rc;
  rc = saveRegionsXML(xml);
  if (rc < 0) return rc;

  // The value texts of a predicted field of string data type.
  const KROField* predicted = nullptr;
  for (long i = 0; i < countOf(discreteFields) && predicted == nullptr; ++i) {
    if (discreteIndicators != nullptr && discreteIndicators->get(i) == cvPredicted)
      predicted = discreteFields->get(i);
  }
  if (predicted != nullptr &&
      KROGeneralField::fieldTypeToDataType(predicted->fieldType) == KRO_DATA_STRING) {
    KROArray<char*>* all = predicted->getAllStringValues();
    const long keep = categoricalValueCount < 0 ? 0 : categoricalValueCount;
    KROArray<char*> values(nullptr, 2);
    for (long i = 0; i < countOf(all) && i < keep; ++i) values.addAsLast(all->get(i));
    xml.startElem("categoricalPredictedValues");
    rc = writeArray(xml, &values);
    xml.endElem("categoricalPredictedValues");
    deleteStringvalArray(all);
  }
  xml.endElem("RBFModel");
  xml.endElem("PMML");
  return rc;
}

short KRODPredictionResult::saveRegionsXML(KROUXMLostream& xml) const {
  short rc = 0;
  for (long i = 0; i < countOf(partitions); ++i) {
    auto* region = dynamic_cast<KRODRegion*>(partitions->get(i));
    if (region == nullptr || region->type == KRO_REGION_QUANTILE) continue;
    xml.startElem("Region");
    xml.writeAttr("name", region->partitionName != nullptr ? region->partitionName : "");
    xml.writeAttr("parentName", region->parentName);
    xml.writeAttr("position", positionOf(region->partitionName));
    const char* type = typeText(region->type);
    if (type != nullptr) xml.writeAttr("type", type);
    xml.writeAttr("weight", region->weight);
    xml.writeAttr("isConstant", region->type == KRO_REGION_CONSTANT ? "1" : "0");
    struct Slot {
      const char* tag;
      KROArray<double>** values;
    } slots[] = {{"Centers", &region->centers},
                 {"Variances", &region->variances},
                 {"CoVariances", &region->covariances}};
    for (const Slot& slot : slots) {
      // A missing array is written, and kept, as an empty one.
      if (*slot.values == nullptr) *slot.values = new KROArray<double>(0.0, 2);
      xml.startElem(slot.tag);
      rc = writeArray(xml, *slot.values);
      xml.endElem(slot.tag);
    }
    savePartitionXML(xml, region);
    xml.endElem("Region");
  }
  return rc;
}

short KRODPredictionResult::saveQuantilesXML(KROUXMLostream& xml) const {
  for (long i = 0; i < countOf(partitions); ++i) {
    const auto* region = dynamic_cast<const KRODRegion*>(partitions->get(i));
    if (region == nullptr || region->type != KRO_REGION_QUANTILE) continue;
    xml.startElem("QuantileRegion");
    xml.writeAttr("name", region->partitionName != nullptr ? region->partitionName : "");
    xml.startElem("RBFErrors");
    xml.writeAttr("rootMeanSquaredError", region->rootMeanSquaredError);
    xml.writeAttr("averageError", region->averageError);
    xml.writeAttr("maxError", region->maxError);
    xml.writeAttr("normalizedError", region->normalizedError);
    xml.endElem("RBFErrors");
    savePartitionXML(xml, region);
    xml.endElem("QuantileRegion");
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Reading

short KRODPredictionResult::loadResultXML(KRODMemData data, const KROLangContext* context) {
  if (data.data == nullptr && data.length != 0) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2497,
                                             data.bufferId != nullptr ? data.bufferId : "", "0",
                                             "0", "no data");
  }
  const KROLangContext defaultContext;
  KRODOMDocument document;
  const short rc = KRODOMDocument::parseDocument(
      data, 0, context != nullptr ? context : &defaultContext, document);
  if (rc < 0) return rc;
  return readDocument(document);
}

short KRODPredictionResult::readDocument(KRODOMDocument& doc) {
  // What an earlier read left goes first: the members of this class here,
  // the fields the result owns, its regions and name with the statistics
  // (fields handed to initialize are only forgotten).
  clearMembers();
  short rc = readDataDictionaryMiningSchemaModelStats(doc);
  if (rc < 0) return rc;
  initialized = 1;
  resultType = 16;

  const DOM_Element model = doc.getUniqueElementByTagName("RBFModel");
  if (model.isNull()) return -2;
  delete[] resultName;
  resultName = xmlGetnewStringAttrValue(doc, model, "modelName");
  meanPredictedValue = xmlGetRealAttrValue(doc, model, "meanPredictedValue");

  const short regions = readRegionsXML(doc);
  if (regions < 0) return regions;
  rc = KROMsg::combineRc(rc, regions);
  for (double& e : modelErrors) e = -1.0;

  const DOM_Element values = doc.getUniqueElementByTagName("categoricalPredictedValues");
  categoricalValueCount = 0;
  if (!values.isNull()) {
    const DOM_Node array = childNamed(doc, values, "Array");
    if (array.isNull()) return -2;
    KROArray<char*>* texts = nullptr;
    const short arc = doc.getContentArray(array, texts);
    if (arc < 0) {
      deleteStringvalArray(texts);
      return arc;
    }
    categoricalPredictedValues = texts;
    categoricalValueCount = static_cast<int32_t>(countOf(texts));
  }

  renumberActiveFields();
  useMode = KRO_USE_APPLICATION;
  legacyNumberB = 0;
  legacyNumberC = 0;
  sectionReal = 0.0;
  formatVersion = 6.1;
  return rc;
}

void KRODPredictionResult::renumberActiveFields() {
  // Active fields are numbered by the value slots they take: one per
  // numeric field, one per value of a discrete field of string data type
  // (none without a value table), one per other discrete field.
  long position = 0;
  for (long i = 0; i < countOf(numericFields); ++i) {
    if (numericIndicators != nullptr && numericIndicators->get(i) != cvActive) continue;
    if (numericIndicators == nullptr) numericIndicators = new KROArray<long>(0, 2);
    numericIndicators->replaceAtPosition(i, position);
    ++position;
  }
  for (long i = 0; i < countOf(discreteFields); ++i) {
    if (discreteIndicators != nullptr && discreteIndicators->get(i) != cvActive) continue;
    if (discreteIndicators == nullptr) discreteIndicators = new KROArray<long>(0, 2);
    discreteIndicators->replaceAtPosition(i, position);
    const KROField* field = discreteFields->get(i);
    if (field != nullptr &&
        KROGeneralField::fieldTypeToDataType(field->fieldType) == KRO_DATA_STRING) {
      position += field->numberOfValues();
    } else {
      position += 1;
    }
  }
}

short KRODPredictionResult::readRegionsXML(KRODOMDocument& doc) {
  DOM_NodeList elements;
  doc.getElementsByTagName(doc.getDOMDocumentElement(), "Region", elements);
  if (elements.getLength() == 0) {
    std::cout << "No Region tag" << std::endl;
    return -2;
  }
  short rc = 0;
  for (unsigned long e = 0; e < elements.getLength(); ++e) {
    const DOM_Node element = elements.item(e);
    if (!hasAttributes(element)) return -2;
    // name, parentName and type must be there (an empty text is one).
    KROString name, parentName, typeName;
    if (doc.getAttributeValue(element, "name", name) < 0 ||
        doc.getAttributeValue(element, "parentName", parentName) < 0 ||
        doc.getAttributeValue(element, "type", typeName) < 0)
      return -2;
    const long type = typeOf(typeName.c_str());
    if (type < 0) return -2;
    double weight = 0.0;
    if (doc.getAttributeValue(element, "weight", weight) < 0) return -2;

    RegionArrays arrays;
    short code = readWrappedReals(doc, element, "Centers", arrays.centers);
    if (code >= 0) code = readWrappedReals(doc, element, "Variances", arrays.variances);
    if (code >= 0) code = readWrappedReals(doc, element, "CoVariances", arrays.covariances);
    if (code < 0) return code;
    const DOM_Node partition = childNamed(doc, element, "Partition");
    if (partition.isNull()) return -2;
    PartitionStats stats;
    code = readPartitionXML(doc, DOM_Element(partition), &stats.discrete, &stats.continuous);
    if (code < 0) return code;

    auto* region = new KRODRegion(code, name.c_str(), this, &stats.continuous, &stats.discrete,
                                  arrays.centers, arrays.covariances, arrays.variances,
                                  parentName.c_str(), weight, static_cast<KRO_RegionType>(type));
    if (code < 0) {
      // Statistics that do not fit the result: the region joined no list.
      delete region;
      return code;
    }
    rc = KROMsg::combineRc(rc, code);
  }
  return rc;
}

short KRODPredictionResult::readQuantilesXML(KRODOMDocument& doc) {
  const DOM_Element labels = doc.getUniqueElementByTagName("QuantileLabels");
  if (labels.isNull()) return 0;
  const DOM_Node labelArray = childNamed(doc, labels, "Array");
  if (labelArray.isNull()) return -2;
  KROArray<double>* read = nullptr;
  short rc = doc.getContentArray(labelArray, read);
  if (rc < 0) {
    delete read;
    return rc;
  }
  delete quantileLabels;
  quantileLabels = read;

  const DOM_Element values = doc.getUniqueElementByTagName("QuantileValues");
  const DOM_Node valueArray = values.isNull() ? DOM_Node() : childNamed(doc, values, "Array");
  if (valueArray.isNull()) return -2;
  read = nullptr;
  rc = doc.getContentArray(valueArray, read);
  if (rc < 0) {
    delete read;
    return rc;
  }
  delete quantiles;
  quantiles = read;

  DOM_NodeList elements;
  doc.getElementsByTagName(doc.getDOMDocumentElement(), "QuantileRegion", elements);
  if (elements.getLength() == 0) return -2;
  rc = 0;
  for (unsigned long e = 0; e < elements.getLength(); ++e) {
    const DOM_Node element = elements.item(e);
    if (!hasAttributes(element)) return -2;
    char* name = nullptr;
    doc.getAttributeValue(element, "name", name);
    const std::string nameText = name != nullptr ? name : "";
    const bool named = name != nullptr;
    delete[] name;
    const DOM_Node errorsElement = childNamed(doc, element, "RBFErrors");
    if (errorsElement.isNull()) return -2;
    double errors[4] = {0.0, 0.0, 0.0, 0.0};
    const char* errorNames[4] = {"rootMeanSquaredError", "averageError", "maxError",
                                 "normalizedError"};
    for (int k = 0; k < 4; ++k) {
      if (doc.getAttributeValue(errorsElement, errorNames[k], errors[k]) < 0)
        return -2;
    }
    const DOM_Node partition = childNamed(doc, element, "Partition");
    if (partition.isNull()) return -2;
    PartitionStats stats;
    short code =
        readPartitionXML(doc, DOM_Element(partition), &stats.discrete, &stats.continuous);
    if (code < 0) return code;
    auto* region = new KRODRegion(code, named ? nameText.c_str() : nullptr, this,
                                  &stats.continuous, &stats.discrete, nullptr, nullptr, nullptr,
                                  nullptr, 0.0, KRO_REGION_QUANTILE);
    if (code < 0) {
      delete region;
      return code;
    }
    region->rootMeanSquaredError = errors[0];
    region->averageError = errors[1];
    region->maxError = errors[2];
    region->normalizedError = errors[3];
    rc = KROMsg::combineRc(rc, code);
  }
  return rc;
}
