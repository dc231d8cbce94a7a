/*
 * Builds the table schemas of an analysis's classes from constant tables. Field rows are grouped
 * into spans, class rows put such groups in order, and a builder expands them against a recipe, a
 * row giving one field or one per network attribute. ReadSchemaRecipe gathers the recipe from
 * solver and network; ClassSchemas turns it into definitions and keeps the latest result behind a
 * mutex. The order of rows in the tables is the order of the fields made, so most changes to a
 * schema are edits of data.
 */
#include "host/analysis/class_schemas.h"

#include <mutex>
#include <span>

#include "host/api/keywords.h"

namespace trellion {
namespace {

using enum FieldType;

/// A row stands for one field, or for one per attribute, whose name then follows the row's.
enum class Per { Class, Cost, ReportedCost, Time };

// A coded domain as constant data. Field rows keep a pointer to it, so it has to live as long as
// they do, which the namespace-scope constants below ensure.
struct DomainRow {
  StringView name;
  Keywords<std::int32_t> codes;
};

// One line of a schema, simple enough to be built at compile time. The modifiers return changed
// copies, so they chain and leave shared rows alone: kName.Length(1024) for vehicles does not
// alter kName, which stays at 500.
struct FieldRow {
  StringView name;
  FieldType type = Long;
  std::int32_t flags = kNoFieldFlags;
  Per per = Per::Class;
  std::int32_t length = 0;
  // A double whatever the field's type; MakeField converts it for Long fields. Empty means that
  // the field gets no default at all, which is not the same as a default of 0.
  std::optional<double> preset = {};
  const DomainRow* domain = nullptr;

