/*
 * Each callback from the parser sets its own flag, and error and fatalError then pass the
 * exception to report, which converts its UTF-16 texts with the context's converter and issues one
 * message.
 */
#include "libdatacore/foundation/KRODDOMErrorReporter.h"

#include <string>

#include "libdatacore/foundation/KROMsg.h"

KRODDOMErrorReporter::KRODDOMErrorReporter()
    : warningFlag(0), errorFlag(0), fatalErrorFlag(0) {}

KRODDOMErrorReporter::KRODDOMErrorReporter(const KROLangContext* context)
    : warningFlag(0), errorFlag(0), fatalErrorFlag(0) {
  // With a null context the default-constructed langContext stays, and report takes its converter
  // from there.
  if (context) langContext = *context;
}

KRODDOMErrorReporter::~KRODDOMErrorReporter() {}

void KRODDOMErrorReporter::warning(const xercesc::SAXParseException&) { warningFlag = 1; }

void KRODDOMErrorReporter::error(const xercesc::SAXParseException& e) {
  errorFlag = 1;
  report(1, e);
}

void KRODDOMErrorReporter::fatalError(const xercesc::SAXParseException& e) {
  fatalErrorFlag = 1;
  report(-2, e);
}

void KRODDOMErrorReporter::resetErrors() {}

// Arguments of 2497: system identifier (or "0"), line, column, the parser's text.
void KRODDOMErrorReporter::report(short severity, const xercesc::SAXParseException& e) {
  UConverter& conv = *langContext.getConverter();
  const XMLCh* id = e.getSystemId();
  KROString system = (id && *id) ? KROString(KROUTF16ptr(id), conv) : KROString("0");
  std::string line = std::to_string(static_cast<long long>(e.getLineNumber()));
  std::string column = std::to_string(static_cast<long long>(e.getColumnNumber()));
  const XMLCh* m = e.getMessage();
  // A null message becomes an empty text, so the message still has all four arguments.
  KROString text(KROUTF16ptr(m ? m : u""), conv);
  KROMsg::getInstance()->iexception(severity, 0, 2497, system.c_str(), line.c_str(),
                                    column.c_str(), text.c_str());
}
