#include "host/web/record_set_json.h"

#include <cmath>
#include <limits>

#include "host/api/catalog.h"
#include "platform/format.h"

namespace trellion {
namespace {

/// A little beyond the years that a date can have.
constexpr double kFarthestMilliseconds = 1e15;

HRESULT Damaged(StringView what) {
  return Failure(E_FAIL, Format(u"The service sent a damaged record set: %s.", what));
}

/// The value of an enumeration, from `first` to `last`, that has the name.
template <class Enum>
std::optional<Enum> Named(const JsonNode& name, Enum first, Enum last, StringView (*name_of)(Enum)) {
  for (Enum each = first; each <= last; each = static_cast<Enum>(static_cast<std::int32_t>(each) + 1)) {
    if (name == ToUtf8(name_of(each))) return each;
  }
  return std::nullopt;
}

JsonNode EncodeField(const FieldDef& field) {
  JsonNode encoded{{"name", ToUtf8(field.name)}, {"type", ToUtf8(FieldTypeName(field.type))}};
  if (field.type != FieldType::Geometry) return encoded;
  encoded["shape"] = ToUtf8(GeometryTypeName(field.geometry.type));
  encoded["z"] = field.geometry.has_z;
  encoded["m"] = field.geometry.has_m;
  if (const ComPtr<ISpatialReference>& reference = field.geometry.spatial_reference) {
    const std::int32_t code = reference->WellKnownId();
    encoded["reference"] = ToUtf8(code ? Format(u"EPSG:%d", code) : reference->Text());
  }
  return encoded;
}

HRESULT DecodeField(const JsonNode& encoded, FieldDef* field) {
  const auto type = Named(encoded.at("type"), FieldType::Short, FieldType::Geometry, FieldTypeName);
  if (!type) return Damaged(u"a field is of no known type");
  *field = {FromUtf8(encoded.at("name").get<std::string>()), *type};
  if (*type == FieldType::ObjectId) *field = ObjectIdField(String(field->name));
  if (*type != FieldType::Geometry) return S_OK;

  const auto shape = Named(encoded.at("shape"), GeometryType::Point, GeometryType::Polygon, GeometryTypeName);
  if (!shape) return Damaged(u"its shapes are of no known kind");
  field->geometry = {.type = *shape, .has_z = encoded.value("z", false), .has_m = encoded.value("m", false)};
  return ParseSpatialReference(FromUtf8(encoded.value("reference", "")), &field->geometry.spatial_reference);
}

JsonNode EncodeShape(const Shape& shape, const GeometryDef& form) {
  JsonNode parts = JsonNode::array();
  for (std::size_t part = 0; part < shape.PartCount(); ++part) {
    std::vector<double> numbers;
    for (const Coordinate& point : shape.Part(part)) {
      numbers.insert(numbers.end(), {point.x, point.y});
      if (form.has_z) numbers.push_back(point.z);
      if (form.has_m) numbers.push_back(point.m);
    }
    parts.push_back({{shape.IsHole(part) ? "hole" : "points", numbers}});
  }
  return parts;
}

HRESULT DecodeShape(const JsonNode& parts, const GeometryDef& form, Variant* value) {
  Shape shape{.type = form.type, .has_z = form.has_z, .has_m = form.has_m};
  const std::size_t per_point = std::size_t{2} + form.has_z + form.has_m;
  for (const JsonNode& part : parts) {
    const bool is_hole = part.contains("hole");
    const JsonNode& numbers = part.at(is_hole ? "hole" : "points");
    if (numbers.empty() || numbers.size() % per_point != 0) return Damaged(u"a shape has an incomplete point");
    std::vector<Coordinate> points;
    for (std::size_t at = 0; at < numbers.size(); at += per_point) {
      Coordinate& point = points.emplace_back(Coordinate{numbers[at].get<double>(), numbers[at + 1].get<double>()});
      if (form.has_z) point.z = numbers[at + 2].get<double>();
      if (form.has_m)
        point.m = ScalarOf(numbers[at + per_point - 1]).ToDouble().value_or(std::numeric_limits<double>::quiet_NaN());
    }
    shape.AddPart(points, is_hole);
  }
  if (shape.IsEmpty()) return Return(value, Variant::Null());
  return Return(value, GeometryValue(MakeGeometry(std::move(shape), form.spatial_reference.Get()).Get()));
}

HRESULT EncodeValue(const Variant& value, const FieldDef& field, JsonNode* encoded) {
  if (!value.HasValue()) return S_OK;
  if (const auto geometry = GeometryOf(value))
    return Return(encoded, EncodeShape(geometry->Coordinates(), field.geometry));
  if (value.IsText()) return Return(encoded, ToUtf8(value.Text()));
  if (value.IsInteger()) return Return(encoded, *value.ToInt64());
  if (field.type == FieldType::Date) return Return(encoded, ToUnixMilliseconds(value.ToDate().value_or(Date{})));
  if (value.IsReal() && std::isfinite(*value.ToDouble())) return Return(encoded, *value.ToDouble());
  return Failure(E_INVALIDARG,
                 Format(u"The field %s holds a value that cannot be sent: %s.", field.name, value.ToText()));
}

HRESULT DecodeValue(const JsonNode& encoded, const FieldDef& field, Variant* value) {
  if (encoded.is_null()) return Return(value, Variant::Null());
  if (field.type == FieldType::Geometry) return DecodeShape(encoded, field.geometry, value);
  if (encoded.is_structured()) return Damaged(Format(u"a value of %s is a list or an object", field.name));
  if (field.type != FieldType::Date) return Return(value, ScalarOf(encoded));
  const double milliseconds = encoded.get<double>();
  if (std::abs(milliseconds) > kFarthestMilliseconds) return Damaged(u"a date is out of range");
  return Return(value, FromUnixMilliseconds(std::llround(milliseconds)));
}

/// Throws where a member is missing or of the wrong kind.
HRESULT Decode(const JsonNode& document, ComPtr<ITable>* records) {
  FieldDefs fields;
  for (const JsonNode& encoded : document.at("fields")) {
    FieldDef field;
    RETURN_IF_FAILED(DecodeField(encoded, &field));
    fields.Add(std::move(field));
  }
  ComPtr<ITable> table;
  ComPtr<IInsertCursor> inserts;
  RETURN_IF_FAILED(CreateRecordSet(fields, &table));
  RETURN_IF_FAILED(table->OpenInsertCursor(&inserts));
  const ComPtr<IRowBuffer> buffer = table->CreateRowBuffer();
  std::vector<std::int32_t> targets;
  for (const FieldDef& field : fields) targets.push_back(buffer->Fields().Find(field.name));

  for (const JsonNode& row : document.at("rows").get_ref<const JsonNode::array_t&>()) {
    if (row.size() != targets.size()) return Damaged(u"a row has not one value for each field");
    std::optional<ObjectId> id;
    for (std::size_t column = 0; const FieldDef& field : fields) {
      Variant value;
      RETURN_IF_FAILED(DecodeValue(row.at(column), field, &value));
      if (field.type == FieldType::ObjectId) id = value.ToInt32();
      RETURN_IF_FAILED(buffer->SetValue(targets[column++], std::move(value)));
    }
    RETURN_IF_FAILED(id ? inserts->InsertWithId(*buffer, *id) : inserts->Insert(*buffer));
  }
  RETURN_IF_FAILED(inserts->Flush());
  return Return(records, table);
}

}  // namespace

HRESULT EncodeRecordSet(ITable& records, JsonNode* document) {
  const FieldDefs fields = records.Fields();
  JsonNode described = JsonNode::array();
  std::vector<std::int32_t> columns;
  for (std::int32_t index = 0; index < fields.Count(); ++index) {
    const bool is_measure = !fields[index].editable && fields[index].type != FieldType::ObjectId;
    if (is_measure || fields[index].type == FieldType::Blob) continue;
    columns.push_back(index);
    described.push_back(EncodeField(fields[index]));
  }

  JsonNode rows = JsonNode::array();
  RETURN_IF_FAILED(ForEachRow(records, {}, [&](const IRow& row) {
    JsonNode& values = rows.emplace_back(JsonNode::array());
    for (const std::int32_t index : columns)
      RETURN_IF_FAILED(EncodeValue(row.Value(index), fields[index], &values.emplace_back()));
    return S_OK;
  }));
  return Return(document, JsonNode{{"fields", std::move(described)}, {"rows", std::move(rows)}});
}

HRESULT DecodeRecordSet(const JsonNode& document, ComPtr<ITable>* records) {
  try {
    return Decode(document, records);
  } catch (const JsonNode::exception&) {
    return Damaged(u"something is missing or of the wrong kind");
  }
}

}  // namespace trellion
