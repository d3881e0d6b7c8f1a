/*
 * Fills the process-wide settings of a classification run from a stream, resets them and lists
 * them, handling the common settings first each time. The reader takes one keyword after another,
 * so its statements have to follow the order of the section text. Each value is stored as soon as
 * it is read, and a failure part way leaves the earlier ones replaced. The statistics fields link
 * both sets of settings: the common class holds the array, while its texts are owned here.
 */
#include "libdatacore/dataaccess/KROClassificationParameters.h"

#include <memory>

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KROParamSection.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/foundation/KROMsg.h"

long KROClassificationParameters::cvUseMode = 0;
KROArray<char*>* KROClassificationParameters::pcvInputFields = nullptr;
KROArray<char*>* KROClassificationParameters::pcvOutputFields = nullptr;
char* KROClassificationParameters::pcvClassOutputField = nullptr;
char* KROClassificationParameters::pcvClassStrengthField = nullptr;
char* KROClassificationParameters::pcvResultFile = nullptr;
char* KROClassificationParameters::pcvInputResultFile = nullptr;
char* KROClassificationParameters::pcvClassField = nullptr;
KRODValueMapping* KROClassificationParameters::pcvErrorWeightVmp = nullptr;

short KROClassificationParameters::readParameterFile(std::istream& in,
                                                     const char* sectionKeyword) {
  using P = KROMiningParameters;
  using S = KROParamSection;
  // A negative code from the common section becomes the exception that this reader uses for its
  // own failures.
  if (P::readParameterFile(in, sectionKeyword, 0) < 0) throw P::ParamError();
  if (P::pcvDataSourceInput != nullptr) P::pcvDataSourceInput->allValuesAreValid(0);
  cvUseMode = S::readUseMode(in);

  // The statistics fields borrow the texts of the input and class fields:
  // drop them before those are replaced.
  delete P::pcvStatisticsFields;
  // Stays null until the new array is complete, so an exception from the readings below leaves no
  // pointer to freed texts behind.
  P::pcvStatisticsFields = nullptr;
  S::store(pcvInputFields, P::readArrayOfStrings("input-fields", in));
  // In use mode 2 no class-field line is read; storing null then drops the name kept from an
  // earlier run.
  S::store(pcvClassField, cvUseMode != 2 ? P::readString("class-field", in, 1) : nullptr);
  auto* statistics = new KROArray<char*>(nullptr, 2);
  statistics->append(pcvInputFields);
  if (pcvClassField != nullptr) statistics->addAsLast(pcvClassField);
  // Inputs AGE, RISK with class field RISK give AGE, RISK, RISK before this call and AGE, RISK
  // after it; pcvInputFields itself keeps its own list.
  S::removeRepeatedNames(statistics);
  P::pcvStatisticsFields = statistics;

  S::store(pcvOutputFields, P::readArrayOfStrings("output-fields", in));
  S::store(pcvClassOutputField, P::readOptionalString("class-output-field", in, 1));
  S::store(pcvClassStrengthField, P::readOptionalString("class-strength-field", in, 1));
  S::store(pcvInputResultFile, P::readOptionalString("input-result-file", in, 1));
  S::store(pcvResultFile, P::readString("result-file", in, 1));

  // The name stands on the keyword's line; an empty rest means no mapping.
  pcvErrorWeightVmp = nullptr;
  // The last argument 0 takes the text from the keyword's line, where the calls above pass 1 for a
  // text on the next line. The name serves only the lookup and the message, and unique_ptr frees
  // it on the throw as well.
  std::unique_ptr<char[]> name(P::readOptionalString("error-weight-vmp", in, 0));
  if (name != nullptr && name[0] != '\0') {
    KRODValueMapping* mapping = KRODValueMapping::get(name.get());
    if (mapping == nullptr) {
      KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2016, name.get());
      throw P::ParamError();
    }
    pcvErrorWeightVmp = mapping;
  }
  return 0;
}

void KROClassificationParameters::reinitStaticVars() {
  using P = KROMiningParameters;
  P::reinitStaticVars();
  cvUseMode = 0;
  P::reinit(pcvInputFields);
  P::reinit(pcvOutputFields);
  P::reinit(pcvClassField);
  P::reinit(pcvInputResultFile);
  P::reinit(pcvClassOutputField);
  P::reinit(pcvClassStrengthField);
  // Only the pointer is cleared, because the mapping belongs to the registry.
  pcvErrorWeightVmp = nullptr;
}

void KROClassificationParameters::show() {
  using P = KROMiningParameters;
  using S = KROParamSection;
  P::show();
  S::Listing listing;
  listing.out << "Classification parameters:\n";
  P::showParam("input fields: ", pcvInputFields);
  listing.out << "class field:              " << S::shown(pcvClassField) << "\n";
  P::showParam("output fields: ", pcvOutputFields);
  listing.out << "class output field:       " << S::shown(pcvClassOutputField) << "\n"
              << "class strength field:     " << S::shown(pcvClassStrengthField) << "\n"
              << "Input Result File:        " << S::shown(pcvInputResultFile) << "\n"
              << "Use mode:           " << cvUseMode << "\n"
              << "Result File:        " << S::shown(pcvResultFile) << "\n"
              << "Error Weights Value Map: " << (pcvErrorWeightVmp != nullptr ? "yes" : "no")
              << "\n";
}
