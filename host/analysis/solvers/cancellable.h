#pragma once

#include "engine/search/cancel.h"
#include "platform/cancel.h"

namespace trellion {

/// Runs `work(const engine::CancelCheck&)`, which returns an HRESULT, and answers E_ABORT when a search in it is
/// cancelled.
template <class Work>
HRESULT RunCancellable(ITrackCancel* tracker, const Work& work) {
  try {
    return work(engine::CancelCheck([tracker] { return IsCancelled(tracker); }));
  } catch (const engine::Cancelled&) {
    return E_ABORT;
  }
}

}  // namespace trellion
