/*
 * Ties the class IDs of the network objects to the classes that implement them, so that activation
 * can create them by ID.
 */
#include "host/network/classes.h"

#include "host/network/edge_script.h"
#include "host/network/network_dataset.h"
#include "host/network/network_element.h"
#include "host/network/travel_mode_object.h"
#include "host/network/turn_matcher.h"
#include "platform/activation.h"

namespace trellion {

void RegisterNetworkClasses() {
  RegisterHostClass<EdgeScript>(clsid::kEdgeScript);
  RegisterHostClass<DENetworkDataset>(clsid::kDENetworkDataset);
  RegisterHostClass<NetworkDatasetFilter>(clsid::kNetworkDatasetFilter);
  RegisterHostClass<NetworkFactory>(clsid::kNetworkFactory);
  // The same class under a second ID: it implements both `INetworkOpener` and `INetworkFactory`.
  RegisterHostClass<NetworkFactory>(clsid::kNetworkOpener);
  RegisterHostClass<TravelModeObject>(clsid::kTravelMode);
  RegisterHostClass<TurnGeometryMatcher>(clsid::kTurnMatcher);
}

}  // namespace trellion
