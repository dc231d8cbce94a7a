#pragma once

#include <optional>

#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/network_dataset_utilities.h"

namespace trellion {

/// A field that a turn feature class with `max_edges` would take from `extra_fields` under the name of a further
/// edge's field, but of another type: the class could never be widened past it. Nothing when there is none.
std::optional<FieldDef> FieldBarringFurtherEdges(const FieldDefs& extra_fields, std::int32_t max_edges);

class GPNetworkDatasetUtilities final : public Implements<Unknown, IGPNetworkDatasetUtilities2> {
 public:
  static constexpr ClassIdentity kClass{u"GPNetworkDatasetUtilities", clsid::kGPNetworkDatasetUtilities};
  explicit GPNetworkDatasetUtilities(IUnknown* outer = nullptr) : Implements(outer, kClass) {}

  HRESULT CreateTurnFeatureClassAtPath(const TurnClassRequest& request, ITrackCancel* cancel) override {
    return CreateTurnFeatureClassAtPathEx(request, cancel, false);
  }
  HRESULT CreateTurnFeatureClassAtPathEx(const TurnClassRequest& request, ITrackCancel* cancel, bool has_z) override;
  HRESULT AddSpatialIndex(IFeatureClass* features) override;
  HRESULT IsTurnFeatureClass(IDETable* features, bool* is_turn_class, std::int32_t* max_edges) override;

  HRESULT IsTurnTable(IDETable* table, bool* is_turn_table, TurnTableColumns* columns) override;
  HRESULT IsOldFormatTurnTable(IDETable* table, bool* is_turn_table, TurnTableColumns* columns) override;
  HRESULT GetTurnTableAttributeFields(ITable* table, TurnAttributeFields* attributes) override {
    return GetTurnTableAttributeFieldsEx(table, nullptr, attributes);
  }
  HRESULT GetTurnTableAttributeFieldsEx(ITable* table, IGPMessages* messages, TurnAttributeFields* attributes) override;
  HRESULT ConvertTurnTable(const TurnConversion& conversion, ITrackCancel* cancel, IGPMessages* messages) override;
};

}  // namespace trellion
