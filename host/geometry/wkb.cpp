/*
 * Writes shapes as well-known binary and reads them back. The writer emits a header for each
 * member and derives the grouping of polygons from the order of outer rings and holes. The reader
 * goes through nested collections recursively and gathers their members into one flat shape, whose
 * type the first member sets. Damaged input ends the reading at once, and FromWkb then discards
 * what was gathered.
 */
#include "host/geometry/wkb.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace trellion {
namespace {

// The writer copies numbers straight from memory and marks them as little-endian, and the reader
// swaps whatever is not. Both would be wrong on a big-endian machine.
static_assert(std::endian::native == std::endian::little);

enum WkbType : std::uint32_t { kPoint = 1, kLine = 2, kPolygon = 3, kCollection = 7 };

// A point, line or polygon of type 1, 2 or 3 becomes a collection of type 4, 5 or 6.
constexpr std::uint32_t kMulti = 3;  // Added to a member's type.
// The ISO form adds thousands for dimensions: a polygon is 3, with z 1003, with m 2003 and with
// both 3003. The extended form sets high bits instead. The reader takes both, and the writer uses
// ISO.
constexpr std::uint32_t kIsoZ = 1000;
constexpr std::uint32_t kIsoM = 2000;
constexpr std::uint32_t kExtendedZ = 0x80000000;
constexpr std::uint32_t kExtendedM = 0x40000000;
constexpr char kLittleEndian = 1;
// Bounds the recursion, so that deeply nested input cannot exhaust the stack.
constexpr int kDeepestNesting = 8;

class Writer {
 public:
  Writer(WkbLayout layout, std::string& bytes) : layout_(layout), bytes_(bytes) {}

  void Write(const Shape& shape) {
    const WkbType member = shape.type == GeometryType::Polyline  ? kLine
                           : shape.type == GeometryType::Polygon ? kPolygon
                                                                 : kPoint;
    const std::size_t count = MemberCount(shape);
    // An empty shape has a count of 0 and so is written as a collection without members. A single
    // point stays a plain point even when collections are asked for.
    if (count != 1 || shape.type == GeometryType::Multipoint || (layout_.always_multi && member != kPoint)) {
      Header(member + kMulti);
      Count(count);
    }
    if (member == kPoint) {
      for (const Coordinate& point : shape.points) {
        Header(kPoint);
        Vertex(point);
      }
      return;
    }
    for (std::size_t part = 0; part < shape.PartCount(); ++part) {
      if (member == kLine) Header(kLine);
      // A hole gets no header, since it belongs to the polygon already opened. The first part must
      // therefore be an outer ring.
      if (member == kPolygon && !shape.IsHole(part)) PolygonHeader(shape, part);
      Path(shape.Part(part), member == kPolygon);
    }
  }

 private:
  template <class T>
  void Put(T value) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }

  void Count(std::size_t count) { Put(static_cast<std::uint32_t>(count)); }

  void Header(std::uint32_t type) {
    bytes_.push_back(kLittleEndian);
    Put(type + (layout_.has_z ? kIsoZ : 0) + (layout_.has_m ? kIsoM : 0));
  }

  // Counts the outer ring and the holes right after it. For outer, hole, hole, outer, the first
  // header says 3 rings and the second 1.
  void PolygonHeader(const Shape& shape, std::size_t outer_ring) {
    std::size_t end = outer_ring + 1;
    while (end < shape.PartCount() && shape.IsHole(end)) ++end;
    Header(kPolygon);
    Count(end - outer_ring);
  }

  void Vertex(const Coordinate& point) {
    Put(point.x);
    Put(point.y);
    if (layout_.has_z) Put(point.z);
    if (layout_.has_m) Put(point.m);
  }

  void Path(std::span<const Coordinate> points, bool is_ring) {
    // Closedness is judged by x and y alone. A ring of three distinct points is written with four
    // vertices, and the count must include the added one.
    const bool close = is_ring && !points.empty() && (points[0].x != points.back().x || points[0].y != points.back().y);
    Count(points.size() + (close ? 1 : 0));
    for (const Coordinate& point : points) Vertex(point);
    if (close) Vertex(points[0]);
  }

