/*
 * Shows that a KROMutex object holds one process-wide lock from construction to the end of its
 * scope, first by probing the lock directly, then by letting three threads race over a plain
 * counter.
 */
#include "libdatacore/foundation/KROMutex.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

TEST(KROMutex, HoldsTheGlobalMutexForItsScope) {
  int resource = 0;
  {
    KROMutex lock(&resource);
    EXPECT_EQ(1, KROMutex::ivGlobalMutexInitialized);
    // The probing thread is the holder itself, so EBUSY also depends on the mutex not being
    // recursive.
    EXPECT_EQ(EBUSY, pthread_mutex_trylock(&KROMutex::ivGlobalMutex));
  }
  ASSERT_EQ(0, pthread_mutex_trylock(&KROMutex::ivGlobalMutex));
  pthread_mutex_unlock(&KROMutex::ivGlobalMutex);
  EXPECT_EQ(0, KROMutex::lockResource(nullptr));
  EXPECT_EQ(0, KROMutex::unlockResource(nullptr));
  EXPECT_EQ(0, KROMutex::initResource(nullptr));
}

TEST(KROMutex, SerialisesHoldersInThreads) {
  long counter = 0;
  auto work = [&counter] {
    for (int i = 0; i < 20000; ++i) {
      KROMutex lock(nullptr);
      // Read and write are separate steps, so overlapping holders would lose increments and end
      // below 3 * 20000.
      long seen = counter;
      counter = seen + 1;
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(60000, counter);
  EXPECT_TRUE(pthread_equal(pthread_self(), KROMutex::getCurrentThreadID()));
}

}  // namespace
