/*
 * Checks the analysis classes after loading and derives further data from their rows. The
 * functions read through ForEachRowOf, where a visitor that returns a failure ends the pass, and
 * two of them write names into other classes through InsertNames. They share no state beyond the
 * context, but need the classes they read to be loaded already.
 */
#include "src/services/vehicle_routing/loaded_classes.h"

#include <algorithm>
#include <set>
#include <vector>

#include "platform/format.h"

namespace trellion::vehicle_routing {
namespace {

constexpr std::int32_t kSeedChosenBySolver = 1;

StringArray WordsOf(const IRow& row, StringView field) { return DelimitedList(ValueOf(row, field).Text(), u' '); }

/// Adds a row for each name to a class. All of them get `other_value` in `other_field`.
HRESULT InsertNames(INetworkContext& context, StringView class_name, StringView field, const auto& names,
                    StringView other_field = {}, const Variant& other_value = {}) {
  ComPtr<ITable> table;
  RETURN_IF_FAILED(context.OpenClass(class_name, &table));
  ComPtr<IInsertCursor> inserts;
  RETURN_IF_FAILED(table->OpenInsertCursor(&inserts));
  const ComPtr<IRowBuffer> row = table->CreateRowBuffer();
  if (!other_field.empty()) RETURN_IF_FAILED(row->SetValue(table->FindField(other_field), other_value));
  for (const String& name : names) {
    // A name that the field does not accept is skipped without failing the whole call; the error
    // information it may leave behind is cleared after the loop. A failed insert does end the
    // call.
    if (SUCCEEDED(row->SetValue(table->FindField(field), name))) RETURN_IF_FAILED(inserts->Insert(*row));
  }
  ClearErrorInfo();
  return inserts->Flush();
}

}  // namespace

HRESULT CheckLineBarrierTypes(INetworkContext& context, IGPMessages& messages) {
  return ForEachRowOf(context, analysis_class::kLineBarriers, [&](const IRow& barrier) {
    // ToInt32 gives an optional, so a barrier without a type differs from ScaledCost and passes.
    if (ValueOf(barrier, u"BarrierType").ToInt32() != static_cast<std::int32_t>(BarrierType::ScaledCost)) return S_OK;
    messages.AddError(message::kScaledLineBarriers);
    return E_FAIL;
  });
}

HRESULT CheckMaxOrderCount(INetworkContext& context, std::int32_t limit, IGPMessages& messages) {
  return ForEachRowOf(context, analysis_class::kRoutes, [&](const IRow& route) {
    // A route without a count is read as 0. The limit itself is allowed: with a limit of 200, a
    // count of 200 passes and 201 fails.
    const std::int32_t count = ValueOf(route, u"MaxOrderCount").ToInt32().value_or(0);
    if (count <= limit) return S_OK;
    messages.AddError(message::kTooManyOrdersPerRoute,
                      {Format(u"'%s', %li,", ValueOf(route, u"Name").Text(), count), ToString(limit)});
    return E_FAIL;
  });
}

HRESULT WriteRouteSeedPoints(INetworkContext& context) {
  StringArray names;
  RETURN_IF_FAILED(ForEachRowOf(context, analysis_class::kRoutes, [&](const IRow& route) {
    names.push_back(ValueOf(route, u"Name").Text());
    return S_OK;
  }));
  return InsertNames(context, analysis_class::kRouteSeedPoints, u"RouteName", names, u"SeedPointType",
                     kSeedChosenBySolver);
}

HRESULT LoadSpecialtiesAndCapacityCount(INetworkContext& context, std::int32_t* capacity_count) {
  // The set keeps each name once, so a specialty named by both an order and a route becomes one
  // row.
  std::set<String> specialties;
  std::size_t most = 0;
  for (const StringView class_name : {analysis_class::kOrders, analysis_class::kRoutes}) {
    RETURN_IF_FAILED(ForEachRowOf(context, class_name, [&](const IRow& row) {
      for (String& name : WordsOf(row, u"SpecialtyNames")) specialties.insert(std::move(name));
      // Quantities are lists separated by spaces. "10 20 5" raises the count to 3, and a later "4"
      // leaves it there.
      for (const StringView field : {u"DeliveryQuantities", u"PickupQuantities", u"Capacities"})
        most = std::max(most, WordsOf(row, field).size());
      return S_OK;
    }));
  }
  RETURN_IF_FAILED(InsertNames(context, analysis_class::kSpecialties, u"Name", specialties));
  return Return(capacity_count, static_cast<std::int32_t>(most));
}

HRESULT SpreadsBeyond(INetworkContext& context, double meters, bool* spreads) {
  *spreads = false;
  // The list runs on across both classes, so orders are compared with depots as well as with each
  // other. Once a pair is found the remaining rows are passed over without measuring. Rows without
  // a shape are ignored, and a distance equal to the limit does not count as beyond it.
  std::vector<Coordinate> earlier;
  for (const StringView class_name : {analysis_class::kOrders, analysis_class::kDepots}) {
    RETURN_IF_FAILED(ForEachRowOf(context, class_name, [&](const IRow& row) {
      const ComPtr<IGeometry> geometry = row.Geometry();
      if (*spreads || !geometry || geometry->Coordinates().IsEmpty()) return S_OK;
      const Coordinate point = geometry->Coordinates().points.front();
      *spreads = std::ranges::any_of(earlier, [&](const Coordinate& other) {
        return DistanceInMeters(point, other, geometry->SpatialReference()) > meters;
      });
      earlier.push_back(point);
      return S_OK;
    }));
  }
  return S_OK;
}

HRESULT DeleteUnlocatedRows(INetworkContext& context, StringView class_name, std::int32_t* count) {
  *count = 0;
  return ForEachRowOf(context, class_name, [count](IRow& row) {
    // Only rows with the status Ok stay. A row whose status is null compares unequal, so it is
    // deleted and counted too.
    if (ValueOf(row, location_field::kStatus).ToInt32() == static_cast<std::int32_t>(LocationStatus::Ok)) return S_OK;
    ++*count;
    return row.Delete();
  });
}

}  // namespace trellion::vehicle_routing
