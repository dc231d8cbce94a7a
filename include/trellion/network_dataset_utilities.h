#pragma once

#include <array>

#include "host/api/data_elements.h"
#include "host/api/gp_messages.h"
#include "host/api/gp_values.h"
#include "host/api/tables.h"
#include "platform/cancel.h"

namespace trellion {

/// What the output of `CreateTurnFeatureClassAtPath` already being there fails with.
inline constexpr HRESULT kTurnClassExists = ResultCode(0x80040404);

/// A turn feature class to be made.
struct TurnClassRequest {
  ComPtr<IGPValue> output;  ///< Its catalog path names the class.
  std::int32_t max_edges = 5;
  ComPtr<IDataElement> network = {};  ///< When given, the class becomes one of its sources.
  ComPtr<ISpatialReference> spatial_reference = {};
  std::array<double, 3> spatial_grids = {};
  FieldDefs extra_fields = {};  ///< Those whose names the turn fields have taken are left out.
};

/// The positions of the three fields that make a table a turn table.
struct TurnTableColumns {
  std::int32_t node = kNoField;
  std::int32_t from_edge = kNoField;
  std::int32_t to_edge = kNoField;
};

/// The fields of a turn table that are carried over, under names that a feature class accepts.
struct TurnAttributeFields {
  FieldDefs fields;
  StringArray source_names;  ///< Parallel to `fields`: what the turn table calls them.
};

struct TurnConversion {
  ComPtr<ITable> turn_table;
  /// False for a coverage turn table, which has the older layout and takes its nodes from the lines' own fields.
  bool general_layout = true;
  QueryFilter filter = {};
  ComPtr<IFeatureClass> reference_lines;
  ComPtr<ITable> reference_nodes = {};
  ComPtr<IFeatureClass> turns;
  TurnAttributeFields attributes = {};
};

/// Knows what turn feature classes and turn tables are. Cancel trackers and message lists may be null.
struct IGPNetworkDatasetUtilities : IUnknown {
  static constexpr Guid kIid = "AEED1F17-70AD-4C9A-AAAF-ECCBF6CB60FE"_guid;

  /// S_FALSE, with nothing made, when it is cancelled.
  virtual HRESULT CreateTurnFeatureClassAtPath(const TurnClassRequest& request, ITrackCancel* cancel) = 0;
  /// Succeeds when there is one already.
  virtual HRESULT AddSpatialIndex(IFeatureClass* features) = 0;
  virtual HRESULT IsTurnTable(IDETable* table, bool* is_turn_table, TurnTableColumns* columns) = 0;
  virtual HRESULT IsOldFormatTurnTable(IDETable* table, bool* is_turn_table, TurnTableColumns* columns) = 0;
  /// A turn that cannot be converted is logged and skipped.
  virtual HRESULT ConvertTurnTable(const TurnConversion& conversion, ITrackCancel* cancel, IGPMessages* messages) = 0;
  virtual HRESULT IsTurnFeatureClass(IDETable* features, bool* is_turn_class, std::int32_t* max_edges) = 0;
  virtual HRESULT GetTurnTableAttributeFields(ITable* table, TurnAttributeFields* attributes) = 0;
};

struct IGPNetworkDatasetUtilities2 : Extends<IGPNetworkDatasetUtilities> {
  static constexpr Guid kIid = "A5C96A60-C6D2-4364-92CF-02F4D6B67876"_guid;

  virtual HRESULT CreateTurnFeatureClassAtPathEx(const TurnClassRequest& request, ITrackCancel* cancel, bool has_z) = 0;
  /// Warns of each field that is left out for its name.
  virtual HRESULT GetTurnTableAttributeFieldsEx(ITable* table, IGPMessages* messages,
                                                TurnAttributeFields* attributes) = 0;
};

}  // namespace trellion
