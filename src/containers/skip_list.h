#pragma once

#include <array>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/random.h"
#include "src/containers/compare.h"

namespace trellion {

struct SkipListError : std::runtime_error {
  using runtime_error::runtime_error;
};

/// Records kept in the order of their keys. A search starts where the last one ended, so runs of nearby keys are
/// cheap, and nodes are laid out a block at a time, so an insertion rarely allocates. Records never move.
/// `Compare` takes (key, record) to negative, zero or positive.
template <class Record, class Compare = CompareFirstWords>
class SkipList {
 public:
  static constexpr std::size_t kBlockSize = 1024;

  explicit SkipList(Compare compare = {}) : compare_(std::move(compare)) { finger_.fill(&head_); }
  SkipList(const SkipList&) = delete;
  SkipList& operator=(const SkipList&) = delete;

  /// The first record that is not below `key`; null when there is none. `found` tells whether it equals the key.
  template <class Key>
  Record* Find(const Key& key, bool* found = nullptr) {
    const auto lies_before_key = [&](const Node* node) {
      return node && (node == &head_ || compare_(key, node->record) > 0);
    };

    // Climb to the lowest level whose finger still brackets the key: the fingers above it then do so too.
    std::size_t level = 0;
    while (level + 1 < kLevels && (!lies_before_key(finger_[level]) || lies_before_key(finger_[level]->next[level])))
      ++level;

    Node* node = lies_before_key(finger_[level]) ? finger_[level] : &head_;
    do {
      while (lies_before_key(node->next[level])) node = node->next[level];
      finger_[level] = node;
    } while (level-- > 0);

    Node* result = node->next[0];
    if (found) *found = result && compare_(key, result->record) == 0;
    return result ? &result->record : nullptr;
  }

  /// Stores `record` where the preceding `Find`, which must have been for its key, ended. Null when there is no memory.
  Record* Insert(Record record) {
    Node* node = NewNode();
    if (!node) return nullptr;
    node->record = std::move(record);
    for (std::size_t level = 0; level <= node->level; ++level)
      node->next[level] = std::exchange(finger_[level]->next[level], node);
    ++count_;
    return &node->record;
  }

  /// Calls `visit(record)` in the order of the keys.
  template <class Visit>
  void ForEach(Visit visit) {
    for (Node* node = head_.next[0]; node; node = node->next[0]) visit(node->record);
  }

  std::size_t Count() const { return count_; }

 private:
  static constexpr std::size_t kLevels = 12;

  /// Cumulative: seven nodes in eight have level 0, and each further level is a quarter as likely as the one before.
  static constexpr std::array<double, kLevels> kLevelProbabilities = [] {
    std::array<double, kLevels> table{};
    double rest = 0.125;
    for (double& entry : table) entry = 1 - std::exchange(rest, rest / 4);
    table.back() = 1;
    return table;
  }();

  struct Node {
    Record record{};
    Node** next = nullptr;  ///< One link for each level up to its own.
    std::uint8_t level = 0;
  };

  struct Block {
    std::vector<Node> nodes;
    std::vector<Node*> links;
  };

  Node* NewNode() try {
    if (count_ == blocks_.size() * kBlockSize) MakeBlock();
    return &blocks_.back().nodes[count_ % kBlockSize];
  } catch (const SkipListError&) {
    return nullptr;
  }

  void MakeBlock() try {
    Block block{std::vector<Node>(kBlockSize), {}};
    std::size_t links = 0;
    for (Node& node : block.nodes) {
      node.level = static_cast<std::uint8_t>(random_.RandomIndex(kLevelProbabilities));
      links += node.level + 1;
    }
    block.links.resize(links);
    Node** free_links = block.links.data();
    for (Node& node : block.nodes) node.next = std::exchange(free_links, free_links + node.level + 1);
    blocks_.push_back(std::move(block));
  } catch (const std::bad_alloc&) {
    throw SkipListError("no memory for a block of nodes");
  }

  Compare compare_;
  std::array<Node*, kLevels> head_links_{};
  Node head_{{}, head_links_.data()};
  std::array<Node*, kLevels> finger_;  ///< On each level, the last node before the key of the latest search.
  std::vector<Block> blocks_;
  std::size_t count_ = 0;
  RandomGenerator random_{1};
};

}  // namespace trellion
