/*
 * Pairs a shape with its spatial reference in an object that has no setters, so one geometry can
 * be handed around freely. Projection therefore yields a new object, or the given one when nothing
 * needs converting.
 */
#include "host/api/geometry.h"

#include <utility>

#include "platform/object.h"

namespace trellion {
namespace {

class Geometry final : public ComObject<IGeometry> {
 public:
  Geometry(Shape shape, ISpatialReference* reference) : shape_(std::move(shape)), reference_(reference) {}

  const Shape& Coordinates() const override { return shape_; }
  ISpatialReference* SpatialReference() const override { return reference_.Get(); }

 private:
  Shape shape_;
  ComPtr<ISpatialReference> reference_;
};

}  // namespace

ComPtr<IGeometry> MakeGeometry(Shape shape, ISpatialReference* reference) {
  return ComPtr<IGeometry>::Adopt(new Geometry(std::move(shape), reference));
}

HRESULT ProjectGeometry(IGeometry* geometry, ISpatialReference* target, ComPtr<IGeometry>* projected) {
  // A missing target counts as nothing to convert, so the geometry then keeps its own reference.
  if (!geometry || !target || SameSpatialReference(geometry->SpatialReference(), target)) {
    return Return(projected, geometry);
  }
  // A copy, because ProjectPoints works in place and other holders may still use the original's
  // coordinates.
  Shape shape = geometry->Coordinates();
  RETURN_IF_FAILED(ProjectPoints(shape.points, geometry->SpatialReference(), target));
  return Return(projected, MakeGeometry(std::move(shape), target));
}

ComPtr<IGeometry> GeometryOf(const Variant& value) { return value.Object<IGeometry>(); }

Variant GeometryValue(IGeometry* geometry) { return geometry ? Variant(ComPtr<IGeometry>(geometry)) : Variant::Null(); }

}  // namespace trellion
