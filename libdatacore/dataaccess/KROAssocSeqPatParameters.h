// KROAssocSeqPatParameters: the settings of an association-rule or
// sequential-pattern run, read from the "assoc-seqpat" section of a mining
// parameter file right after its common section (KROMiningParameters).
// Section text, in reading order (a line is trimmed, empty lines skipped):
//   sequential-patterns 1      1 sequential patterns, anything else
//                              associations
//   name-mappings 1            a count, then per entry a hierarchy level
//   2 PRODUCT_NAMES            and the name of a registered name mapping
//   taxonomy-paths 0           a count, then that many taxonomy paths
//                              (KRODTaxonomyPath)
//   customer-id-field          sequential patterns only: a categorical
//   CUSTOMER                   field of the data source
//   transaction-id-field       a categorical field of the data source
//   BASKET
//   item-id-field              a categorical field of the data source
//   ITEM
//   time-format                sequential patterns only
//   YYMMDD
//   item-constraints + 0       optional (KRODItemConstraints)
//   min-support 0.05           optional real
//   min-confidence 0.5         optional real
//   max-rule-size 4            optional integer
//   result-file                required line
//   rules.out
//
// The settings become an option line for the mining kernel, which takes
// the place of the common options text (KROMiningParameters::pcvOptions):
//   -lit -seq -sup 0.05 -maxpasses 4 -out rules.out  -x
// "-seq" for sequential patterns; "-sup" for a given support >= 0;
// "-conf" for a given confidence >= 0 with associations; "-maxpasses" for
// a given rule size > 0; "-out" always; "-space" the working directory
// when one is set; "-mem" a memory size > 0; each followed by one blank;
// then one more blank and the common options text, when there is one.
// Reals are written as the classic locale writes them, six significant
// digits ("0.05", "1e-06"). The line grows with what it holds.
//
// No instances: the settings are static, process-wide and unguarded, and
// stay from a successful reading until the next reading or reset.
#ifndef KRO_DATAACCESS_KROASSOCSEQPATPARAMETERS_H
#define KRO_DATAACCESS_KROASSOCSEQPATPARAMETERS_H

#include "libdatacore/foundation/KROArray.h"

class KRODItemConstraints;
class KRODNameMapping;
class KRODTaxonomyPath;

class KROAssocSeqPatParameters {
 public:
  KROAssocSeqPatParameters() = delete;

  // Reads the parameter file named by argv[1] (the date text is not used).
  // 0; the common section's code when that is negative; otherwise, after
  // the reset, -2 or the code of a failing taxonomy path or item
  // constraints. Failures: a missing keyword (2001), a number that is not
  // one (2002), a line that cannot be read (2006), an unknown name mapping
  // (2018), a field that is not a categorical field of the data source
  // (2032), a field item without a data source (2530). The stream is
  // closed on every path.
  static short readParameterFile(long argc, char** argv, const char* date);
  // The first form with the arguments "dummy-exec", the three texts, and
  // the date "00/11/22 06:02:15"; only the parameter file (the first text)
  // is used. The texts stay the caller's.
  static short readParameterFile(char* parameterFile, char* second, char* third);

  // 1 when at least one taxonomy path is held, else 0.
  static int taxonomyPresent();
  // 1 when at least one name mapping is held, else 0.
  static int nameMappingsPresent();

  // The common reset, then every setting below but cvMaxRuleSize back to
  // its default.
  static void reinitStaticVars();
  // The common listing, then this section's settings, on standard output.
  static void show();

  // ---- Settings, with their defaults ------------------------------------
  // null; the mappings are borrowed from the name mapping registry.
  static KROArray<const KRODNameMapping*>* pcvNameMappings;
  static KROArray<long>* pcvNmpHierarchyLevels;   // null; the level of each mapping
  static KROArray<KRODTaxonomyPath*>* pcvTaxPaths; // null; owns the paths
  static char* pcvCustomerIdField;                // null
  static char* pcvTransactionIdField;             // null
  static char* pcvItemIdField;                    // null
  static char* pcvTimeFormat;                     // null
  static char* pcvResultFile;                     // null
  static long cvSeqPattern;                       // 0; 1 sequential patterns
  static double cvMinSupport;                     // 0.0
  static double cvMinConfidence;                  // 0.0
  static long cvMaxRuleSize;                      // 0 at start; not reset
  // null; constraints without any conjunction are not kept.
  static KRODItemConstraints* pcvItemConstraints;
};

#endif  // KRO_DATAACCESS_KROASSOCSEQPATPARAMETERS_H
