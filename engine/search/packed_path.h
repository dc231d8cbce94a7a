#pragma once

#include <vector>

#include "engine/search/location.h"

namespace trellion::engine {

/// A long path kept in about a sixth of the room: every stretch but the first and the last covers its whole edge, so
/// its arc says all. A path that breaks that rule is kept as it is.
class PackedPath {
 public:
  PackedPath() = default;
  explicit PackedPath(Path path);

  Path Unpack() const;

 private:
  std::vector<Arc> arcs_;
  double first_from_ = 0;
  double first_to_ = 0;
  double last_from_ = 0;
  double last_to_ = 0;
  Path loose_;
};

}  // namespace trellion::engine
