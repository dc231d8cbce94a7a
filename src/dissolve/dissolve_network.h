/*
 * Declares the object that dissolves a network into a workspace in a single call. It keeps no
 * state of its own between calls, since network, workspace, comparators and messages are all
 * passed in.
 */
#pragma once

#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/dissolve.h"

namespace trellion {

class DissolveNetwork final : public Implements<Unknown, IDissolveNetwork> {
 public:
  static constexpr ClassIdentity kClass{u"DissolveNetwork", clsid::kDissolveNetwork};
  explicit DissolveNetwork(IUnknown* outer = nullptr) : Implements(outer, kClass) {}

  HRESULT Dissolve(INetworkDataset* network, IWorkspace* workspace, StringView configuration_keyword,
                   IArray* comparators, IGPMessages* messages, ITrackCancel* cancel) override;
};

}  // namespace trellion
