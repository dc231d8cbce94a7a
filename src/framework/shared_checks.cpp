/*
 * Answers small questions about names, travel modes and locations, with no state kept between
 * calls. The look-ups tell a failure by their result or by an empty text, while the check of Z
 * coordinates puts its findings in the message list and still succeeds.
 */
#include "src/framework/shared_checks.h"

#include <cstddef>
#include <iterator>

namespace trellion {

bool IsInvalidName(StringView text, StringView invalid_first, StringView invalid_later) {
  const StringView name = Trim(text);
  // The test for an empty name comes first because `front` needs a character. The second search
  // starts at position 1, which leaves the first character to `invalid_first` alone.
  return name.empty() || invalid_first.find(name.front()) != StringView::npos ||
         name.find_first_of(invalid_later, 1) != StringView::npos;
}

HRESULT FindTravelModeByName(IDENetworkDataset* network, StringView name, ComPtr<ITravelMode>* mode) {
  if (!network || !mode) return E_POINTER;
  if (name.empty()) return E_INVALIDARG;
  const TravelMode* found = network->Definition().FindTravelMode(name);
  *mode = found ? MakeTravelMode(*found) : nullptr;
  return *mode ? S_OK : E_FAIL;
}

String GetItemName(const GPParameters& parameters, std::int32_t index) {
  return index >= 0 && index < std::ssize(parameters) ? parameters[static_cast<std::size_t>(index)].display_name
                                                      : String();
}

String GetUnqualifiedName(const IWorkspace& workspace, StringView name) {
  // Among files, what follows a point is an extension.
  const std::size_t point = workspace.Kind() == WorkspaceType::FileSystem ? StringView::npos : name.rfind(u'.');
  // In "maps.ann.Streets" the last point is at 8, so the name starts at 9.
  return String(point == StringView::npos ? name : name.substr(point + 1));
}

HRESULT CheckLocationGeometryAgainstNetwork(IFeatureClass* locations, IDENetworkDataset* network,
                                            IDataset* network_data, IGPMessages* messages) {
  if (!locations || !network || !messages) return E_UNEXPECTED;
  // A dataset without a spatial reference does not count as lacking a vertical system, so it
  // brings no warning.
  const auto lacks_vertical_system = [](const IDataset& dataset) {
    const ComPtr<ISpatialReference> reference = dataset.SpatialReference();
    return reference && !reference->HasVerticalSystem();
  };
  const bool locations_have_z = locations->ShapeFieldDef().geometry.has_z;
  const bool network_uses_z = network->Definition().elevation_model == ElevationModel::ZCoordinates;

  if (locations_have_z && !network_uses_z) messages->AddWarning(message::kLocationZIgnored);
  if (!locations_have_z && network_uses_z) messages->AddWarning(message::kLocationsLackZ);
  if (locations_have_z && lacks_vertical_system(*locations))
    messages->AddWarning(message::kLocationsLackVerticalSystem);
  if (network_uses_z && network_data && lacks_vertical_system(*network_data)) {
    messages->AddWarning(message::kNetworkLacksVerticalSystem);
  }
  return S_OK;
}

}  // namespace trellion
