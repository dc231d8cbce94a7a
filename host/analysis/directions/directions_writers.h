/*
 * Declares two COM objects, one that writes directions as features and one that writes them to a
 * table. The feature writer's steps share a DirectionsFeatureJob, which Prepare and CreateClasses
 * may change and Generate takes as const.
 */
#pragma once

#include "host/api/directions.h"
#include "platform/object.h"

namespace trellion {

class DirectionsFeatureWriter final : public ComObject<IDirectionsFeatureWriter> {
 public:
  HRESULT Prepare(INetworkContext& context, DirectionsFeatureJob* job) override;
  HRESULT CreateClasses(IDatasetContainer& container, StringView points_name, StringView lines_name,
                        DirectionsFeatureJob* job) override;
  HRESULT Generate(const DirectionsFeatureJob& job, ITrackCancel* cancel) override;
};

class DirectionsTableWriter final : public ComObject<IDirectionsTableWriter> {
 public:
  HRESULT CreateTable(IDatasetContainer& container, StringView name, ComPtr<ITable>* table) override;
  HRESULT Generate(ITable& points, ITable& table, ITrackCancel* cancel) override;
};

}  // namespace trellion
