// KRODDOMErrorReporter: the error handler of one parse. Turns the parser's
// diagnostics into message 2497 (recoverable errors as warnings, fatal
// errors as errors) and remembers which kinds occurred. The flags are never
// cleared: each parse uses a new reporter.
#ifndef KRO_FOUNDATION_KRODDOMERRORREPORTER_H
#define KRO_FOUNDATION_KRODDOMERRORREPORTER_H

#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "libdatacore/foundation/KROLangContext.h"

class KRODDOMErrorReporter : public xercesc::ErrorHandler {
 public:
  // Flags 0 and a default context (the default converter).
  KRODDOMErrorReporter();
  // Flags 0 and a copy of *context, whose converter turns the parser's
  // texts into message arguments.
  explicit KRODDOMErrorReporter(const KROLangContext* context);
  KRODDOMErrorReporter(const KRODDOMErrorReporter&) = delete;
  KRODDOMErrorReporter& operator=(const KRODDOMErrorReporter&) = delete;
  ~KRODDOMErrorReporter() override;

  void warning(const xercesc::SAXParseException& e) override;     // flag only
  void error(const xercesc::SAXParseException& e) override;       // 2497, severity 1
  void fatalError(const xercesc::SAXParseException& e) override;  // 2497, severity -2
  void resetErrors() override;                                    // nothing

  int warningOccured() const { return warningFlag ? 1 : 0; }
  int errorOccured() const { return errorFlag ? 1 : 0; }
  int fatalErrorOccured() const { return fatalErrorFlag ? 1 : 0; }
  int isInError() const { return (errorFlag || fatalErrorFlag) ? 1 : 0; }

  int warningFlag;
  int errorFlag;
  int fatalErrorFlag;
  KROLangContext langContext;

 private:
  void report(short severity, const xercesc::SAXParseException& e);
};

#endif  // KRO_FOUNDATION_KRODDOMERRORREPORTER_H