  WkbLayout layout_;
  std::string& bytes_;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  bool Read(Shape& shape, int depth) {
    char order = 0;
    std::uint32_t code = 0;
    if (depth > kDeepestNesting || !Get(order)) return false;
    // Each member states its own byte order and dimensions, so these fields are overwritten by
    // nested reads. That does no harm, as a collection has read its count before its first member.
    swapped_ = order != kLittleEndian;
    if (!Get(code)) return false;

    // With the flag bits cleared, 3003 splits into dimensions 3, which is z and m, and type 3, a
    // polygon.
    const std::uint32_t iso = code & ~(kExtendedZ | kExtendedM);
    const std::uint32_t dimensions = iso / kIsoZ;
    has_z_ = (code & kExtendedZ) || dimensions == 1 || dimensions == 3;
    has_m_ = (code & kExtendedM) || dimensions == 2 || dimensions == 3;
    // One member with z or m gives the whole shape that dimension.
    shape.has_z |= has_z_;
    shape.has_m |= has_m_;

    switch (const std::uint32_t type = iso % kIsoZ) {
      case kPoint:
        // A point inside a collection makes a multipoint, even if it is the only one.
        return Become(shape, depth == 0 ? GeometryType::Point : GeometryType::Multipoint) && Point(shape);
      case kLine:
        return Become(shape, GeometryType::Polyline) && Path(shape, false);
      case kPolygon:
        return Become(shape, GeometryType::Polygon) && Repeat([&](auto i) { return Path(shape, i > 0); });
      default:
        // Types 4 to 7 are read alike, since the members' own headers say what they are.
        return type > kPolygon && type <= kCollection && Repeat([&](auto) { return Read(shape, depth + 1); });
    }
  }

 private:
  // The first member sets the type and later ones must match it, so a line followed by a polygon
  // is refused.
  static bool Become(Shape& shape, GeometryType type) {
    if (shape.type == GeometryType::None) shape.type = type;
    return shape.type == type;
  }

  template <class T>
  bool Get(T& value) {
    if (rest_.size() < sizeof value) return false;
    std::memcpy(&value, rest_.data(), sizeof value);
    if (swapped_) std::reverse(reinterpret_cast<char*>(&value), reinterpret_cast<char*>(&value) + sizeof value);
    rest_.remove_prefix(sizeof value);
    return true;
  }

  // A count that is too large fails when the bytes run out, because an item here takes at least
  // four.
  template <class ReadItem>
  bool Repeat(ReadItem read) {
    std::uint32_t count = 0;
    if (!Get(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!read(i)) return false;
    }
    return true;
  }

  bool Vertex(Coordinate& point) {
    return Get(point.x) && Get(point.y) && (!has_z_ || Get(point.z)) && (!has_m_ || Get(point.m));
  }

  bool Point(Shape& shape) {
    Coordinate point;
    if (!Vertex(point)) return false;
    if (!std::isnan(point.x)) shape.points.push_back(point);  // An empty point is written as NaNs.
    return true;
  }

  bool Path(Shape& shape, bool is_hole) {
    std::uint32_t count = 0;
    // A vertex takes at least 16 bytes, so 40 remaining bytes allow no more than 2. Checking this
    // first keeps a damaged count from causing a huge allocation.
    if (!Get(count) || count > rest_.size() / (2 * sizeof(double))) return false;
    // An empty path adds no part. The part must be started before its points are added.
    if (count > 0) shape.StartPart(is_hole);
    shape.points.resize(shape.points.size() + count);
    return std::all_of(shape.points.end() - count, shape.points.end(),
                       [&](Coordinate& point) { return Vertex(point); });
  }

  std::string_view rest_;
  bool swapped_ = false;
  bool has_z_ = false;
  bool has_m_ = false;
};

}  // namespace

std::size_t MemberCount(const Shape& shape) {
  if (shape.type == GeometryType::Point || shape.type == GeometryType::Multipoint) return shape.points.size();
  const auto holes = std::count_if(shape.breaks.begin(), shape.breaks.end(), [](auto part) { return part.is_hole; });
  // A polygon of 5 parts, 3 of them holes, has 2 members.
  return shape.PartCount() - (shape.type == GeometryType::Polygon ? static_cast<std::size_t>(holes) : 0);
}

void AppendWkb(const Shape& shape, WkbLayout layout, std::string& bytes) { Writer(layout, bytes).Write(shape); }

std::string ToWkb(const Shape& shape) {
  std::string bytes;
  AppendWkb(shape, {.has_z = shape.has_z, .has_m = shape.has_m}, bytes);
  return bytes;
}

// Reads one geometry from the start and does not look at bytes after it.
std::optional<Shape> FromWkb(std::string_view bytes) {
  std::optional<Shape> shape(std::in_place);
  if (!Reader(bytes).Read(*shape, 0)) shape.reset();
  return shape;
}

}  // namespace trellion
