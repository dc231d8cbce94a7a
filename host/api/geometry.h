#pragma once

#include "host/api/shape.h"
#include "host/api/spatial_reference.h"
#include "platform/com.h"
#include "platform/variant.h"

namespace trellion {

/// A shape with its spatial reference, as a row holds it. Immutable, so it is never cloned and outlives a recycled row:
/// to change one, copy its coordinates, work on them with the functions of shape.h and make a new geometry.
///
/// Also stands for the point (1B077915), curve (1B077916, F2485894), point collection (DE08A214, 773F7279) and
/// Z-awareness (EFEEB8B3) faces.
struct IGeometry : IUnknown {
  static constexpr Guid kIid = "1B07790D-3E7A-4C52-8B19-6F0D2A94C7E3"_guid;

  virtual const Shape& Coordinates() const = 0;
  virtual ISpatialReference* SpatialReference() const = 0;
};

/// Without a reference, the geometry is taken to be in that of whatever it is put into.
ComPtr<IGeometry> MakeGeometry(Shape shape, ISpatialReference* reference = nullptr);

/// The geometry in another system; the same object when there is nothing to convert. Null gives null.
HRESULT ProjectGeometry(IGeometry* geometry, ISpatialReference* target, ComPtr<IGeometry>* projected);

/// The geometry that a field value holds, or null.
ComPtr<IGeometry> GeometryOf(const Variant& value);

/// A geometry as a field value; null for none.
Variant GeometryValue(IGeometry* geometry);

}  // namespace trellion
