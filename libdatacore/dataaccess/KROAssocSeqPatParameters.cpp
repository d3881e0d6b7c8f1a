/*
 * Reads the association and sequential pattern section of a parameter file into static settings
 * and turns them into one option line. readParameterFile opens the stream, lets
 * KROMiningParameters read its part first, then runs readSection, whose helpers take the keywords
 * in a fixed order. A helper that fails throws Failure, which is caught in one place, where the
 * settings are reset and the code is returned. The settings are shared by the whole process
 * without a lock, so one reading replaces what another left. The option line is built last, since
 * it depends on values read before it.
 */
#include "libdatacore/dataaccess/KROAssocSeqPatParameters.h"

#include <iostream>
#include <locale>
#include <sstream>
#include <string>

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRODItemConstraints.h"
#include "libdatacore/datamodel/KRODNameMapping.h"
#include "libdatacore/datamodel/KRODTaxonomyPath.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

// The array is owned here, but the mappings in it are not. Entry i belongs with entry i of
// pcvNmpHierarchyLevels, so the two must grow and be deleted together.
KROArray<const KRODNameMapping*>* KROAssocSeqPatParameters::pcvNameMappings = nullptr;
KROArray<long>* KROAssocSeqPatParameters::pcvNmpHierarchyLevels = nullptr;
// Owns both the array and the paths in it.
KROArray<KRODTaxonomyPath*>* KROAssocSeqPatParameters::pcvTaxPaths = nullptr;
char* KROAssocSeqPatParameters::pcvCustomerIdField = nullptr;
char* KROAssocSeqPatParameters::pcvTransactionIdField = nullptr;
char* KROAssocSeqPatParameters::pcvItemIdField = nullptr;
char* KROAssocSeqPatParameters::pcvTimeFormat = nullptr;
char* KROAssocSeqPatParameters::pcvResultFile = nullptr;
// 1 asks for sequential patterns; any other number is handled as associations.
long KROAssocSeqPatParameters::cvSeqPattern = 0;
double KROAssocSeqPatParameters::cvMinSupport = 0.0;
double KROAssocSeqPatParameters::cvMinConfidence = 0.0;
long KROAssocSeqPatParameters::cvMaxRuleSize = 0;
KRODItemConstraints* KROAssocSeqPatParameters::pcvItemConstraints = nullptr;

namespace {

using Params = KROMiningParameters;
using Assoc = KROAssocSeqPatParameters;

// A failure of the section: the code the reading returns after the reset.
struct Failure {
  short rc;
};

// The array holds plain pointers, so each path is deleted before the array. The pointer is set to
// null afterwards, which makes a second call do nothing.
void deleteTaxPaths() {
  if (Assoc::pcvTaxPaths == nullptr) return;
  for (long i = 0; i < Assoc::pcvTaxPaths->numberOfElements(); ++i) {
    delete Assoc::pcvTaxPaths->get(i);
  }
  delete Assoc::pcvTaxPaths;
  Assoc::pcvTaxPaths = nullptr;
}

void deleteNameMappings() {
  delete Assoc::pcvNameMappings;  // the mappings stay the registry's
  Assoc::pcvNameMappings = nullptr;
  delete Assoc::pcvNmpHierarchyLevels;
  Assoc::pcvNmpHierarchyLevels = nullptr;
}

// Checks for a mandatory keyword and turns its absence into a Failure, so that callers need no
// return code tests.
void require(std::istream& in, const char* keyword) {
  if (!KROBuffer::checkToken(in, keyword, -2)) throw Failure{-2};
}

template <class T>
T number(std::istream& in, const char* keyword) {
  T x{};
  if (!KROField::readParameterNumber(in, x, keyword)) throw Failure{-2};
  return x;
}

// The keyword, then a trimmed line (empty lines skipped) into the setting,
// freeing what it held.
void readLine(std::istream& in, const char* keyword, char*& setting) {
  require(in, keyword);
  char* line = nullptr;
  const short rc = KROBuffer::getLine(in, line, 1, 0);
  // The line goes into the setting even when getLine failed. The setting then owns whatever was
  // allocated, and the reset after the Failure can free it.
  Params::reinit(setting);
  setting = line;
  if (rc != 0) throw Failure{-2};
}

// A field item: its line, then the categorical field of that name in the
// data source.
void readCategoricalField(std::istream& in, const char* keyword, char*& setting) {
  // Stored before the lookup, so message 2032 can quote the name and the later reset frees it.
  readLine(in, keyword, setting);
  KRODataSourceInput* source = Params::pcvDataSourceInput;
  if (source == nullptr) {
    throw Failure{KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2530, keyword)};
  }
  KROCategoricalField* field = nullptr;
  if (!source->getDiscreteNonNumericField(setting, field)) {
    throw Failure{KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2032,
                                                    source->name != nullptr ? source->name : "",
                                                    setting)};
  }
}

