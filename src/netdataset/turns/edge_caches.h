#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "host/api/tables.h"
#include "src/containers/skip_list.h"

namespace trellion {

/// Each distinct edge that the turns refer to, held once, so that the edge sources need one pass in all. An edge is
/// known by its class and a `Key`, and what is sought for it is a `Value`.
template <class Key, class Value, int (*kCompareKeys)(const Key&, const Key&)>
class TurnEdgeCache {
 public:
  /// Notes an edge, as yet without its value.
  HRESULT Add(std::int32_t class_id, const Key& key) {
    return Find(class_id, key) || records_.Insert({class_id, key, {}}) ? S_OK : E_OUTOFMEMORY;
  }

  /// Does nothing for an edge that was not noted.
  void Resolve(std::int32_t class_id, const Key& key, Value value) {
    if (Record* record = Find(class_id, key)) record->value = std::move(value);
  }

  std::optional<Value> ValueOf(std::int32_t class_id, const Key& key) {
    const Record* record = Find(class_id, key);
    return record ? record->value : std::nullopt;
  }

  /// Ascending.
  std::vector<Key> KeysOf(std::int32_t class_id) {
    std::vector<Key> keys;
    records_.ForEach([&](const Record& record) {
      if (record.class_id == class_id) keys.push_back(record.key);
    });
    return keys;
  }

 private:
  struct Record {
    std::int32_t class_id = 0;
    Key key{};
    std::optional<Value> value;
  };

  struct Order {
    int operator()(const std::pair<std::int32_t, const Key*>& sought, const Record& record) const {
      return sought.first != record.class_id ? CompareThreeWays(sought.first, record.class_id)
                                             : kCompareKeys(*sought.second, record.key);
    }
  };

  Record* Find(std::int32_t class_id, const Key& key) {
    bool found = false;
    Record* record = records_.Find(std::pair(class_id, &key), &found);
    return found ? record : nullptr;
  }

  SkipList<Record, Order> records_;
};

/// For two values of one type, which is a number or a text. Texts that differ only in case are equal.
inline int CompareAlternateIds(const Variant& a, const Variant& b) {
  return a.IsText() ? CompareIgnoringCase(a.Text(), b.Text()) : CompareThreeWays(*a.ToDouble(), *b.ToDouble());
}

/// From an edge's object ID to its alternate ID, and back.
using AltIDEdgeCache = TurnEdgeCache<ObjectId, Variant, CompareThreeWays<ObjectId>>;
using VariantIDEdgeCache = TurnEdgeCache<Variant, ObjectId, CompareAlternateIds>;

}  // namespace trellion
