#pragma once

#include "host/api/tables.h"

namespace trellion {

/// Finds the connected edges that lie under a turn's line. It looks at the streets as they are now, so the network need
/// not have been built since they were edited.
struct ITurnMatcher : IUnknown {
  static constexpr Guid kIid = "BE0F3B70-7A0A-4F40-8726-929C9D94F3CE"_guid;

  /// Fails when the class is a source of no network.
  virtual HRESULT Prepare(IFeatureClass& turns) = 0;
  /// Sets the edge fields of a row of that class. A failure says why, and leaves the row as it was.
  virtual HRESULT Match(IGeometry* line, IRowBuffer& turn) = 0;
};

namespace clsid {
inline constexpr Guid kTurnMatcher = "B378264A-2E62-41BB-A0DA-7F3DF18EE082"_guid;
}

}  // namespace trellion