  // These copies list the members by position, as the helpers below do, so a member that is added
  // or moved has to be followed in all of them.
  constexpr FieldRow Default(double value) const { return {name, type, flags, per, length, value, domain}; }
  constexpr FieldRow Coded(const DomainRow& codes) const { return {name, type, flags, per, length, preset, &codes}; }
  constexpr FieldRow Length(std::int32_t most) const { return {name, type, flags, per, most, preset, domain}; }
};

// One field with kInputField is enough for Add to mark its whole class as an input, so the choice
// between In and Out reaches beyond the field itself.
constexpr FieldRow In(StringView name, FieldType type, Per per = Per::Class) { return {name, type, kInputField, per}; }
constexpr FieldRow Out(StringView name, FieldType type, Per per = Per::Class) {
  return {name, type, kOutputField, per};
}
constexpr FieldRow InOut(StringView name, FieldType type) { return {name, type, kInputField | kOutputField}; }
constexpr FieldRow Located(StringView name, FieldType type) { return {name, type, kInputField | kHiddenField}; }
// Neither an input nor an output: such a field is hidden and has no say in whether its class
// counts as an input.
constexpr FieldRow Measured(StringView name) { return {name, Double, kHiddenField}; }

// A new row starts with code 1, Not located, through the default in kPointLocation. Without that
// default, or with 0, a row could pass for one that is already located.
constexpr DomainRow kStatuses = {u"LocationStatus",
                                 {{u"OK", 0},
                                  {u"Not located", 1},
                                  {u"Element missing", 2},
                                  {u"Closed", 3},
                                  {u"Invalid values", 4},
                                  {u"Unreached", 5},
                                  {u"Late", 6},
                                  {u"Nearest is closed", 7}}};
constexpr DomainRow kCurbApproaches = {u"CurbApproach",
                                       {{u"Either", 0}, {u"On the right", 1}, {u"On the left", 2}, {u"No U-turn", 3}}};
// There is no code 0, and the field that uses this domain has no default, so the schema gives a
// new row no side.
constexpr DomainRow kSides = {u"SideOfEdge", {{u"Right", 1}, {u"Left", 2}}};
constexpr DomainRow kStopKinds = {u"StopKind", {{u"Stop", 0}, {u"Waypoint", 1}, {u"Break", 2}}};
// Code 1 is absent because the range barriers use it for a scaled cost, while 2 is an added cost
// here. Both domains serve a field named BarrierType, and this way no number has two meanings
// across them.
constexpr DomainRow kPointBarrierTypes = {u"PointBarrierType", {{u"Restriction", 0}, {u"Added cost", 2}}};
constexpr DomainRow kRangeBarrierTypes = {u"RangeBarrierType", {{u"Restriction", 0}, {u"Scaled cost", 1}}};
constexpr DomainRow kYesOrNo = {u"YesOrNo", {{u"No", 0}, {u"Yes", 1}}};
constexpr DomainRow kFacilityRoles = {u"FacilityRole", {{u"Candidate", 0}, {u"Required", 1}, {u"Competitor", 2}}};
constexpr DomainRow kAssignmentRules = {u"AssignmentRule", {{u"Excluded", 0}, {u"Any route", 1}, {u"Keep route", 2}}};
constexpr DomainRow kVisitTypes = {u"VisitType", {{u"Start", 1}, {u"End", 2}, {u"Renewal", 3}}};
constexpr DomainRow kSeedPointTypes = {u"SeedPointType", {{u"At its shape", 0}, {u"Chosen by the solver", 1}}};

// Fields that several classes share

constexpr std::int32_t kNameLength = 500;
// The input fields that refer to a route by name share this length with the Name of the vehicle
// routing's routes, so a name that fits in one fits in the other. References to depots and orders
// match their Name in the same way, at 500.
constexpr std::int32_t kRouteNameLength = 1024;

constexpr FieldRow kName = In(u"Name", Text).Length(kNameLength);
// Has the same field name as kName, but is an output and sets no length.
constexpr FieldRow kResultName = Out(u"Name", Text);
constexpr FieldRow kRouteName = In(u"RouteName", Text).Length(kRouteNameLength);
constexpr FieldRow kDescription = In(u"Description", Text);
// The name is a prefix. On a network with the costs Minutes and Meters this row becomes
// Attr_Minutes and Attr_Meters; on one without costs it makes no field.
constexpr FieldRow kOwnCosts = In(u"Attr_", Double, Per::Cost);
constexpr FieldRow kCutoffs = In(u"Cutoff_", Double, Per::Cost);
// Follows the reported costs only: if the network has Minutes and Meters and the solver reports
// just Minutes, the result is Total_Minutes alone.
constexpr FieldRow kTotals = Out(u"Total_", Double, Per::ReportedCost);
constexpr FieldRow kWeightedTotals = Out(u"TotalWeighted_", Double, Per::ReportedCost);
constexpr FieldRow kVisitDuration = In(u"VisitDuration", Double);

// Goes to the point classes whose rows are placed on the network; route seed points and depot
// visits have points too but do without it. The group contains input fields, so a class that takes
// it becomes an input.
constexpr FieldRow kPointLocation[] = {
    In(location_field::kCurbApproach, Long).Coded(kCurbApproaches).Default(0),
    Out(location_field::kStatus, Long).Coded(kStatuses).Default(1),
    Located(location_field::kSourceId, Long),
    Located(location_field::kSourceOid, Long),
    Located(location_field::kPosition, Double),
    Located(location_field::kSide, Long).Coded(kSides),
    Measured(location_field::kSnapX),
    Measured(location_field::kSnapY),
    Measured(location_field::kDistance),
};
constexpr FieldRow kTimeWindow[] = {In(u"TimeWindowStart", FieldType::Date), In(u"TimeWindowEnd", FieldType::Date)};
constexpr FieldRow kVisitTimes[] = {
    Out(u"ArriveTime", FieldType::Date),
    Out(u"DepartTime", FieldType::Date),
    Out(u"ArriveTimeUTC", FieldType::Date),
    Out(u"DepartTimeUTC", FieldType::Date),
};
constexpr FieldRow kVisitSides[] = {
    Out(u"ArriveCurbApproach", Long).Coded(kCurbApproaches),
    Out(u"DepartCurbApproach", Long).Coded(kCurbApproaches),
};
constexpr FieldRow kTripTimes[] = {
    Out(u"StartTime", FieldType::Date),
    Out(u"EndTime", FieldType::Date),
    Out(u"StartTimeUTC", FieldType::Date),
    Out(u"EndTimeUTC", FieldType::Date),
};

constexpr FieldRow kPointBarrier[] = {
    kName,
    In(u"BarrierType", Long).Coded(kPointBarrierTypes).Default(0),
    In(u"FullEdge", Long).Coded(kYesOrNo).Default(0),
    kOwnCosts,
};
// A line or an area can cover many edges, so its location is one blob of ranges instead of the
// single source, position and side that a point has.
constexpr FieldRow kRangeBarrier[] = {
    kName,
    In(u"BarrierType", Long).Coded(kRangeBarrierTypes).Default(0),
    kOwnCosts,
    Located(location_field::kRanges, Blob),
};

// Route

constexpr FieldRow kStop[] = {
    kName,
    kRouteName,
    InOut(u"Sequence", Long),
    In(u"LocationType", Long).Coded(kStopKinds).Default(0),
    kOwnCosts,
    Out(u"Cumul_", Double, Per::ReportedCost),
    Out(u"Wait_", Double, Per::Time),
    Out(u"CumulWait_", Double, Per::Time),
    Out(u"Violation_", Double, Per::Time),
    Out(u"CumulViolation_", Double, Per::Time),
};
constexpr FieldRow kRoute[] = {
    kResultName,
    Out(u"StopCount", Long),
    kTotals,
    Out(u"TotalWait_", Double, Per::Time),
    Out(u"TotalViolation_", Double, Per::Time),
};

// Closest facility

constexpr FieldRow kNearbyFacility[] = {kName, kOwnCosts, kCutoffs};
constexpr FieldRow kIncident[] = {kName, In(u"FacilitiesToFind", Long), kOwnCosts, kCutoffs};
constexpr FieldRow kFacilityRoute[] = {
    kResultName,
    Out(u"IncidentID", Long),
    Out(u"FacilityID", Long),
    Out(u"Rank", Long),
    kTotals,
    Out(u"IncidentCurbApproach", Long).Coded(kCurbApproaches),
    Out(u"FacilityCurbApproach", Long).Coded(kCurbApproaches),
};

// Cost matrix

constexpr FieldRow kOrigin[] = {kName, In(u"DestinationsToFind", Long), kCutoffs};
constexpr FieldRow kDestination[] = {kName};
constexpr FieldRow kMatrixLine[] = {
    kResultName, Out(u"OriginID", Long), Out(u"DestinationID", Long), Out(u"Rank", Long), kTotals,
};

// Service area

constexpr FieldRow kServingFacility[] = {kName, kOwnCosts, In(u"Breaks_", Text, Per::Cost)};
constexpr FieldRow kAreaPolygon[] = {
    kResultName,
    Out(u"FacilityID", Long),
    Out(u"LowerCutoff", Double),
    Out(u"UpperCutoff", Double),
};
// The source and position fields are plain outputs here, not hidden ones as in kPointLocation, and
// the lines have no Name.
constexpr FieldRow kAreaLine[] = {
    Out(u"FacilityID", Long),
    Out(u"Start_", Double, Per::ReportedCost),
    Out(u"End_", Double, Per::ReportedCost),
    Out(u"SourceID", Long),
    Out(u"SourceOID", Long),
    Out(u"FromPosition", Double),
    Out(u"ToPosition", Double),
};

// Location-allocation

constexpr FieldRow kSite[] = {
    kName,
    In(u"Role", Long).Coded(kFacilityRoles).Default(0),
    In(u"Weight", Double).Default(1),
    In(u"Capacity", Double),
    Out(u"Chosen", Long).Coded(kYesOrNo),
    Out(u"DemandCount", Long),
    Out(u"DemandWeight", Double),
    kTotals,
    kWeightedTotals,
};
constexpr FieldRow kDemandPoint[] = {
    kName, In(u"Weight", Double).Default(1), kCutoffs, Out(u"FacilityID", Long), Out(u"AllocatedWeight", Double),
};
constexpr FieldRow kAllocationLine[] = {
    kResultName, Out(u"FacilityID", Long), Out(u"DemandID", Long), Out(u"Weight", Double), kTotals, kWeightedTotals,
};

// Vehicle routing

constexpr FieldRow kVisitFigures[] = {
    Out(u"TravelTime", Double), Out(u"TravelDistance", Double), Out(u"WaitTime", Double),
    Out(u"Lateness", Double),   Out(u"CumulTime", Double),      Out(u"CumulDistance", Double),
};
// RouteName is spelled out because it is an input and an output for orders, while the shared
// kRouteName is an input only.
constexpr FieldRow kOrder[] = {
    kName,
    kDescription,
    kVisitDuration,
    In(u"MaxLateness", Double),
    In(u"DeliveryQuantities", Text),
    In(u"PickupQuantities", Text),
    In(u"SpecialtyNames", Text),
    In(u"AssignmentRule", Long).Coded(kAssignmentRules).Default(1),
    InOut(u"RouteName", Text).Length(kRouteNameLength),
    Out(u"Sequence", Long),
    Out(u"ViolatedConstraints", Long).Default(0),
};
constexpr FieldRow kDepot[] = {kName, kDescription};
constexpr FieldRow kDepotVisit[] = {
    Out(u"DepotName", Text),
    Out(u"VisitType", Long).Coded(kVisitTypes),
    Out(u"RouteName", Text),
    Out(u"Sequence", Long),
    Out(u"VisitDuration", Double),
    Out(u"TotalLoadedQuantities", Text),
    Out(u"TotalUnloadedQuantities", Text),
};
// Holds what a vehicle may do beside what its route came to, so this class has input fields and
// made shapes and ends up as both input and output. The cost defaults count time at a rate of 1
// and leave use and distance at 0.
constexpr FieldRow kVehicle[] = {
    kName.Length(kRouteNameLength),
    kDescription,
    In(u"FromDepot", Text).Length(kNameLength),
    In(u"ToDepot", Text).Length(kNameLength),
    In(u"LoadingDuration", Double),
    In(u"UnloadingDuration", Double),
    In(u"LeaveNotBefore", FieldType::Date),
    In(u"LeaveNotAfter", FieldType::Date),
    In(u"Capacities", Text),
    In(u"SpecialtyNames", Text),
    In(u"MaxOrderCount", Long),
    In(u"MaxDuration", Double),
    In(u"MaxDistance", Double),
    In(u"UseCost", Double).Default(0),
    In(u"TimeRate", Double).Default(1),
    In(u"DistanceRate", Double).Default(0),
    Out(u"OrderCount", Long),
    Out(u"TotalCost", Double),
    Out(u"TotalTime", Double),
    Out(u"TotalTravelTime", Double),
    Out(u"TotalDistance", Double),
    Out(u"TotalWaitTime", Double),
    Out(u"TotalLateness", Double),
};
constexpr FieldRow kBreak[] = {kRouteName, kVisitDuration, In(u"MaxLateness", Double), Out(u"Sequence", Long)};
constexpr FieldRow kRouteZone[] = {kRouteName, In(u"IsStrict", Long).Coded(kYesOrNo).Default(1)};
constexpr FieldRow kSeedPoint[] = {kRouteName, In(u"SeedPointType", Long).Coded(kSeedPointTypes).Default(0)};
constexpr FieldRow kRenewal[] = {kRouteName, In(u"DepotName", Text).Length(kNameLength), kVisitDuration};
constexpr FieldRow kSpecialty[] = {kName, kDescription};
constexpr FieldRow kOrderPair[] = {
    In(u"PickupOrder", Text).Length(kNameLength),
    In(u"DeliveryOrder", Text).Length(kNameLength),
    In(u"MaxRideTime", Double),
};

// The classes

/// What a class's shapes are, and who makes them.
enum class Shapes { None, GivenPoints, GivenLines, GivenAreas, Points, StraightLines, Paths, Areas };

// The spans point into the constant field tables above, so a class row copies no fields and a
// group can serve several classes.
struct ClassRow {
  StringView name;
  Shapes shapes;
  // Six is the most that a class can have, and the orders use all six; a seventh group needs a
  // larger bound.
  FixedList<std::span<const FieldRow>, 6> field_groups;
};

namespace named = analysis_class;

// ClassSchemas appends these to the classes of whichever kind is asked for. The directions writer
// depends on that, as it looks up the point barriers to learn the geometry.
constexpr ClassRow kBarrierClasses[] = {
    {named::kPointBarriers, Shapes::GivenPoints, {kPointBarrier, kPointLocation}},
    {named::kLineBarriers, Shapes::GivenLines, {kRangeBarrier}},
    {named::kPolygonBarriers, Shapes::GivenAreas, {kRangeBarrier}},
};
// Stops have input fields and given shapes, so they are an input and not an output, although a
// solve fills in some of their fields. Routes have only output fields and made shapes, so they are
// the reverse.
constexpr ClassRow kRouteClasses[] = {
    {named::kStops, Shapes::GivenPoints, {kStop, kTimeWindow, kVisitTimes, kVisitSides, kPointLocation}},
    {named::kRoutes, Shapes::Paths, {kRoute, kTripTimes}},
};
constexpr ClassRow kClosestFacilityClasses[] = {
    {named::kFacilities, Shapes::GivenPoints, {kNearbyFacility, kPointLocation}},
    {named::kIncidents, Shapes::GivenPoints, {kIncident, kPointLocation}},
    {named::kClosestFacilityRoutes, Shapes::Paths, {kFacilityRoute, kTripTimes}},
};
constexpr ClassRow kCostMatrixClasses[] = {
    {named::kOrigins, Shapes::GivenPoints, {kOrigin, kPointLocation}},
    {named::kDestinations, Shapes::GivenPoints, {kDestination, kPointLocation}},
    {named::kCostMatrixLines, Shapes::StraightLines, {kMatrixLine}},
};
// The class name kFacilities serves three analyses, with a field group of its own in each: a field
// meant for all of them has to be added to kNearbyFacility, kServingFacility and kSite.
constexpr ClassRow kServiceAreaClasses[] = {
    {named::kFacilities, Shapes::GivenPoints, {kServingFacility, kPointLocation}},
    {named::kServiceAreaPolygons, Shapes::Areas, {kAreaPolygon}},
    {named::kServiceAreaLines, Shapes::Paths, {kAreaLine}},
};
constexpr ClassRow kAllocationClasses[] = {
    {named::kFacilities, Shapes::GivenPoints, {kSite, kPointLocation}},
    {named::kDemandPoints, Shapes::GivenPoints, {kDemandPoint, kPointLocation}},
    {named::kAllocationLines, Shapes::StraightLines, {kAllocationLine}},
};
// Breaks, renewals, specialties and order pairs have no shapes, so they get an object ID but no
// geometry field. Depot visits are the one class here without an input field.
constexpr ClassRow kVehicleRoutingClasses[] = {
    {named::kOrders,
     Shapes::GivenPoints,
     {kOrder, kTimeWindow, kVisitFigures, kVisitTimes, kVisitSides, kPointLocation}},
    {named::kDepots, Shapes::GivenPoints, {kDepot, kTimeWindow, kPointLocation}},
    {named::kRoutes, Shapes::Paths, {kVehicle, kTripTimes}},
    {named::kDepotVisits, Shapes::Points, {kDepotVisit, kVisitFigures, kVisitTimes, kVisitSides}},
    {named::kBreaks, Shapes::None, {kBreak, kTimeWindow, kVisitFigures, kVisitTimes}},
    {named::kRouteZones, Shapes::GivenAreas, {kRouteZone}},
    {named::kRouteSeedPoints, Shapes::GivenPoints, {kSeedPoint}},
    {named::kRouteRenewals, Shapes::None, {kRenewal}},
    {named::kSpecialties, Shapes::None, {kSpecialty}},
    {named::kOrderPairs, Shapes::None, {kOrderPair}},
};

// The switch has no default case, which lets a compiler warn about an enumerator that is not
// handled.
std::span<const ClassRow> OwnClasses(AnalysisKind kind) {
  switch (kind) {
    case AnalysisKind::Route:
      return kRouteClasses;
    case AnalysisKind::ServiceArea:
      return kServiceAreaClasses;
    case AnalysisKind::ClosestFacility:
      return kClosestFacilityClasses;
    case AnalysisKind::CostMatrix:
      return kCostMatrixClasses;
    case AnalysisKind::VehicleRouting:
      return kVehicleRoutingClasses;
    case AnalysisKind::LocationAllocation:
      return kAllocationClasses;
  }
  // A kind without a case gets no classes of its own, so ClassSchemas would return the barrier
  // classes alone.
  return {};
}

// Drops the difference between given and made shapes, and between paths and straight lines. Code
// that needs it has to look at the Shapes value, as AddShapeField does.
GeometryType TypeOf(Shapes shapes) {
  switch (shapes) {
    case Shapes::GivenPoints:
    case Shapes::Points:
      return GeometryType::Point;
    case Shapes::GivenLines:
    case Shapes::StraightLines:
    case Shapes::Paths:
      return GeometryType::Polyline;
    case Shapes::GivenAreas:
    case Shapes::Areas:
      return GeometryType::Polygon;
    case Shapes::None:
      break;
  }
  return GeometryType::None;
}

// Tries the settings types in turn; the fold over || stops at the first that asks for measures and
// gives false if none does.
template <class... KindSettings>
bool WantsMeasures(INetworkSolver& solver) {
  // The pointer is tested first, because a solver is asked here for the settings of kinds other
  // than its own.
  const auto wants = [](const auto* own) { return own && own->line_shape == LineShapeCode::AlongNetworkWithMeasures; };
  return (wants(SettingsOf<KindSettings>(solver)) || ...);
}

// Expands class rows for one recipe. It refers to the recipe without copying it, so the recipe has
// to outlive the builder.
class SchemaBuilder {
 public:
  explicit SchemaBuilder(const SchemaRecipe& recipe) : recipe_(recipe) {}

