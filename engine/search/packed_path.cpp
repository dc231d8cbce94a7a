/*
 * Packs a path into its arcs and the four outer fractions, and rebuilds it stretch by stretch.
 */
#include "engine/search/packed_path.h"

#include <algorithm>
#include <utility>

namespace trellion::engine {
namespace {

bool IsWhole(const Stretch& stretch) {
  const Stretch whole = Stretch::Whole(stretch.arc);
  return stretch.from == whole.from && stretch.to == whole.to;
}

}  // namespace

PackedPath::PackedPath(Path path) {
  // The size is tested first, as an empty path or a single stretch has no valid range between its
  // ends.
  const bool packs = path.size() < 2 || std::all_of(path.begin() + 1, path.end() - 1, IsWhole);
  if (!packs) {
    loose_ = std::move(path);
    return;
  }
  if (path.empty()) return;
  arcs_.reserve(path.size());
  for (const Stretch& stretch : path) arcs_.push_back(stretch.arc);
  first_from_ = path.front().from;
  first_to_ = path.front().to;
  last_from_ = path.back().from;
  last_to_ = path.back().to;
}

Path PackedPath::Unpack() const {
  // No arcs means a path kept loose or an empty one, and `loose_` is right for both.
  if (arcs_.empty()) return loose_;
  Path path;
  path.reserve(arcs_.size());
  for (const Arc arc : arcs_) path.push_back(Stretch::Whole(arc));
  path.front().from = first_from_;
  path.front().to = first_to_;
  path.back().from = last_from_;
  path.back().to = last_to_;
  return path;
}

}  // namespace trellion::engine
