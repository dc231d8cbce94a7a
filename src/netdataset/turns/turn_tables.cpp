/*
 * Knows the column names of turn tables and uses them in two ways. FindTurnTableColumns looks for
 * the three columns that make a table a turn table, and ChooseTurnAttributeFields picks the fields
 * to carry over, which are those that remain once system fields are left out. Both draw on the
 * same name lists, so a name added there is found as a column and also no longer copied.
 */
#include "src/netdataset/turns/turn_tables.h"

#include <algorithm>
#include <span>

namespace trellion {
namespace {

// In the order in which they are tried. The last of each is the older layout's.
constexpr StringView kNodeNames[] = {u"JUNCTION", u"NODE_", u"NODE#"};
constexpr StringView kFromEdgeNames[] = {u"F_EDGE", u"F-EDGE", u"ARC1_", u"ARC1#"};
constexpr StringView kToEdgeNames[] = {u"T_EDGE", u"T-EDGE", u"ARC2_", u"ARC2#"};
// Never looked for as columns; these are only kept from being copied.
constexpr StringView kOtherSystemNames[] = {u"Arc1-id", u"Arc2-id", u"Azimuth", u"Angle"};

using Names = std::span<const StringView>;

bool IsTurnTableSystemName(StringView name) {
  for (const Names names : {Names(kNodeNames), Names(kFromEdgeNames), Names(kToEdgeNames), Names(kOtherSystemNames)})
    if (std::ranges::any_of(names, [&](StringView system) { return EqualsIgnoringCase(name, system); })) return true;
  return false;
}

/// Whether a field is not carried over. `warn` tells whether that is for its name alone.
bool IsTurnTableSystemField(const FieldDef& field, bool* warn) {
  // IDs, shapes and fields that cannot be edited drop out without a warning, whatever their names.
  const bool holds_data = field.type != FieldType::ObjectId && field.type != FieldType::Geometry && field.editable;
  *warn = holds_data && IsTurnTableSystemName(field.name);
  return !holds_data || *warn;
}

String CleanFieldName(String name) {
  constexpr StringView kRefused = u" .,?/\\'\"`;:{}[]()|~!@#$%^&*=+-";
  std::ranges::replace_if(
      name, [&](char16_t c) { return kRefused.find(c) != StringView::npos; }, u'_');
  return name;
}

// The first field keeps the plain name. "COST#" and "COST-" both clean to "COST_", so the second
// becomes "COST_1"; a second "COST" would become "COST_1" too, with the underscore added.
String UniqueName(const String& cleaned, const FieldDefs& taken) {
  String name = cleaned;
  for (std::int32_t counter = 1; taken.Find(name) != kNoField; ++counter)
    name = Concat(cleaned, cleaned.ends_with(u'_') ? u"" : u"_", ToString(counter));
  return name;
}

}  // namespace

std::optional<TurnTableColumns> FindTurnTableColumns(const FieldDefs& fields, bool general_layout) {
  const auto first_of = [&](Names names) {
    // The older layout accepts only the last name of each list, so the order within the lists
    // matters.
    for (const StringView name : general_layout ? names : names.last(1))
      if (const std::int32_t index = fields.Find(name); index != kNoField) return index;
    return kNoField;
  };
  const TurnTableColumns columns{first_of(kNodeNames), first_of(kFromEdgeNames), first_of(kToEdgeNames)};
  if (columns.node == kNoField || columns.from_edge == kNoField || columns.to_edge == kNoField) return std::nullopt;
  return columns;
}

TurnAttributeFields ChooseTurnAttributeFields(const FieldDefs& fields, IGPMessages* messages) {
  TurnAttributeFields chosen;
  for (FieldDef field : fields) {
    if (bool warn = false; IsTurnTableSystemField(field, &warn)) {
      if (warn && messages) messages->AddWarning(message::kTurnFieldNotCopied, {field.name});
      continue;
    }
    // Taken before the renaming, and added once for each chosen field, so that both lists have the
    // same length and order.
    chosen.source_names.push_back(field.name);
    field.name = UniqueName(CleanFieldName(field.name), chosen.fields);
    chosen.fields.Add(std::move(field));
  }
  return chosen;
}

}  // namespace trellion
