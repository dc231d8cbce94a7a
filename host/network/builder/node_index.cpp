#include "host/network/builder/node_index.h"

#include <bit>
#include <cmath>

namespace trellion {
namespace {

/// Wide enough that a search seldom crosses into a second cell, and narrow enough that a cell seldom holds two nodes.
constexpr double kTolerancesPerCell = 128;
/// Keeps round coordinates off the borders of the cells.
constexpr double kGridShift = 0.381966;
constexpr double kLevelTolerance = 0.001;

std::uint64_t Scramble(std::uint64_t bits) {
  bits = (bits ^ (bits >> 32)) * 0x9E3779B97F4A7C15U;
  bits = (bits ^ (bits >> 29)) * 0xBF58476D1CE4E5B9U;
  return bits ^ (bits >> 32);
}

}  // namespace

bool Coincide(engine::Point a, engine::Point b, double tolerance) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy <= tolerance * tolerance;
}

bool SameLevel(double a, double b) { return std::abs(a - b) <= kLevelTolerance || (std::isnan(a) && std::isnan(b)); }

NodeIndex::NodeIndex(std::size_t most_nodes, double tolerance)
    : tolerance_(tolerance), slots_(std::bit_ceil(most_nodes + most_nodes / 2 + 1)) {
  nodes_.reserve(most_nodes);
}

Node* NodeIndex::Find(const Place& place) {
  const double west = CellOf(place.point.x - tolerance_);
  const double east = CellOf(place.point.x + tolerance_);
  const double south = CellOf(place.point.y - tolerance_);
  const double north = CellOf(place.point.y + tolerance_);
  Node* node = FindInCell(west, south, place);
  if (!node && east != west) node = FindInCell(east, south, place);
  if (!node && north != south) node = FindInCell(west, north, place);
  if (!node && east != west && north != south) node = FindInCell(east, north, place);
  return node;
}

Node& NodeIndex::Add(const Place& place) {
  std::size_t slot = FirstSlot(CellOf(place.point.x), CellOf(place.point.y));
  while (slots_[slot] != 0) slot = NextSlot(slot);
  nodes_.push_back({place});
  slots_[slot] = static_cast<std::uint32_t>(nodes_.size());
  return nodes_.back();
}

double NodeIndex::CellOf(double coordinate) const {
  return std::floor(coordinate / (kTolerancesPerCell * tolerance_) + kGridShift);
}

std::size_t NodeIndex::FirstSlot(double cell_x, double cell_y) const {
  return Scramble(Scramble(std::bit_cast<std::uint64_t>(cell_x)) ^ std::bit_cast<std::uint64_t>(cell_y)) &
         (slots_.size() - 1);
}

Node* NodeIndex::FindInCell(double cell_x, double cell_y, const Place& place) {
  for (std::size_t slot = FirstSlot(cell_x, cell_y); slots_[slot] != 0; slot = NextSlot(slot)) {
    Node& node = nodes_[slots_[slot] - 1];
    if (node.place.group != place.group || !Coincide(node.place.point, place.point, tolerance_)) continue;
    if (SameLevel(node.place.level, place.level)) return &node;
    if (node.overrides && (std::isnan(node.place.level) || std::isnan(place.level))) return &node;
  }
  return nullptr;
}

}  // namespace trellion
