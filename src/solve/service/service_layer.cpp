/*
 * Opens a layer for one solve on a routing service and hands its classes over as renamed copies;
 * Open comes first, as the other methods read the context, mode and units that it sets.
 */
#include "src/solve/service/service_layer.h"

namespace trellion {

HRESULT ServiceLayer::Open(IAnalysisContext& layer) {
  analysis = &layer;
  RETURN_IF_FAILED(layer.OpenContext(&context));
  if (!Settings().travel_mode) return Failure(E_UNEXPECTED, u"A layer on a routing service needs a travel mode.");
  mode = Settings().CurrentTravelMode();
  units = GetImpedanceUnits(mode, context->NetworkElement()->Definition());
  return S_OK;
}

// With an impedance of Minutes, OwnCosts() maps "Attr_Minutes" to "AdditionalTime".
FieldRenameMap ServiceLayer::RenameCost(StringView prefix, StringView for_distance, StringView for_time) const {
  return {{ImpedanceField(prefix), String(IsDistance(units.impedance) ? for_distance : for_time)}};
}

HRESULT ServiceLayer::ReadClass(StringView name, const FieldRenameMap& renames, ComPtr<ITable>* records) const {
  records->Reset();
  ComPtr<ITable> table;
  std::int32_t count = 0;
  RETURN_IF_FAILED(context->OpenClass(name, &table));
  RETURN_IF_FAILED(table->RowCount({}, &count));
  return count > 0 ? MakeRecordSetFromClass(*table, renames, records) : S_FALSE;
}

}  // namespace trellion
