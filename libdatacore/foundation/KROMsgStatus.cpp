// The status file of KROMsg: one record that shows where a mining run
// stands, rewritten in place from byte 0 after every change.

#include <cerrno>
#include <cstring>
#include <locale>
#include <string>

#include "libdatacore/foundation/KROMsg.h"

// Keeps the run's state in process-wide static members and writes it as one text record, a value
// per line, to cvStatusStream. initStatus opens the stream and writes the first record; the later
// write, update and increment methods change members and end in writeCurrentStatus, which does
// nothing while no stream is open. The members change even then, so getStatus still answers from
// memory. A failed stream stays registered until the next rewrite, which reports and deletes it.
// No lock is taken here, so calls must not overlap.
std::ofstream* KROMsg::cvStatusStream = nullptr;
long KROMsg::cvNCallStack = 0;
const char** KROMsg::cvCallStack = nullptr;
KRO_MiningClass KROMsg::cvMiningClass = 0;
long KROMsg::cvCurrentKernelPhaseId = 0;
long KROMsg::cvCurrentIterationNumber = 0;
double KROMsg::cvCurrentProgress = 0.0;
long KROMsg::cvCurrentQualityMeasureId = 0;
double KROMsg::cvCurrentQualityValue = 0.0;
long KROMsg::cvCurrentInfoMessageId = 0;
char* KROMsg::cvCurrentMsgArg1 = nullptr;
char* KROMsg::cvCurrentMsgArg2 = nullptr;
char* KROMsg::cvCurrentMsgArg3 = nullptr;
char* KROMsg::cvCurrentMsgArg4 = nullptr;
char* KROMsg::cvCurrentMsgArg5 = nullptr;
char* KROMsg::cvCurrentMsgArg6 = nullptr;
char* KROMsg::cvCurrentMsgArg7 = nullptr;
char* KROMsg::cvCurrentMsgArg8 = nullptr;
char* KROMsg::cvCurrentMsgArg9 = nullptr;

namespace {

// Lets loops treat the nine separate members as an array. The order here is also the order of the
// argument lines in the record.
char** statusArgSlots[9] = {
    &KROMsg::cvCurrentMsgArg1, &KROMsg::cvCurrentMsgArg2, &KROMsg::cvCurrentMsgArg3,
    &KROMsg::cvCurrentMsgArg4, &KROMsg::cvCurrentMsgArg5, &KROMsg::cvCurrentMsgArg6,
    &KROMsg::cvCurrentMsgArg7, &KROMsg::cvCurrentMsgArg8, &KROMsg::cvCurrentMsgArg9};

// Reports a status-file failure that carries errno and its system text.
short reportWithErrno(long msgNo, int err) {
  std::string number = std::to_string(err);
  std::string text = std::strerror(err);
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, msgNo, number.c_str(),
                                           text.c_str());
}

}  // namespace

// A null argument leaves its slot null, which is written as an empty line. The slots own their
// texts, so whoever sets them must go through here.
void KROMsg::setStatusArgs(const char* const args[9]) {
  // The new texts are copied before the old ones are freed: a caller may pass
  // the current arguments (cvCurrentMsgArg1 ...) back to keep them.
  char* copies[9] = {};
  for (int i = 0; i < 9; ++i) {
    if (!args[i]) continue;
    size_t n = std::strlen(args[i]);
    copies[i] = new char[n + 1];
    std::memcpy(copies[i], args[i], n + 1);
  }
  for (int i = 0; i < 9; ++i) {
    delete[] *statusArgSlots[i];
    *statusArgSlots[i] = copies[i];
  }
}

// Only the callStack pointer is kept, so the array and its texts must outlive every later rewrite.
// Phase, iteration, progress, quality and message are not reset: the first record shows whatever
// they hold.
short KROMsg::initStatus(const char* fileName, long n, const char** callStack,
                         KRO_MiningClass miningClass) {
  cvNCallStack = n;
  cvCallStack = callStack;
  cvMiningClass = miningClass;
  // An earlier status file is closed rather than left open and lost.
  delete cvStatusStream;
  cvStatusStream = nullptr;

  if (!fileName || !*fileName) return getInstance()->iexception(1, KRO_COMP_DATA_ACCESS, 2187);

  // errno is cleared so that a failure shows its own cause, and given back
  // when all went well.
  int savedErrno = errno;
  errno = 0;
  cvStatusStream = new std::ofstream(fileName, std::ios::out | std::ios::trunc);
  // The classic locale keeps the numbers plain whatever the global locale is: 0.5 is never written
  // as 0,5, nor 1234 as 1,234.
  cvStatusStream->imbue(std::locale::classic());
  if (!cvStatusStream->good()) {
    // The failed stream stays registered: the next rewrite reports 2188 and
    // drops it.
    int err = errno;
    std::string number = std::to_string(err);
    std::string text = std::strerror(err);
    return getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2186, fileName, number.c_str(),
                                     text.c_str());
  }
  errno = savedErrno;
  writeCurrentStatus();
  return 0;
}