  // Puts the object ID first, then the shape if there is one, then the groups in the order of the
  // row, expanding per-attribute rows in place. Fields and roles are added in pairs, so they stay
  // in the same order.
  ClassDefinition Build(const ClassRow& row) const {
    ClassDefinition definition{.name = String(row.name)};
    // A class of some thirty fields that grows one by one moves them all again at each step of its growth.
    std::size_t count = row.shapes == Shapes::None ? 1 : 2;
    // Counts by the same rule as the loop that adds the fields, so the two have to change
    // together. For point barriers with two costs: 2 for object ID and shape, 3 + 2 for
    // kPointBarrier and 9 for kPointLocation make 16.
    for (const std::span<const FieldRow> group : row.field_groups) {
      for (const FieldRow& field : group) count += Suffixes(field.per).size();
    }
    definition.fields.Reserve(static_cast<std::int32_t>(count));
    definition.roles.reserve(count);
    Add(ObjectIdField(), kNoFieldFlags, definition);
    if (row.shapes != Shapes::None) AddShapeField(row.shapes, definition);
    for (const std::span<const FieldRow> group : row.field_groups) {
      for (const FieldRow& field : group) {
        // A row for the class runs this once, with a suffix that adds nothing to its name. A
        // per-attribute row whose list is empty does not run it and leaves no field.
        for (const String& suffix : Suffixes(field.per)) Add(MakeField(field, suffix), field.flags, definition);
      }
    }
    // What a solve only notes on the user's rows does not make their class a result.
    definition.is_output = row.shapes >= Shapes::Points;
    return definition;
  }