void readNameMappings(std::istream& in) {
  require(in, "name-mappings");
  const long n = number<long>(in, "name-mappings");
  // Both old arrays go before new ones are made, so entries of an earlier reading do not mix with
  // these.
  deleteNameMappings();
  // The arrays grow with the entries read, never with the count.
  Assoc::pcvNameMappings = new KROArray<const KRODNameMapping*>(nullptr, 2);
  Assoc::pcvNmpHierarchyLevels = new KROArray<long>(0, 2);
  // Each entry is a level followed by a name on its own line. A count of zero or less reads no
  // entry and leaves two empty arrays, which nameMappingsPresent reports as 0.
  for (long i = 0; i < n; ++i) {
    const long level = number<long>(in, "name-mappings");
    char* name = nullptr;
    const short rc = KROBuffer::getLine(in, name, 1, 0);
    // The name is looked up only if the line was read. A read failure therefore gives no message
    // 2018, which is kept for names without a registered mapping; both cases end in code -2.
    const KRODNameMapping* mapping = rc == 0 ? KRODNameMapping::get(name) : nullptr;
    if (rc == 0 && mapping == nullptr) {
      KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2018, name);
    }
    // Freed only here because message 2018 still uses it, and before the throw so that it is not
    // leaked.
    delete[] name;
    if (mapping == nullptr) throw Failure{-2};
    // Level and mapping are added only once both are known, which keeps the arrays equally long.
    Assoc::pcvNameMappings->addAsLast(mapping);
    Assoc::pcvNmpHierarchyLevels->addAsLast(level);
  }
}

void readTaxonomyPaths(std::istream& in) {
  require(in, "taxonomy-paths");
  const long n = number<long>(in, "taxonomy-paths");
  deleteTaxPaths();
  Assoc::pcvTaxPaths = new KROArray<KRODTaxonomyPath*>(nullptr, 2);
  for (long i = 0; i < n; ++i) {
    short rc = 0;
    // The constructor reads the path from the stream and reports through rc. Only a negative rc is
    // a failure.
    auto* path = new KRODTaxonomyPath(rc, in);
    if (rc < 0) {
      // The path is not in the array yet, so the reset would not reach it.
      delete path;
      throw Failure{rc};
    }
    Assoc::pcvTaxPaths->addAsLast(path);
  }
}

void readItemConstraints(std::istream& in) {
  if (!KROBuffer::checkOptionalToken(in, "item-constraints")) return;
  delete Assoc::pcvItemConstraints;
  // Set to null at once: if the new constraints fail, the reset deletes this pointer again.
  Assoc::pcvItemConstraints = nullptr;
  short rc = 0;
  auto* constraints = new KRODItemConstraints(rc, in);
  if (rc < 0) {
    delete constraints;
    throw Failure{rc};
  }
  if (constraints->disjunction == nullptr || constraints->disjunction->numberOfElements() == 0) {
    delete constraints;  // no conjunction: nothing constrains the items
    return;
  }
  Assoc::pcvItemConstraints = constraints;
}

