// The PMML ClusteringModel document of a clustering result (see the layout
// in KRODClusteringResult.h). The shared parts (DataDictionary, MiningSchema,
// ModelStats, Partition, Array, normalizations) are the statistics result's
// element writers.
#include <ostream>

#include "libdatacore/datamodel/KRODNormalizedField.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODCluster.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "libdatacore/results/kroWriteFileAtomically.h"
#include "libdatacore/results/writeArray.h"

namespace {

// Counts a missing list as zero, so the loops and tests below need no null check of their own
// before they ask for a length.
template <class T>
long countOf(const KROArray<T>* list) {
  return list == nullptr ? 0 : list->numberOfElements();
}

// Both ranges include their ends: 10, 11 and 12 are distribution based, 13, 14 and 15 center
// based. A type outside 10 to 15 answers false to both, and then the document gets no modelClass,
// no ComparisonMeasure and no compareFunction.
bool distributionBased(KRO_ResultType type) { return type >= 10 && type <= 12; }
bool centerBased(KRO_ResultType type) { return type >= 13 && type <= 15; }

bool realDataType(KRO_FieldType type) {
  return KROGeneralField::fieldTypeToDataType(type) == KRO_DATA_REAL;
}

// x-weightingType of a field; nothing for none and unknown values.
void writeWeightingType(KROUXMLostream& xml, const KROArray<KRO_WeightingType>* types, long i) {
  if (types == nullptr) return;
  switch (types->get(i)) {
    case KRO_WEIGHTING_INFO: xml.writeAttr("x-weightingType", "info"); break;
    case KRO_WEIGHTING_PROB: xml.writeAttr("x-weightingType", "prob"); break;
    case KRO_WEIGHTING_COMP_INFO: xml.writeAttr("x-weightingType", "compInfo"); break;
    case KRO_WEIGHTING_COMP_PROB: xml.writeAttr("x-weightingType", "compProb"); break;
    default: break;
  }
}

}  // namespace

// Writes the document from top to bottom into xml. A negative return can come after the header,
// the dictionary or part of the model has gone out, so the caller has to discard the output in
// that case, as save and saveResultsXMLFile arrange through their callbacks.
short KRODClusteringResult::saveResultsXML(KROUXMLostream& xml) const {
  writeCommonXMLHeader(xml, resultType);
  xml.startElemPrettyCompact("PMML");
  xml.writeAttr("version", "1.1");
  writePMMLHeader(xml);
  const short dictionary = writeDataDictionary(xml);
  if (dictionary < 0) return dictionary;
  // The model and cluster names go into the document as they are.
  const KROArray<KRODCluster*>* clusters = getClusters(KRO_CLUSTER_APPLICATION_ONLY);
  // The round with i = -1 checks the name of the result itself, the later ones the cluster names.
  // As countOf is signed and gives 0 for a null list, the result name is checked even when there
  // are no clusters. All of this comes before the model element is opened.
  for (long i = -1; i < countOf(clusters); ++i) {
    const char* name = i < 0 ? resultName : clusters->get(i)->partitionName;
    if (!kroIsDocumentText(name))
      return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2218, name);
  }

  xml.startElem("ClusteringModel");
  xml.writeAttr("modelName", resultName != nullptr ? resultName : "");
  if (distributionBased(resultType)) xml.writeAttr("modelClass", "distributionBased");
  if (centerBased(resultType)) xml.writeAttr("modelClass", "centerBased");
  xml.writeAttr("numberOfClusters", countOf(getClusters(KRO_CLUSTER_APPLICATION_ONLY)));
  // Stops on a stream that has already failed, before the long parts (statistics, fields,
  // clusters) are produced for nothing.
  if (xml.stream().fail()) return -2;

  writeMiningSchema(xml);
  // The statistics result's ModelStats (same name and signature as this
  // writer, hence qualified).
  const short rc = KRODBasicDescrStatsResult::saveResultsXML(xml);
  // This code is also what the method finally returns. The writers that follow answer 0 or 1,
  // where 1 only means that there was nothing to write, so their answers are not looked at.
  if (rc < 0) return rc;
  saveComparisonMeasure(xml);
  saveClusteringFields(xml);
  if (countOf(centerFields) > 0) saveCenterFields(xml);
  saveClusters(xml, getClusters(KRO_CLUSTER_APPLICATION_ONLY));
  xml.endElem("ClusteringModel");
  writePMMLFooterExtensions(xml);
  xml.endElem("PMML");
  return rc;
}

// Writes to resultFileName, which has to be set and not empty. Warnings do not reach the caller: a
// positive code from saveResultsXML still ends in 0 here.
short KRODClusteringResult::save() const {
  if (resultFileName == nullptr || *resultFileName == '\0')
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2024);
  short rc = 0;
  // The lambda has to hand back a bool, so the real code leaves through rc, captured by reference.
  // False tells the file writer that the content is not to be kept.
  const short written = kroWriteFileAtomically(resultFileName, [&](std::ostream& out) {
    KROUXMLostream xml(out);
    rc = saveResultsXML(xml);
    return rc >= 0;
  });
  // Comes before the test of written, because a document error also makes the lambda answer false.
  // The caller then gets the document's own code and not the general message about the file.
  if (rc < 0) return rc;
  if (written != 0)
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2023, resultFileName);
  return 0;
}

