/*
 * Fills the output tables from the solved classes. The writers for stops, routes and unassigned
 * stops describe their copy in a RowCopy, and CopyRows carries it out: PlanColumn settles once for
 * each output field where its value comes from, then each accepted row goes through one reused
 * buffer. IsServed decides on which side an order falls, so that after a successful solve it
 * appears either among the stops or among the unassigned stops. Directions take another path,
 * through the shared directions writer.
 */
#include "src/services/vehicle_routing/outputs.h"

#include <functional>
#include <utility>
#include <vector>

#include "src/framework/directions_features.h"
#include "src/framework/layer_solve.h"
#include "src/framework/parameter_text.h"
#include "src/resources/services_texts.h"
#include "src/services/vehicle_routing/field_sets.h"
#include "src/services/vehicle_routing/loaded_classes.h"
#include "src/services/vehicle_routing/parameters.h"

namespace trellion::vehicle_routing {
namespace {

enum class StopType : std::int32_t { Order = 0, Depot = 1, Break = 2 };

/// Which rows of a class go into an output, and how. A field that is not listed takes the class's field of its name.
struct RowCopy {
  StringView class_name;
  std::function<bool(const IRow&)> takes = nullptr;
  std::vector<std::pair<StringView, Variant>> fixed_values = {};
  std::vector<std::pair<StringView, StringView>> other_sources = {};
  /// Whether a number that has no value is written as 0.
  bool zero_for_null = false;
};

std::pair<StringView, Variant> OfType(StopType type) { return {kStopTypeField, static_cast<std::int32_t>(type)}; }

// Where an output field gets its value: the index of a source field, and what to write when that
// field is null or there is none.
struct Column {
  std::int32_t source = kNoField;
  Variant fallback = Variant::Null();
};

// Fixed values come first and return at once with no source, so neither a class field of that name
// nor another source can override them. For a depot visit, "StopType" gets the fixed 1, "Name"
// reads "DepotName", and a numeric field that the class lacks falls back to 0.
Column PlanColumn(const RowCopy& copy, const FieldDef& field, const ITable& source) {
  for (const auto& [name, value] : copy.fixed_values) {
    if (EqualsIgnoringCase(name, field.name)) return {.fallback = value};
  }
  Column column{source.FindField(field.name)};
  for (const auto& [name, other] : copy.other_sources) {
    if (EqualsIgnoringCase(name, field.name)) column.source = source.FindField(other);
  }
  if (copy.zero_for_null && IsNumeric(field.type)) column.fallback = 0;
  return column;
}

/// A value that its field cannot hold is written as null, but a shape that cannot be projected is a failure.
HRESULT Put(IRowBuffer& buffer, std::int32_t index, const Variant& value) {
  const HRESULT result = buffer.SetValue(index, value);
  if (SUCCEEDED(result) || buffer.Fields()[index].type == FieldType::Geometry) return result;
  ClearErrorInfo();
  return buffer.SetValue(index, Variant::Null());
}

HRESULT CopyRows(INetworkContext& context, const RowCopy& copy, ITable& output) {
  ComPtr<ITable> source;
  RETURN_IF_FAILED(context.OpenClass(copy.class_name, &source));
  ComPtr<IInsertCursor> inserts;
  RETURN_IF_FAILED(output.OpenInsertCursor(&inserts));
  // The columns are planned in the order of the buffer's fields, and the loop below counts its
  // index in the same order. The two must stay in step, or values land in the wrong fields.
  const ComPtr<IRowBuffer> buffer = output.CreateRowBuffer();
  std::vector<Column> columns;
  for (const FieldDef& field : buffer->Fields()) columns.push_back(PlanColumn(copy, field, *source));

  RETURN_IF_FAILED(ForEachRow(*source, {}, [&](const IRow& row) {
    if (copy.takes && !copy.takes(row)) return S_OK;
    // Columns without a source depend on IsNull treating kNoField as null, which is what brings in
    // the fixed values. Each field is written for each row, so nothing of the row before is left
    // in the buffer.
    for (std::int32_t index = 0; const auto& [from, fallback] : columns)
      RETURN_IF_FAILED(Put(*buffer, index++, row.IsNull(from) ? fallback : row.Value(from)));
    return inserts->Insert(*buffer);
  }));
  return inserts->Flush();
}

// A missing status is taken as NotLocated, so such an order counts as not served and such a depot
// is reported.
LocationStatus StatusOf(const IRow& row) {
  const std::optional<std::int32_t> status = ValueOf(row, location_field::kStatus).ToInt32();
  return status ? static_cast<LocationStatus>(*status) : LocationStatus::NotLocated;
}

// A null in "ViolatedConstraints" means that none is violated, and a null assignment rule is not
// an exclusion. An order that is Late with no violation is served; the same order with a violation
// code of 4 is not.
bool IsServed(const IRow& order) {
  using enum LocationStatus;
  const LocationStatus status = StatusOf(order);
  return (status == Ok || status == Late || status == NearestIsClosed) &&
         ValueOf(order, u"ViolatedConstraints").ToInt32().value_or(0) == 0 &&
         ValueOf(order, u"AssignmentRule").ToInt32() != static_cast<std::int32_t>(AssignmentRule::Excluded);
}

HRESULT WriteOrderStops(INetworkContext& context, ITable& output) {
  const RowCopy copy{.class_name = analysis_class::kOrders,
                     .takes = IsServed,
                     .fixed_values = {OfType(StopType::Order)},
                     .zero_for_null = true};
  return CopyRows(context, copy, output);
}

// Depot visits keep their name and quantities under other field names, which are redirected here
// to the columns of the stops table.
HRESULT WriteDepotVisitStops(INetworkContext& context, ITable& output) {
  const RowCopy copy{.class_name = analysis_class::kDepotVisits,
                     .fixed_values = {OfType(StopType::Depot)},
                     .other_sources = {{u"Name", u"DepotName"},
                                       {u"PickupQuantities", u"TotalLoadedQuantities"},
                                       {u"DeliveryQuantities", u"TotalUnloadedQuantities"}},
                     .zero_for_null = true};
  return CopyRows(context, copy, output);
}

HRESULT WriteBreakStops(INetworkContext& context, ITable& output) {
  const RowCopy copy{.class_name = analysis_class::kBreaks,
                     .fixed_values = {OfType(StopType::Break), {u"Name", LoadText(text::kBreakName)}},
                     .zero_for_null = true};
  return CopyRows(context, copy, output);
}

}  // namespace

// After a failed solve each order is written, whatever its status, as no assignment can be relied
// on. Neither copy sets zero_for_null, so missing numbers stay null here, unlike in the stops.
HRESULT WriteUnassignedStops(INetworkContext& context, bool solved, ITable& output) {
  const auto has_status = [](const IRow& depot) { return StatusOf(depot) != LocationStatus::Ok; };
  const auto is_left_out = [solved](const IRow& order) { return !solved || !IsServed(order); };
  RETURN_IF_FAILED(CopyRows(context, {analysis_class::kDepots, has_status, {OfType(StopType::Depot)}}, output));
  return CopyRows(context, {analysis_class::kOrders, is_left_out, {OfType(StopType::Order)}}, output);
}

HRESULT WriteStops(INetworkContext& context, ITable& output) {
  RETURN_IF_FAILED(WriteOrderStops(context, output));
  RETURN_IF_FAILED(WriteDepotVisitStops(context, output));
  return WriteBreakStops(context, output);
}

HRESULT WriteRoutes(INetworkContext& context, bool with_lines, ITable& output) {
  RowCopy copy{analysis_class::kRoutes};
  // The fixed null takes precedence over the class's shape, so the rows keep their other values
  // but have no line.
  if (!with_lines) copy.fixed_values = {{u"Shape", Variant::Null()}};
  return CopyRows(context, copy, output);
}

HRESULT WriteDirections(const Call& call, INetworkContext& context, ITable& output) {
  const ComPtr<INetworkContext> routes = EffectiveContext(context);
  if (!routes) return E_UNEXPECTED;
  // The time attribute is stripped of quotes and outer blanks, while the other texts are passed on
  // as they were given.
  const DirectionsTexts texts = {
      .length_units = call.parameters[kDistanceUnits].Text(),
      .time_attribute = StripQuotesAndTrim(call.parameters[kTimeAttribute].Text()),
      .output_type = String(kDirectionsOutputTypeKeywords.TextOf(DirectionsOutputType::Standard)),
      .language = call.parameters[kDirectionsLanguage].Text(),
      .style_name = call.parameters[kDirectionsStyle].Text(),
  };
  // The lines are written in the spatial reference of the output table. The temporary pointer that
  // holds it lives until this call has returned.
  return WriteDirectionsFeatures(*routes, output, output.SpatialReference().Get(), texts, call.cancel, call.messages);
}

}  // namespace trellion::vehicle_routing
