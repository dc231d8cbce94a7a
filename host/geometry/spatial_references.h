#pragma once

#include "host/api/spatial_reference.h"
#include "platform/object.h"

namespace trellion {

/// Hands out one object for each text. Starting the projection library takes longer than most commands run, so it is
/// left until a code must be looked up or a point converted.
class SpatialReferenceFactory final : public ComObject<ISpatialReferenceFactory> {
 public:
  HRESULT Parse(StringView text, ComPtr<ISpatialReference>* reference) override;
};

}  // namespace trellion
