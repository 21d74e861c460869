#pragma once
// Texts to numbers, for the keys of the run-wide lookups: an open-addressing table of slots, each
// with part of the key's hash and the key's place in the order inserted; the texts one after the
// other in one buffer, and where each begins. A million keys in std::unordered_map cost a node, a
// bucket and a string per key, each a miss of the cache when asked; here a key costs its bytes,
// 12 bytes and two to four slots of 8, and asking it reads a slot, where it begins and the text.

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
    const Slot& slot = slots_[slotOf(key, hashOf(key))];
    return slot.used() ? std::optional<uint32_t>(numbers_[slot.key]) : std::nullopt;
  }

  // The numbers of many keys (nullopt: absent), into `numbers`. Faster than one find() per key
  // on a large table: the slots of all the keys are fetched into the cache together, then where
  // their texts begin, then the texts, instead of one miss after the other.
  void findAll(const std::vector<std::string_view>& keys,
               std::vector<std::optional<uint32_t>>& numbers) const {
    numbers.assign(keys.size(), std::nullopt);
    if (slots_.empty()) return;
    std::vector<uint64_t> hashes(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      hashes[i] = hashOf(keys[i]);
      __builtin_prefetch(&slots_[hashes[i] & mask()]);
    }
    const auto candidate = [&](std::size_t i) -> const Slot* {
      const Slot& slot = slots_[hashes[i] & mask()];
      return slot.used() && slot.tag == tagOf(hashes[i]) ? &slot : nullptr;
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (const Slot* slot = candidate(i)) __builtin_prefetch(&starts_[slot->key]);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (const Slot* slot = candidate(i)) __builtin_prefetch(texts_.data() + starts_[slot->key]);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const Slot& slot = slots_[slotOf(keys[i], hashes[i])];
      if (slot.used()) numbers[i] = numbers_[slot.key];
    }
  }

  // The number of `key`, `number` when the key is new; and whether it was.
  std::pair<uint32_t, bool> insert(std::string_view key, uint32_t number) {
    if ((size() + 1) * 2 > slots_.size()) grow();
    const uint64_t hash = hashOf(key);
    Slot& slot = slots_[slotOf(key, hash)];
    if (slot.used()) return {numbers_[slot.key], false};
    slot = Slot{tagOf(hash), static_cast<uint32_t>(size())};
    texts_.append(key);
    starts_.push_back(texts_.size());
    numbers_.push_back(number);
    return {number, true};
  }

  std::size_t size() const { return numbers_.size(); }
  // The `index`-th key inserted (counting from 0).
  std::string_view keyAt(uint32_t index) const {
    return std::string_view(texts_).substr(starts_[index], starts_[index + 1] - starts_[index]);
  }
  // What the table takes, its texts included.
  int64_t bytes() const {
    return static_cast<int64_t>(slots_.capacity() * sizeof(Slot) +
                                starts_.capacity() * sizeof(uint64_t) +
                                numbers_.capacity() * sizeof(uint32_t) + texts_.capacity());
  }
  // What a key takes besides its text, for estimates: where it starts, its number, and about
  // three slots (the table is kept at most half full).
  static constexpr int64_t keyBytes() {
    return sizeof(uint64_t) + sizeof(uint32_t) + 3 * sizeof(Slot);
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t tag = 0;       // the hash's high half (its low bits place the slot)
    uint32_t key = kEmpty;  // the key's place in the order inserted
    bool used() const { return key != kEmpty; }
  };

  static uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
  static uint32_t tagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
  std::size_t mask() const { return slots_.size() - 1; }
  // The slot that holds `key`, or the free slot where it would go. The table is never full.
  std::size_t slotOf(std::string_view key, uint64_t hash) const {
    const uint32_t tag = tagOf(hash);
    std::size_t at = hash & mask();
    for (; slots_[at].used(); at = (at + 1) & mask()) {
      if (slots_[at].tag == tag && keyAt(slots_[at].key) == key) break;
    }
    return at;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    for (uint32_t key = 0; key < size(); ++key) {
      const uint64_t hash = hashOf(keyAt(key));
      std::size_t at = hash & mask();
      while (slots_[at].used()) at = (at + 1) & mask();
      slots_[at] = Slot{tagOf(hash), key};
    }
  }

  std::vector<Slot> slots_;
  std::vector<uint64_t> starts_{0};  // where each key begins in texts_, and where the last ends
  std::vector<uint32_t> numbers_;    // of each key, in the order inserted
  std::string texts_;
};

}  // namespace ao
