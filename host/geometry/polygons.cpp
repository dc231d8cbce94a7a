/*
 * Builds, unites and checks polygons, leaving validity, mending and union to GEOS, which is loaded
 * at run time. A shape goes to the library as well-known binary through Geos::Read and comes back
 * through Geos::Write. PolygonFromRings first sorts its rings into outer rings and holes and
 * matches them itself. An operation that needs the library makes its own session, so threads share
 * just the table of functions. A null object from the library becomes a GeometryError with the
 * message last kept.
 */
#include "host/geometry/polygons.h"

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "host/api/system_library.h"
#include "host/geometry/wkb.h"

namespace trellion {
namespace {

// One list drives both the declaration of the table's members and the lookup of their symbols, so
// a function added here gets both.
#define TRELLION_GEOS_FUNCTIONS(F)          \
  F(GEOS_init_r)                            \
  F(GEOS_finish_r)                          \
  F(GEOSContext_setErrorMessageHandler_r)   \
  F(GEOSWKBReader_create_r)                 \
  F(GEOSWKBReader_destroy_r)                \
  F(GEOSWKBReader_read_r)                   \
  F(GEOSWKBWriter_create_r)                 \
  F(GEOSWKBWriter_destroy_r)                \
  F(GEOSWKBWriter_write_r)                  \
  F(GEOSFree_r)                             \
  F(GEOSisEmpty_r)                          \
  F(GEOSisValid_r)                          \
  F(GEOSMakeValidParams_create_r)           \
  F(GEOSMakeValidParams_destroy_r)          \
  F(GEOSMakeValidParams_setMethod_r)        \
  F(GEOSMakeValidParams_setKeepCollapsed_r) \
  F(GEOSMakeValidWithParams_r)              \
  F(GEOSUnaryUnion_r)                       \
  F(GEOSGeom_destroy_r)

/// GEOS's functions, found when polygons are first made.
struct GeosFunctions {
#define TRELLION_DECLARE(name) decltype(&::name) name;
  TRELLION_GEOS_FUNCTIONS(TRELLION_DECLARE)
#undef TRELLION_DECLARE
};

// The table's holder is made on the first call and shared from then on, and C++ makes that
// initialization thread-safe. Throws with the reason when there is no table.
const GeosFunctions& LoadGeos() {
  static const SystemFunctions<GeosFunctions> library("libgeos_c.so.1", [](SystemLibrary& found, GeosFunctions& table) {
#define TRELLION_FIND(name) found.Find(table.name, #name);
    TRELLION_GEOS_FUNCTIONS(TRELLION_FIND)
#undef TRELLION_FIND
  });
  if (!library.Get()) throw GeometryError(library.Reason());
  return *library.Get();
}

/// A session with the library, for one thread.
class Geos {
 public:
  // Carries the context because GEOS needs it to destroy an object. An owned object must therefore
  // go before its session, which is why the functions below declare the session first.
  template <class Object>
  struct Deleter {
    GEOSContextHandle_t context;
    void (*destroy)(GEOSContextHandle_t, Object*);
    void operator()(Object* object) const { destroy(context, object); }
  };
  template <class Object>
  using Owned = std::unique_ptr<Object, Deleter<Object>>;
  using Geometry = Owned<GEOSGeometry>;

  Geos() : context_(geos_.GEOS_init_r()) {
    const auto keep = [](const char* text, void* error) { *static_cast<std::string*>(error) = text; };
    geos_.GEOSContext_setErrorMessageHandler_r(context_, keep, &error_);
  }
  // The context holds the address of error_, and a copy would finish the same context a second
  // time.
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;
  ~Geos() { geos_.GEOS_finish_r(context_); }

  Geometry Read(const Shape& shape) {
    const std::string bytes = ToWkb(shape);
    const auto reader = Own(geos_.GEOSWKBReader_create_r(context_), geos_.GEOSWKBReader_destroy_r);
    return Own(geos_.GEOSWKBReader_read_r(context_, reader.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                          bytes.size()));
  }

  Shape Write(const Geometry& geometry) {
    // FromWkb takes the type from the members, so an empty collection would come back without one
    // and be refused below.
    if (geos_.GEOSisEmpty_r(context_, geometry.get()) == 1) return {GeometryType::Polygon};
    const auto writer = Own(geos_.GEOSWKBWriter_create_r(context_), geos_.GEOSWKBWriter_destroy_r);
    std::size_t size = 0;
    const auto bytes =
        Own<void>(geos_.GEOSWKBWriter_write_r(context_, writer.get(), geometry.get(), &size), geos_.GEOSFree_r);
    std::optional<Shape> shape = FromWkb({static_cast<const char*>(bytes.get()), size});
    // A polygon and a multipolygon both read back as this type. A mix with lines or points does
    // not.
    if (!shape || shape->type != GeometryType::Polygon) throw GeometryError("the result is no polygon");
    return std::move(*shape);
  }

  // GEOS answers 1 for valid, 0 for invalid and 2 for an exception, so a test that fails counts as
  // invalid.
  bool IsValid(const Geometry& geometry) { return geos_.GEOSisValid_r(context_, geometry.get()) == 1; }

