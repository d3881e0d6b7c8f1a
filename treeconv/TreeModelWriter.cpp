/*
 * Serializes an in-memory decision tree to a PMML document through one shared XML stream. The
 * entry point writes the header, then the data dictionary, and opens the model element, where the
 * mining schema comes before the node tree. Elements nest by call order alone, so each start must
 * be matched by its end before the enclosing element closes. The helpers' return values are
 * ignored; the caller's result depends only on the kind of tree.
 */
#include "treeconv/TreeModelWriter.h"

#include <vector>

#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/results/kroPMMLCopyright.h"

int printTreeXML(KROUXMLostream& out, TREE* tree) {
  int rc = 0;
  int isClassification = tree->kind == 1;
  out.writeXMLdecl();
  out.startElemPrettyCompact("PMML");
  out.writeAttr("version", "1.1");
  out.startElemPrettyCompact("Header");
  out.writeAttr("copyright", kroPMMLCopyright);
  out.startElemPrettyCompact("Application");
  out.writeAttr("name", "Zendral Sorvane Scoring");
  out.writeAttr("version", "7.1");
  out.endElem("Application");
  out.endElem("Header");
  // Another kind of tree is reported but still written in full; the flag later makes printNodeXML
  // leave out the score distributions.
  if (!isClassification) {
    KROMsg::getInstance()->iexception(-2, KRO_COMP_KERNEL, 8666);
    rc = 1;
  }
  printDataDictionaryXML(out, tree);
  out.startElemPrettyCompact("TreeModel");
  out.writeAttr("modelName", tree->modelName);
  printMiningFieldsXML(out, tree);
  // Without a root the model element holds just its mining schema.
  if (tree->root != nullptr) {
    printNodeXML(out, tree->root, nullptr, isClassification, tree->numClasses, tree->classLabels);
  }
  out.endElem("TreeModel");
  out.endElem("PMML");
  out.flushPendingStuff(0);
  return rc;
}

int printDataDictionaryXML(KROUXMLostream& out, TREE* tree) {
  out.startElemPrettyCompact("DataDictionary");
  for (int i = 0; i < tree->numFeatures; ++i) {
    int type = tree->featureTypes[i];
    out.startElemPrettyCompact("DataField");
    out.writeAttr("name", tree->featureNames[i]);
    // Types 1 and 3 are categorical here, while the mining schema treats 1 and 2 as active. A type
    // 3 feature is thus categorical and predicted, a type 2 feature continuous and active.
    out.writeAttr("optype", (type == 1 || type == 3) ? "categorical" : "continuous");
    out.endElem("DataField");
  }
  out.endElem("DataDictionary");
  return 0;
}

int printMiningFieldsXML(KROUXMLostream& out, TREE* tree) {
  out.startElemPrettyCompact("MiningSchema");
  for (int i = 0; i < tree->numFeatures; ++i) {
    int type = tree->featureTypes[i];
    out.startElemPrettyCompact("MiningField");
    out.writeAttr("name", tree->featureNames[i]);
    out.writeAttr("usageType", (type == 1 || type == 2) ? "active" : "predicted");
    out.endElem("MiningField");
  }
  out.endElem("MiningSchema");
  return 0;
}

int printNodePredicatsXML(KROUXMLostream& out, TREENODE* parent) {
  if (parent == nullptr) {
    out.startElemPrettyCompact("True");
    out.endElem("True");
  } else if (parent->splitKind == 1) {
    // A single value needs no wrapper; with three values, three "equal" tests stand inside one
    // "or".
    int compound = parent->numValues > 1;
    if (compound) {
      out.startElemPrettyCompact("CompoundPredicate");
      out.writeAttr("booleanOperator", "or");
      out.closeTag();
    }
    for (int i = 0; i < parent->numValues; ++i) {
      out.startElemPrettyCompact("Predicate");
      out.writeAttr("field", parent->splitField);
      out.writeAttr("operator", "equal");
      out.writeAttr("value", parent->values[i]);
      out.endElem("Predicate");
    }
    if (compound) out.endElem("CompoundPredicate");
  } else {
    out.startElemPrettyCompact("Predicate");
    out.writeAttr("field", parent->splitField);
    out.writeAttr("operator", "lessThan");
    out.writeAttr("value", parent->threshold);
    out.endElem("Predicate");
  }
  return 0;
}

int printNodeScoreDistrXML(KROUXMLostream& out, TREENODE* node, int numClasses,
                           char** classLabels) {
  // classLabels and classCounts are read with the same index, so both need at least numClasses
  // entries in the same class order.
  for (int i = 0; i < numClasses; ++i) {
    out.startElemPrettyCompact("ScoreDistribution");
    out.writeAttr("value", classLabels[i]);
    out.writeAttr("recordCount", static_cast<long>(node->classCounts[i]));
    out.endElem("ScoreDistribution");
  }
  return 0;
}

// Depth first with a stack of what is still to write, so that a deep tree
// does not use up the call stack: a node is started with its predicate and
// score distribution, then its left and right subtrees follow, then its end.
int printNodeXML(KROUXMLostream& out, TREENODE* node, TREENODE* parent, int isClassification,
                 int numClasses, char** classLabels) {
  struct Step {
    TREENODE* node;
    TREENODE* parent;
    bool end;
  };
  std::vector<Step> todo;
  todo.push_back({node, parent, false});
  while (!todo.empty()) {
    Step s = todo.back();
    todo.pop_back();
    if (s.end) {
      out.endElem("Node");
      continue;
    }
    TREENODE* n = s.node;
    out.startElemPrettyCompact("Node");
    out.writeAttr("score", n->label);
    out.writeAttr("recordCount", static_cast<long>(n->points));
    out.closeTag();
    printNodePredicatsXML(out, s.parent);
    if (isClassification) printNodeScoreDistrXML(out, n, numClasses, classLabels);
    // Pushed in reverse of the output order: the end comes off last, after both subtrees. For a
    // root with two leaves the output is root start, left leaf, right leaf, root end.
    todo.push_back({n, nullptr, true});
    if (n->children == 2) {
      // The null parent gives the right child a True predicate, which matches every record, so it
      // has to follow its left sibling.
      todo.push_back({n->right, nullptr, false});
      todo.push_back({n->left, n, false});
    }
  }
  return 0;
}
