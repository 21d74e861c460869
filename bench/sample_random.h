#pragma once
// The sample's random numbers: SplitMix64, seeded from the run's seed and the number of the
// thing being made (an order, a user), so that each one comes out the same however the
// sample is cut into chunks.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace ao {

class SampleRandom {
 public:
  SampleRandom(uint64_t seed, uint64_t stream) : state_(seed) {
    state_ = next() ^ (stream * 0xD1B54A32D192ED03ull);
    next();
  }

  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Uniform in [lo, hi]; lo when hi < lo.
  int64_t between(int64_t lo, int64_t hi) {
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<int64_t>(next() % span);
  }

  // True with the given chance in percent.
  bool percent(int percent) { return static_cast<int>(next() % 100) < percent; }

  // An index into `weights`, each chosen in proportion to its weight.
  size_t weighted(std::initializer_list<int> weights) {
    int total = 0;
    for (int w : weights) total += w;
    int roll = static_cast<int>(next() % static_cast<uint64_t>(total));
    size_t index = 0;
    for (int w : weights) {
      if (roll < w) return index;
      roll -= w;
      ++index;
    }
    return weights.size() - 1;
  }

  template <class T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[next() % N];
  }

 private:
  uint64_t state_;
};

}  // namespace ao
