#pragma once

#include <array>
#include <cstdint>

#include "src/framework/tool_base.h"

// The nine fields in which CalculateLocations stores a location, each named by a parameter.
namespace trellion {

/// In the order of their parameters.
enum class LocationField { SourceId, SourceOid, Position, Side, SnapX, SnapY, Distance, SnapZ, Ranges };

inline constexpr std::int32_t kLocationFieldCount = 9;
inline constexpr std::int32_t kFirstLocationFieldParameter = 5;

/// What decides which of the fields an input gets.
struct LocatedInput {
  bool is_point = true;
  bool is_shapefile = false;
  bool network_has_z = false;
};

/// Enables the parameters of the fields that suit the input, and names those that the user has not.
void SetDefaultLocationFields(GPParameters& parameters, const LocatedInput& input);

/// Adds the named fields that `fields` lack.
void AddLocationFieldsToSchema(const GPParameters& parameters, FieldDefs& fields);

/// The same for the table itself, which messages call `name`. The fields added before a failure or a cancel stay, for
/// `RemoveFieldsAddedSince` to take out.
HRESULT AddLocationFieldsToInput(const GPParameters& parameters, ITable& table, const String& name,
                                 ITrackCancel* cancel, IGPMessages& messages);
/// Takes out the fields that the table has gained since it had `earlier`.
HRESULT RemoveFieldsAddedSince(ITable& table, const FieldDefs& earlier);

/// Where each field stands in a row; `kNoField` for one that is not named or not there.
struct LocationFieldIndices {
  std::array<std::int32_t, kLocationFieldCount> indices{};

  std::int32_t operator[](LocationField field) const { return indices[static_cast<std::size_t>(field)]; }
};

LocationFieldIndices FindLocationFieldIndices(const GPParameters& parameters, const FieldDefs& fields);

}  // namespace trellion
