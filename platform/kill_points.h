#pragma once

#include <functional>
#include <string_view>

namespace trellion {

/// Ends the process at once, as SIGKILL would, when $TRELLION_KILL_AT names `point`. The robustness tests die this
/// way at moments that no timer hits.
void KillPointReached(std::string_view point);

/// Has each point that this process reaches call `action` first, until it is given an empty one: a test makes something
/// go wrong there, such as a name taken between two moves, at a moment that no other process could time.
void SetPointAction(std::function<void(std::string_view)> action);

}  // namespace trellion
