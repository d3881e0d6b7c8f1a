/*
 * Stands in for a parallel runtime when there is just one task: questions about the run are
 * answered from static class variables and two static buffers. The getters of task number, task
 * count and processor name call initClassVars while cvIsInitialized is 0, so they work without a
 * prior initialize. The host name is asked of the system on each call.
 */
#include "libdatacore/dataaccess/KRODMPI.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "libdatacore/foundation/KROMsg.h"

namespace {
char processorNameBuffer[21];
char hostNameBuffer[257];
}  // namespace

int KRODMPI::cvIsInitialized = 0;
long KRODMPI::cvTaskId = 0;
long KRODMPI::cvNbTasks = 0;
char* KRODMPI::cvProcessorName = processorNameBuffer;
long KRODMPI::cvProcessorNameLen = 0;

int KRODMPI::initialize(int*, char***) { return initClassVars(); }

// Leaves cvTaskId and cvNbTasks alone, so numbers stored there before the first getter call
// survive it.
int KRODMPI::initClassVars() {
  cvProcessorName[0] = '\0';
  cvProcessorNameLen = 0;
  cvIsInitialized = 1;
  return 0;
}

long KRODMPI::myTaskId() {
  if (!cvIsInitialized) initClassVars();
  return cvTaskId;
}

long KRODMPI::numberOfTasks() {
  if (!cvIsInitialized) initClassVars();
  return cvNbTasks;
}

char* KRODMPI::myHostName() {
  // gethostname need not terminate a name it cuts; the last byte does.
  if (gethostname(hostNameBuffer, sizeof hostNameBuffer - 1) != 0) hostNameBuffer[0] = '\0';
  hostNameBuffer[sizeof hostNameBuffer - 1] = '\0';
  return hostNameBuffer;
}

char* KRODMPI::myProcessorName() {
  if (!cvIsInitialized) initClassVars();
  return cvProcessorName;
}

void KRODMPI::finalize() {}

void KRODMPI::abort() { std::exit(2); }

std::istream* KRODMPI::openMasterStream(const char* fileName) {
  std::ifstream* in = new std::ifstream;
  if (fileName != nullptr) in->open(fileName);
  // A null name never reaches open, so it fails here like a missing file.
  if (!in->is_open()) {
    delete in;
    KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2217,
                                      fileName != nullptr ? fileName : "", myHostName());
    return nullptr;
  }
  return in;
}

int KRODMPI::closeMasterStream(std::istream* stream) {
  delete stream;
  return 0;
}

int KRODMPI::copyFile(const char*) { return 0; }
