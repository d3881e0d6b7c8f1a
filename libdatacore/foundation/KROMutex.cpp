#include "libdatacore/foundation/KROMutex.h"

pthread_mutex_t KROMutex::ivGlobalMutex = PTHREAD_MUTEX_INITIALIZER;
int KROMutex::ivGlobalMutexInitialized = 0;

namespace {
pthread_once_t globalMutexOnce = PTHREAD_ONCE_INIT;

void initGlobalMutex() {
  pthread_mutex_init(&KROMutex::ivGlobalMutex, nullptr);
  KROMutex::ivGlobalMutexInitialized = 1;
}
}  // namespace

KROMutex::KROMutex(void* resource) : ivResource(resource) {
  // The first user initialises the mutex; pthread_once keeps two first
  // users from doing it at the same time.
  initResource(resource);
  lockResource(resource);
}

KROMutex::~KROMutex() { unlockResource(ivResource); }

int KROMutex::initResource(void*) {
  pthread_once(&globalMutexOnce, initGlobalMutex);
  return 0;
}

int KROMutex::lockResource(void*) { return pthread_mutex_lock(&ivGlobalMutex) == 0 ? 0 : -2; }

int KROMutex::unlockResource(void*) { return pthread_mutex_unlock(&ivGlobalMutex) == 0 ? 0 : -2; }

pthread_t KROMutex::getCurrentThreadID() { return pthread_self(); }
