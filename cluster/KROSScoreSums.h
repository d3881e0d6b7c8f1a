#ifndef KRO_CLUSTER_KROSSCORESUMS_H
#define KRO_CLUSTER_KROSSCORESUMS_H

// Per-value sums a discrete distribution keeps between changes of its
// counts, so that scoring a value through a similarity matrix costs the
// O(k) sum over the segment's value counts once, not at every record.
//
// An entry holds the two sums of one value index and the generation it was
// computed in; drop() starts a new generation, which makes every entry
// stale in O(1). The room is made by keep() (outside the scoring path);
// find and store never allocate, and a value beyond the room is simply not
// kept.

#include <cstddef>
#include <vector>

class KROSScoreSums {
 public:
  // Room for value indexes 0 .. values - 1; every entry stale.
  void keep(long values) {
    entries.assign(values > 0 ? static_cast<std::size_t>(values) : 0, Entry{0.0, 0.0, 0});
    generation = 1;
  }
  void drop() { ++generation; }
  bool kept() const { return !entries.empty(); }

  bool find(long v, double& s1, double& s2) const {
    if (v < 0 || static_cast<std::size_t>(v) >= entries.size()) return false;
    const Entry& e = entries[static_cast<std::size_t>(v)];
    if (e.stamp != generation) return false;
    s1 = e.s1;
    s2 = e.s2;
    return true;
  }
  void store(long v, double s1, double s2) {
    if (v < 0 || static_cast<std::size_t>(v) >= entries.size()) return;
    entries[static_cast<std::size_t>(v)] = Entry{s1, s2, generation};
  }

 private:
  struct Entry {
    double s1;
    double s2;
    unsigned long stamp;
  };
  std::vector<Entry> entries;
  unsigned long generation = 1;
};

#endif  // KRO_CLUSTER_KROSSCORESUMS_H
