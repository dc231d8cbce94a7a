/*
 * Measures, cuts, joins and searches shapes in the plane. Lengths, cuts and searches share one
 * walk over the segments, which tells how far along the whole shape each begins; the gap between
 * two parts adds nothing. A cut turns its ratios into such distances, so it walks the line once to
 * measure and again to collect points. Distances count x and y alone, while z and m are
 * interpolated.
 */
#include "host/api/shape.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace trellion {
namespace {

double Distance(const Coordinate& a, const Coordinate& b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

/// Exact at both ends, so that pieces cut at a vertex still meet.
Coordinate Between(const Coordinate& a, const Coordinate& b, double share) {
  if (share <= 0) return a;
  if (share >= 1) return b;
  return {std::lerp(a.x, b.x, share), std::lerp(a.y, b.y, share), std::lerp(a.z, b.z, share),
          std::lerp(a.m, b.m, share)};
}

struct Segment {
  const Coordinate& from;
  const Coordinate& to;
  double start;  ///< The distance along the whole shape at which the segment begins.
  double length;
  std::size_t part;

  double End() const { return start + length; }
  // Held to the segment's ends: a distance before `start` gives `from`, one past the end gives
  // `to`. Callers can thus pass a cut that lies in another segment.
  Coordinate At(double along) const {
    return along >= End() ? to : Between(from, to, length > 0 ? (along - start) / length : 0);
  }
};

/// Visits the segments in order and returns their total length.
template <typename Visit>
double ForEachSegment(const Shape& shape, Visit visit) {
  double along = 0;
  for (std::size_t part = 0; part < shape.PartCount(); ++part) {
    const std::span<const Coordinate> points = shape.Part(part);
    for (std::size_t i = 1; i < points.size(); ++i) {
      const Segment segment{points[i - 1], points[i], along, Distance(points[i - 1], points[i]), part};
      visit(segment);
      along = segment.End();
    }
  }
  return along;
}

}  // namespace

std::span<const Coordinate> Shape::Part(std::size_t part) const {
  const std::size_t start = part == 0 ? 0 : breaks[part - 1].start;
  const std::size_t end = part < breaks.size() ? breaks[part].start : points.size();
  return std::span(points).subspan(start, end - start);
}

void Shape::StartPart(bool is_hole) {
  // The first part has no break, so nothing is recorded, and `is_hole` is dropped, while there are
  // no points.
  if (!points.empty()) breaks.push_back({points.size(), is_hole});
}

void Shape::AddPart(std::span<const Coordinate> part, bool is_hole) {
  if (part.empty()) return;
  StartPart(is_hole);
  points.insert(points.end(), part.begin(), part.end());
}

Shape PointShape(Coordinate point, bool has_z) { return {GeometryType::Point, {point}, has_z}; }

Shape LineShape(std::vector<Coordinate> points, bool has_z) {
  return {GeometryType::Polyline, std::move(points), has_z};
}

Envelope EnvelopeOf(const Shape& shape) {
  Envelope envelope;
  for (const Coordinate& point : shape.points) envelope.Include(point.x, point.y);
  return envelope;
}

bool HasFiniteCoordinates(const Shape& shape) {
  return std::ranges::all_of(shape.points, [&](const Coordinate& point) {
    return std::isfinite(point.x) && std::isfinite(point.y) && (!shape.has_z || std::isfinite(point.z)) &&
           (!shape.has_m || !std::isinf(point.m));
  });
}

double LengthOf(const Shape& shape) {
  if (shape.type != GeometryType::Polyline && shape.type != GeometryType::Polygon) return 0;
  return ForEachSegment(shape, [](const Segment&) {});
}

double SignedArea(std::span<const Coordinate> ring) {
  double twice = 0;
  // Adds triangles that fan out from the first vertex; fewer than three points give 0. The closed
  // unit square, run anticlockwise, gives 1 + 1 + 0, halved to 1.
  for (std::size_t i = 2; i < ring.size(); ++i) {
    twice +=
        (ring[i - 1].x - ring[0].x) * (ring[i].y - ring[0].y) - (ring[i].x - ring[0].x) * (ring[i - 1].y - ring[0].y);
  }
  return twice / 2;
}

double AreaOf(const Shape& polygon) {
  if (polygon.type != GeometryType::Polygon) return 0;
  double area = 0;
  // The hole flag alone decides the sign, whichever way a ring runs.
  for (std::size_t part = 0; part < polygon.PartCount(); ++part)
    area += (polygon.IsHole(part) ? -1 : 1) * std::abs(SignedArea(polygon.Part(part)));
  return area;
}

Shape Reversed(Shape line) {
  std::reverse(line.points.begin(), line.points.end());
  std::reverse(line.breaks.begin(), line.breaks.end());
  // A break at 2 among 5 points splits them 2 and 3. Reversed they split 3 and 2, so it moves to 5
  // - 2 = 3.
  for (Shape::PartBreak& part : line.breaks) part.start = line.points.size() - part.start;
  return line;
}

Coordinate PointAlong(const Shape& line, double ratio) {
  const double along = ratio * LengthOf(line);
  Coordinate point = line.points.front();
  ForEachSegment(line, [&](const Segment& segment) {
    // The last segment that begins before the distance wins, so a distance where one part ends and
    // the next begins gives the end of the earlier part.
    if (segment.start < along) point = segment.At(along);
  });
  return point;
}

Shape SubCurve(const Shape& line, double from, double to) {
  if (from > to) return Reversed(SubCurve(line, to, from));
  if (line.IsEmpty() || (from <= 0 && to >= 1)) return line;

  const double length = LengthOf(line);
  const double start = from * length;
  const double end = to * length;
  Shape piece{GeometryType::Polyline, {}, line.has_z, line.has_m};
  // No segment has this part number, so the first one kept also gets a start point below.
  std::size_t part = line.PartCount();
  // On (0,0), (10,0), (10,10) the ratios 0.25 and 0.75 become 5 and 15: the first segment gives
  // (5,0) and (10,0), the second (10,5).
  ForEachSegment(line, [&](const Segment& segment) {
    if (segment.End() <= start || segment.start >= end) return;
    if (std::exchange(part, segment.part) != segment.part) {
      piece.StartPart();
      piece.points.push_back(segment.At(start));
    }
    piece.points.push_back(segment.At(end));
  });
  // Equal ratios keep no segment; the same place twice still makes a line with two ends.
  if (piece.IsEmpty()) piece.points.assign(2, PointAlong(line, from));
  return piece;
}

void AppendLine(Shape& line, const Shape& more) {
  for (std::size_t part = 0; part < more.PartCount(); ++part) {
    const std::span<const Coordinate> points = more.Part(part);
    // Only an exact match of x and y joins. The vertex already in `line` stays, with its own z and
    // m.
    const bool meets = !line.IsEmpty() && !points.empty() && Distance(line.points.back(), points.front()) == 0;
    if (meets) {
      line.points.insert(line.points.end(), points.begin() + 1, points.end());
    } else {
      line.AddPart(points);
    }
  }
}

NearestPlace NearestOnLine(const Shape& line, const Coordinate& point) {
  NearestPlace nearest;
  double along = 0;
  const double length = ForEachSegment(line, [&](const Segment& segment) {
    const double dx = segment.to.x - segment.from.x;
    const double dy = segment.to.y - segment.from.y;
    const double px = point.x - segment.from.x;
    const double py = point.y - segment.from.y;
    const double share = segment.length > 0 ? std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0) : 0;
    const Coordinate foot = Between(segment.from, segment.to, share);
    const double distance = Distance(foot, point);
    if (distance >= nearest.distance) return;
    // The ratio must wait for the total length. For a segment from (0,0) to (10,0) and the point
    // (4,-3), the share is 0.4, the distance 3 and the cross product -30: on the right.
    nearest = {foot, 0, distance, dx * py - dy * px < 0};
    along = segment.start + share * segment.length;
  });
  if (length > 0) nearest.ratio = along / length;
  return nearest;
}

bool Contains(const Shape& polygon, const Coordinate& point) {
  bool inside = false;
  ForEachSegment(polygon, [&](const Segment& segment) {
    const Coordinate& a = segment.from;
    const Coordinate& b = segment.to;
    // Flips at each edge crossed towards greater x, so a point in a hole flips twice and ends
    // outside. A vertex level with the point counts as below it for both its edges, and a level
    // edge, which would divide by zero, never gets to the division.
    if ((a.y > point.y) != (b.y > point.y) && point.x < std::lerp(a.x, b.x, (point.y - a.y) / (b.y - a.y))) {
      inside = !inside;
    }
  });
  return inside;
}

}  // namespace trellion
