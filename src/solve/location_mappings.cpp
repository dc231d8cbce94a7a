/*
 * Handles the mapping entries of location fields apart from those of ordinary fields. Defaults are
 * set for ordinary fields alone; entries for location fields are checked as a group, turned into
 * input field names, or lifted out of the mappings and put back later. One table of names, each
 * with a pointer to the matching member, drives these steps.
 */
#include "src/solve/location_mappings.h"

#include <algorithm>
#include <span>

namespace trellion {
namespace {

struct LocationField {
  StringView name;
  String LocationFieldNames::*input;
};

constexpr LocationField kLocationFields[] = {
    {location_field::kSourceId, &LocationFieldNames::source_id},
    {location_field::kSourceOid, &LocationFieldNames::source_oid},
    {location_field::kPosition, &LocationFieldNames::position},
    {location_field::kSide, &LocationFieldNames::side},
    {location_field::kRanges, &LocationFieldNames::ranges},
};
// Relies on the ranges field being last in the table: the four before it describe a point.
constexpr auto kPointFields = std::span(kLocationFields).first<4>();

// Object IDs are never filled, geometry never serves as a source, and a blob takes just a blob.
// Other pairs pass, such as a text input for a Long field.
bool CanFill(const FieldDef& field, const FieldDef& input) {
  if (field.type == FieldType::ObjectId || input.type == FieldType::Geometry) return false;
  return field.type != FieldType::Blob || input.type == FieldType::Blob;
}

// For a Long field, a default held as the text 12 becomes the VT_I4 number 12; types other than
// Long and Short keep theirs as it is.
Variant DefaultOf(const FieldDef& field) {
  Variant value = field.default_value;
  if (value.HasValue() && (field.type == FieldType::Long || field.type == FieldType::Short))
    VariantChangeTypeEx(&value, value, Locale::UserDefault, field.type == FieldType::Long ? VT_I4 : VT_I2);
  return value;
}

GPMessage CheckPointFields(const IGPClassFieldMappings& mappings) {
  const auto lacks_entry = [&](const LocationField& field) { return !mappings.Find(field.name); };
  const auto missing = std::ranges::count_if(kPointFields, lacks_entry);
  // Called with at least one point entry and no ranges entry. With one of the four present,
  // missing is 3 and 3 + 1 = 4, so the ranges field is named as missing; with two or three, the
  // first absent point field is.
  if (missing + 1 == std::ssize(kPointFields))
    return GPMessage::Warning(message::kLocationFieldMissing, {String(location_field::kRanges)});
  if (missing > 0)
    return GPMessage::Warning(message::kLocationFieldMissing,
                              {String(std::ranges::find_if(kPointFields, lacks_entry)->name)});

  // Nothing is missing at this point, so each Find gives an entry to dereference.
  const bool all_have_values = std::ranges::all_of(kPointFields, [&](const LocationField& field) {
    const FieldMapping& entry = *mappings.Find(field.name);
    return !entry.input_field.empty() || entry.default_value.HasValue();
  });
  return all_have_values ? GPMessage() : GPMessage::Warning(message::kLocationFieldNotMapped);
}

}  // namespace

void SetDefaultFieldMappings(const ClassDefinition& target, const FieldDefs& input, IGPClassFieldMappings& mappings) {
  // Read before Initialize, which may add entries. The loop below may fill those, while entries
  // found after a Refresh are left alone.
  const bool starts_empty = mappings.Entries().empty();
  if (starts_empty) {
    mappings.Initialize(target);
  } else {
    mappings.Refresh(target, input);
  }

  for (const FieldDef& field : target.fields) {
    const bool has_entry = mappings.Find(field.name) != nullptr;
    const std::int32_t namesake = input.Find(field.name);
    if (!target.IsMappable(field.name) || (has_entry && !starts_empty)) continue;
    if (namesake == kNoField || !CanFill(field, input[namesake])) continue;
    FieldMapping& entry = mappings.Edit(field.name);
    entry.input_field = field.name;
    if (!has_entry) entry.default_value = DefaultOf(field);
  }
  // Drops location fields that the loop matched by name, and also any that were there on entry,
  // unless the caller has taken them out first.
  for (const LocationField& field : kLocationFields) mappings.Remove(field.name);
}

LocationMappingCheck CheckLocationFieldMappings(const IGPClassFieldMappings& mappings, StringView class_name) {
  const FieldMapping* ranges = mappings.Find(location_field::kRanges);
  const bool has_point_fields = std::ranges::any_of(
      kPointFields, [&](const LocationField& field) { return mappings.Find(field.name) != nullptr; });
  if (!ranges)
    return has_point_fields ? LocationMappingCheck{true, CheckPointFields(mappings)} : LocationMappingCheck{};
  if (!has_point_fields)
    return {true, ranges->input_field.empty() ? GPMessage::Warning(message::kLocationFieldNotMapped) : GPMessage()};

  // Ranges and point entries together are an error for line and polygon barriers and a warning for
  // other classes.
  const bool takes_ranges = EqualsIgnoringCase(class_name, analysis_class::kLineBarriers) ||
                            EqualsIgnoringCase(class_name, analysis_class::kPolygonBarriers);
  return {true, takes_ranges ? GPMessage::Error(message::kPointFieldsForRanges)
                             : GPMessage::Warning(message::kRangesFieldForPoints)};
}

HRESULT CreateLocationFieldsAgent(const IGPClassFieldMappings& mappings, LocationFieldNames* names) {
  for (const auto& [name, input] : kLocationFields) {
    const FieldMapping* entry = mappings.Find(name);
    if (!entry) continue;
    if (entry->input_field.empty()) return Failure(E_FAIL, Concat(name, u" needs an input field, not only a default."));
    names->*input = entry->input_field;
  }
  return S_OK;
}

std::vector<FieldMapping> TakeLocationFieldMappings(IGPClassFieldMappings& mappings) {
  std::vector<FieldMapping> taken;
  for (const LocationField& field : kLocationFields) {
    // Copied before Remove, because the pointer refers to an entry inside the mappings.
    if (const FieldMapping* entry = mappings.Find(field.name)) taken.push_back(*entry);
    mappings.Remove(field.name);
  }
  return taken;
}

void RestoreLocationFieldMappings(const std::vector<FieldMapping>& taken, IGPClassFieldMappings& mappings) {
  for (const FieldMapping& entry : taken) mappings.Edit(entry.field) = entry;
}

}  // namespace trellion
