#ifndef KRO_BENCH_TREEFILEGENERATOR_H
#define KRO_BENCH_TREEFILEGENERATOR_H

// Writes a legacy tree file of `nodes` nodes (made odd) for measuring the
// tree converter: a random binary tree with numeric (" < t") and
// categorical (" in k") splits over 20 fields and a class field of three
// labels, about 57 bytes a node. The same count always gives the same file.
// False when the file cannot be written.
bool writeBenchTreeFile(const char* path, long nodes);

#endif  // KRO_BENCH_TREEFILEGENERATOR_H
