#include "libdatacore/foundation/KROOption.h"

#include <fstream>
#include <iostream>

#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

KROHashTable KROOption::cvOptionsHashTable(10, 0.6);
KROArray<char*> KROOption::cvOptionValues(nullptr, 2);
int KROOption::cvIsInitialized = 0;

namespace {

// Frees the value texts when the library is unloaded, before the array.
struct ValueRelease {
  ~ValueRelease() {
    for (long i = 0; i < KROOption::cvOptionValues.numberOfElements(); ++i)
      delete[] KROOption::cvOptionValues.get(i);
    KROOption::cvOptionValues.removeAll();
  }
} valueRelease;

}  // namespace

short KROOption::init(const char* fileName) {
  std::ifstream in(fileName ? fileName : "");
  if (!in.is_open())
    return KROMsg::getInstance()->iexception(-2, 0, 2007, fileName ? fileName : "");
  KROBuffer::cvTokenInAuxBuffer = 0;
  while (in.good()) {
    const char* name = KROBuffer::nextToken(in);
    // A failed read (the end after the last line) names no option.
    if (in.fail() || name[0] == '\0') break;
    long id = cvOptionsHashTable.convert(name);
    char* value = nullptr;
    if (in.good())
      KROBuffer::getLine(in, value, 0, 1);
    else
      value = kroNewStr("");  // the name ended the input
    delete[] cvOptionValues.replaceAtPosition(id, value);
  }
  // A read error (a directory opens, but cannot be read) is no options file.
  if (in.bad()) return KROMsg::getInstance()->iexception(-2, 0, 2007, fileName);
  cvIsInitialized = 1;
  return 0;
}

short KROOption::get(const char* name, char*& value) {
  if (!cvIsInitialized) return KROMsg::getInstance()->iexception(-2, 0, 2008);
  long id = name ? cvOptionsHashTable.lookup(name) : -1;
  const char* text = id >= 0 ? cvOptionValues.get(id) : nullptr;
  value = text ? kroNewStr(text) : nullptr;
  return 0;
}

int KROOption::show() {
  long n = cvOptionsHashTable.numberOfKeys();
  for (long id = 0; id < n; ++id) {
    const char* value = cvOptionValues.get(id);
    std::cout << cvOptionsHashTable.original(id) << ": " << (value ? value : "") << std::endl;
  }
  return static_cast<int>(n);
}
