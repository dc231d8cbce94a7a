/*
 * Keeps field lists that share one vector until a copy is changed, and supplies the names,
 * comparison, checks and stream form of fields. Reads go through List(), which serves a common
 * empty vector while a FieldDefs has none of its own. Changes go through OwnList(), which first
 * detaches the list from its other copies. Streams carry a plain vector, whose field types are
 * checked when it is read back.
 */
#include "host/api/fields.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/format.h"

namespace trellion {
namespace {

// Indexed by the number of the FieldType, so the order must follow the enum: FieldType::Text is 4
// and finds "Text".
constexpr StringView kFieldTypeNames[] = {u"Short", u"Long",     u"Float",    u"Double", u"Text",
                                          u"Date",  u"ObjectID", u"Geometry", u"Blob"};

constexpr StringView kGeometryTypeNames[] = {u"", u"point", u"multipoint", u"polyline", u"polygon"};

template <class Test>
std::int32_t FindWhere(const FieldDefs& fields, Test test) {
  const auto found = std::find_if(fields.begin(), fields.end(), test);
  return found == fields.end() ? kNoField : static_cast<std::int32_t>(found - fields.begin());
}

}  // namespace

// Refuses only a finite number with a fraction: 1.5 fails, while 2.0 passes because truncating
// leaves it the same. Infinities, NaN and text that is not a number pass too, so S_OK does not
// promise that the value fits the field.
HRESULT CheckWholeNumber(const FieldDef& field, const Variant& value) {
  const bool holds_integers =
      field.type == FieldType::Short || field.type == FieldType::Long || field.type == FieldType::ObjectId;
  if (!holds_integers || !(value.IsReal() || value.IsText())) return S_OK;
  if (value.IsText() && ParseInteger(value.Text())) return S_OK;
  const std::optional<double> number = value.ToDouble();
  if (!number || !std::isfinite(*number) || std::trunc(*number) == *number) return S_OK;
  return Failure(DISP_E_TYPEMISMATCH,
                 Format(u"The value \"%s\" does not fit the field \"%s\" (%s), which holds whole numbers alone.",
                        value.ToText(), field.name, FieldTypeName(field.type)));
}

StringView FieldTypeName(FieldType type) {
  // A negative type becomes a huge unsigned index, so the one comparison below rejects both ends
  // of the range.
  const auto index = static_cast<std::size_t>(type);
  return index < std::size(kFieldTypeNames) ? kFieldTypeNames[index] : StringView();
}

StringView GeometryTypeName(GeometryType type) {
  const auto index = static_cast<std::size_t>(type);
  return index < std::size(kGeometryTypeNames) ? kGeometryTypeNames[index] : StringView();
}

bool GeometryDef::operator==(const GeometryDef& other) const {
  return type == other.type && has_z == other.has_z && has_m == other.has_m && grid_sizes == other.grid_sizes &&
         SameSpatialReference(spatial_reference.Get(), other.spatial_reference.Get());
}

FieldDef ObjectIdField(StringView name) {
  return {.name = String(name), .type = FieldType::ObjectId, .nullable = false, .editable = false};
}

FieldDef ShapeField(GeometryDef geometry, StringView name) {
  return {.name = String(name), .type = FieldType::Geometry, .geometry = std::move(geometry)};
}

const std::vector<FieldDef> FieldDefs::kEmpty;

FieldDefs::FieldDefs(std::initializer_list<FieldDef> fields) : list_(std::make_shared<std::vector<FieldDef>>(fields)) {}

std::int32_t FieldDefs::Find(StringView name) const {
  return FindWhere(*this, [&](const FieldDef& field) { return EqualsIgnoringCase(field.name, name); });
}

std::int32_t FieldDefs::Find(FieldType type) const {
  return FindWhere(*this, [&](const FieldDef& field) { return field.type == type; });
}

void FieldDefs::Insert(std::int32_t index, FieldDef field) {
  std::vector<FieldDef>& list = OwnList();
  list.insert(list.begin() + index, std::move(field));
}

void FieldDefs::Reserve(std::int32_t count) { OwnList().reserve(static_cast<std::size_t>(count)); }

void FieldDefs::Remove(std::int32_t index) {
  std::vector<FieldDef>& list = OwnList();
  list.erase(list.begin() + index);
}

FieldDef& FieldDefs::Edit(std::int32_t index) { return OwnList()[static_cast<std::size_t>(index)]; }

void FieldDefs::SetSpatialReference(ISpatialReference* reference) {
  // Looked up before Edit, so that a list without a geometry field is not detached for nothing.
  const std::int32_t shape = Find(FieldType::Geometry);
  if (shape != kNoField) Edit(shape).geometry.spatial_reference = reference;
}

std::vector<FieldDef>& FieldDefs::OwnList() {
  // A count of 0 means no vector yet and one above 1 means a shared one; either way List() is
  // copied, so other holders keep their fields unchanged.
  if (list_.use_count() != 1) list_ = std::make_shared<std::vector<FieldDef>>(List());
  return *list_;
}

HRESULT KfStreamWrite(IStream& stream, const FieldDefs& fields) {
  return KfStreamWrite(stream, std::vector<FieldDef>(fields.begin(), fields.end()));
}

HRESULT KfStreamRead(IStream& stream, FieldDefs* fields) {
  std::vector<FieldDef> list;
  RETURN_IF_FAILED(KfStreamRead(stream, &list));
  *fields = {};
  for (FieldDef& field : list) {
    // When this fails, the fields before the bad one are already in `fields`; a failed stream read
    // above leaves it untouched.
    if (FieldTypeName(field.type).empty()) return Failure(E_FAIL, u"A stored field has an unknown type.");
    fields->Add(std::move(field));
  }
  return S_OK;
}

}  // namespace trellion
