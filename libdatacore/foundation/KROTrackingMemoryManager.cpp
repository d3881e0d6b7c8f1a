/*
 * Puts a link header in front of each block and threads the blocks on a circular list around
 * head_. allocate inserts right after the sentinel and deallocate unlinks from any place without a
 * search, both keeping outstanding_ in step; the destructor walks whatever is left.
 */
#include "libdatacore/foundation/KROTrackingMemoryManager.h"

#include <new>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

// An empty list is the sentinel pointing at itself, which spares the linking code any null tests.
KROTrackingMemoryManager::KROTrackingMemoryManager() { head_.prev = head_.next = &head_; }

KROTrackingMemoryManager::~KROTrackingMemoryManager() {
  Link* link = head_.next;
  while (link != &head_) {
    // Read before the delete, because the link lies inside the block being freed.
    Link* next = link->next;
    ::operator delete(link);
    link = next;
  }
}

xercesc::MemoryManager* KROTrackingMemoryManager::getExceptionMemoryManager() {
  return xercesc::XMLPlatformUtils::fgMemoryManager;
}

void* KROTrackingMemoryManager::allocate(XMLSize_t size) {
  // Without this test, adding the header to a huge size would wrap round to a small block.
  if (size > static_cast<XMLSize_t>(-1) - sizeof(Link)) throw xercesc::OutOfMemoryException();
  void* block;
  try {
    block = ::operator new(sizeof(Link) + size);
  } catch (...) {
    // The library expects its own exception from any manager.
    throw xercesc::OutOfMemoryException();
  }
  Link* link = static_cast<Link*>(block);
  link->prev = &head_;
  link->next = head_.next;
  head_.next->prev = link;
  head_.next = link;
  ++outstanding_;
  return link + 1;
}

void KROTrackingMemoryManager::deallocate(void* p) {
  if (p == nullptr) return;
  Link* link = static_cast<Link*>(p) - 1;
  link->prev->next = link->next;
  link->next->prev = link->prev;
  --outstanding_;
  ::operator delete(link);
}
