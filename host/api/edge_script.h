#pragma once

#include <optional>

#include "host/api/network_definition.h"
#include "host/api/tables.h"

namespace trellion {

/// Tells, without a build, what value a field evaluator would give an edge.
struct IEdgeScript : IUnknown {
  static constexpr Guid kIid = "5D0C7E31-8A4B-4F62-9C15-B7E2043A96D8"_guid;

  /// `fields` are those of the rows that it will be given.
  virtual HRESULT Compile(const NetworkAttribute& attribute, const FieldEvaluator& evaluator,
                          const FieldDefs& fields) = 0;
  /// Not rounded to the attribute's type. A null descriptor is NaN. Nothing where the script fails.
  virtual std::optional<double> ValueOf(const IRowBuffer& edge) = 0;
};

namespace clsid {
inline constexpr Guid kEdgeScript = "5D0C7E32-8A4B-4F62-9C15-B7E2043A96D8"_guid;
}  // namespace clsid

}  // namespace trellion
