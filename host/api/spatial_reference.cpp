#include "host/api/spatial_reference.h"

#include <algorithm>
#include <cmath>

#include "host/api/linear_units.h"
#include "platform/activation.h"

namespace trellion {

HRESULT ParseSpatialReference(StringView text, ComPtr<ISpatialReference>* reference) {
  reference->Reset();
  if (Trim(text).empty()) return S_OK;
  ComPtr<ISpatialReferenceFactory> factory;
  RETURN_IF_FAILED(Create(clsid::kSpatialReferenceFactory, &factory));
  return factory->Parse(text, reference);
}

HRESULT SpatialReferenceFromId(std::int32_t well_known_id, ComPtr<ISpatialReference>* reference) {
  return ParseSpatialReference(ToString(well_known_id), reference);
}

HRESULT KfStreamWrite(IStream& stream, const ComPtr<ISpatialReference>& reference) {
  return KfStreamWrite(stream, reference ? reference->Text() : String());
}

HRESULT KfStreamRead(IStream& stream, ComPtr<ISpatialReference>* reference) {
  String text;
  RETURN_IF_FAILED(KfStreamRead(stream, &text));
  return ParseSpatialReference(text, reference);
}

bool SameSpatialReference(const ISpatialReference* a, const ISpatialReference* b) {
  return a == b || (a && b && a->Equals(*b));
}

HRESULT ProjectPoints(std::span<Coordinate> points, const ISpatialReference* from, const ISpatialReference* to) {
  return !from || !to || SameSpatialReference(from, to) ? S_OK : from->Transform(points, *to);
}

double DistanceInMeters(const Coordinate& a, const Coordinate& b, const ISpatialReference* reference) {
  if (!reference || !reference->IsGeographic()) {
    return std::hypot(b.x - a.x, b.y - a.y) * (reference ? reference->MetersPerUnit() : 1.0);
  }
  // The haversine form stays accurate over the few meters between two vertices.
  const double radians = reference->RadiansPerUnit();
  const double north = std::sin((b.y - a.y) * radians / 2);
  const double east = std::sin((b.x - a.x) * radians / 2);
  const double haversine = north * north + std::cos(a.y * radians) * std::cos(b.y * radians) * east * east;
  return 2 * kEarthRadiusMeters * std::asin(std::sqrt(std::clamp(haversine, 0.0, 1.0)));
}

double LengthInMeters(const Shape& line, const ISpatialReference* reference) {
  double meters = 0;
  for (std::size_t part = 0; part < line.PartCount(); ++part) {
    const std::span<const Coordinate> points = line.Part(part);
    for (std::size_t i = 1; i < points.size(); ++i) meters += DistanceInMeters(points[i - 1], points[i], reference);
  }
  return meters;
}

}  // namespace trellion
