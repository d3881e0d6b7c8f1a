// The memory of a parse: blocks given back in any order, blocks never given
// back freed with the manager (the sanitizer build checks that nothing
// stays), alignment, and a size that cannot be had.
#include "libdatacore/foundation/KROTrackingMemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace {

TEST(KROTrackingMemoryManager, BlocksComeBackInAnyOrderAndTheRestGoWithTheManager) {
  KROTrackingMemoryManager memory;
  std::vector<void*> blocks;
  for (XMLSize_t size : {0, 1, 7, 16, 100, 4096, 3}) {
    void* p = memory.allocate(size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
    std::memset(p, 0xab, size);
    blocks.push_back(p);
  }
  EXPECT_EQ(memory.outstanding(), 7u);
  // The oldest, the newest and one between; the others stay for the destructor.
  memory.deallocate(blocks[0]);
  memory.deallocate(blocks[6]);
  memory.deallocate(blocks[3]);
  memory.deallocate(nullptr);
  EXPECT_EQ(memory.outstanding(), 4u);
  void* again = memory.allocate(32);
  memory.deallocate(blocks[1]);
  memory.deallocate(again);
  EXPECT_EQ(memory.outstanding(), 3u);
}

TEST(KROTrackingMemoryManager, ASizeThatCannotBeHadIsTheLibrarysOutOfMemory) {
  KROTrackingMemoryManager memory;
  EXPECT_THROW(memory.allocate(static_cast<XMLSize_t>(-1)), xercesc::OutOfMemoryException);
  EXPECT_EQ(memory.outstanding(), 0u);
  // Exceptions carry memory that must outlive the parse.
  EXPECT_EQ(memory.getExceptionMemoryManager(), xercesc::XMLPlatformUtils::fgMemoryManager);
}

}  // namespace
