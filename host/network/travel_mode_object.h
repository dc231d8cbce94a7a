/*
 * Holds one travel mode as a COM object that can be cloned, compared, streamed, and written to or
 * read from JSON text, all of it working on the single `mode_`.
 */
#pragma once

#include <utility>

#include "host/api/travel_mode.h"
#include "platform/clone.h"
#include "platform/object.h"
#include "platform/stream.h"

namespace trellion {

class TravelModeObject final : public ComObject<ITravelMode, IClone, IPersistStream> {
 public:
  const TravelMode& Mode() const override { return mode_; }
  void SetMode(TravelMode mode) override { mode_ = std::move(mode); }
  String ToText() const override;
  // A refused text leaves the mode as it was, since `mode_` is assigned only after everything has
  // been read.
  HRESULT FromText(StringView json) override;

  HRESULT Clone(ComPtr<IClone>* clone) override { return Query(MakeTravelMode(mode_), clone); }
  HRESULT Assign(IClone* source) override;
  HRESULT IsEqual(IClone* other, bool* equal) override;

  HRESULT GetClassID(Guid* clsid) override { return Return(clsid, clsid::kTravelMode); }
  HRESULT Save(IStream* stream, bool clear_dirty) override;
  HRESULT Load(IStream* stream) override;

 private:
  TravelMode mode_;
};

}  // namespace trellion
