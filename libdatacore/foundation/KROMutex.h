#ifndef KRO_FOUNDATION_KROMUTEX_H
#define KRO_FOUNDATION_KROMUTEX_H

#include <pthread.h>

// Scoped lock on one process-wide mutex: the constructor locks it, the
// destructor unlocks it. Not recursive. The resource pointer is stored and not
// used; every KROMutex shares the same global mutex.
class KROMutex {
 public:
  explicit KROMutex(void* resource);
  ~KROMutex();
  KROMutex(const KROMutex&) = delete;
  KROMutex& operator=(const KROMutex&) = delete;

  // Initialises the global mutex with default attributes (once); returns 0.
  static int initResource(void* resource);
  // 0, or -2 when the lock call fails; the argument is ignored.
  static int lockResource(void* resource);
  static int unlockResource(void* resource);
  static pthread_t getCurrentThreadID();

  static pthread_mutex_t ivGlobalMutex;
  static int ivGlobalMutexInitialized;

 private:
  void* ivResource;
};

#endif
