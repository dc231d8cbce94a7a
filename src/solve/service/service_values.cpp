/*
 * Turns a layer's rows, dates, units and settings into the forms that a routing service takes.
 * Rows go through MakeRecordSetFromClass, which picks the fields, renames them and chooses where
 * the copy lies. Dates go both ways, into the first week of 1990 and out of it, and both
 * directions count days with the same helper. The keyword functions look only at their arguments,
 * while the date functions also read the local clock and the row limit comes from the registry.
 */
#include "src/solve/service/service_values.h"

#include <cmath>
#include <limits>

#include "host/api/catalog.h"
#include "platform/registry.h"

namespace trellion {
namespace {

constexpr int kDaysInWeek = 7;
/// Monday, 1 January 1990.
constexpr double kWeekdayOnlyMonday = 32874;

// Holds only the restricted policies; UTurnKeyword answers "Allowed" for one that is not here.
constexpr Keywords<UTurnPolicy> kUTurnTexts = {
    {u"Not Allowed", UTurnPolicy::Never},
    {u"Allowed only at Dead Ends", UTurnPolicy::AtDeadEnds},
    {u"Allowed only at Intersections and Dead Ends", UTurnPolicy::AtDeadEndsAndIntersections},
};

/// How many days lie between a day and the next that has the weekday of `target`; 0 when it has that weekday itself.
double DaysUntilWeekday(double day, double target) {
  // The inner remainder is negative when the target lies earlier, so a week is added and the
  // remainder taken again. From day 32874 to target 3, the difference of -32871 leaves -6, which
  // becomes 1: the Tuesday after that Monday.
  return std::fmod(std::fmod(std::floor(target) - std::floor(day), kDaysInWeek) + kDaysInWeek, kDaysInWeek);
}

double TimeOfDay(Date date) { return date.days - std::floor(date.days); }

std::int64_t MostRowsInMemory() {
  // Without a setting, or with one that is no integer, the limit is the largest 32-bit count,
  // which no row count can exceed, so the copy stays in memory.
  const std::optional<String> setting =
      registry::GetValue(registry::Root::CurrentUser, u"Software\\VUMO\\Trellion", u"MaxRecordSetRowsInMemory");
  return ParseInteger(setting.value_or(String())).value_or(std::numeric_limits<std::int32_t>::max());
}

/// In memory or, for more rows than the user allows there, in a temporary geodatabase that goes with it.
HRESULT CreateRecordSetFor(ITable& table, const FieldDefs& fields, ComPtr<ITable>* records) {
  std::int32_t count = 0;
  RETURN_IF_FAILED(table.RowCount({}, &count));
  if (count <= MostRowsInMemory()) return CreateRecordSet(fields, records);
  ComPtr<IWorkspace> scratch;
  RETURN_IF_FAILED(CreateScratchWorkspace(&scratch));
  return scratch->CreateTable(u"Records", fields, records);
}

}  // namespace

// The result refers into one of the two arguments, so both must outlive it.
const String& Renamed(const String& field, const FieldRenameMap& renames) {
  const auto found = renames.find(field);
  return found == renames.end() ? field : found->second;
}

HRESULT MakeRecordSetFromClass(ITable& table, const FieldRenameMap& renames, ComPtr<ITable>* records) {
  // The copy keeps each row's object ID, so a table without that field is refused before anything
  // is made.
  if (table.FindField(table.ObjectIdFieldName()) == kNoField) return E_UNEXPECTED;
  FieldDefs fields;
  std::vector<std::int32_t> sources;
  const FieldDefs all = table.Fields();
  for (std::int32_t index = 0; index < all.Count(); ++index) {
    FieldDef field = all[index];
    // The object ID is let through by its type, whether or not it is marked editable.
    if (!field.editable && field.type != FieldType::ObjectId) continue;
    field.name = String(Renamed(field.name, renames));
    field.nullable = true;
    fields.Add(std::move(field));
    // Keeps step with `fields`: the entry at a position in the copy is the field's position in the
    // class.
    sources.push_back(index);
  }

  ComPtr<IInsertCursor> inserts;
  RETURN_IF_FAILED(CreateRecordSetFor(table, fields, records));
  RETURN_IF_FAILED((*records)->OpenInsertCursor(&inserts));
  const ComPtr<IRowBuffer> buffer = (*records)->CreateRowBuffer();
  RETURN_IF_FAILED(ForEachRow(table, {}, [&](const IRow& row) {
    for (std::int32_t target = 0; const std::int32_t source : sources)
      RETURN_IF_FAILED(buffer->SetValue(target++, row.Value(source)));
    return inserts->InsertWithId(*buffer, row.Id());
  }));
  return inserts->Flush();
}

Date ToWeekdayOnlyDate(Date date) {
  // Days from 0 up to, but not including, 8 are converted: below 1 is a time alone, and 1 to 7
  // name a weekday.
  if (date.days < 0 || date.days >= 1 + kDaysInWeek) return date;
  // Days 1 to 7 of the calendar are a Sunday to a Saturday.
  const double day = date.days < 1 ? LocalNow().days : date.days;
  // Day 3.25, a Tuesday at 6:00, becomes 32875.25. Day 0.5 on a Wednesday becomes 32876.5, that
  // week's Wednesday at noon.
  return {kWeekdayOnlyMonday + DaysUntilWeekday(kWeekdayOnlyMonday, day) + TimeOfDay(date)};
}

bool IsWeekdayOnlyDate(Date date) {
  return date.days >= kWeekdayOnlyMonday && date.days < kWeekdayOnlyMonday + kDaysInWeek;
}

// On a Thursday, 32875.25 gives the Tuesday five days on, at 6:00. On a Tuesday it gives today,
// even when that time has passed.
Date FromWeekdayOnlyDate(Date date) {
  if (!IsWeekdayOnlyDate(date)) return date;
  const double today = std::floor(LocalNow().days);
  return {today + DaysUntilWeekday(today, date.days) + TimeOfDay(date)};
}

ModeUnits GetImpedanceUnits(const TravelMode& mode, const NetworkDefinition& network) {
  const auto units_of = [&](const String& name) {
    const NetworkAttribute* attribute = network.FindAttribute(name);
    // An attribute that the network lacks is no failure here; its units stay Unknown.
    return attribute ? attribute->units : NetworkUnits::Unknown;
  };
  return {units_of(mode.impedance), units_of(mode.distance_attribute), units_of(mode.time_attribute)};
}

StringView UnitsKeyword(NetworkUnits units, StringView otherwise) {
  using enum NetworkUnits;
  // The range test relies on the order of the enumerators from Feet to NauticalMiles.
  const bool known =
      IsTime(units) || (units >= Feet && units <= NauticalMiles) || units == Meters || units == Kilometers;
  return known ? kNetworkUnitsKeywords.TextOf(units) : otherwise;
}

StringView UTurnKeyword(UTurnPolicy policy) {
  const StringView keyword = kUTurnTexts.TextOf(policy);
  return keyword.empty() ? u"Allowed" : keyword;
}

StringView TimeZoneKeyword(const TimeSettings& time) { return time.is_utc ? u"UTC" : u"Geographically Local"; }

StringView StraightLineKeyword(LineShapeCode shape) {
  return shape == LineShapeCode::Straight ? u"Straight Line" : u"None";
}

StringView DirectionKeyword(const ServiceAreaSettings& area) {
  return area.direction == TravelDirection::FromFacilities ? u"Away From Facility" : u"Towards Facility";
}

StringView MultipleFacilitiesKeyword(const ServiceAreaSettings& area) {
  // Overlap is tested first, so the merge setting counts only when polygons do not overlap.
  if (area.overlap_polygons) return u"Overlapping";
  return area.merge_polygons ? u"Merge by Break Value" : u"Not Overlapping";
}

StringView NestingKeyword(const ServiceAreaSettings& area) { return area.rings ? u"Rings" : u"Disks"; }

HRESULT BreaksText(const ServiceAreaSettings& area, String (*print)(double), String* text) {
  if (area.breaks.empty()) return Failure(E_UNEXPECTED, u"The layer has no cutoffs.");
  StringArray texts;
  for (const double value : area.breaks) texts.push_back(print(value));
  return Return(text, Join(texts, u" "));
}

}  // namespace trellion
