// treeconv InputFile OutputFile: converts the pruned tree of a legacy tree
// file into a PMML TreeModel document. Exit code 0 on success (also after a
// warning), 2 on every failure and for a wrong command line.
#include <cstdio>

#include "libdatacore/foundation/KROMsg.h"
#include "treeconv/kroTreeClassConvertV6XML.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    const char* name = (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0') ? argv[0] : "treeconv";
    std::fprintf(stderr, "Usage: %s InputFile OutputFile\n", name);
    return 2;
  }
  KROMsg::init(KROMsg::defaultCatalogPath, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  short rc = kroTreeClassConvertV6XML(argv[1], argv[2]);
  KROMsg::exit();
  return KROMsg::rcToExitCode(rc);
}