// A number as the classic locale writes it (six significant digits for
// reals), whatever the process's locale.
template <class T>
std::string classic(T x) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << x;
  return s.str();
}

// Records which optional keywords the section contained. The numbers alone cannot tell: a minimum
// support of 0 that was given writes "-sup 0 ", while a missing one writes nothing.
struct Given {
  bool minSupport = false;
  bool minConfidence = false;
  bool maxRuleSize = false;
};

// Builds the option text from the settings; it changes none of them. For associations with support
// 1.5, confidence 25, rule size 3 and result file r.out, and no directory, memory size or earlier
// options, it gives "-lit -sup 1.5 -conf 25 -maxpasses 3 -out r.out ".
std::string optionLine(const Given& given) {
  std::string line = "-lit ";
  if (Assoc::cvSeqPattern == 1) line += "-seq ";
  if (given.minSupport && Assoc::cvMinSupport >= 0) {
    line += "-sup " + classic(Assoc::cvMinSupport) + " ";
  }
  // A confidence is left out for sequential patterns even when the section gave one.
  if (given.minConfidence && Assoc::cvMinConfidence >= 0 && Assoc::cvSeqPattern != 1) {
    line += "-conf " + classic(Assoc::cvMinConfidence) + " ";
  }
  if (given.maxRuleSize && Assoc::cvMaxRuleSize > 0) {
    line += "-maxpasses " + classic(Assoc::cvMaxRuleSize) + " ";
  }
  line += "-out ";
  line += Assoc::pcvResultFile != nullptr ? Assoc::pcvResultFile : "";
  line += " ";
  if (Params::pcvWorkingDirectory != nullptr && Params::pcvWorkingDirectory[0] != '\0') {
    line += "-space ";
    line += Params::pcvWorkingDirectory;
    line += " ";
  }
  if (Params::cvMemorySize > 0) line += "-mem " + classic(Params::cvMemorySize) + " ";
  // Options already set come last, after the generated ones.
  if (Params::pcvOptions != nullptr) {
    line += " ";
    line += Params::pcvOptions;
  }
  return line;
}

// Reads the section in its one accepted order. The first number decides whether the customer id
// and time format items are expected at all, so it must be read before them.
void readSection(std::istream& in) {
  require(in, "sequential-patterns");
  Assoc::cvSeqPattern = number<long>(in, "sequential-patterns");
  const bool sequential = Assoc::cvSeqPattern == 1;
  readNameMappings(in);
  readTaxonomyPaths(in);
  if (sequential) readCategoricalField(in, "customer-id-field", Assoc::pcvCustomerIdField);
  readCategoricalField(in, "transaction-id-field", Assoc::pcvTransactionIdField);
  readCategoricalField(in, "item-id-field", Assoc::pcvItemIdField);
  if (sequential) readLine(in, "time-format", Assoc::pcvTimeFormat);
  readItemConstraints(in);
  Given given;
  // The three limits may each be absent, but they are looked for in this order, ahead of the
  // mandatory result file.
  if (KROBuffer::checkOptionalToken(in, "min-support")) {
    Assoc::cvMinSupport = number<double>(in, "min-support");
    given.minSupport = true;
  }
  if (KROBuffer::checkOptionalToken(in, "min-confidence")) {
    Assoc::cvMinConfidence = number<double>(in, "min-confidence");
    given.minConfidence = true;
  }
  if (KROBuffer::checkOptionalToken(in, "max-rule-size")) {
    Assoc::cvMaxRuleSize = number<long>(in, "max-rule-size");
    given.maxRuleSize = true;
  }
  readLine(in, "result-file", Assoc::pcvResultFile);

  // Finished before pcvOptions is released, because optionLine appends the old options to the new
  // line.
  const std::string line = optionLine(given);
  Params::reinit(Params::pcvOptions);
  Params::pcvOptions = kroNewStr(line.c_str());
}

// Closes the parameter stream when the reading leaves, on every path.
struct ParamStream {
  std::istream* in;
  ~ParamStream() {
    if (in != nullptr) Params::closeParamStream(in);
  }
};

}  // namespace