  /// Unites the outer rings' areas less their holes, and drops whatever has no area.
  Geometry Mend(const Geometry& geometry) {
    const auto rules = Own(geos_.GEOSMakeValidParams_create_r(context_), geos_.GEOSMakeValidParams_destroy_r);
    geos_.GEOSMakeValidParams_setMethod_r(context_, rules.get(), GEOS_MAKE_VALID_STRUCTURE);
    // If kept, a ring that collapses could come back as a line, which Write refuses.
    geos_.GEOSMakeValidParams_setKeepCollapsed_r(context_, rules.get(), 0);
    return Own(geos_.GEOSMakeValidWithParams_r(context_, geometry.get(), rules.get()));
  }

  Geometry Unite(const Geometry& members) { return Own(geos_.GEOSUnaryUnion_r(context_, members.get())); }

 private:
  template <class Object>
  Owned<Object> Own(Object* object, void (*destroy)(GEOSContextHandle_t, Object*)) {
    if (!object) throw GeometryError(error_);
    return {object, {context_, destroy}};
  }
  Geometry Own(GEOSGeometry* geometry) { return Own(geometry, geos_.GEOSGeom_destroy_r); }

  // First, so that a library that cannot be loaded is reported before any of it is called.
  const GeosFunctions& geos_ = LoadGeos();
  GEOSContextHandle_t context_;
  std::string error_;
};

// The box is computed from the outline, which must stay declared before it. The holes are borrowed
// from a vector in PolygonFromRings that must not change once they are assigned.
struct Ring {
  Shape outline;
  double area = 0;
  Envelope box = EnvelopeOf(outline);
  std::vector<const Ring*> holes = {};

  // The hole's box lies within this one if including it changes nothing: a box from 0 to 10 stays
  // the same with a hole from 2 to 4, but grows with one from 8 to 12. Passing is necessary for
  // holding the hole, not proof of it.
  bool MayHold(const Ring& hole) const {
    Envelope both = box;
    both.Include(hole.box);
    return area > hole.area && both == box;
  }
};

/// The smallest of the outer rings, which rise in size, around a hole. The last one that could be is taken on trust,
/// which spares the costliest tests.
Ring* OwnerOf(const Ring& hole, std::vector<Ring>& outer_rings) {
  // The middle of the first side is tested, since a corner may well touch the outer ring.
  const Coordinate& first = hole.outline.points[0];
  const Coordinate& second = hole.outline.points[1];
  const Coordinate probe{(first.x + second.x) / 2, (first.y + second.y) / 2};
  Ring* owner = nullptr;
  for (Ring& outer : outer_rings) {
    if (!outer.MayHold(hole)) continue;
    // A candidate is tested once a larger one turns up. With areas 10, 50 and 200 and a hole in
    // the second, 10 fails, 50 passes when 200 is reached, and the loop stops. Had 50 failed too,
    // 200 would be returned untested.
    if (owner && Contains(owner->outline, probe)) break;
    owner = &outer;
  }
  return owner;
}

}  // namespace

Shape PolygonFromRings(const std::vector<std::vector<Coordinate>>& rings) {
  std::vector<Ring> outer_rings;
  std::vector<Ring> holes;
  for (const std::vector<Coordinate>& points : rings) {
    // A closed triangle repeats its first point and so has four. Anything shorter bounds no area.
    const double area = points.size() < 4 ? 0 : SignedArea(points);
    // A positive area makes an outer ring and a negative one a hole, and a ring of no area is
    // dropped.
    if (area != 0) (area > 0 ? outer_rings : holes).push_back({{GeometryType::Polygon, points}, std::abs(area)});
  }
  // OwnerOf relies on this order to meet the smallest candidate first.
  std::ranges::stable_sort(outer_rings, {}, &Ring::area);
  for (const Ring& hole : holes)
    if (Ring* owner = OwnerOf(hole, outer_rings)) owner->holes.push_back(&hole);

  Shape polygon{GeometryType::Polygon};
  for (const Ring& outer : outer_rings) {
    polygon.AddPart(outer.outline.points);
    // Holes must directly follow their outer ring, since the binary form groups rings by order.
    for (const Ring* hole : outer.holes) polygon.AddPart(hole->outline.points, true);
  }
  if (polygon.IsEmpty()) return polygon;
  Geos geos;
  const Geos::Geometry geometry = geos.Read(polygon);
  return geos.IsValid(geometry) ? polygon : geos.Write(geos.Mend(geometry));
}

Shape UnionOf(std::span<const Shape> polygons) {
  Shape all{GeometryType::Polygon};
  for (const Shape& polygon : polygons)
    for (std::size_t part = 0; part < polygon.PartCount(); ++part)
      all.AddPart(polygon.Part(part), polygon.IsHole(part));
  // A single polygon is valid by precondition and an empty one has nothing to unite, so neither
  // needs GEOS.
  if (polygons.size() == 1 || all.IsEmpty()) return all;
  Geos geos;
  // The members go in as one multipolygon, whose parts may overlap. Rectangles of one height from
  // 0 to 2 and from 1 to 3 come back as one from 0 to 3.
  return geos.Write(geos.Unite(geos.Read(all)));
}

bool IsValidPolygon(const Shape& polygon) {
  Geos geos;
  // A shape that GEOS cannot read throws instead of giving false.
  return geos.IsValid(geos.Read(polygon));
}

}  // namespace trellion
