#pragma once

#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/network_dataset_utilities.h"

namespace trellion {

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