// Returns 0 on success and a negative code when the stream cannot be opened or the common part
// fails; a failure in the section returns the code its helper threw.
short KROAssocSeqPatParameters::readParameterFile(long argc, char** argv, const char*) {
  // Held by a guard object, so each return below closes the stream. With a null stream the guard
  // does nothing.
  ParamStream stream{Params::openParamStream(static_cast<int>(argc), argv)};
  if (stream.in == nullptr) return -2;
  char section[] = "assoc-seqpat";
  const short rc = Params::readParameterFile(*stream.in, section, 0);
  if (rc < 0) return rc;
  try {
    readSection(*stream.in);
  } catch (const Failure& failure) {
    // Drops what the section had stored before it failed, so no half-read lists or field names
    // remain.
    reinitStaticVars();
    return failure.rc;
  }
  return 0;
}

// Wraps the texts as a command line, with a placeholder where the program name stands, and calls
// the other overload. The last text only fills that overload's unnamed parameter, which is not
// used.
short KROAssocSeqPatParameters::readParameterFile(char* parameterFile, char* second, char* third) {
  char exec[] = "dummy-exec";
  char* argv[] = {exec, parameterFile, second, third, nullptr};
  return readParameterFile(4, argv, "00/11/22 06:02:15");
}

int KROAssocSeqPatParameters::taxonomyPresent() {
  return pcvTaxPaths != nullptr && pcvTaxPaths->numberOfElements() > 0 ? 1 : 0;
}

int KROAssocSeqPatParameters::nameMappingsPresent() {
  return pcvNameMappings != nullptr && pcvNameMappings->numberOfElements() > 0 ? 1 : 0;
}

void KROAssocSeqPatParameters::reinitStaticVars() {
  Params::reinitStaticVars();
  deleteNameMappings();
  deleteTaxPaths();
  Params::reinit(pcvCustomerIdField);
  Params::reinit(pcvTransactionIdField);
  Params::reinit(pcvItemIdField);
  Params::reinit(pcvTimeFormat);
  Params::reinit(pcvResultFile);
  cvSeqPattern = 0;
  cvMinSupport = 0.0;
  cvMinConfidence = 0.0;
  // Deleting null does nothing, so this also works when reading stopped before the constraints.
  delete pcvItemConstraints;
  pcvItemConstraints = nullptr;
}

void KROAssocSeqPatParameters::show() {
  Params::show();
  std::ostream& out = std::cout;
  // The classic locale keeps digit grouping and decimal commas out of the numbers. The previous
  // locale is put back below because std::cout is shared with the rest of the process.
  const std::locale previous = out.imbue(std::locale::classic());
  auto text = [](const char* s) { return s != nullptr ? s : ""; };
  const bool sequential = cvSeqPattern == 1;
  out << (sequential ? "Sequential Patterns requested. " : "Associations requested. ") << '\n';
  if (sequential) out << "Customer id field:     " << text(pcvCustomerIdField) << '\n';
  out << "Name mappings present: " << nameMappingsPresent() << '\n'
      << "Taxonomy present:      " << taxonomyPresent() << '\n'
      << "Transaction id field:  " << text(pcvTransactionIdField) << '\n'
      << "Item id field:         " << text(pcvItemIdField) << '\n';
  if (sequential) out << "Time format field:     " << text(pcvTimeFormat) << '\n';
  out << "Min support:           " << cvMinSupport << '\n'
      << "Min confidence:        " << cvMinConfidence << '\n'
      << "Max rule size:         " << cvMaxRuleSize << '\n'
      << "Result file:           " << text(pcvResultFile) << '\n';
  out.imbue(previous);
  if (pcvItemConstraints != nullptr) {
    // Pushes out the lines written so far before the constraints print themselves, so the order
    // holds even if they use another stream.
    out.flush();
    pcvItemConstraints->show();
  } else {
    out << "No item constraints specified." << '\n';
  }
  out.flush();
}