 private:
  static void Add(FieldDef field, std::int32_t flags, ClassDefinition& definition) {
    // Has to come before the next line, which moves the field away together with its name.
    definition.roles.push_back({field.name, flags});
    definition.fields.Add(std::move(field));
    // Is only ever switched on, so one input field decides it wherever it stands among the
    // outputs.
    definition.is_input |= (flags & kInputField) != 0;
  }

  // Joins name and suffix, so Cumul_ with the attribute Minutes gives Cumul_Minutes. The preset
  // becomes a 32-bit integer for a Long field, such as the status with its 1, and stays a double
  // otherwise, as for a Weight of 1.
  static FieldDef MakeField(const FieldRow& row, StringView suffix) {
    FieldDef field{Concat(row.name, suffix), row.type, row.length};
    if (row.preset)
      field.default_value = row.type == Long ? Variant(static_cast<std::int32_t>(*row.preset)) : *row.preset;
    if (row.domain) {
      field.domain = {String(row.domain->name), {}};
      // The tables list the text before its code, for reading; the definition takes the code
      // first.
      for (const auto& [name, code] : row.domain->codes) field.domain->codes.push_back({code, String(name)});
    }
    return field;
  }

  // On a network with z coordinates, points and paths get z values, while straight lines, given
  // lines and areas stay flat. Measures go to paths only, and only if the recipe asks for them.
  void AddShapeField(Shapes shapes, ClassDefinition& definition) const {
    const GeometryType type = TypeOf(shapes);
    const bool is_path = shapes == Shapes::Paths;
    const bool has_z = recipe_.has_z && (is_path || type == GeometryType::Point);
    // Compares by the order of the enumerators: those before Points are given by the user, the
    // others are made by a solve. The test for is_output in Build relies on the same order, so a
    // new enumerator must go on the right side of Points.
    Add(ShapeField({type, recipe_.reference, has_z, is_path && recipe_.has_m}),
        shapes < Shapes::Points ? kInputField : kOutputField, definition);
  }

