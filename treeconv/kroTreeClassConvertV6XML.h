#ifndef KRO_TREECONV_KROTREECLASSCONVERTV6XML_H
#define KRO_TREECONV_KROTREECLASSCONVERTV6XML_H

/* Converts the pruned tree of a legacy tree file into a PMML TreeModel
   document. Exported by the converter library under this plain name, for
   callers that bind it by name; usable from C. Returns 0, 1 (converted;
   the tree is no classification tree, message 8666) or -2 (message 8402:
   a file cannot be opened, the output is the input itself or cannot be
   written; message 8641: the tree cannot be read). After -2 the output
   file is empty or, when it could not be opened, untouched. */

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"))) short kroTreeClassConvertV6XML(const char* inputFile,
                                                                      const char* outputFile);

#ifdef __cplusplus
}

#include <cstdio>

class KROUXMLostream;

/* Reads the pruned tree and its model name from `file` and writes the
   document; -2 with nothing written when the tree cannot be read. */
short workXML(FILE* file, KROUXMLostream& out);
#endif

#endif /* KRO_TREECONV_KROTREECLASSCONVERTV6XML_H */
