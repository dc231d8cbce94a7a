/*
 * Lets a test act, or the process die, at a named point; the action runs before the kill.
 */
#include "platform/kill_points.h"

#include <csignal>
#include <cstdlib>
#include <utility>

namespace trellion {
namespace {

std::function<void(std::string_view)>& PointAction() {
  static std::function<void(std::string_view)> action;
  return action;
}

}  // namespace

void KillPointReached(std::string_view point) {
  if (const auto& action = PointAction()) action(point);
  // Read once, at the first point reached, so later changes to the variable have no effect.
  static const char* const chosen = std::getenv("TRELLION_KILL_AT");
  if (chosen && point == chosen) std::raise(SIGKILL);
}

void SetPointAction(std::function<void(std::string_view)> action) { PointAction() = std::move(action); }

}  // namespace trellion
