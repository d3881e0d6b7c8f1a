/*
 * Ties the life of the Xerces library to its users: initialize starts it, addUser and removeUser
 * count the objects that need it, and the destructor of gTerminater ends it or, while the count is
 * above zero, leaves gTerminatePending for the last removeUser to act on.
 */
#include "libdatacore/foundation/KROQuxenTerminater.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROString.h"

int xmlInitializeCalled = 0;

namespace {

long gUsers = 0;                 // live parsers and trees
bool gTerminatePending = false;  // the terminator ran while users remained

void terminateNow() {
  xercesc::XMLPlatformUtils::Terminate();
  xmlInitializeCalled = 0;
  gTerminatePending = false;
}

// Ends the library when the library is unloaded or the process ends.
KROQuxenTerminater gTerminater;

}  // namespace

KROQuxenTerminater::~KROQuxenTerminater() {
  if (xmlInitializeCalled != 1) return;
  if (gUsers == 0) {
    terminateNow();
  } else {
    gTerminatePending = true;
  }
}

// A failed start leaves the flag at 0, so the next call tries again.
short KROQuxenTerminater::initialize(UConverter* conv) {
  if (xmlInitializeCalled) return 0;
  gTerminatePending = false;
  try {
    xercesc::XMLPlatformUtils::Initialize();
  } catch (const xercesc::XMLException& e) {
    xmlInitializeCalled = 0;
    UConverter& c = conv ? *conv : *KROString::getDefaultConverter();
    KROString text(KROUTF16ptr(e.getMessage() ? e.getMessage() : u""), c);
    return KROMsg::getInstance()->iexception(-2, 0, 2496, text.c_str());
  }
  xmlInitializeCalled = 1;
  return 0;
}

void KROQuxenTerminater::addUser() { ++gUsers; }

void KROQuxenTerminater::removeUser() {
  // The count must not fall below zero, or the test for the last user would miss.
  if (gUsers > 0) --gUsers;
  if (gUsers == 0 && gTerminatePending && xmlInitializeCalled == 1) terminateNow();
}

long KROQuxenTerminater::numberOfUsers() { return gUsers; }
