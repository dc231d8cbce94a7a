#pragma once

#include <vector>

#include "host/api/gp_messages.h"
#include "trellion/dissolve_comparators.h"

namespace trellion::dissolve {

/// An edge, or the edges merged so far, as comparators see it.
struct ComparedEdge {
  const IRowBuffer& row;
  bool along;
  double length;
};

/// The comparators of one run.
class ComparatorList {
 public:
  HRESULT CollectComparators(IArray& comparators);

  /// Lists the positions of the fields that the comparators own, in ascending order. Drops the comparators of the shape
  /// and of its length, which the store keeps right by itself.
  HRESULT CheckComparatorFields(const IFeatureClass& edges, IGPMessages& messages, std::vector<std::int32_t>* owned);
  HRESULT BindFields(const FieldDefs& fields);

  /// Forgets the deviations that the last merged edge built up.
  HRESULT StartMergedEdge();
  /// A comparator that fails counts as refusing.
  bool CanDissolvePair(const ComparedEdge& a, const ComparedEdge& b);
  /// Those of the pair that was last accepted.
  HRESULT WriteDissolvedValues(IRowBuffer& row) const;

 private:
  struct Entry {
    ComPtr<IDissolveNetworkComparator> comparator;
    ComPtr<IComparatorDissolveTolerance> tolerance;
    std::vector<std::int32_t> fields = {};
    std::int64_t refusals = 0;

    HRESULT ReadFieldIndexes();
  };

  std::vector<Entry> entries_;
  std::int64_t comparisons_ = 0;
};

}  // namespace trellion::dissolve
