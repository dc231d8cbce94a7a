#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "host/analysis/solvers/placement.h"
#include "host/analysis/solvers/row_editor.h"
#include "host/analysis/solvers/solve_network.h"

namespace trellion {

/// A row of a class of points on the network: a stop, a facility, an order and so on.
struct Site : Placement {
  StringView class_name;
  ObjectId id = 0;
  String name;
  /// The row's own shape, or else its place on the network; in the network's spatial reference.
  Coordinate point;
  /// What a visit costs, on top of the travel.
  AttributeAmounts amounts;

  /// The name, or for a row without one its number.
  String Label() const { return name.empty() ? u"Location " + ToString(id) : name; }
};

/// The rows of one input class during a solve, in order of object ID. A solver reads them, changes the status of those
/// that it cannot serve, and stores them.
class Sites {
 public:
  /// Reads a solver's own fields of a row. It is called for every row, and may set the status to `InvalidValues`.
  using RowReader = std::function<void(const IRow& row, Site& site)>;
  /// Sets a solver's own output fields in the row of `sites[index]`.
  using RowWriter = std::function<void(std::size_t index, RowEditor& row)>;

  /// `class_name` must outlive the sites, as the constants of `analysis_class` do.
  HRESULT Read(const SolveRequest& request, const SolveNetwork& network, StringView class_name,
               const RowReader& read_more = {});

  /// Warns of the unusable rows. Fails, after storing the statuses, when they are not to be ignored or when fewer than
  /// `least` are usable.
  HRESULT Check(const SolveRequest& request, std::size_t least);
  /// Warns of the rows that have been marked `Unreached`, or fails likewise when they are not to be ignored.
  HRESULT CheckReached(const SolveRequest& request);
  /// Only warns of them, for an analysis in which being out of reach is an answer and no fault.
  void WarnOfUnreached(const SolveRequest& request, StringView complaint) const;

  /// Writes the statuses that have changed; with a writer, visits every row.
  HRESULT Store(const RowWriter& write_more = {});

  std::size_t Count() const { return sites_.size(); }
  Site& operator[](std::size_t index) { return sites_[index]; }
  const Site& operator[](std::size_t index) const { return sites_[index]; }
  /// The indexes of the usable rows.
  std::vector<std::size_t> Usable() const;
  bool AnyLeftOut() const { return Usable().size() < Count(); }

 private:
  HRESULT Report(const SolveRequest& request, bool unreached);

  StringView class_name_;
  ComPtr<ITable> table_;
  std::vector<Site> sites_;
  std::vector<std::optional<std::int32_t>> stored_statuses_;
};

}  // namespace trellion
