#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUNLS.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <locale>
#include <string>

#include <unicode/calendar.h>
#include <unicode/fieldpos.h>
#include <unicode/fmtable.h>
#include <unicode/msgfmt.h>

#include "libdatacore/foundation/KROLocale.h"

namespace {

const long kThreadNumber = 42;
const size_t kReserveBytes = 10000;
const char* const kExceptionText = "An exception occurred.";
const char* const kTraceText = "Trace information.";
const char* const kOutOfMemoryText = "Memory allocation error occurred.";

// Keeps errno across work whose library calls may set it on success (ICU
// probing for bundle files, opening streams): otherwise the next report
// would print an operating-system line that belongs to no failure.
struct ErrnoKeeper {
  int saved = errno;
  ~ErrnoKeeper() { errno = saved; }
};

// Deletes the registered facility when the library is unloaded, so that its
// files are closed and nothing is left behind. Defined after the registry so
// that it is destroyed before it.
struct RegistryGuard {
  ~RegistryGuard() { KROMsg::exit(); }
};

}  // namespace

std::map<long, KROMsg*> KROMsg::cvInstances;
long KROMsg::cvTraceLevel = 0;
char* KROMsg::NewHandlerBuffer::pcvNewHandlerBuffer = nullptr;

static RegistryGuard registryGuard;
static KROMsg::NewHandlerBuffer newHandlerBufferOwner;

KROMsg::NewHandlerBuffer::~NewHandlerBuffer() {
  std::free(pcvNewHandlerBuffer);
  pcvNewHandlerBuffer = nullptr;
}

// ---- Tables -----------------------------------------------------------------

const char* KROMsg::severity(short sev) {
  switch (sev) {
    case 0: return "(I)";
    case 1: return "(W)";
    case -2: return "(E)";
    case -3: return "(S)";
    default: return "(E)";
  }
}

const char* KROMsg::componentName(KRO_Component component) {
  static const char* const names[] = {
      "Data Access API",       "Processing Library",  "Kernel",
      "Statistics",            "Environment Layer API", "Client/Server API",
      "Zendral Class Library", "Tessan Call Level Interface", "Result API",
      "Graphical User Interface", "SQL Function"};
  if (component < 0 || component >= static_cast<int>(sizeof names / sizeof names[0]))
    return "Unknown Component";
  return names[component];
}

// ---- Life cycle -------------------------------------------------------------

KROMsg::KROMsg()
    : messageStream_(&std::cerr),
      traceStream_(&std::cerr),
      timeText_(new icu::UnicodeString()) {}

KROMsg::~KROMsg() {
  if (messageStream_ != &std::cerr) delete messageStream_;
  if (traceStream_ != &std::cerr) delete traceStream_;
  if (catalog_) ures_close(catalog_);
  if (converter_) ucnv_close(converter_);
}

short KROMsg::init(const char* catalogPath, const char* messageFile,
                   const char* lastMessageFile, long traceLevel,
                   const char* traceFile, UConverter* conv, KROLocale* locale) {
  cvTraceLevel = traceLevel;
  exit();
  KROMsg* msg = new KROMsg();
  cvInstances[kThreadNumber] = msg;
  ErrnoKeeper keep;
  return msg->iinit(catalogPath, messageFile, lastMessageFile, traceLevel,
                    traceFile, conv, locale);
}

