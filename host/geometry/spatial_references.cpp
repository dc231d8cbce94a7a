/*
 * Turns codes and texts into shared coordinate system objects, and compares and converts between
 * them. Parse tries first to intern a text that SummarizeWkt can read, and turns to the projection
 * library for the rest, whose exported text is then interned too. The objects live as long as the
 * process, which lets each one keep what it has learned about others under their addresses.
 * Comparison and conversion ask the library at most once for a pair in one direction.
 */
#include "host/geometry/spatial_references.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "host/api/linear_units.h"
#include "host/geometry/file_library.h"
#include "host/geometry/wkt_summary.h"
#include "platform/format.h"

namespace trellion {
namespace {

constexpr double kToleranceMeters = 0.001;

// Built in, so that this system needs no library. The text must stay readable by SummarizeWkt,
// which takes the code from the last AUTHORITY, the one directly under the root.
constexpr StringView kWgs84Text =
    uR"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],)"
    uR"(AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,)"
    uR"(AUTHORITY["EPSG","9122"]],AXIS["Latitude",NORTH],AXIS["Longitude",EAST],AUTHORITY["EPSG","4326"]])";

constexpr StringView kWebMercatorText =
    uR"(PROJCS["WGS 84 / Pseudo-Mercator",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,)"
    uR"(298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG",)"
    uR"("8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]],)"
    uR"(PROJECTION["Mercator_1SP"],PARAMETER["central_meridian",0],PARAMETER["scale_factor",1],)"
    uR"(PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],)"
    uR"(AXIS["Easting",EAST],AXIS["Northing",NORTH],EXTENSION["PROJ4","+proj=merc +a=6378137 +b=6378137 +lat_ts=0 )"
    uR"(+lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null +wktext +no_defs"],AUTHORITY["EPSG","3857"]])";

class SpatialReference final : public ComObject<ISpatialReference> {
 public:
  SpatialReference(StringView text, WktSummary summary) : text_(text), summary_(std::move(summary)) {}

  const String& Name() const override { return summary_.name; }
  std::int32_t WellKnownId() const override { return summary_.epsg; }
  const String& Text() const override { return text_; }
  bool IsGeographic() const override { return summary_.is_geographic; }
  bool HasVerticalSystem() const override { return summary_.has_vertical; }
  // A geographic unit is an angle in radians, and times the earth's radius it gives the length
  // along a great circle. A degree comes to about 111 km.
  double MetersPerUnit() const override { return summary_.unit * (IsGeographic() ? kEarthRadiusMeters : 1); }
  double RadiansPerUnit() const override { return IsGeographic() ? summary_.unit : 0; }
  // The tolerance is a millimeter in the system's own unit: about 0.0033 for feet of 0.3048 m, and
  // about 9e-9 for degrees.
  double XYTolerance() const override { return kToleranceMeters / MetersPerUnit(); }

  bool Equals(const ISpatialReference& other) const override {
    if (this == &other) return true;
    // Two known codes settle the matter without the library. Zero means no code, so the texts must
    // then be compared.
    if (WellKnownId() != 0 && other.WellKnownId() != 0) return WellKnownId() == other.WellKnownId();
    const std::scoped_lock lock(mutex_);
    return RelationTo(other).same;
  }

  HRESULT Transform(std::span<Coordinate> points, const ISpatialReference& target) const override {
    // Held for the whole loop, since it guards the relations and also the conversion, which
    // threads must not use at once.
    const std::scoped_lock lock(mutex_);
    CoordinateConversion* const conversion = RelationTo(target).conversion.get();
    for (Coordinate& point : points) {
      // Converts a copy, so that a point that fails is left as it was and can be named in the
      // message. Points before it stay converted. Only x and y change, while z and m are carried
      // over.
      Coordinate converted = point;
      if (!conversion || !conversion->Convert(&converted.x, &converted.y)) {
        return Failure(E_FAIL, Format(u"The point (%s, %s) cannot be projected from %s to %s. Check the coordinate "
                                      u"system of its data.",
                                      point.x, point.y, Name(), target.Name()));
      }
      point = converted;
    }
    return S_OK;
  }

 private:
  struct Relation {
    bool same = false;
    std::unique_ptr<CoordinateConversion> conversion;
  };

  // The caller must hold mutex_. The result stays valid after later insertions, because a map does
  // not move its entries.
  const Relation& RelationTo(const ISpatialReference& other) const {
    // Addresses can serve as keys because interned objects are never destroyed, so that no address
    // comes to mean another system.
    const auto [entry, is_new] = relations_.try_emplace(&other);
    if (!is_new) return entry->second;

    // Without the library the entry keeps its defaults: not the same, and no conversion, which
    // makes Transform fail at its first point.
    if (const ReferenceLibrary* const library = LoadFileLibraryTable<ReferenceLibrary>(kReferenceLibraryExport)) {
      entry->second.same = library->same(text_, other.Text());
      entry->second.conversion = library->conversion(text_, other.Text());
    }
    return entry->second;
  }

  String text_;
  WktSummary summary_;
  mutable std::mutex mutex_;
  mutable std::map<const ISpatialReference*, Relation> relations_;
};

/// Null for a text that `SummarizeWkt` cannot read.
ComPtr<ISpatialReference> Intern(StringView text) {
  // Never destroyed: at exit the projection library may be gone before the transformations that these hold.
  static auto& known = *new std::map<String, ComPtr<ISpatialReference>, std::less<>>;
  static std::mutex mutex;

  // Held from the search to the insertion, or two threads could make two objects for one text.
  const std::scoped_lock lock(mutex);
  if (const auto found = known.find(text); found != known.end()) return found->second;
  std::optional<WktSummary> summary = SummarizeWkt(text);
  if (!summary) return nullptr;
  return known[String(text)] = MakeObject<SpatialReference>(text, std::move(*summary));
}

}  // namespace

HRESULT SpatialReferenceFactory::Parse(StringView text, ComPtr<ISpatialReference>* reference) {
  constexpr StringView kAuthority = u"EPSG:";
  text = Trim(text);
  // Both "EPSG:3857" and a bare "3857" give 3857. Well-known text is no number and gives no code.
  const std::optional<std::int32_t> code =
      Variant(StartsWithIgnoringCase(text, kAuthority) ? text.substr(kAuthority.size()) : text).ToInt32();
  *reference = Intern(code == kWgs84 ? kWgs84Text : code == kWebMercator ? kWebMercatorText : text);
  // Well-known text that could be summarized ends here. So do the two built-in codes.
  if (*reference) return S_OK;

  const ReferenceLibrary* const library = LoadFileLibraryTable<ReferenceLibrary>(kReferenceLibraryExport);
  if (!library) return CO_E_DLLNOTFOUND;
  String wkt;
  String name;
  // The library turns a code, or text in another version of the format, into text of the first
  // version. Interning that makes a code and its exported text share one object.
  RETURN_IF_FAILED(library->describe(text, code, &wkt, &name));
  *reference = Intern(wkt);
  if (*reference) return S_OK;
  // Reached when the library knows the system but SummarizeWkt refuses its kind, such as a
  // geocentric one.
  return Failure(E_FAIL, Format(u"The coordinate system \"%s\" is not supported.", name));
}

}  // namespace trellion
