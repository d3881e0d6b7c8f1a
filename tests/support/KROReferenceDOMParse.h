// KROReferenceDOMParse: the XML library's own DOM of some bytes, parsed
// with the settings the system's parser uses (no external DTD or entity,
// entity expansion capped, every diagnostic taken without throwing), to
// compare the system's tree with. The encoding is detected from the bytes
// unless one is given.
#ifndef KRO_TESTS_SUPPORT_KROREFERENCEDOMPARSE_H
#define KRO_TESTS_SUPPORT_KROREFERENCEDOMPARSE_H

#include <cstddef>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>

#include "libdatacore/foundation/KROQuxenTerminater.h"

class KROReferenceDOMParse {
 public:
  KROReferenceDOMParse(const unsigned char* data, std::size_t length, const char* bufferId,
                       int validate, const XMLCh* encoding = nullptr) {
    security_.setEntityExpansionLimit(10000);
    parser_.setValidationScheme(validate ? xercesc::XercesDOMParser::Val_Always
                                         : xercesc::XercesDOMParser::Val_Never);
    parser_.setDoSchema(false);
    parser_.setLoadSchema(false);
    parser_.setLoadExternalDTD(false);
    parser_.setDisableDefaultEntityResolution(true);
    parser_.setXMLEntityResolver(&refuse_);
    parser_.setSecurityManager(&security_);
    parser_.setErrorHandler(&quiet_);
    static const unsigned char noBytes[1] = {0};
    xercesc::MemBufInputSource source(data ? data : noBytes, length, bufferId, false);
    if (encoding != nullptr) source.setEncoding(encoding);
    try {
      parser_.parse(source);
    } catch (const xercesc::XMLException&) {
      threw_ = true;
    } catch (const xercesc::DOMException&) {
      threw_ = true;
    } catch (const xercesc::SAXException&) {
      threw_ = true;
    }
  }
  KROReferenceDOMParse(const KROReferenceDOMParse&) = delete;
  KROReferenceDOMParse& operator=(const KROReferenceDOMParse&) = delete;

  // The library's document (owned by the parse); null without one.
  const xercesc::DOMDocument* document() const { return threw_ ? nullptr : parser_.getDocument(); }
  // The parse ended with an exception of the library.
  bool threw() const { return threw_; }

 private:
  class Refuse : public xercesc::XMLEntityResolver {
   public:
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier*) override {
      return nullptr;
    }
  };
  class Quiet : public xercesc::ErrorHandler {
   public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException&) override {}
    void fatalError(const xercesc::SAXParseException&) override {}
    void resetErrors() override {}
  };
  // The library is set up before its first object is made.
  struct Initialized {
    Initialized() { KROQuxenTerminater::initialize(nullptr); }
  };

  Initialized initialized_;
  KROQuxenUser user_;
  xercesc::SecurityManager security_;
  Refuse refuse_;
  Quiet quiet_;
  mutable xercesc::XercesDOMParser parser_;
  bool threw_ = false;
};

#endif  // KRO_TESTS_SUPPORT_KROREFERENCEDOMPARSE_H