KROMsg* KROMsg::createRegistered() {
  // The defaults of the programs' own init call; the global trace level is
  // left as it is.
  KROMsg* msg = new KROMsg();
  cvInstances[kThreadNumber] = msg;
  ErrnoKeeper keep;
  msg->iinit(defaultCatalogPath, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  return msg;
}

KROMsg* KROMsg::getInstance() {
  auto it = cvInstances.find(kThreadNumber);
  if (it != cvInstances.end() && it->second) return it->second;
  return createRegistered();
}

void KROMsg::exit() {
  auto it = cvInstances.find(kThreadNumber);
  if (it == cvInstances.end()) return;
  KROMsg* msg = it->second;
  cvInstances.erase(it);
  delete msg;
}

short KROMsg::iinit(const char* catalogPath, const char* messageFile,
                    const char* /*lastMessageFile: accepted, not used*/,
                    long traceLevel, const char* traceFile, UConverter* conv,
                    KROLocale* locale) {
  setNewHandler();

  // A facility initialised again first lets go of the files and the catalog
  // it holds, and starts from the state of construction.
  if (messageStream_ != &std::cerr) delete messageStream_;
  if (traceStream_ != &std::cerr) delete traceStream_;
  messageStream_ = &std::cerr;
  traceStream_ = &std::cerr;
  if (catalog_) ures_close(catalog_);
  catalog_ = nullptr;
  outOfMemoryText_ = KROString();

  // Own copies of converter and locale: a later change of the process-wide
  // defaults may close or delete the originals.
  UConverter* source = conv ? conv : KROString::getDefaultConverter();
  if (converter_) ucnv_close(converter_);
  converter_ = KROUNLS::cloneConverter(source);
  if (!converter_) {
    UErrorCode status = U_ZERO_ERROR;
    converter_ = ucnv_open(nullptr, &status);
    if (U_FAILURE(status)) converter_ = nullptr;
  }
  if (locale && locale->locale)
    locale_ = *locale->locale;
  else
    locale_ = icu::Locale::getDefault();
  dateFormat_.reset();

  if (messageFile) {
    auto* file = new std::ofstream(messageFile, std::ios::out | std::ios::app);
    if (!file->is_open()) {
      delete file;
      messageStream_ = &std::cerr;
      return iexception(-2, KRO_COMP_DATA_ACCESS, 2097, messageFile);
    }
    // Numbers in the entries are written in the "C" form, whatever the
    // global C++ locale is.
    file->imbue(std::locale::classic());
    messageStream_ = file;
  } else {
    messageStream_ = &std::cerr;
  }

  if (traceFile) {
    auto* file = new std::ofstream(traceFile, std::ios::out | std::ios::app);
    if (!file->is_open()) {
      delete file;
      traceStream_ = &std::cerr;
      return iexception(-2, KRO_COMP_DATA_ACCESS, 2098, traceFile);
    }
    // Numbers in the entries are written in the "C" form, whatever the
    // global C++ locale is.
    file->imbue(std::locale::classic());
    traceStream_ = file;
  } else {
    traceStream_ = traceLevel > 0 ? &std::cerr : nullptr;
  }

  const char* path = catalogPath ? catalogPath : "kromsg";
  KROString localeName = getLocaleName();
  UErrorCode status = U_ZERO_ERROR;
  catalog_ = ures_open(path, localeName.c_str(), &status);
  if (U_FAILURE(status)) {
    if (catalog_) ures_close(catalog_);
    catalog_ = nullptr;
    return iexception(-2, KRO_COMP_DATA_ACCESS, 2499, path, localeName.c_str());
  }

  outOfMemoryText_ = getMessage(1003, kOutOfMemoryText);
  return 0;
}

// ---- Out of memory ----------------------------------------------------------

void KROMsg::setNewHandler() {
  std::set_new_handler(&KROMsg::newHandler);
  if (!NewHandlerBuffer::pcvNewHandlerBuffer)
    NewHandlerBuffer::pcvNewHandlerBuffer = static_cast<char*>(std::malloc(kReserveBytes));
}

void KROMsg::newHandler() {
  static int entered = 0;
  if (entered) throw KROMemoryException();
  entered = 1;
  std::free(NewHandlerBuffer::pcvNewHandlerBuffer);
  NewHandlerBuffer::pcvNewHandlerBuffer = nullptr;

  std::fputs("1003 (S) Unknown Component: Memory allocation error occurred.\n", stderr);
  std::fflush(stderr);
  // Only a facility that already exists: creating one here would allocate.
  auto it = cvInstances.find(kThreadNumber);
  if (it != cvInstances.end() && it->second) {
    KROMsg* msg = it->second;
    *msg->messageStream_ << "1003 (S) Unknown Component: "
                         << msg->outOfMemoryText_.c_str() << '\n' << std::flush;
  }
  throw KROMemoryException();
}

// ---- Texts ------------------------------------------------------------------

icu::UnicodeString KROMsg::toUnicode(const char* text, int32_t length) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString result(text, length, converter_, status);
  if (U_FAILURE(status)) result = icu::UnicodeString::fromUTF8(icu::StringPiece(text, length));
  return result;
}

