#pragma once
// Texts to numbers, for the keys of the run-wide lookups: an open-addressing table of slots
// (hash, text, number) beside the texts themselves. A million keys in std::unordered_map cost a
// node, a bucket and the text per key, each a miss of the cache when asked; here a key costs a
// slot and its text.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ao {

class KeyIndex {
 public:
  // The number of `key`, or nullopt.
  std::optional<uint32_t> find(std::string_view key) const {
    if (slots_.empty()) return std::nullopt;
    const uint64_t hash = hashOf(key);
    for (std::size_t at = hash & mask(); slots_[at].key != kEmpty; at = (at + 1) & mask()) {
      const Slot& slot = slots_[at];
      if (slot.hash == hash && keys_[slot.key] == key) return slot.number;
    }
    return std::nullopt;
  }

  // The number of `key`, `number` when the key is new; and whether it was.
  std::pair<uint32_t, bool> insert(std::string key, uint32_t number) {
    if ((keys_.size() + 1) * 2 > slots_.size()) grow();
    const uint64_t hash = hashOf(key);
    std::size_t at = hash & mask();
    for (; slots_[at].key != kEmpty; at = (at + 1) & mask()) {
      const Slot& slot = slots_[at];
      if (slot.hash == hash && keys_[slot.key] == key) return {slot.number, false};
    }
    slots_[at] = Slot{hash, static_cast<uint32_t>(keys_.size()), number};
    keys_.push_back(std::move(key));
    return {number, true};
  }

  std::size_t size() const { return keys_.size(); }
  // What the table takes, its texts included.
  int64_t bytes() const {
    int64_t bytes = static_cast<int64_t>(slots_.capacity() * sizeof(Slot) +
                                         keys_.capacity() * sizeof(std::string));
    for (const std::string& key : keys_) {
      if (key.capacity() > 15) bytes += static_cast<int64_t>(key.capacity()) + 1;
    }
    return bytes;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint64_t hash = 0;
    uint32_t key = kEmpty;  // in keys_
    uint32_t number = 0;
  };

  static uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
  std::size_t mask() const { return slots_.size() - 1; }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
      if (slot.key == kEmpty) continue;
      std::size_t at = slot.hash & mask();
      while (slots_[at].key != kEmpty) at = (at + 1) & mask();
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::vector<std::string> keys_;
};

}  // namespace ao
