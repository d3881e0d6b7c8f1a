/*
 * Rethrows the exception in flight to sort it by type and turns every kind into -3, adding a
 * message where none was given yet.
 */
#include "cluster/kroEntryPoint.h"

#include <exception>
#include <string>

#include "libdatacore/foundation/KROMsg.h"

namespace {

short report(const char* function, const char* what) {
  try {
    const std::string text = std::string(function) + ": " + what;
    return KROMsg::getInstance()->iexception(-3, KRO_COMP_KERNEL, 2099, text.c_str());
  } catch (...) {
    return -3;
  }
}

}  // namespace

short kroReportEntryException(const char* function) {
  try {
    // With no exception in flight, this bare throw would end the process.
    throw;
  } catch (const KROMemoryException&) {
    return -3;
  } catch (const std::exception& e) {
    return report(function, e.what());
  } catch (...) {
    return report(function, "unknown exception");
  }
}