// Record layout: see the header. Example with n = 2, class 3, all zero:
//   2 / outer / inner / 3 / 0 / 0 / 0 / 0 / 0 / 0 / then 9 empty argument lines
void KROMsg::writeCurrentStatus() {
  std::ofstream* out = cvStatusStream;
  if (!out) return;
  // Catches a failure left by an earlier open, seek or write. The member is cleared before the
  // report, so a status update made during the report would find no stream and return at once.
  if (out->fail()) {
    cvStatusStream = nullptr;
    delete out;
    getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2188);
    return;
  }
  int savedErrno = errno;
  errno = 0;
  // seekp only moves the write position and does not shorten the file, so the end of the record is
  // found by counting lines: 1 + n + 7 + 9, or 19 for n = 2.
  out->seekp(0);
  if (out->fail()) {
    reportWithErrno(2189, errno);
    return;
  }
  *out << cvNCallStack << '\n';
  // A missing stack or entry still gives a line, so the count on the first line holds.
  for (long i = 0; i < cvNCallStack; ++i) {
    const char* entry = cvCallStack ? cvCallStack[i] : nullptr;
    *out << (entry ? entry : "") << '\n';
  }
  *out << cvMiningClass << '\n'
       << cvCurrentKernelPhaseId << '\n'
       << cvCurrentIterationNumber << '\n'
       << cvCurrentProgress << '\n'
       << cvCurrentQualityMeasureId << '\n'
       << cvCurrentQualityValue << '\n'
       << cvCurrentInfoMessageId << '\n';
  for (int i = 0; i < 9; ++i) {
    const char* arg = *statusArgSlots[i];
    *out << (arg ? arg : "") << '\n';
  }
  // Without the flush the record could stay in the buffer, unseen by a reader of the file, and a
  // write error would show only later.
  out->flush();
  if (out->fail())
    reportWithErrno(2190, errno);
  else
    errno = savedErrno;
}

// Replaces every field except the call stack and the mining class. Progress is stored as given;
// the limits are applied in updateStatusProgress.
void KROMsg::writeStatus(long phase, long iteration, double progress, long qualityMeasure,
                         double qualityValue, long msgNo, const char* a1, const char* a2,
                         const char* a3, const char* a4, const char* a5, const char* a6,
                         const char* a7, const char* a8, const char* a9) {
  cvCurrentKernelPhaseId = phase;
  cvCurrentIterationNumber = iteration;
  cvCurrentProgress = progress;
  cvCurrentQualityMeasureId = qualityMeasure;
  cvCurrentQualityValue = qualityValue;
  cvCurrentInfoMessageId = msgNo;
  const char* const args[9] = {a1, a2, a3, a4, a5, a6, a7, a8, a9};
  setStatusArgs(args);
  writeCurrentStatus();
}

void KROMsg::updateStatusPhase(long phase, long iteration, double progress) {
  cvCurrentKernelPhaseId = phase;
  cvCurrentIterationNumber = iteration;
  cvCurrentProgress = progress;
  writeCurrentStatus();
}

void KROMsg::updateStatusIteration(long iteration, double progress) {
  cvCurrentIterationNumber = iteration;
  cvCurrentProgress = progress;
  writeCurrentStatus();
}

// Moving to another iteration restarts its progress: from iteration 4 at 0.8, n = 1 gives 5 at 0.
void KROMsg::incrementStatusIteration(long n) {
  updateStatusIteration(cvCurrentIterationNumber + n, 0.0);
}

void KROMsg::updateStatusProgress(double progress) {
  if (progress < 0.0)
    progress = 0.0;
  else if (progress > 1.0)
    progress = 1.0;
  cvCurrentProgress = progress;
  writeCurrentStatus();
}

void KROMsg::incrementStatusProgress(double d) { updateStatusProgress(cvCurrentProgress + d); }

void KROMsg::updateStatusQuality(long measure, double value) {
  cvCurrentQualityMeasureId = measure;
  cvCurrentQualityValue = value;
  writeCurrentStatus();
}

void KROMsg::updateStatusMessage(long msgNo, const char* a1, const char* a2, const char* a3,
                                 const char* a4, const char* a5, const char* a6,
                                 const char* a7, const char* a8, const char* a9) {
  cvCurrentInfoMessageId = msgNo;
  const char* const args[9] = {a1, a2, a3, a4, a5, a6, a7, a8, a9};
  setStatusArgs(args);
  writeCurrentStatus();
}

void KROMsg::getStatus(long& phase, long& iteration, double& progress, long& measure,
                       double& value, long& msgNo) {
  phase = cvCurrentKernelPhaseId;
  iteration = cvCurrentIterationNumber;
  progress = cvCurrentProgress;
  measure = cvCurrentQualityMeasureId;
  value = cvCurrentQualityValue;
  msgNo = cvCurrentInfoMessageId;
}