KROString KROMsg::toLocal(const icu::UnicodeString& text) const {
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = text.extract(nullptr, 0, converter_, status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return KROString();
  std::string buffer(static_cast<size_t>(needed) + 1, '\0');
  status = U_ZERO_ERROR;
  text.extract(&buffer[0], needed + 1, converter_, status);
  if (U_FAILURE(status)) return KROString();
  return KROString(buffer.c_str());
}

KROString KROMsg::getLocaleName() const {
  std::string name = locale_.getLanguage();
  name += '_';
  name += locale_.getCountry();
  return KROString(name.c_str());
}

KROString KROMsg::getMessage(long msgNo, const KROString& defaultText,
                             const char* a1, const char* a2, const char* a3,
                             const char* a4, const char* a5, const char* a6) {
  icu::UnicodeString pattern;
  bool found = false;
  if (catalog_) {
    char key[32];
    std::snprintf(key, sizeof key, "%ld", msgNo);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const UChar* text = ures_getStringByKey(catalog_, key, &length, &status);
    if (U_SUCCESS(status) && text) {
      pattern.setTo(text, length);
      found = true;
    }
  }
  if (!found) pattern = toUnicode(defaultText.c_str(), static_cast<int32_t>(defaultText.length()));

  // Only the leading non-null arguments count; the array form leaves a
  // placeholder without an argument as written.
  const char* given[6] = {a1, a2, a3, a4, a5, a6};
  icu::Formattable args[6];
  int32_t count = 0;
  while (count < 6 && given[count]) {
    args[count].setString(toUnicode(given[count], static_cast<int32_t>(std::strlen(given[count]))));
    ++count;
  }

  UErrorCode status = U_ZERO_ERROR;
  icu::MessageFormat format(pattern, locale_, status);
  if (U_FAILURE(status)) return toLocal(pattern);
  icu::UnicodeString result;
  icu::FieldPosition position;
  format.format(args, count, result, position, status);
  if (U_FAILURE(status)) return toLocal(pattern);
  return toLocal(result);
}

void KROMsg::isetMessage(const char* defaultText, KRO_Component component, long msgNo,
                         const char* a1, const char* a2, const char* a3,
                         const char* a4, const char* a5, const char* a6) {
  ErrnoKeeper keep;
  currentComponent_ = component;
  currentText_ = getMessage(msgNo, KROString(defaultText), a1, a2, a3, a4, a5, a6);
}

void KROMsg::setCurrentTime() {
  if (!dateFormat_) {
    dateFormat_.reset(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kMedium, locale_));
  }
  timeText_->remove();
  if (dateFormat_) dateFormat_->format(icu::Calendar::getNow(), *timeText_);
}

// ---- Entries ----------------------------------------------------------------
// Every entry is two lines, each flushed:
//   Dec 21, 2026, 10:41:07 PM TID: 42 
//   2097 (E): <text>                               message stream
//   E2097 (E) Data Access API: <text>              trace stream
//   2099 (T) Kernel: <text>                        trace stream, traces
// An operating-system line "OS <errno> <text>" precedes the exception entry
// on the trace stream when errno was set at the report.

void KROMsg::writeHeader(std::ostream& out) {
  out << toLocal(*timeText_).c_str() << " TID: " << threadNumber_ << " \n" << std::flush;
}

short KROMsg::iexception(short sev, KRO_Component component, long msgNo,
                         const char* a1, const char* a2, const char* a3,
                         const char* a4, const char* a5, const char* a6) {
  int err = errno;
  try {
    if (err != 0) {
      if (traceStream_)
        *traceStream_ << "OS " << err << ' ' << std::strerror(err) << '\n' << std::flush;
      errno = 0;
    }
    isetMessage(kExceptionText, component, msgNo, a1, a2, a3, a4, a5, a6);
    setCurrentTime();
    writeHeader(*messageStream_);
    *messageStream_ << msgNo << ' ' << severity(sev) << ": " << currentText_.c_str()
                    << '\n' << std::flush;
    if (traceStream_) {
      writeHeader(*traceStream_);
      *traceStream_ << 'E' << msgNo << ' ' << severity(sev) << ' '
                    << componentName(component) << ": " << currentText_.c_str()
                    << '\n' << std::flush;
    }
  } catch (...) {
    // Reporting never throws; an allocation failure has been logged by the
    // out-of-memory handler already.
  }
  errno = 0;
  return sev;
}

void KROMsg::itrace(KRO_Component component, long level, long msgNo,
                    const char* a1, const char* a2, const char* a3,
                    const char* a4, const char* a5, const char* a6) {
  if (cvTraceLevel < 1 || level > cvTraceLevel || !traceStream_) return;
  ErrnoKeeper keep;
  try {
    KROString text = getMessage(msgNo, KROString(kTraceText), a1, a2, a3, a4, a5, a6);
    setCurrentTime();
    writeHeader(*traceStream_);
    *traceStream_ << msgNo << " (T) " << componentName(component) << ": " << text.c_str()
                  << '\n' << std::flush;
  } catch (...) {
  }
}
