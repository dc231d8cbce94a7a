#pragma once

#include <cstdint>

#include "platform/com.h"
#include "platform/variant.h"

namespace trellion {

/// One write of a layer's setting. The id and the names are the writer's, and say which layer is meant.
struct PropertyChange {
  enum class Subject { Solver, Directions };

  Subject subject = Subject::Solver;
  std::int32_t id = -1;
  String name = {};
  String name2 = {};
  String key = {};
  Variant value = {};
};

/// Hears of settings that were changed by key. The map saves its layers unasked, so this host only logs the change.
struct IPropertyChangeService : IUnknown {
  static constexpr Guid kIid = "383393DC-9ADE-4EF7-BC17-AF76A22AF023"_guid;

  virtual HRESULT ReportChange(const PropertyChange& change) = 0;
};

namespace clsid {
inline constexpr Guid kPropertyChangeService = "383393DD-9ADE-4EF7-BC17-AF76A22AF023"_guid;
}

}  // namespace trellion
