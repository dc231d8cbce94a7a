/*
 * Maps a graph file into memory and answers lookups straight from the mapped arrays. The
 * constructor cuts the file into a header and a sequence of sized arrays, and refuses it unless
 * every byte is used and the arrays agree with each other. The lookups by feature or edge are
 * binary searches, so they depend on the sorted order of the index arrays. Spans and names handed
 * out point into the mapping and are valid only as long as the graph lives.
 */
#include "engine/graph/graph.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace trellion::engine {
namespace {

[[noreturn]] void ThrowDamaged(const std::string& path) {
  throw GraphError("The graph file " + path + " is damaged or of another version. Build the network again.");
}

struct Mapping {
  std::shared_ptr<const std::byte> bytes;
  std::size_t size;
};

Mapping MapFile(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  const bool opened = file >= 0 && fstat(file, &status) == 0;
  const auto size = static_cast<std::size_t>(status.st_size);
  void* address = opened && size > 0 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0) : MAP_FAILED;
  // Saved at once, since `close` may overwrite it. Closing the file does not end the mapping.
  const int error = errno;
  if (file >= 0) close(file);

  // An empty file cannot be mapped, so it is told apart here, before the failed address is taken
  // for a system error.
  if (opened && size == 0) ThrowDamaged(path);
  if (address == MAP_FAILED)
    throw GraphError("Cannot read the graph file " + path + ": " + std::generic_category().message(error) + ".", error);
  return {{static_cast<const std::byte*>(address), [address, size](const std::byte*) { munmap(address, size); }}, size};
}

template <typename Id, typename FeatureOf>
std::optional<Id> FindByFeature(std::span<const Id> sorted, FeatureRef feature, const FeatureOf& feature_of) {
  // The lower bound is merely the first element not less than the feature, so it must still be
  // compared for equality.
  const auto found = std::ranges::lower_bound(sorted, feature, {}, feature_of);
  return found != sorted.end() && feature_of(*found) == feature ? std::optional(*found) : std::nullopt;
}

}  // namespace

std::shared_ptr<const Graph> Graph::Open(const std::string& path) {
  return std::shared_ptr<const Graph>(new Graph(path));
}

Graph::Graph(const std::string& path) {
  const Mapping file = MapFile(path);
  mapping_ = file.bytes;
  std::span<const std::byte> rest(file.bytes.get(), file.size);
  const auto take = [&](std::size_t size) {
    // Testing the bare size first keeps a huge value read from the file from overflowing in the
    // sum with its padding.
    if (size > rest.size() || size + format::PaddingAfter(size) > rest.size()) ThrowDamaged(path);
    return std::exchange(rest, rest.subspan(size + format::PaddingAfter(size))).data();
  };

  std::memcpy(&header_, take(sizeof header_), sizeof header_);
  // The attribute count is bounded by the bytes left, 32 for each, before anything is resized to
  // it: 3,200 bytes allow 100 at most. A damaged count thus cannot ask for memory out of
  // proportion to the file.
  if (header_.signature != format::kSignature || header_.version != format::kVersion ||
      header_.attribute_count > rest.size() / (4 * sizeof(std::uint64_t))) {
    ThrowDamaged(path);
  }
  arrays_.attributes.resize(header_.attribute_count);
  arrays_.ForEachArray([&]<typename Item>(std::span<const Item>& array) {
    std::uint64_t size = 0;
    // The stored size counts bytes, not items. It is copied out, while the array itself stays in
    // the mapping.
    std::memcpy(&size, take(sizeof size), sizeof size);
    array = {reinterpret_cast<const Item*>(take(size)), size / sizeof(Item)};
  });
  if (!rest.empty() || !arrays_.IsConsistent()) ThrowDamaged(path);
}

Edge Graph::EdgeAt(EdgeId edge) const {
  const format::EdgeOrigin& origin = arrays_.edges[Index(edge)];
  // The ends are the tails of the two arcs: for edge 5, `from` is the tail of arc 10 and `to` that
  // of arc 11.
  return {origin.feature, Tail(Along(edge)), Head(Along(edge)), origin.from_position, origin.to_position};
}

std::vector<TurnId> Graph::TurnsUsing(EdgeId edge) const {
  std::vector<TurnId> turns;
  for (const format::TurnUse use : std::ranges::equal_range(arrays_.turn_uses, edge, {}, &format::TurnUse::edge))
    turns.push_back(use.turn);
  return turns;
}

std::vector<TurnId> Graph::TurnsAt(JunctionId junction) const {
  std::vector<TurnId> turns;
  for (const Link link : LinksFrom(junction)) {
    // TurnsUsing also returns turns that use the edge later on or the other way. Only those whose
    // first arc comes in to the junction count: if the link leaves by arc 10, the turn must begin
    // with arc 11.
    for (const TurnId turn : TurnsUsing(EdgeOf(link.arc)))
      if (TurnArcs(turn).front() == Reverse(link.arc)) turns.push_back(turn);
  }
  return turns;
}

std::span<const EdgeId> Graph::EdgesOf(FeatureRef feature) const {
  return std::ranges::equal_range(arrays_.edges_by_feature, feature, {},
                                  [this](EdgeId edge) { return arrays_.edges[Index(edge)].feature; });
}

std::optional<EdgeId> Graph::FindEdge(FeatureRef feature, double position) const {
  const std::span<const EdgeId> edges = EdgesOf(feature);
  // `std::ranges::min` needs at least one element.
  if (edges.empty()) return std::nullopt;
  return std::ranges::min(edges, {}, [&](EdgeId edge) {
    const format::EdgeOrigin& origin = arrays_.edges[Index(edge)];
    // This is 0 within the edge and otherwise the distance to its nearer end. With edges over 0 to
    // 0.4 and 0.4 to 1, position 0.4 gives 0 for both, and the minimum keeps the first.
    return std::max({origin.from_position - position, position - origin.to_position, 0.0});
  });
}

std::optional<JunctionId> Graph::FindJunction(FeatureRef feature) const {
  return FindByFeature(arrays_.junctions_by_feature, feature, [this](JunctionId id) { return JunctionAt(id).feature; });
}

std::optional<TurnId> Graph::FindTurn(FeatureRef feature) const {
  return FindByFeature(arrays_.turns_by_feature, feature, [this](TurnId id) { return TurnFeature(id); });
}

std::string_view Graph::AttributeName(std::size_t attribute) const {
  const std::span<const char> name = arrays_.attributes[attribute].name;
  // Built from pointer and length, so the name needs no terminating zero; do not pass its data on
  // as a C string.
  return {name.data(), name.size()};
}

std::optional<std::size_t> Graph::FindAttribute(std::string_view name) const {
  for (std::size_t attribute = 0; attribute < AttributeCount(); ++attribute)
    if (AttributeName(attribute) == name) return attribute;
  return std::nullopt;
}

}  // namespace trellion::engine
