#ifndef KRO_TREECONV_TREEMODELWRITER_H
#define KRO_TREECONV_TREEMODELWRITER_H

// Writes a TREE as a PMML 1.1 document holding one TreeModel. Every element
// is started pretty-compact, so that no line break falls into content:
//
//   <?xml version="1.0" encoding="UTF-8" ?>
//   <PMML version="1.1"
//   ><Header copyright="..."
//   ><Application name="Zendral Sorvane Scoring" version="7.1"
//   /></Header
//   ><DataDictionary
//   ><DataField name="age" optype="continuous"
//   /> ...
//   ><TreeModel modelName="..."
//   ><MiningSchema
//   ><MiningField name="age" usageType="active"
//   /> ...
//   ><Node score="low" recordCount="100"
//   ><True
//   /><ScoreDistribution value="low" recordCount="60"
//   /> ...
//
// The root and every right child carry True; a left child carries its
// parent's split: a Predicate "lessThan" the threshold, or "equal" to the
// value (several values inside a CompoundPredicate "or").

#include "libdatacore/foundation/KROUXMLostream.h"
#include "treeconv/TreeFile.h"

// The whole document. 0, or 1 when the tree is no classification tree
// (message 8666 reported; the document is complete all the same).
int printTreeXML(KROUXMLostream& out, TREE* tree);
// DataDictionary: one DataField per feature. Always 0.
int printDataDictionaryXML(KROUXMLostream& out, TREE* tree);
// MiningSchema: one MiningField per feature. Always 0.
int printMiningFieldsXML(KROUXMLostream& out, TREE* tree);
// The node and its subtrees; `parent` is the node whose split the node's
// predicate tests, or null for True. Always 0.
int printNodeXML(KROUXMLostream& out, TREENODE* node, TREENODE* parent, int isClassification,
                 int numClasses, char** classLabels);
// The predicate of a node whose parent (or null) is given. Always 0.
int printNodePredicatsXML(KROUXMLostream& out, TREENODE* parent);
// One ScoreDistribution per class. Always 0.
int printNodeScoreDistrXML(KROUXMLostream& out, TREENODE* node, int numClasses,
                           char** classLabels);

#endif  // KRO_TREECONV_TREEMODELWRITER_H
