/*
 * Lists the classes of an analysis and builds the mappings from input fields to the fields of one
 * class. Each query opens the analysis's context anew and works on its class definitions.
 * CreateFieldMappings finds the class, initializes a mappings value from it, removes the fields
 * that cannot be mapped and pairs the rest by name. It leaves one item for each remaining field,
 * which GetItem then hands out; the items all edit that same value.
 */
#include "src/layermodel/field_mappings_helper.h"

#include <algorithm>

#include "host/api/analysis_layer.h"
#include "src/layermodel/field_map_item.h"

namespace trellion {
namespace {

using ClassFilter = bool (*)(const ClassDefinition& definition);

// ANY still leaves out a class that is neither input nor output, unlike the ANY of the location
// filter, which admits every class.
constexpr Keywords<ClassFilter> kUsageFilters = {
    {u"ANY", [](const ClassDefinition& each) { return each.is_input || each.is_output; }},
    {u"INPUT", [](const ClassDefinition& each) { return each.is_input; }},
    {u"OUTPUT", [](const ClassDefinition& each) { return each.is_output; }},
};

constexpr Keywords<ClassFilter> kLocationFilters = {
    {u"ANY", [](const ClassDefinition&) { return true; }},
    {u"LOCATION", [](const ClassDefinition& each) { return each.IsLocationClass(); }},
    {u"NOT_LOCATION", [](const ClassDefinition& each) { return !each.IsLocationClass(); }},
};

// E_INVALIDARG for an object that is no analysis; otherwise the result of opening the context.
HRESULT OpenContextOf(IUnknown* object, ComPtr<INetworkContext>* context) {
  const auto analysis = As<IAnalysisContext>(object);
  return analysis ? analysis->OpenContext(context) : E_INVALIDARG;
}

/// Numbers, texts and dates, which convert into each other.
bool IsPlain(FieldType type) { return type <= FieldType::Date; }

bool IsLocationField(const FieldDef& field, const ClassDefinition& definition) {
  using namespace location_field;
  constexpr StringView kPointFields[] = {kSourceId, kSourceOid, kPosition, kSide};
  // Of the types that are not plain, only the blob that holds the class's ranges is a location
  // field.
  if (!IsPlain(field.type))
    return field.type == FieldType::Blob && definition.fields.Find(field.name) == definition.RangesField();
  // The names count only in a class that has location fields; elsewhere a field with such a name
  // is an ordinary one.
  return definition.HasLocationFields() &&
         std::ranges::any_of(kPointFields, [&](StringView name) { return EqualsIgnoringCase(name, field.name); });
}

// Location fields are decided by the caller's flag alone and skip the definition's own IsMappable.
// A field that is not editable is refused before that, whatever the flag says.
bool IsMappable(const FieldDef& field, const ClassDefinition& definition, bool include_location_fields) {
  if (!field.editable) return false;
  if (IsLocationField(field, definition)) return include_location_fields;
  return IsPlain(field.type) && definition.IsMappable(field.name);
}

void MapByName(const FieldDef& field, const FieldDefs& input_fields, IGPClassFieldMappings& mappings) {
  const std::int32_t index = input_fields.Find(field.name);
  if (index == kNoField) return;
  const FieldDef& input = input_fields[index];
  // Plain types may differ, so a text column can feed a number field. Other types must match
  // exactly: a blob maps only to a blob.
  if (input.type == field.type || (IsPlain(input.type) && IsPlain(field.type)))
    mappings.Edit(field.name) = {field.name, input.name, field.default_value};
}

}  // namespace

HRESULT TQClassFieldMappingsHelper::GetClassNames(IUnknown* analysis, StringView usage, StringView location,
                                                  GeometryType geometry, ComPtr<IStringArray>* names) {
  RETURN_IF_FAILED(Return(names, nullptr));
  // Both keywords are checked before the context is opened, so a wrong one fails without that
  // work.
  const std::optional<ClassFilter> has_usage = kUsageFilters.Find(usage);
  const std::optional<ClassFilter> has_location = kLocationFilters.Find(location);
  if (!has_usage || !has_location) return E_INVALIDARG;
  ComPtr<INetworkContext> context;
  RETURN_IF_FAILED(OpenContextOf(analysis, &context));

  std::vector<ClassDefinition> definitions = context->ClassDefinitions();
  // Classes with a shape come first, and the order within both groups is kept. Table A, points B,
  // table C and lines D are listed as B, D, A, C.
  std::ranges::stable_partition(definitions, [](const auto& each) { return each.ShapeType() != GeometryType::None; });
  *names = MakeStringArray();
  for (const ClassDefinition& each : definitions) {
    if ((geometry == kAnyGeometry || geometry == each.ShapeType()) && (*has_usage)(each) && (*has_location)(each))
      (*names)->Add(each.name);
  }
  return S_OK;
}

HRESULT TQClassFieldMappingsHelper::GetClassByName(IUnknown* analysis, StringView name,
                                                   ComPtr<IAnalysisClassDefinition>* definition) {
  RETURN_IF_FAILED(Return(definition, nullptr));
  ComPtr<INetworkContext> context;
  RETURN_IF_FAILED(OpenContextOf(analysis, &context));
  ClassDefinition found;
  RETURN_IF_FAILED(context->FindClassDefinition(name, &found));
  return Return(definition, MakeRecord<IAnalysisClassDefinition>(std::move(found)));
}

HRESULT TQClassFieldMappingsHelper::GetClassInfo(IAnalysisClassDefinition* definition, bool* takes_input,
                                                 bool* is_output, bool* has_locations, GeometryType* geometry) {
  // Without a definition the flags become false, the geometry kAnyGeometry, and the answer
  // S_FALSE. Any output that the caller does not want may be null.
  const ClassDefinition* known = definition ? &definition->Value() : nullptr;
  if (takes_input) *takes_input = known && known->is_input;
  if (is_output) *is_output = known && known->is_output;
  if (has_locations) *has_locations = known && known->IsLocationClass();
  if (geometry) *geometry = known ? known->ShapeType() : kAnyGeometry;
  return known ? S_OK : S_FALSE;
}

HRESULT TQClassFieldMappingsHelper::CreateFieldMappings(IUnknown* analysis, StringView class_name,
                                                        bool include_location_fields, const FieldDefs& input_fields) {
  ComPtr<IAnalysisClassDefinition> found;
  RETURN_IF_FAILED(GetClassByName(analysis, class_name, &found));
  const ClassDefinition& target = found->Value();
  // A class that is both input and output passes; only one that takes no input is refused.
  if (!target.is_input) return Failure(E_INVALIDARG, target.name + u" holds results, and takes no input.");
  ComPtr<IGPClassFieldMappings> mappings;
  RETURN_IF_FAILED(Create(clsid::kGPClassFieldMappings, &mappings));
  mappings->Initialize(target);

  // The old fields and items go only after the class was found and the new mappings were created,
  // so a failure up to here keeps the earlier result usable. Items that a caller still holds go on
  // editing the old mappings.
  field_names_.clear();
  items_.Clear();
  for (const FieldDef& field : target.fields) {
    if (!IsMappable(field, target, include_location_fields)) {
      // Removal keeps the mappings in step with the items. The loop runs over the class
      // definition, so it is not disturbed by this.
      mappings->Remove(field.name);
      continue;
    }
    MapByName(field, input_fields, *mappings);
    // The item gets the field's definition and a reference to the mappings, not a copy of them.
    items_.Set(field.name, MakeObject<TQClassFieldMapItemHelper>(field, mappings));
    field_names_.push_back(field.name);
  }
  initialized_ = true;
  return S_OK;
}

HRESULT TQClassFieldMappingsHelper::GetItem(StringView field_name, ComPtr<ITQClassFieldMapItemHelperImpl>* item) {
  RETURN_IF_FAILED(Return(item, nullptr));
  const auto* found = items_.Find(field_name);
  // An unknown name gives null and S_FALSE, as does any name before the first successful
  // CreateFieldMappings.
  return found ? Return(item, *found) : S_FALSE;
}

}  // namespace trellion
