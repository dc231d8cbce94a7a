/*
 * Drives the helper that reads and writes solver properties by name, first on bare solvers and
 * then on layers made by tools in a small network. BoundTo creates a helper and ties it to its
 * object, which must happen before a property is used; Read fetches a property in a form that is
 * easy to compare. Most tests walk a table: write a value, check the status, then read the key
 * again to see whether the value was taken, ignored or refused. Later tests reach the travel mode,
 * attribute parameters, directions and the reporting of changes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/api/property_change.h"
#include "platform/scope_exit.h"
#include "tests/support/stored_layer.h"
#include "trellion/class_ids.h"
#include "trellion/property_helpers.h"

namespace trellion {
namespace {

using Helper = ComPtr<ITQSolverPropertiesHelperImpl>;

// The fraction .5 is half a day, hence noon. It gives the time properties a value that differs
// from the zero date, which StartTime treats as no time at all.
constexpr Date kNoon{45000.5};

// Fails the test at once if the object is not accepted, so tests of a refused object call
// Initialize themselves.
Helper BoundTo(const ComPtr<IUnknown>& object, const Guid& helper_class = clsid::kTQSolverPropertiesHelper) {
  const Helper helper = Create<ITQSolverPropertiesHelperImpl>(helper_class);
  Must(helper->Initialize(object.Get()));
  return helper;
}

/// Lists are given as texts.
Variant Read(const Helper& helper, StringView key) {
  // Joining with | keeps the entries of a list apart from the ; that a text written for several
  // names uses: "a;b" written as one text reads as a;b, while an array of a and b reads as a|b.
  Variant value;
  Must(helper->GetProperty(key, &value));
  if (const auto names = value.Object<IStringArray>()) return Join(names->Items(), u"|");
  const auto numbers = value.Object<IDoubleArray>();
  if (!numbers) return value;
  StringArray texts;
  for (const double number : numbers->Items()) texts.push_back(ToString(number));
  return Join(texts, u"|");
}

TEST(SolverProperties, TakeIgnoreOrRefuseEachKindOfValue) {
  const TestHost host;
  const Guid& route = clsid::kRouteSolver;
  const Guid& closest = clsid::kClosestFacilitySolver;
  const Guid& area = clsid::kServiceAreaSolver;
  const Guid& matrix = clsid::kODCostMatrixSolver;
  const Guid& fleet = clsid::kVehicleRoutingProblemSolver;
  const Guid& sites = clsid::kLocationAllocationSolver;
  const Variant null = Variant::Null();
  // A value can meet three fates. It is taken, perhaps in another form, as when "no_uturns"
  // becomes NO_UTURNS. It is ignored with S_OK, as when a route solver gets a DefaultCutoff and
  // still reads null. Or it is refused with an error, and the read column then shows the value
  // from before.
  const struct {
    Guid solver;
    // Keys are matched with regard to case: "impedance" is not Impedance, so writing it succeeds
    // without effect and reading it gives null.
    StringView key;
    // The type matters as much as the value. A facility count takes the text "3" but a cutoff
    // refuses "10", and a cutoff takes the whole number 10 while DefaultBreaks refuses it and
    // wants 10.5 or another double.
    Variant written;
    // Some keywords have a second spelling that depends on the property: TRUE_LINES reads as
    // TRUE_LINES_WITHOUT_MEASURES for a route's shape, and the other way round for service area
    // lines.
    Variant read;
    // Properties that can only be read, such as SolverName, answer E_NOTIMPL, whereas a value that
    // does not suit gives E_INVALIDARG.
    HRESULT result = S_OK;
  } cases[] = {
      {route, u"UTurns", u"no_uturns", u"NO_UTURNS"},
      {route, u"UTurns", 0, u"ALLOW_UTURNS"},
      {route, u"UTurns", u"NEVER", u"ALLOW_UTURNS", E_INVALIDARG},
      {route, u"Impedance", 3, u"", E_INVALIDARG},
      {route, u"impedance", u"Meters", null},
      {route, u"DefaultCutoff", 3, null},
      {route, u"SolverName", u"Mine", u"Route Solver", E_NOTIMPL},
      {route, u"HierarchyLevelCount", 2, 3, E_NOTIMPL},
      {route, u"Restrictions", u"a;b", u"a;b"},
      {route, u"Accumulators", MakeStringArray({u"a", u"b"}), u"a|b"},
      {route, u"Restrictions", 1, u"", E_INVALIDARG},
      {route, u"NetworkBuildHash", 7.0, 0, E_INVALIDARG},
      {route, u"FindBestSequence", true, u"FIND_BEST_ORDER"},
      {route, u"OrderingType", u"preserve_last", u"PRESERVE_LAST"},
      {route, u"StartTime", kNoon, kNoon},
      {route, u"StartTime", Date{}, null},
      {route, u"RoutesShape", u"TRUE_LINES", u"TRUE_LINES_WITHOUT_MEASURES"},
      {route, u"TimeZoneUsage", true, u"UTC"},
      {route, u"TimeZoneUsageForTimeFields", 1, u"GEO_LOCAL", E_INVALIDARG},
      {closest, u"DefaultTargetFacilityCount", u"3", 3},
      {closest, u"DefaultTargetFacilityCount", u"three", 1, E_INVALIDARG},
      {closest, u"DefaultCutoff", 10, 10.0},
      {closest, u"DefaultCutoff", u"10", null, E_INVALIDARG},
      {matrix, u"DefaultTargetDestinationCount", 3.0, 3},
      {matrix, u"ODLinesShape", u"TRUE_LINES_WITH_MEASURES", u"TRUE_LINES_WITH_MEASURES"},
      {area, u"ServiceAreaLines", u"TRUE_LINES_WITHOUT_MEASURES", u"TRUE_LINES"},
      {area, u"ServiceAreaLines", u"STRAIGHT_LINES", u"STRAIGHT_LINES"},
      {area, u"ServiceAreaPolygonType", 1, u"DISKS"},
      {area, u"MergeSimilarRanges", u"NO_OVERLAP", u"NO_OVERLAP"},
      {area, u"DefaultBreaks", 10.5, u"10.5"},
      {area, u"DefaultBreaks", 10, u"", E_INVALIDARG},
      {area, u"TrimDistance", u"2 kilometers", u"2 Kilometers"},
      {area, u"TrimDistance", u"2 furlongs", u"100 Meters", E_INVALIDARG},
      {fleet, u"DistanceFieldUnits", u"Points", u"Miles", E_INVALIDARG},
      {fleet, u"DefaultDate", null, Date{}},
      {fleet, u"ExcessTransitTimePenaltyFactor", u"low", u"Low"},
      {fleet, u"TimeWindowViolationPenaltyFactor", u"Custom", u"Medium", E_INVALIDARG},
      {sites, u"TravelDirection", u"DEMAND_TO_FACILITY", u"DEMAND_TO_FACILITY"},
      {sites, u"ImpedanceParameter", 2, 2.0},
      {sites, u"TargetMarketShare", u"20", 10.0, E_INVALIDARG},
  };
  for (const auto& [solver, key, written, read, result] : cases) {
    SCOPED_TRACE(ToUtf8(Concat(key, u" = ", written.ToText())));
    // A new solver for each row keeps the rows independent, so the value read after a refusal is
    // the solver's default.
    const Helper helper = BoundTo(Create<IUnknown>(solver));
    EXPECT_EQ(helper->SetProperty(key, written), result);
    EXPECT_EQ(ToUtf8(Read(helper, key).ToText()), ToUtf8(read.ToText()));
    // The text alone could hide a change of type. A destination count written as 3.0, for example,
    // must come back as the whole number 3.
    EXPECT_EQ(Read(helper, key).Type(), read.Type());
  }
}

// A number that the tool that makes the layer refuses would be taken here only to fail at the next solve, and a
// fraction for a whole number would be rounded away.
TEST(SolverProperties, RefuseTheNumbersThatTheToolsThatMakeLayersRefuse) {
  const TestHost host;
  const Guid& closest = clsid::kClosestFacilitySolver;
  const Guid& area = clsid::kServiceAreaSolver;
  const Guid& matrix = clsid::kODCostMatrixSolver;
  const Guid& fleet = clsid::kVehicleRoutingProblemSolver;
  const Guid& sites = clsid::kLocationAllocationSolver;
  constexpr std::string_view kWhole = "It takes whole numbers alone.";
  constexpr std::string_view kPositive = "The value must be greater than zero.";
  // The lower bound is excluded and the upper one included: 0 and 150 are refused, 100 is taken.
  constexpr std::string_view kShare = "The target market share must be a percentage above 0 and at most 100.";
  // A list is judged as a whole, so the breaks 5 and 0 are both turned down because of the 0.
  // Whole numbers are checked in text form too: "1.5" is refused just as 2.7 is.
  const struct {
    Guid solver;
    StringView key;
    Variant written;
    std::string_view complaint;  ///< None for a value that is taken.
  } cases[] = {
      {sites, u"DefaultTargetFacilityCount", u"1.5", kWhole},
      {sites, u"DefaultTargetFacilityCount", 2.7, kWhole},
      {sites, u"DefaultTargetFacilityCount", u"3", {}},
      {closest, u"DefaultTargetFacilityCount", -2.0, kPositive},
      {matrix, u"DefaultTargetDestinationCount", 2.5, kWhole},
      {fleet, u"CapacityCount", u"0", kPositive},
      {sites, u"DefaultTargetFacilityCount", 0, kPositive},
      {sites, u"DefaultCutoff", -1.0, kPositive},
      {matrix, u"DefaultCutoff", 0.0, kPositive},
      {sites, u"DefaultCutoff", 0.5, {}},
      {sites, u"DefaultCapacity", -1.0, kPositive},
      {sites, u"TargetMarketShare", 150.0, kShare},
      {sites, u"TargetMarketShare", 0.0, kShare},
      {sites, u"TargetMarketShare", 100.0, {}},
      {area, u"DefaultBreaks", MakeDoubleArray({5, 0}), "Every break value must be greater than zero."},
      {area, u"DefaultBreaks", -1.0, "Every break value must be greater than zero."},
      {area, u"TrimDistance", u"-5 Meters", kPositive},
      {area, u"TrimDistance", u"0.5 Meters", {}},
  };
  for (const auto& [solver, key, written, complaint] : cases) {
    SCOPED_TRACE(ToUtf8(Concat(key, u" = ", written.ToText())));
    const Helper helper = BoundTo(Create<IUnknown>(solver));
    const Variant before = Read(helper, key);
    const HRESULT result = helper->SetProperty(key, written);
    if (complaint.empty()) {
      EXPECT_EQ(result, S_OK);
      // A row for an accepted value must write something other than the default, or this check
      // fails. For TargetMarketShare, whose default is 10, a row that writes 10 would not do.
      EXPECT_FALSE(Read(helper, key) == before);
      continue;
    }
    EXPECT_EQ(result, E_INVALIDARG);
    // The complaint is compared in full here, so a change to the wording of a message must be made
    // in this table as well.
    EXPECT_EQ(ToUtf8(DescribeFailure(result)), complaint);
    EXPECT_TRUE(Read(helper, key) == before);
  }
}

TEST(SolverProperties, OfferTheirKeywordsInAnOrderOfTheirOwn) {
  const TestHost host;
  // The offered list can be shorter than what is accepted: STRAIGHT_LINES is missing for service
  // area lines, although SetProperty takes it. An empty text stands for a property that offers no
  // keywords, such as a time, or one the solver does not have.
  const struct {
    Guid solver;
    StringView key;
    std::string keywords;
  } cases[] = {
      {clsid::kRouteSolver, u"RoutesShape",
       "TRUE_LINES_WITHOUT_MEASURES TRUE_LINES_WITH_MEASURES STRAIGHT_LINES NO_LINES"},
      {clsid::kServiceAreaSolver, u"ServiceAreaLines", "TRUE_LINES TRUE_LINES_WITH_MEASURES NO_LINES"},
      {clsid::kVehicleRoutingProblemSolver, u"TimeFieldUnits", "Seconds Minutes Hours Days"},
      {clsid::kRouteSolver, u"TimeOfDay", ""},
      {clsid::kRouteSolver, u"TravelDirection", ""},
  };
  for (const auto& [solver, key, keywords] : cases) {
    ComPtr<IStringArray> offered;
    EXPECT_EQ(BoundTo(Create<IUnknown>(solver))->GetAllowedValues(key, &offered), keywords.empty() ? S_FALSE : S_OK);
    // Nothing may have been handed out after S_FALSE, so the pointer is tested before it is used.
    EXPECT_EQ(offered ? ToUtf8(Join(offered->Items(), u" ")) : "", keywords);
  }
}

TEST(SolverProperties, KeepTheTimeOfAServiceAreaAtItsFacilities) {
  const TestHost host;
  const Helper helper = BoundTo(Create<IUnknown>(clsid::kServiceAreaSolver));
  // One helper goes through the steps in order. Without a time the usage is NOT_USED; noon then
  // gives END_TIME because travel is towards the facility, and turning the direction round gives
  // START_TIME. A usage written directly holds until something changes it, and clearing the time
  // brings back NOT_USED.
  const struct {
    StringView key;
    Variant value;
    std::string usage;
  } steps[] = {
      {u"TravelDirection", u"TRAVEL_TO", "NOT_USED"},
      {u"TimeOfDay", kNoon, "END_TIME"},
      {u"TravelDirection", u"TRAVEL_FROM", "START_TIME"},
      {u"TimeOfDayUsage", u"END_TIME", "END_TIME"},
      {u"TravelDirection", false, "END_TIME"},
      {u"TimeOfDay", kNoon, "END_TIME"},
      {u"TimeOfDay", Variant::Null(), "NOT_USED"},
  };
  for (const auto& [key, value, usage] : steps) {
    Must(helper->SetProperty(key, value));
    EXPECT_EQ(ToUtf8(Read(helper, u"TimeOfDayUsage").Text()), usage) << ToUtf8(key);
  }
  EXPECT_TRUE(Read(helper, u"TimeOfDay").IsNull());
}

// Works on layers rather than bare solvers, so the helper also has a network and the layer's
// tables to deal with.
class LayerProperties : public testing::Test {
 protected:
  // Finds the layer by the name the tool reports, not a fixed one, so a test can call this more
  // than once in the same town.
  ComPtr<IAnalysisContext> Make(StringView tool = u"MakeRouteAnalysisLayer") {
    const ToolRun run = town_.MustRun(tool, {u"network_data_source=" + town_.NetworkPath()});
    ComPtr<IMapLayer> layer;
    Must(town_.Utilities()->FindMapLayer(run.Output(u"out_network_analysis_layer"), &layer));
    return As<IAnalysisContext>(layer);
  }

  Town town_{"A---B"};
};

TEST_F(LayerProperties, ReachTheClassesAndTheTravelMode) {
  const Helper helper = BoundTo(Make());
  Must(helper->SetProperty(u"Accumulators", u"Meters"));
  // Accumulating an attribute must also add its total field to the table of routes, not just
  // change the solver's setting.
  EXPECT_NE(town_.OpenTable(u"Route/Routes")->FindField(u"Total_Meters"), kNoField);

  // Gives the travel mode as its full text, while a later test names one by its name alone.
  const String mode = MakeTravelMode(*town_.Definition().FindTravelMode(u"Driving Distance"))->ToText();
  Must(helper->SetProperty(u"TQ_FUNC_APPLY_TRAVEL_MODE", mode));
  // An empty text succeeds without effect and broken text is refused. The two readings below show
  // that the mode applied before is still in force after both.
  EXPECT_EQ(helper->SetProperty(u"TQ_FUNC_APPLY_TRAVEL_MODE", u""), S_OK);
  EXPECT_EQ(helper->SetProperty(u"TQ_FUNC_APPLY_TRAVEL_MODE", u"{"), E_INVALIDARG);
  EXPECT_EQ(Read(helper, u"Impedance").Text(), u"Meters");
  EXPECT_EQ(Read(helper, u"TravelMode").Object<ITravelMode>()->Mode().name, u"Driving Distance");

  // A failed Initialize also lets go of the layer the helper had, which is why the next write
  // fails with E_FAIL.
  EXPECT_EQ(helper->Initialize(MakeArray().Get()), E_INVALIDARG);
  EXPECT_EQ(helper->SetProperty(u"Impedance", u"Minutes"), E_FAIL);
}

// Each would leave the layer unable to solve.
TEST_F(LayerProperties, RefuseNamesThatTheNetworkLacksAndNameThoseItHas) {
  const Helper route = BoundTo(Make());
  const Helper area = BoundTo(Make(u"MakeServiceAreaAnalysisLayer"));
  // The rows for one helper build on each other, since both layers live through the whole table. A
  // list with one unknown name is refused entirely: Oneway is not set when Minutes comes with it.
  const struct {
    const Helper& helper;
    StringView key;
    Variant written;
    // A part of the message is enough, so some rows leave out the list of names that the network
    // offers.
    std::string complaint;  ///< None for a name that is taken.
  } cases[] = {
      {route, u"Impedance", u"Nonexistent", "no cost attribute \"Nonexistent\". It has Meters, Minutes."},
      {route, u"Impedance", u"Oneway", "no cost attribute \"Oneway\""},
      {route, u"Impedance", u"meters", ""},
      {route, u"Restrictions", MakeStringArray({u"Oneway", u"Minutes"}),
       "no restriction attribute \"Minutes\". It has BannedTurns, Oneway."},
      {route, u"Restrictions", u"", ""},
      {route, u"Accumulators", u"BannedTurns", "no cost attribute \"BannedTurns\""},
      {route, u"TQ_FUNC_APPLY_TRAVEL_MODE", u"Walking", "no travel mode \"Walking\". It has Driving Distance, Driving Time."},
      {route, u"TQ_FUNC_APPLY_TRAVEL_MODE", u"driving distance", ""},
      {area, u"ExclusionSources", u"Turns", "no source of edges \"Turns\". It has Streets."},
      {area, u"ExclusionSources", u"Streets", ""},
  };
  for (const auto& [helper, key, written, complaint] : cases) {
    SCOPED_TRACE(ToUtf8(Concat(key, u" = ", written.ToText())));
    const Variant before = Read(helper, key);
    const HRESULT result = helper->SetProperty(key, written);
    if (complaint.empty()) {
      EXPECT_EQ(result, S_OK);
      continue;
    }
    EXPECT_EQ(result, E_INVALIDARG);
    EXPECT_THAT(ToUtf8(DescribeFailure(result)), testing::HasSubstr(complaint));
    EXPECT_TRUE(Read(helper, key) == before);
  }
  // The accepted names were written in lower case, yet the readings have the spelling of the
  // network.
  EXPECT_EQ(Read(route, u"Impedance").Text(), u"Meters");
  EXPECT_EQ(Read(route, u"TravelMode").Object<ITravelMode>()->Mode().name, u"Driving Distance");
}

TEST_F(LayerProperties, ShowTheUsageOfARestrictionAsKeywords) {
  // Must come before Make, so that the layer is created with the additional parameter. The first
  // attribute is Minutes, as the names below confirm.
  town_.Definition().attributes.front().parameters = {{u"Factor", ParameterUsage::General, VT_R8, 1.3}};
  const ComPtr<IAnalysisContext> analysis = Make();
  const Helper helper = BoundTo(analysis);
  ComPtr<IStringArray> names;
  Must(helper->GetAttributeNames(kParametersGroup, &names));
  // Only attributes that have parameters are listed. Meters has none, so asking for its parameters
  // gives S_FALSE, while writing a parameter that Oneway does not have is an error.
  EXPECT_EQ(names->Items(), (StringArray{u"Minutes", u"Oneway"}));
  EXPECT_EQ(helper->GetParameterNames(kParametersGroup, u"Meters", &names), S_FALSE);
  EXPECT_EQ(helper->SetParameterValue(kParametersGroup, u"Oneway", u"Factor", 1), E_INVALIDARG);

  // The solver stores a number where the helper shows a keyword: "prefer_low" is stored as 0.8 and
  // read as PREFER_LOW. A number without a keyword, such as 3.0, is read as it is, and an empty
  // variant is stored as null.
  const struct {
    StringView attribute, parameter;
    Variant written, stored, read;
  } cases[] = {
      {u"Oneway", u"Strength", u"prefer_low", 0.8, u"PREFER_LOW"},
      {u"Oneway", u"Strength", 3.0, 3.0, 3.0},
      {u"Oneway", u"Strength", Variant(), Variant::Null(), Variant::Null()},
      {u"Minutes", u"Factor", 5.0, 5.0, 5.0},
  };
  // Opened once before the writes, so the checks in the loop also show that the helper changes the
  // solver of this very context and not a copy.
  ComPtr<INetworkContext> context;
  Must(analysis->OpenContext(&context));
  for (const auto& [attribute, parameter, written, stored, read] : cases) {
    Variant value;
    Must(helper->SetParameterValue(kParametersGroup, attribute, parameter, written));
    Must(helper->GetParameterValue(kParametersGroup, attribute, parameter, &value));
    EXPECT_TRUE(context->Solver()->Settings().FindAttributeParameter(attribute, parameter)->value == stored);
    EXPECT_TRUE(value == read) << ToUtf8(value.ToText());
  }
}

TEST_F(LayerProperties, LeadToThoseOfTheDirections) {
  Variant none;
  // A service area layer has no directions to offer, which is answered with S_FALSE and not an
  // error.
  EXPECT_EQ(BoundTo(Make(u"MakeServiceAreaAnalysisLayer"))->GetProperty(kDirectionsPropertiesKey, &none), S_FALSE);

  const Helper directions = Read(BoundTo(Make()), kDirectionsPropertiesKey).Object<ITQSolverPropertiesHelperImpl>();
  // The steps share one helper, so the last column is the state after all the writes so far. A
  // success does not prove a change: the number 9 leaves Feet in place and SupportedLanguages
  // stays en. Feet also remains after Inches, which fails with E_FAIL where other unsuitable
  // values give E_INVALIDARG. A key in the wrong case gives S_FALSE and reads as empty.
  const struct {
    StringView key;
    Variant written;
    HRESULT result;
    StringView read;
  } steps[] = {
      {u"LengthUnits", u"feet", S_OK, u"Feet"},
      {u"LengthUnits", u"Inches", E_FAIL, u"Feet"},
      {u"LengthUnits", 9, S_OK, u"Feet"},
      {u"lengthunits", u"Yards", S_FALSE, u""},
      {u"OutputType", u"summaryonly", S_OK, u"SUMMARYONLY"},
      {u"TimeAttribute", u"Minutes", S_OK, u"Minutes"},
      {u"TimeAttribute", u"", E_INVALIDARG, u"Minutes"},
      {u"TimeAttribute", u"Meters", E_INVALIDARG, u"Minutes"},
      {u"Language", u"tlh", E_INVALIDARG, u"en"},
      {u"StyleName", kWalkingStyle, S_OK, kWalkingStyle},
      {u"SupportedLanguages", u"tlh", S_OK, u"en"},
      {u"OutputSpatialReference", u"4326", E_INVALIDARG, u""},
  };
  for (const auto& [key, written, result, read] : steps) {
    EXPECT_EQ(directions->SetProperty(key, written), result) << ToUtf8(key);
    EXPECT_EQ(ToUtf8(Read(directions, key).Text()), ToUtf8(read)) << ToUtf8(key);
  }
}

// Stands in for the host's service and keeps each report as one line of text. The id and both
// names run together, so a context of 7, a and b starts the line with 7ab, followed by the
// subject, the key and the value.
struct ChangeRecorder final : ComObject<IPropertyChangeService> {
  HRESULT ReportChange(const PropertyChange& change) override {
    const bool of_solver = change.subject == PropertyChange::Subject::Solver;
    heard.push_back(ToUtf8(Concat(ToString(change.id), change.name, change.name2,
                                  of_solver ? u" solver " : u" directions ", change.key, u"=", change.value.Text())));
    return S_OK;
  }

  std::vector<std::string> heard;
};

TEST_F(LayerProperties, AreReportedOnlyWhileThereIsAService) {
  const ComPtr<IAnalysisContext> analysis = Make();
  const Helper helper = BoundTo(analysis);
  EXPECT_EQ(helper->SetServiceContext(1, u"a", u"b", analysis.Get()), S_OK) << "The host has a service of its own.";

  const auto recorder = MakeObject<ChangeRecorder>();
  // Registering hands back the maker that was there before, which is kept so that it can be put
  // back. The new maker holds the recorder by reference, so the recorder must outlive the
  // registration.
  const ObjectMaker usual =
      RegisterHostClass(clsid::kPropertyChangeService, [&] { return ComPtr<IUnknown>(recorder); });
  // Runs on leaving the test, also after an early exit, so later tests find the usual service.
  // Being declared after the recorder, it is destroyed first, while the recorder still exists.
  const ScopeExit restore([&] { RegisterHostClass(clsid::kPropertyChangeService, usual); });
  // The recorder has to be registered by now, because this call connects the helper to the
  // service.
  Must(helper->SetServiceContext(7, u"a", u"b", analysis.Get()));
  // Fetched after the context is set, so the directions helper reports under the same id and names
  // without a call of its own.
  const Helper directions = Read(helper, kDirectionsPropertiesKey).Object<ITQSolverPropertiesHelperImpl>();
  helper->SetProperty(u"UTurns", u"NO_UTURNS");
  // A refused value must not be reported, and so it is missing from the list at the end.
  helper->SetProperty(u"UTurns", u"refused");
  directions->SetProperty(u"LengthUnits", u"Feet");

  // An empty maker leaves the host without a service. Setting a context then fails, but the
  // properties can still be written.
  RegisterHostClass(clsid::kPropertyChangeService, {});
  EXPECT_EQ(directions->SetServiceContext(8, u"c", u"d", analysis.Get()), E_UNEXPECTED);
  EXPECT_EQ(directions->SetProperty(u"LengthUnits", u"Yards"), S_OK);
  // Yards is not in the list: after the failed call for context 8 the directions helper no longer
  // reports to the recorder it had before.
  EXPECT_EQ(recorder->heard,
            (std::vector<std::string>{"7ab solver UTurns=NO_UTURNS", "7ab directions LengthUnits=Feet"}));
}

}  // namespace
}  // namespace trellion
