#include "platform/kill_points.h"

#include <csignal>
#include <cstdlib>

namespace trellion {

void KillPointReached(std::string_view point) {
  static const char* const chosen = std::getenv("TRELLION_KILL_AT");
  if (chosen && point == chosen) std::raise(SIGKILL);
}

}  // namespace trellion
