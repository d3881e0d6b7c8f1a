// KROTrackingMemoryManager: the memory of one parse of the XML library (the
// parser, its scanner and grammars, and the document it builds), kept so
// that nothing of it can be lost. The library frees what it allocates on
// its normal paths, but an exception passing through a constructor or the
// scanner partway leaves some blocks without an owner; this manager frees
// every block still outstanding when it is destroyed, so it must outlive
// every object made with it (share it, see KRODOMParser::memory).
//
// Every block carries a small header that links it into a doubly-linked
// list, so allocation and deallocation are O(1). Blocks come from ::operator
// new: an exhausted heap runs the installed new-handler, and the failure
// then reaches the library as its own out-of-memory exception, as with its
// default manager. Not guarded: one thread uses a parse at a time.
#ifndef KRO_FOUNDATION_KROTRACKINGMEMORYMANAGER_H
#define KRO_FOUNDATION_KROTRACKINGMEMORYMANAGER_H

#include <cstddef>

#include <xercesc/framework/MemoryManager.hpp>

class KROTrackingMemoryManager : public xercesc::MemoryManager {
 public:
  KROTrackingMemoryManager();
  KROTrackingMemoryManager(const KROTrackingMemoryManager&) = delete;
  KROTrackingMemoryManager& operator=(const KROTrackingMemoryManager&) = delete;
  // Frees every block not yet given back.
  ~KROTrackingMemoryManager() override;

  // The library's own manager: an exception may be caught after the parse
  // (and this manager) has ended.
  xercesc::MemoryManager* getExceptionMemoryManager() override;

  // Aligned like ::operator new; throws the library's OutOfMemoryException
  // when the heap is exhausted (after the new-handler has run).
  void* allocate(XMLSize_t size) override;
  // p comes from allocate of this manager, or is null.
  void deallocate(void* p) override;

  // Blocks allocated and not yet given back.
  std::size_t outstanding() const { return outstanding_; }

 private:
  struct alignas(alignof(std::max_align_t)) Link {
    Link* prev;
    Link* next;
  };
  Link head_;  // the list's sentinel: head_.next is the newest block
  std::size_t outstanding_ = 0;
};

#endif  // KRO_FOUNDATION_KROTRACKINGMEMORYMANAGER_H
