/*
 * Works out which stretches of edges, and which junctions, a line or polygon covers. FindRanges
 * picks candidates by bounding box and asks a RangeFinder about each one. For an edge, that class
 * intersects every street segment with every outline segment, merges the meetings, and for a
 * polygon adds the gaps between them that lie inside. Intervals are shares of an edge's length
 * until FindRanges turns them into positions along the feature.
 */
#include "host/analysis/range_finder.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/graph/edge_shape.h"
#include "engine/graph/spatial_queries.h"

namespace trellion {
namespace {

using engine::Point;

/// Part of a segment or of an edge, in shares of its length.
struct Interval {
  // Equal to `to` where the shape meets the street at a single point.
  double from = 0;
  double to = 0;

  auto operator<=>(const Interval&) const = default;
};

struct Segment {
  Point start;
  Point end;

  Point Direction() const { return {end.x - start.x, end.y - start.y}; }

  /// How far along the segment the point lies, if it is on it.
  std::optional<double> ShareAt(Point point, double tolerance) const {
    // The nearest point of the segment is found first and its gap is measured afterwards. On a
    // segment from (0,0) to (10,0), the point (12,0) projects to 1.2, is clamped to 1 and has a
    // gap of 2, so a tolerance of 3 accepts it with share 1. A segment without length is treated
    // as its start point.
    const auto [dx, dy] = Direction();
    const double squared_length = dx * dx + dy * dy;
    const double projection = (point.x - start.x) * dx + (point.y - start.y) * dy;
    const double share = squared_length > 0 ? std::clamp(projection / squared_length, 0.0, 1.0) : 0;
    const double gap = std::hypot(start.x + share * dx - point.x, start.y + share * dy - point.y);
    return gap <= tolerance ? std::optional(share) : std::nullopt;
  }
};

double Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// A cheap test on bounding boxes that spares most of the work. Boxes that overlap prove nothing
// yet, so Meeting still has to look closer.
bool AreApart(const Segment& a, const Segment& b, double tolerance) {
  const auto apart = [tolerance](double a1, double a2, double b1, double b2) {
    return std::max(a1, a2) + tolerance < std::min(b1, b2) || std::max(b1, b2) + tolerance < std::min(a1, a2);
  };
  return apart(a.start.x, a.end.x, b.start.x, b.end.x) || apart(a.start.y, a.end.y, b.start.y, b.end.y);
}

/// The part of `street` that `other` crosses, touches or runs along.
std::optional<Interval> Meeting(const Segment& street, const Segment& other, double tolerance) {
  if (AreApart(street, other, tolerance)) return std::nullopt;

  std::optional<Interval> meeting;
  const auto include = [&](double share) {
    meeting = meeting ? Interval{std::min(meeting->from, share), std::max(meeting->to, share)} : Interval{share, share};
  };
  // Ends that lie on the other segment cover touching and running along. For a street from (0,0)
  // to (10,0) and another segment from (4,0) to (20,0), the other's start gives 0.4 and the
  // street's own end gives 1, so the meeting is 0.4 to 1.
  for (const Point end : {other.start, other.end}) {
    if (const std::optional<double> share = street.ShareAt(end, tolerance)) include(*share);
  }
  if (other.ShareAt(street.start, tolerance)) include(0);
  if (other.ShareAt(street.end, tolerance)) include(1);
  if (meeting) return meeting;

  // With no end touching, a plain crossing is all that remains. Zero means parallel segments, or
  // one without length, and would make the divisions below fail.
  const double turn = Cross(street.Direction(), other.Direction());
  if (turn == 0) return std::nullopt;
  const Point between = Segment{street.start, other.start}.Direction();
  // For a street from (0,0) to (10,0) and a segment from (4,-5) to (4,5), `turn` is 100, `share`
  // is 40 / 100 = 0.4 and `other_share` is 50 / 100 = 0.5. Both must lie in 0 to 1, or just the
  // extended lines cross.
  const double share = Cross(between, other.Direction()) / turn;
  const double other_share = Cross(between, street.Direction()) / turn;
  if (0 <= share && share <= 1 && 0 <= other_share && other_share <= 1) include(share);
  return meeting;
}

std::vector<Interval> Merged(std::vector<Interval> intervals) {
  constexpr double kRoundingError = 1e-9;
  // Sorting by start means that each interval need be compared with the last merged one alone:
  // 0.5-0.7, 0-0.2 and 0.2-0.4 become 0-0.4 and 0.5-0.7.
  std::ranges::sort(intervals);
  std::vector<Interval> merged;
  for (const Interval& next : intervals) {
    if (merged.empty() || next.from > merged.back().to + kRoundingError) merged.push_back(next);
    // The larger end is kept, since an interval that lies within the last one must not shorten it.
    merged.back().to = std::max(merged.back().to, next.to);
  }
  return merged;
}

// Holds references to the graph and the shape, so both have to outlive it.
class RangeFinder {
 public:
  RangeFinder(const engine::Graph& graph, const Shape& shape, double tolerance)
      : graph_(graph), shape_(shape), tolerance_(tolerance) {
    for (std::size_t part = 0; part < shape.PartCount(); ++part) {
      const std::span<const Coordinate> points = shape.Part(part);
      for (std::size_t i = 1; i < points.size(); ++i)
        outline_.push_back({{points[i - 1].x, points[i - 1].y}, {points[i].x, points[i].y}});
    }
  }

