#pragma once

#include "host/api/analysis_classes.h"
#include "host/api/gp_values.h"

// The fields of the tool's inputs and outputs, which follow from the solver's classes.
namespace trellion::vehicle_routing {

inline constexpr StringView kStopTypeField = u"StopType";

/// The input fields in which barriers give their costs, whatever the network calls its attributes.
struct BarrierCostFields {
  StringView class_name;
  StringView time;
  StringView distance;
};

inline constexpr BarrierCostFields kBarrierCostFields[] = {
    {analysis_class::kPointBarriers, u"Additional_Time", u"Additional_Distance"},
    {analysis_class::kPolygonBarriers, u"Scaled_Time", u"Scaled_Distance"},
};

HRESULT BuildInputFields(const ClassDefinition& definition, FieldDefs* fields);
/// Gives a record set value an empty table with those fields.
HRESULT SetInputRecordSetSchema(const ClassDefinition& definition, IGPValue& value);

// E_UNEXPECTED for a class that lacks one of the fields that they need.
HRESULT BuildUnassignedStopsFields(const ClassDefinition& orders, FieldDefs* fields);
HRESULT BuildStopsFields(const ClassDefinition& orders, FieldDefs* fields);
HRESULT BuildRoutesFields(const ClassDefinition& routes, FieldDefs* fields);

}  // namespace trellion::vehicle_routing
