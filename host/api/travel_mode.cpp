/*
 * Creates the travel mode object and hands it the mode only when creation succeeded.
 */
#include "host/api/travel_mode.h"

#include <utility>

#include "platform/activation.h"

namespace trellion {

ComPtr<ITravelMode> MakeTravelMode(TravelMode mode) {
  auto object = Create<ITravelMode>(clsid::kTravelMode);
  if (object) object->SetMode(std::move(mode));
  return object;
}

}  // namespace trellion
