#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/search/location.h"
#include "host/analysis/graph_places.h"
#include "host/api/analysis_classes.h"
#include "host/api/locator.h"
#include "host/network/built_network.h"

namespace trellion {

/// Says that `field` holds `value`, which is not one of `allowed`, going on from the row's name: "has the CurbApproach
/// 9, which must be ...".
String FieldFault(StringView field, StringView value, StringView allowed);

/// Where a row's location fields put it in the graph.
struct Placement {
  /// `Ok`, `NearestIsClosed`, or else why there is no location.
  LocationStatus status = LocationStatus::NotLocated;
  /// The end of an edge counts as its junction, unless the curb approach needs the edge.
  engine::Location location;
  SideOfEdge side = SideOfEdge::Right;
  CurbApproach curb = CurbApproach::Either;
  /// For `InvalidValues`, which field holds what and what it may hold, going on from the row's name as "has the
  /// CurbApproach 9, ..." does; a solver may say here why it did not reach a usable row. Empty where that is not known.
  String fault;

  /// Marks the row `InvalidValues` because `field` holds `value`, which is not one of `allowed`.
  void Refuse(StringView field, StringView value, StringView allowed);

  bool IsUsable() const {
    return status == LocationStatus::Ok || status == LocationStatus::NearestIsClosed || status == LocationStatus::Late;
  }
  /// The side on which a vehicle on `arc` has the place; `Either` at a junction.
  CurbApproach CurbFrom(engine::Arc arc) const;
};

/// Reads the location fields of the rows of one class.
class PlacementReader {
 public:
  PlacementReader(const BuiltNetwork& network, const FieldDefs& fields);

  Placement Read(const IRowBuffer& row) const;

 private:
  const BuiltNetwork& network_;
  LocationColumns columns_;
  std::int32_t curb_;
  std::int32_t status_;
};

/// The values of a row's "Attr_" fields, by the network's attribute IDs. Empty stands for zeros.
using AttributeAmounts = std::vector<double>;

class AmountsReader {
 public:
  AmountsReader(const NetworkDefinition& network, const FieldDefs& fields);

  /// A null or missing field counts as `neutral`. Nothing when a value is negative or not finite, and then `fault`
  /// names it as `Placement::fault` does.
  std::optional<AttributeAmounts> Read(const IRowBuffer& row, double neutral, String* fault = nullptr) const;

 private:
  std::vector<std::int32_t> fields_;
  StringArray names_;
};

}  // namespace trellion