  // Returns a reference into the recipe or to no_suffix_, so counting and then adding fields
  // copies no lists. The reference is good only while builder and recipe live.
  const StringArray& Suffixes(Per per) const {
    switch (per) {
      case Per::Cost:
        return recipe_.costs;
      case Per::ReportedCost:
        return recipe_.reported;
      case Per::Time:
        return recipe_.times;
      case Per::Class:
        break;
    }
    return no_suffix_;
  }

  const SchemaRecipe& recipe_;
  // Has one entry rather than none, because the size of the list is the number of fields that a
  // row makes; with an empty list the rows for the class itself would vanish.
  StringArray no_suffix_{String()};
};

}  // namespace

// Collects everything that the builder reads. If the builder comes to depend on something more,
// that belongs in the recipe too, or ClassSchemas would take two different cases for equal and
// return the wrong classes.
SchemaRecipe ReadSchemaRecipe(INetworkSolver& solver, const NetworkDefinition& network, ISpatialReference* reference) {
  SchemaRecipe recipe{
      .kind = solver.Kind(),
      .reference = reference,
      .has_z = network.elevation_model == ElevationModel::ZCoordinates,
      .has_m = WantsMeasures<RouteSettings, ClosestFacilitySettings, ServiceAreaSettings, VehicleRoutingSettings>(
          solver)};
  const StringArray reported = solver.Settings().ReportedAttributes();
  for (const NetworkAttribute& attribute : network.attributes) {
    if (attribute.usage != AttributeUsage::Cost) continue;
    // The three lists keep the network's order of attributes, which becomes the order of the
    // fields. With Minutes and Meters as costs and only Meters reported, costs holds both, times
    // holds Minutes and reported holds Meters.
    recipe.costs.push_back(attribute.name);
    if (IsTime(attribute.units)) recipe.times.push_back(attribute.name);
    // Case is ignored, but the network's spelling is stored: a setting of "minutes" still leads to
    // Total_Minutes. A reported name that is no cost of the network is dropped.
    if (ContainsIgnoringCase(reported, attribute.name)) recipe.reported.push_back(attribute.name);
  }
  return recipe;
}

// Keeps a single entry, so calls that alternate between two recipes rebuild each time. A list
// handed out earlier stays alive through its shared pointer when a newer one takes its place.
std::shared_ptr<const std::vector<ClassDefinition>> ClassSchemas(const SchemaRecipe& recipe) {
  struct Made {
    std::mutex mutex;
    SchemaRecipe recipe;
    std::shared_ptr<const std::vector<ClassDefinition>> classes;
  };
  // Never destroyed, as the spatial references that it holds are not.
  static Made& last = *new Made;

  // Held during the build as well, so threads that ask for the same recipe at once wait for one
  // build instead of each making their own.
  const std::scoped_lock lock(last.mutex);
  // The test for classes matters on the first call, when a default recipe is stored that could
  // equal the one asked for though nothing has been built.
  if (last.classes && last.recipe == recipe) return last.classes;
  const SchemaBuilder builder(recipe);
  std::vector<ClassDefinition> definitions;
  // The analysis's own classes come before the barriers, and callers that list the result see that
  // order.
  for (const ClassRow& row : OwnClasses(recipe.kind)) definitions.push_back(builder.Build(row));
  for (const ClassRow& row : kBarrierClasses) definitions.push_back(builder.Build(row));
  last.recipe = recipe;
  last.classes = std::make_shared<const std::vector<ClassDefinition>>(std::move(definitions));
  return last.classes;
}

}  // namespace trellion
