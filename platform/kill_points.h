#pragma once

#include <string_view>

namespace trellion {

/// Ends the process at once, as SIGKILL would, when $TRELLION_KILL_AT names `point`. The robustness tests die this
/// way at moments that no timer hits.
void KillPointReached(std::string_view point);

}  // namespace trellion
