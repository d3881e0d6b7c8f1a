// segconv InputFile OutputFile: converts a legacy demographic clustering
// model file into a PMML ClusteringModel document. Exit code 0 on success
// (also after a warning), 2 on every failure and for a wrong command line.
#include <cstdio>

#include "cluster/kroDemogrCluster.h"
#include "libdatacore/foundation/KROMsg.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    const char* name = (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0') ? argv[0] : "segconv";
    std::fprintf(stderr, "Usage: %s InputFile OutputFile\n", name);
    return 2;
  }
  KROMsg::init(KROMsg::defaultCatalogPath, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  const short rc = kroDemogrClusterConvertV6XML(argv[1], argv[2]);
  KROMsg::exit();
  return KROMsg::rcToExitCode(rc);
}