// Like save, but for a given name and without messages of its own: a failed write comes back as
// the plain code of kroWriteFileAtomically, a document error as the code of saveResultsXML.
short KRODClusteringResult::saveResultsXMLFile(const char* fileName) const {
  short rc = 0;
  const short written = kroWriteFileAtomically(fileName, [&](std::ostream& out) {
    KROUXMLostream xml(out);
    rc = saveResultsXML(xml);
    return rc >= 0;
  });
  if (rc < 0) return rc;
  return written;
}

// The pairs written here are the ones readComparisonMeasure expects: similarity with cityBlock for
// distribution based results, distance with squaredEuclidean for center based ones. A change has
// to be made on both sides.
short KRODClusteringResult::saveComparisonMeasure(KROUXMLostream& xml) const {
  const bool similarity = distributionBased(resultType);
  if (!similarity && !centerBased(resultType)) return 0;
  const char* measure = similarity ? "cityBlock" : "squaredEuclidean";
  xml.startElemCompact("ComparisonMeasure");
  xml.writeAttr("kind", similarity ? "similarity" : "distance");
  xml.startElem(measure);
  xml.endElem(measure);
  xml.endElem("ComparisonMeasure");
  return 0;
}

short KRODClusteringResult::saveClusteringFields(KROUXMLostream& xml) const {
  if (discreteFields != nullptr && discreteIndicators != nullptr && countOf(discreteFields) > 0) {
    // Distance units are stored for discrete numeric fields only, so they need an index of their
    // own. With A categorical, B discrete numeric but supplementary and C discrete numeric, C has
    // i = 2 and takes unit 0. The count goes up even without units.
    long discreteNumeric = 0;  // discrete numeric fields given an element so far
    for (long i = 0; i < discreteFields->numberOfElements(); ++i) {
      if (discreteIndicators->get(i) == cvSupplementary) continue;
      const KROField* field = discreteFields->get(i);
      KRODSymmMatrix<double>* table = similarityTables != nullptr ? similarityTables->get(i) : nullptr;
      xml.startElemCompact("ClusteringField");
      xml.writeAttr("field", field->name);
      if (discrFieldWeights != nullptr) xml.writeAttr("fieldWeight", discrFieldWeights->get(i));
      if (field->fieldType == KRO_FIELD_DISCRETE_NUMERIC) {
        if (discrFieldDistanceUnits != nullptr)
          xml.writeAttr("similarityScale", discrFieldDistanceUnits->get(discreteNumeric));
        ++discreteNumeric;
      }
      // A similarity table comes before the field's type: with a table the function is "table"
      // even for a numeric field. Without one, real data compare by gaussSim and other data by
      // equal.
      if (distributionBased(resultType))
        xml.writeAttr("compareFunction",
                      table != nullptr ? "table" : realDataType(field->fieldType) ? "gaussSim" : "equal");
      if (centerBased(resultType))
        xml.writeAttr("compareFunction", realDataType(field->fieldType) ? "absDiff" : "delta");
      writeWeightingType(xml, discrValueWeightingTypes, i);
      if (table != nullptr) {
        xml.startElemCompact("Comparisons");
        table->saveXML(xml);
        xml.endElem("Comparisons");
      }
      xml.endElem("ClusteringField");
    }
  }
  // Numeric fields all have real data, so the function depends on the model class alone, and the
  // distance units share the index i with the weights.
  if (numericFields != nullptr && numericIndicators != nullptr && countOf(numericFields) > 0) {
    for (long i = 0; i < numericFields->numberOfElements(); ++i) {
      if (numericIndicators->get(i) == cvSupplementary) continue;
      xml.startElemCompact("ClusteringField");
      xml.writeAttr("field", numericFields->get(i)->name);
      if (contFieldWeights != nullptr) xml.writeAttr("fieldWeight", contFieldWeights->get(i));
      if (contFieldDistanceUnits != nullptr)
        xml.writeAttr("similarityScale", contFieldDistanceUnits->get(i));
      if (distributionBased(resultType)) xml.writeAttr("compareFunction", "gaussSim");
      if (centerBased(resultType)) xml.writeAttr("compareFunction", "absDiff");
      writeWeightingType(xml, contValueWeightingTypes, i);
      xml.endElem("ClusteringField");
    }
  }
  return 0;
}

short KRODClusteringResult::saveCenterFields(KROUXMLostream& xml) const {
  // Covers a null list as well as an empty one, so that no empty CenterFields element is written.
  if (countOf(centerFields) == 0) return 1;
  xml.startElemPrettyCompact("CenterFields");
  for (long i = 0; i < centerFields->numberOfElements(); ++i)
    writeNormalizedField(xml, centerFields->get(i));
  xml.endElem("CenterFields");
  return 0;
}

short KRODClusteringResult::saveClusters(KROUXMLostream& xml,
                                         const KROArray<KRODCluster*>* clusters) const {
  if (clusters == nullptr) return 1;
  for (long i = 0; i < clusters->numberOfElements(); ++i) {
    const KRODCluster* cluster = clusters->get(i);
    if (cluster == nullptr) continue;
    xml.startElemCompact("Cluster");
    xml.writeAttr("name", cluster->partitionName);
    // The center's Array goes before the partition. The reader relies on the Array tag to tell the
    // two apart: it takes the first child that is neither Array nor Extension as the partition.
    cluster->saveCenterVector(xml);
    savePartitionXML(xml, cluster);
    xml.endElem("Cluster");
  }
  return 0;
}

// A cluster without a center vector writes nothing and answers 1; the Cluster element is then made
// up of the partition alone.
short KRODCluster::saveCenterVector(KROUXMLostream& xml) const {
  if (centerVector == nullptr) return 1;
  writeArray(xml, centerVector);
  return 0;
}