  std::vector<Interval> Covered(engine::EdgeId edge) const {
    std::vector<Interval> covered = OnOutline(edge);
    if (shape_.type != GeometryType::Polygon) return covered;

    // Between two meetings with the outline, an edge is wholly inside or wholly outside.
    const std::vector<Interval> meetings = covered;
    // Relies on the meetings being sorted and disjoint, as OnOutline returns them. Meetings at 0.2
    // and 0.6 leave the gaps 0-0.2, 0.2-0.6 and 0.6-1, tested at 0.1, 0.4 and 0.8. If just 0.4 is
    // inside, the merged result is 0.2-0.6. Without meetings the whole edge is one gap, tested at
    // 0.5.
    for (std::size_t next = 0; next <= meetings.size(); ++next) {
      const Interval gap{next == 0 ? 0 : meetings[next - 1].to, next == meetings.size() ? 1 : meetings[next].from};
      if (gap.from < gap.to && IsInside(engine::PointOnEdge(graph_, edge, (gap.from + gap.to) / 2)))
        covered.push_back(gap);
    }
    return Merged(std::move(covered));
  }

  bool Covers(Point point) const {
    const auto touches = [&](const Segment& segment) { return segment.ShareAt(point, tolerance_).has_value(); };
    return IsInside(point) || std::ranges::any_of(outline_, touches);
  }

 private:
  bool IsInside(Point point) const {
    return shape_.type == GeometryType::Polygon && Contains(shape_, {point.x, point.y});
  }

  std::vector<Interval> OnOutline(engine::EdgeId edge) const {
    const std::span<const Point> vertices = graph_.Vertices(edge);
    std::vector<Interval> meetings;
    double length = 0;
    for (std::size_t i = 1; i < vertices.size(); ++i) {
      const Segment street{vertices[i - 1], vertices[i]};
      const double step = engine::GroundDistance(graph_, street.start, street.end);
      for (const Segment& other : outline_) {
        // Shares of a segment become lengths along the edge. After a segment of 30, a meeting
        // halfway along one of 70 lies at 65, which the division by the total of 100 turns into
        // 0.65.
        if (const auto meeting = Meeting(street, other, tolerance_))
          meetings.push_back({length + meeting->from * step, length + meeting->to * step});
      }
      length += step;
    }
    for (Interval& meeting : meetings)
      meeting = length > 0 ? Interval{meeting.from / length, meeting.to / length} : Interval{0, 1};
    return Merged(std::move(meetings));
  }

  const engine::Graph& graph_;
  const Shape& shape_;
  double tolerance_;
  std::vector<Segment> outline_;
};

}  // namespace

LocationRanges FindRanges(const BuiltNetwork& network, const Shape& shape, double tolerance) {
  const engine::Graph& graph = network.Graph();
  const engine::SpatialQueries queries(graph);
  const RangeFinder finder(graph, shape, tolerance);
  const Envelope bounds = EnvelopeOf(shape);
  // Widened by the tolerance, or edges that merely come near the shape would not become
  // candidates.
  const engine::Box box{bounds.x_min - tolerance, bounds.y_min - tolerance, bounds.x_max + tolerance,
                        bounds.y_max + tolerance};

  LocationRanges ranges;
  for (const engine::EdgeId id : queries.EdgesIn(box)) {
    const engine::Edge edge = graph.EdgeAt(id);
    for (const auto [from, to] : finder.Covered(id)) {
      // The start is clamped before it serves as the lower bound of the end, so rounding cannot
      // yield a range that runs backwards or leaves 0 to 1.
      const double start = std::clamp(edge.PositionAt(from), 0.0, 1.0);
      ranges.push_back(
          {edge.feature.source, edge.feature.object_id, start, std::clamp(edge.PositionAt(to), start, 1.0)});
    }
  }

  // System junctions are numbered afresh by every build, and the ends of their edges stand for them.
  const NetworkSource* system_junctions = network.Definition().SystemJunctionSource();
  for (const engine::JunctionId id : queries.JunctionsIn(box)) {
    const auto& [feature, point] = graph.JunctionAt(id);
    if (system_junctions && feature.source == system_junctions->id) continue;
    if (finder.Covers(point)) ranges.push_back({feature.source, feature.object_id});
  }
  return ranges;
}

}  // namespace trellion
