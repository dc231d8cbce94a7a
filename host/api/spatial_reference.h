#pragma once

#include <cstdint>
#include <span>

#include "host/api/shape.h"
#include "platform/com.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace trellion {

/// A coordinate system. Immutable, so it is shared rather than cloned; a null pointer means an unknown one.
///
/// Coordinates are stored as doubles, so every reference is of high precision and has no domains to set. Also stands
/// for the projected (F94E4C00), geographic (40870D80), tolerance (587DC301) and precision (2FBCD817) faces.
struct ISpatialReference : IUnknown {
  static constexpr Guid kIid = "4434D680-F4DA-11D1-BCA6-0000F875BCCE"_guid;

  virtual const String& Name() const = 0;
  /// The EPSG code, or 0 when there is none.
  virtual std::int32_t WellKnownId() const = 0;
  /// The well-known text, from which `ParseSpatialReference` makes an equal reference.
  virtual const String& Text() const = 0;

  /// In a geographic system x is the longitude and y the latitude; any other is planar.
  virtual bool IsGeographic() const = 0;
  virtual bool HasVerticalSystem() const = 0;
  /// For a geographic system, along the equator.
  virtual double MetersPerUnit() const = 0;
  /// 0 unless the system is geographic.
  virtual double RadiansPerUnit() const = 0;
  /// A millimeter, in the system's units.
  virtual double XYTolerance() const = 0;

  virtual bool Equals(const ISpatialReference& other) const = 0;
  /// Converts x and y from this system to `target`, in place.
  virtual HRESULT Transform(std::span<Coordinate> points, const ISpatialReference& target) const = 0;
};

struct ISpatialReferenceFactory : IUnknown {
  static constexpr Guid kIid = "59025A77-6C1D-4B0E-9A37-52E4C8D1F0A6"_guid;

  /// From an EPSG code ("32632" or "EPSG:32632") or well-known text.
  virtual HRESULT Parse(StringView text, ComPtr<ISpatialReference>* reference) = 0;
};

namespace clsid {
inline constexpr Guid kSpatialReferenceFactory = "7B5B7020-C4F6-11D1-BC92-0000F875BCCE"_guid;
}

inline constexpr std::int32_t kWgs84 = 4326;
inline constexpr std::int32_t kWebMercator = 3857;

/// An empty text gives a null (unknown) reference.
HRESULT ParseSpatialReference(StringView text, ComPtr<ISpatialReference>* reference);
HRESULT SpatialReferenceFromId(std::int32_t well_known_id, ComPtr<ISpatialReference>* reference);

/// A reference is streamed as its text.
HRESULT KfStreamWrite(IStream& stream, const ComPtr<ISpatialReference>& reference);
HRESULT KfStreamRead(IStream& stream, ComPtr<ISpatialReference>* reference);

/// Two unknown references are the same.
bool SameSpatialReference(const ISpatialReference* a, const ISpatialReference* b);

/// Converts points between two systems; does nothing when they are equal or either is unknown.
HRESULT ProjectPoints(std::span<Coordinate> points, const ISpatialReference* from, const ISpatialReference* to);

/// Planar, or along a great circle in a geographic system. Unknown units count as meters.
double DistanceInMeters(const Coordinate& a, const Coordinate& b, const ISpatialReference* reference);
double LengthInMeters(const Shape& line, const ISpatialReference* reference);

}  // namespace trellion
