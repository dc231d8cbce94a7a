#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <type_traits>

namespace trellion::engine {

/// Elements are numbered from 0 without gaps, each kind on its own.
enum class JunctionId : std::uint32_t {};
enum class EdgeId : std::uint32_t {};
enum class TurnId : std::uint32_t {};

/// An edge in one direction of travel: 2e runs along edge e as it was digitized, 2e + 1 against it.
enum class Arc : std::uint32_t {};

template <typename Id>
requires std::is_enum_v<Id>
constexpr std::size_t Index(Id id) { return static_cast<std::size_t>(id); }

constexpr Arc Along(EdgeId edge) { return static_cast<Arc>(2 * Index(edge)); }
constexpr Arc Against(EdgeId edge) { return static_cast<Arc>(2 * Index(edge) + 1); }
constexpr Arc Reverse(Arc arc) { return static_cast<Arc>(Index(arc) ^ 1U); }
constexpr EdgeId EdgeOf(Arc arc) { return static_cast<EdgeId>(Index(arc) / 2); }
constexpr bool IsAlong(Arc arc) { return Index(arc) % 2 == 0; }

/// In a geographic graph, x is the longitude and y the latitude, in degrees.
struct Point {
  double x = 0;
  double y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

/// A point with its height, which is 0 in a graph without Z.
struct Vertex : Point {
  double z = 0;

  friend bool operator==(const Vertex&, const Vertex&) = default;
};

/// Empty until something is included.
struct Box {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  void Include(Point point) {
    min_x = std::min(min_x, point.x);
    min_y = std::min(min_y, point.y);
    max_x = std::max(max_x, point.x);
    max_y = std::max(max_y, point.y);
  }
};

/// The feature that an element was made from.
struct FeatureRef {
  std::int32_t source = 0;
  std::int32_t object_id = 0;

  friend auto operator<=>(const FeatureRef&, const FeatureRef&) = default;
};

struct Junction {
  FeatureRef feature;
  Vertex point;
};

struct Edge {
  FeatureRef feature;
  JunctionId from{};
  JunctionId to{};
  /// The part of the feature that the edge covers, as shares of its length; `from_position <= to_position`.
  double from_position = 0;
  double to_position = 1;

  /// The position along the feature that lies `fraction` of the way along the edge.
  double PositionAt(double fraction) const { return from_position * (1 - fraction) + to_position * fraction; }
  /// The inverse of `PositionAt`, kept within the edge.
  double FractionAt(double position) const {
    const double extent = to_position - from_position;
    return extent > 0 ? std::clamp((position - from_position) / extent, 0.0, 1.0) : 0.0;
  }
};

/// One way out of a junction.
struct Link {
  Arc arc;
  JunctionId head;
};

/// The values of one attribute. An empty column stands for zeros; a restriction applies where its value is not 0.
struct AttributeValues {
  std::span<const double> arcs;
  std::span<const double> junctions;
  std::span<const double> turns;

  double Of(Arc arc) const { return arcs.empty() ? 0 : arcs[Index(arc)]; }
  double Of(JunctionId junction) const { return junctions.empty() ? 0 : junctions[Index(junction)]; }
  double Of(TurnId turn) const { return turns.empty() ? 0 : turns[Index(turn)]; }
};

/// A graph file could not be written, or is missing or damaged. The text is UTF-8 and fit for the user; the system's
/// error number, where a call to the system failed, lets the caller tell of a full disk in its own terms, with the
/// bytes that the file takes and those that were free as it was begun, each -1 where not known.
class GraphError : public std::runtime_error {
 public:
  explicit GraphError(const std::string& what, int system_error = 0, std::int64_t bytes_needed = -1,
                      std::int64_t bytes_free = -1)
      : std::runtime_error(what), system_error_(system_error), bytes_needed_(bytes_needed), bytes_free_(bytes_free) {}

  int SystemError() const { return system_error_; }
  std::int64_t BytesNeeded() const { return bytes_needed_; }
  std::int64_t BytesFree() const { return bytes_free_; }

 private:
  int system_error_;
  std::int64_t bytes_needed_;
  std::int64_t bytes_free_;
};

}  // namespace trellion::engine
