/*
 * Keeps its own nodes in singly linked chains that hang from a table of buckets. Set and Find
 * reduce a key's hash to a bucket and walk its chain in ascending order of hash, stopping at the
 * first larger one. Set also triggers Grow, which relinks the same nodes into a larger table, so
 * pointers that Find returned stay good until Clear or destruction.
 */
#pragma once

#include <array>
#include <new>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "platform/text.h"

namespace trellion {

// Keys that differ only in their low four bits share a hash: 0x10 to 0x1F all give 1, and only the
// comparison of keys tells them apart.
constexpr std::uint32_t HashKey(std::uint32_t key) { return key >> 4; }

constexpr std::uint32_t HashKey(StringView key) {
  // Wraps modulo 2^32; "ab" gives 97 * 37 + 98 = 3687.
  std::uint32_t hash = 0;
  for (const char16_t c : key) hash = hash * 37 + c;
  return hash;
}

/// A hash map for 32-bit keys or case-sensitive `String` keys. Each chain is ordered by hash, and callers rely on the
/// resulting order of iteration: bucket by bucket, each chain from its head.
template <class Key, class Value>
class ChainedHashMap {
 public:
  struct Node {
    Key key;
    Value value;
    Node* next;
    std::uint32_t hash;
  };

  explicit ChainedHashMap(std::int32_t expected_count = 0, double load_factor = 0.667) : load_factor_(load_factor) {
    // The first table size not below the target is taken: 10 entries at 0.667 give 14, hence 23
    // buckets.
    const auto target = static_cast<std::int64_t>(load_factor == 0 ? expected_count : expected_count / load_factor);
    while (prime_index_ + 1 < kPrimes.size() && kPrimes[prime_index_] < target) ++prime_index_;
    buckets_.resize(kPrimes[prime_index_]);
  }
  ChainedHashMap(const ChainedHashMap&) = delete;
  ChainedHashMap& operator=(const ChainedHashMap&) = delete;
  ~ChainedHashMap() { Clear(); }

  /// True when an existing key got the new value. `result` receives E_OUTOFMEMORY if memory ran out; the map then
  /// stays usable.
  bool Set(Key key, Value value, HRESULT* result = nullptr) try {
    const std::uint32_t hash = HashKey(key);
    Node** link = &buckets_[hash % buckets_.size()];
    // Passing equal hashes too puts a new key behind those that share its hash.
    for (; *link && (*link)->hash <= hash; link = &(*link)->next) {
      if ((*link)->hash != hash || (*link)->key != key) continue;
      (*link)->value = std::move(value);
      return true;
    }
    *link = new Node{std::move(key), std::move(value), *link, hash};
    // With 3 buckets the limit is 2.001, cut to 2, so the third insertion grows the table. The
    // entry is linked by then, and stays even if growing runs out of memory.
    if (count_++ >= static_cast<std::int32_t>(BucketCount() * load_factor_)) Grow();
    return false;
  } catch (const std::bad_alloc&) {
    if (result) *result = E_OUTOFMEMORY;
    return false;
  }

  /// The key's value, or null.
  template <class Lookup>
  const Value* Find(const Lookup& key) const {
    const std::uint32_t hash = HashKey(key);
    for (const Node* node = buckets_[hash % buckets_.size()]; node && node->hash <= hash; node = node->next)
      if (node->hash == hash && node->key == key) return &node->value;
    return nullptr;
  }
  template <class Lookup>
  Value* Find(const Lookup& key) {
    return const_cast<Value*>(std::as_const(*this).Find(key));
  }

  /// Calls `visit(key, value)` for every entry.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Node* head : buckets_)
      for (const Node* node = head; node; node = node->next) visit(node->key, node->value);
  }

  /// Keeps the buckets.
  void Clear() {
    for (Node*& head : buckets_)
      while (head) delete std::exchange(head, head->next);
    count_ = 0;
  }

  std::int32_t Count() const { return count_; }
  std::int32_t BucketCount() const { return static_cast<std::int32_t>(buckets_.size()); }

 private:
  static constexpr std::array<std::uint32_t, 30> kPrimes = {
      3,       7,       11,       23,       47,       97,        193,       383,       769,       1531,
      3067,    6143,    12281,    24571,    49157,    98299,     196613,    393209,    786433,    1572869,
      3145721, 6291449, 12582917, 25165813, 50331653, 100663291, 201326611, 402653189, 805306357, 1610612741};

  void Grow() {
    if (prime_index_ + 1 == kPrimes.size()) return;
    // This allocation comes before any node moves, so its failure leaves the old table whole.
    std::vector<Node*> larger(kPrimes[prime_index_ + 1]);
    for (Node* head : buckets_) {
      while (head) {
        Node* node = std::exchange(head, head->next);
        // Stops before equal hashes, unlike Set, so each growth reverses the order of keys that
        // share a hash.
        Node** link = &larger[node->hash % larger.size()];
        while (*link && (*link)->hash < node->hash) link = &(*link)->next;
        node->next = std::exchange(*link, node);
      }
    }
    buckets_ = std::move(larger);
    ++prime_index_;
  }

  std::vector<Node*> buckets_;
  std::size_t prime_index_ = 0;
  std::int32_t count_ = 0;
  double load_factor_;
};

}  // namespace trellion
