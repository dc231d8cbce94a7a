/*
 * Keeps the first answer; zero, which means unknown, counts as one.
 */
#include "engine/search/cores.h"

#include <algorithm>
#include <thread>

namespace trellion::engine {

unsigned Cores() {
  static const unsigned kCores = std::max(1U, std::thread::hardware_concurrency());
  return kCores;
}

}  // namespace trellion::engine
