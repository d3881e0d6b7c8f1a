/*
 * Runs a shell command and sets its output up as the stream that the inherited record reading
 * works on. The constructor stores the command line in fileNames and adds matching entries to
 * files and stdioBuffers, so that position 0 of the three lists describes the one stream. open2
 * fills in the stream itself; rewind2 closes and opens again because a pipe cannot be
 * repositioned.
 */
#include "libdatacore/dataaccess/KROPipeDataCursor.h"

#include <clocale>
#include <cstdio>
#include <memory>

#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

KROPipeDataCursor::KROPipeDataCursor(short& rc, std::istream& description, const char* sourceName,
                                     KRO_CursorType type) {
  baseTableType = KRO_BASE_PIPE;
  cursorType = type;
  name = sourceName != nullptr ? kroNewStr(sourceName) : nullptr;
  // Holds for the early returns below; readCommonParameters supplies the code once the command is
  // stored.
  rc = -2;
  if (!KROBuffer::checkToken(description, "command", -2)) return;
  char* line = nullptr;
  const short got = KROBuffer::getLine(description, line, 1, 1);
  std::unique_ptr<char[]> command(line);
  if (got != 0) return;  // the input ended (warning 2006)
  fileNames->addAsLast(command.release());
  files->addAsLast(nullptr);
  stdioBuffers->addAsLast(nullptr);  // a command's stream keeps its own buffer
  fileCount = 1;
  rc = readCommonParameters(description, sourceName);
}

short KROPipeDataCursor::open2() {
  closeStreams();
  std::setlocale(LC_NUMERIC, "");
  beginPass();
  const char* command = fileNames->get(0);
  FILE* f = nullptr;
  if (makeRecordBuffer()) {
    // popen succeeds once the shell can be started; a misspelled command is not noticed here but
    // shows in the exit status.
    f = command != nullptr ? popen(command, "r") : nullptr;
    if (f == nullptr) {
      KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2000,
                                        command != nullptr ? command : "");
    }
  }
  if (f == nullptr) {
    std::setlocale(LC_NUMERIC, "C");
    state = KRO_INPUT_ERROR;
    return -2;
  }
  files->replaceAtPosition(0, f);
  currentFile = 0;
  currentStream = f;
  inputSize = -1;
  state = KRO_INPUT_OPEN;
  return 0;
}

short KROPipeDataCursor::rewind2() {
  close2();
  return open2();
}
