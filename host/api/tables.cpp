#include "host/api/tables.h"

#include <utility>

#include "platform/stream.h"

namespace trellion {

std::optional<std::int32_t> IRowBuffer::Integer(std::int32_t index) const { return Value(index).ToInt32(); }

std::optional<double> IRowBuffer::Number(std::int32_t index) const { return Value(index).ToDouble(); }

String IRowBuffer::Text(std::int32_t index) const { return Value(index).ToText(); }

bool IRowBuffer::IsNull(std::int32_t index) const { return !Value(index).HasValue(); }

ComPtr<IGeometry> IRowBuffer::Geometry() const { return GeometryOf(Value(Fields().Find(FieldType::Geometry))); }

HRESULT IRowBuffer::SetGeometry(IGeometry* geometry) {
  return SetValue(Fields().Find(FieldType::Geometry), GeometryValue(geometry));
}

HRESULT IRowBuffer::SetShape(Shape shape) {
  const std::int32_t index = Fields().Find(FieldType::Geometry);
  if (index == kNoField) return Failure(E_INVALIDARG, u"The table has no geometry field.");
  return SetValue(index, MakeGeometry(std::move(shape), Fields()[index].geometry.spatial_reference.Get()));
}

Variant BlobValue(std::string bytes) { return MakeMemoryStream(std::move(bytes)); }

std::optional<std::string> BlobBytes(const Variant& value) {
  const ComPtr<IMemoryStream> stream = value.Object<IMemoryStream>();
  return stream ? std::optional(stream->Bytes()) : std::nullopt;
}

String QuoteFieldName(StringView name) { return Concat(u"\"", ReplaceAll(name, u"\"", u"\"\""), u"\""); }

String QuoteText(StringView text) { return Concat(u"'", ReplaceAll(text, u"'", u"''"), u"'"); }

}  // namespace trellion
