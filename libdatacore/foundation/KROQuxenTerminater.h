// KROQuxenTerminater: process-wide start and end of the XML library.
//
// The first parse initialises the library (xmlInitializeCalled becomes 1).
// The library may only be terminated when none of its objects is left, so
// every parser and every parsed tree counts as a user while it lives. One
// static terminator object ends the library when the library is unloaded or
// the process ends: at once when no user is left, else when the last tree
// is released. Not guarded: one thread parses.
#ifndef KRO_FOUNDATION_KROQUXENTERMINATER_H
#define KRO_FOUNDATION_KROQUXENTERMINATER_H

#include <unicode/ucnv.h>

// 1 while the library is initialised by the parse.
extern int xmlInitializeCalled;

class KROQuxenTerminater {
 public:
  KROQuxenTerminater() {}
  KROQuxenTerminater(const KROQuxenTerminater&) = delete;
  KROQuxenTerminater& operator=(const KROQuxenTerminater&) = delete;
  // Terminates the library when it was initialised (now or, while users
  // remain, with the last of them) and resets xmlInitializeCalled.
  ~KROQuxenTerminater();

  // Initialises the library unless it is; 0, or -2 after reporting 2496
  // (the argument converted with conv).
  static short initialize(UConverter* conv);
  // A parser or tree starts or ends its life.
  static void addUser();
  static void removeUser();
  static long numberOfUsers();
};

// Counts its owner as a user of the library for the owner's whole life.
// As the first base class of a library object it is made before and
// destroyed after the library's part of that object.
class KROQuxenUser {
 public:
  KROQuxenUser() { KROQuxenTerminater::addUser(); }
  KROQuxenUser(const KROQuxenUser&) { KROQuxenTerminater::addUser(); }
  KROQuxenUser& operator=(const KROQuxenUser&) { return *this; }
  ~KROQuxenUser() { KROQuxenTerminater::removeUser(); }
};

#endif  // KRO_FOUNDATION_KROQUXENTERMINATER_H
