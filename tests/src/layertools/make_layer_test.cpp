/*
 * Runs the tools that make analysis layers, in their older and newer forms, and checks the
 * settings that the stored layer ends up with. The fixture turns a kind of layer and a few
 * arguments into a full command on a town of one street, then opens the stored layer "L" and hands
 * back its solver's settings. Most tests go through this path; others look at the messages of a
 * refused run, at the workspace, or at the tool object itself. Tests that change the network's
 * definition do so before their first run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/api/catalog.h"
#include "host/api/gp_function.h"
#include "tests/support/command_process.h"
#include "tests/support/sample_tables.h"
#include "tests/support/stored_layer.h"
#include "trellion/class_ids.h"
#include "trellion/property_helpers.h"

namespace trellion {
namespace {

using testing::ElementsAre;

// The text is made from the same value, so a test can pass the text to a tool and compare the
// stored time with the date. It ends in whole seconds, which lets a test append a fraction or an
// offset to it.
constexpr Date kMorning{47490.375};
const String kMorningText = ToIsoText(kMorning);

class MakeLayer : public testing::Test {
 protected:
  // Many tests make "L" several times, and each new layer has to replace the last.
  MakeLayer() { town_.options.overwrite = true; }

  /// Runs "Make<kind>Layer" for the layer "L". An older tool gets the impedance "Minutes" unless another is given.
  ToolRun Run(const String& kind, StringArray arguments = {}) {
    // The ending of the kind decides the names of the arguments: "RouteAnalysis" is given
    // network_data_source and layer_name, "Route" in_network_dataset and
    // out_network_analysis_layer.
    const bool is_newer = kind.ends_with(u"Analysis");
    const String impedance = kind == u"VehicleRoutingProblem" ? u"time_impedance=" : u"impedance_attribute=";
    // Looks at the first argument alone, so a test that gives its own impedance must put it first.
    // Further back it would not be seen, and Minutes would be added as a second value.
    if (!is_newer && (arguments.empty() || !arguments[0].starts_with(impedance)))
      arguments.push_back(impedance + u"Minutes");
    arguments.push_back((is_newer ? u"network_data_source=" : u"in_network_dataset=") + town_.NetworkPath());
    arguments.push_back(is_newer ? u"layer_name=L" : u"out_network_analysis_layer=L");
    return town_.Run(u"Make" + kind + u"Layer", arguments);
  }

  /// The settings of the layer as it was stored.
  template <class KindSettings>
  KindSettings Make(const String& kind, StringArray arguments = {}) {
    // A failed run is reported but does not end the function, which then reads whatever layer is
    // stored under "L".
    const ToolRun run = Run(kind, std::move(arguments));
    EXPECT_TRUE(run.Succeeded()) << run;
    const auto solver = StoredContext(town_, u"L")->Solver();
    // The settings common to all solvers go to shared_ as a side effect, and each call overwrites
    // them. Checks on shared_ therefore have to follow the Make they are about.
    shared_ = solver->Settings();
    // KindSettings must be the type that belongs to the kind, since SettingsOf gives null for
    // another and the pointer is dereferenced here. The settings are copied out while the solver
    // is still held.
    return *SettingsOf<KindSettings>(*solver);
  }

  // Gives the network a hierarchy attribute and lets the first travel mode use it. The 4 becomes
  // the second of the two level maxima that a layer takes from the network.
  void AddHierarchy() {
    town_.Definition().attributes.push_back({u"Rank", AttributeUsage::Hierarchy, AttributeDataType::Integer});
    town_.Definition().secondary_roads_up_to = 4;
    town_.Definition().travel_modes[0].use_hierarchy = true;
  }

  Town town_{"A---B"};
  SolverSettings shared_;
};

TEST_F(MakeLayer, RouteWithATravelMode) {
  auto route = Make<RouteSettings>(u"RouteAnalysis");
  // No travel mode was given, so the network's default applies.
  EXPECT_EQ(shared_.travel_mode->name, u"Driving Time");
  EXPECT_FALSE(route.find_best_sequence || route.start_time || shared_.time.is_utc);
  EXPECT_TRUE(town_.OpenTable(u"L/DirectionPoints"));

  // Names and keywords are given here in cases of their own: "driving distance" finds Driving
  // Distance, and "preserve_last" is accepted as a keyword.
  route = Make<RouteSettings>(
      u"RouteAnalysis", {u"travel_mode=driving distance", u"sequence=preserve_last", u"time_of_day=" + kMorningText,
                         u"time_zone=UTC", u"line_shape=STRAIGHT_LINES", u"accumulate_attributes=Minutes"});
  // Keeping the last stop still means finding the best sequence; only the first stop is then free
  // to move.
  EXPECT_TRUE(route.find_best_sequence && !route.preserve_first_stop && route.preserve_last_stop);
  EXPECT_EQ(route.start_time, kMorning);
  EXPECT_EQ(route.line_shape, LineShapeCode::Straight);
  EXPECT_TRUE(shared_.time.is_utc);
  EXPECT_EQ(shared_.u_turns, UTurnPolicy::Never);
  // The impedance comes first, here Meters from the travel mode, followed by the accumulated
  // Minutes.
  EXPECT_THAT(shared_.ReportedAttributes(), ElementsAre(u"Meters", u"Minutes"));
  EXPECT_NE(town_.OpenTable(u"L/Routes")->FindField(u"Total_Minutes"), kNoField);
}

TEST_F(MakeLayer, TakesATravelModeAsTextAndRefusesOneThatDoesNotFitTheNetwork) {
  const auto with_impedance = [](const String& name) {
    return u"travel_mode=" + MakeTravelMode({.name = u"Own", .impedance = name})->ToText();
  };
  Make<RouteSettings>(u"RouteAnalysis", {with_impedance(u"Meters")});
  EXPECT_EQ(shared_.impedance, u"Meters");
  // A travel mode given as text is taken as it stands: it lists no restrictions, so none are
  // filled in from the network.
  EXPECT_TRUE(shared_.restrictions.empty());

  const ToolRun run = Run(u"RouteAnalysis", {with_impedance(u"Furlongs")});
  ASSERT_TRUE(run.Find(message::kSolverRefusedValue)) << run;
  EXPECT_EQ(run.Find(message::kSolverRefusedValue)->parameter_name, u"travel_mode");
  // The refused run left the earlier layer in place, although overwriting is allowed.
  EXPECT_EQ(StoredContext(town_, u"L")->Solver()->Settings().impedance, u"Meters");
}

TEST_F(MakeLayer, OlderToolsTakeTheDefaultsOfTheNetworkAndKeepWhatIsGiven) {
  AddHierarchy();
  town_.Definition().travel_modes[0].u_turns = UTurnPolicy::AtDeadEnds;
  Make<RouteSettings>(u"Route");
  // The older tool is given no travel mode, yet its restrictions, U-turn policy and hierarchy come
  // from the network's defaults.
  EXPECT_THAT(shared_.restrictions, ElementsAre(u"Oneway", u"BannedTurns"));
  EXPECT_EQ(shared_.u_turns, UTurnPolicy::AtDeadEnds);
  EXPECT_TRUE(shared_.hierarchy.use && shared_.hierarchy.levels_from_network);
  EXPECT_THAT(shared_.hierarchy.level_maxima, ElementsAre(1, 4));

  // Meters stands first so that the fixture does not add Minutes. The other arguments each go
  // against a default that the run above has just shown.
  const auto route = Make<RouteSettings>(
      u"Route", {u"impedance_attribute=Meters", u"time_windows=USE_TIMEWINDOWS", u"ordering_type=PRESERVE_FIRST",
                 u"UTurn_policy=NO_UTURNS", u"restriction_attribute_name=Oneway", u"hierarchy=NO_HIERARCHY",
                 u"hierarchy_settings=3 7", u"output_path_shape=TRUE_LINES_WITHOUT_MEASURES"});
  EXPECT_FALSE(route.use_time_windows) << "they need a time impedance";
  EXPECT_TRUE(route.preserve_first_stop && !route.preserve_last_stop);
  EXPECT_EQ(route.line_shape, LineShapeCode::AlongNetwork);
  EXPECT_THAT(shared_.restrictions, ElementsAre(u"Oneway"));
  EXPECT_EQ(shared_.u_turns, UTurnPolicy::Never);
  EXPECT_FALSE(shared_.hierarchy.use || shared_.hierarchy.levels_from_network);
  // The levels are kept even though the hierarchy is switched off, and no longer count as coming
  // from the network.
  EXPECT_THAT(shared_.hierarchy.level_maxima, ElementsAre(3, 7));
  // With no hierarchy argument the network's default turns the hierarchy on, so the levels are
  // used and there is nothing to warn about.
  const ToolRun run = Run(u"Route", {u"hierarchy_settings=3 7"});
  EXPECT_TRUE(run.Succeeded() && !run.Find(message::kValueNotUsed)) << run;
}

TEST_F(MakeLayer, HierarchyLevelsWithoutAHierarchyHaveNoEffectWhateverTheyAre) {
  // On a network with a hierarchy "3 2" is refused with 30032, because the second level lies below
  // the first. Here no hierarchy exists, so both texts get the same warning and the run succeeds.
  for (const String levels : {u"3 7", u"3 2"}) {
    const ToolRun run = Run(u"Route", {u"hierarchy_settings=" + levels});
    ASSERT_TRUE(run.Succeeded()) << run;
    ASSERT_TRUE(run.Find(message::kValueNotUsed)) << run;
    EXPECT_EQ(run.Find(message::kValueNotUsed)->parameter_name, u"hierarchy_settings");
    // Copied by value, because the context and solver that it is read from are temporaries that
    // end with this statement.
    const HierarchySettings hierarchy = StoredContext(town_, u"L")->Solver()->Settings().hierarchy;
    EXPECT_TRUE(hierarchy.levels_from_network) << ToUtf8(levels);
  }
}

TEST_F(MakeLayer, TheTimeOfDayMeansWhatEachToolSays) {
  using enum TimeOfDayUsage;
  // Each tool says in its own argument whether the time is a start or an end. The cost matrix
  // tools have no such argument here, so they get a cutoff left at "#" to fill the column. The
  // same direction can mean different things: travel to the facilities ends at the given time for
  // a service area, but starts at it for a location-allocation.
  const std::tuple<String, String, TimeOfDayUsage> cases[] = {
      {u"ClosestFacilityAnalysis", u"time_of_day_usage=END_TIME", EndTime},
      {u"ClosestFacility", u"time_of_day_usage=#", StartTime},
      {u"ClosestFacility", u"time_of_day_usage=END_TIME", EndTime},
      {u"ODCostMatrixAnalysis", u"cutoff=#", StartTime},
      {u"ODCostMatrix", u"default_cutoff=#", StartTime},
      {u"ServiceAreaAnalysis", u"travel_direction=TO_FACILITIES", EndTime},
      {u"ServiceArea", u"travel_from_to=TRAVEL_TO", EndTime},
      {u"LocationAllocationAnalysis", u"travel_direction=FROM_FACILITIES", StartTime},
      {u"LocationAllocation", u"loc_alloc_from_to=DEMAND_TO_FACILITY", StartTime},
      // No direction is the solver's, away from the facilities.
      {u"ServiceAreaAnalysis", u"travel_direction=", StartTime},
      {u"LocationAllocationAnalysis", u"travel_direction=", StartTime},
  };
  for (const auto& [kind, argument, usage] : cases) {
    const ToolRun run = Run(kind, {u"time_of_day=" + kMorningText, argument});
    ASSERT_TRUE(run.Succeeded()) << run;
    const TimeSettings time = StoredContext(town_, u"L")->Solver()->Settings().time;
    EXPECT_TRUE(time.usage == usage && time.time_of_day == kMorning) << ToUtf8(kind + u" " + argument);
  }

  // What the text of a time gives beyond the time of day is told: an offset from UTC, or a fraction of a millisecond.
  const std::tuple<String, message::Code, String, String> told[] = {
      {kMorningText + u"-03:00", message::kTimeOffsetDropped, u"at UTC-03:00, and was read as the time of day it gives",
       kMorningText},
      {kMorningText + u"Z", message::kTimeOffsetDropped, u"at UTC+00:00", kMorningText},
      {kMorningText + u".0006", message::kTimeFinerThanMillisecond, u"to the nearest one, as " + kMorningText + u".001",
       kMorningText + u".001"},
      {kMorningText + u".0006+01:00", message::kTimeOffsetDroppedAndRounded,
       u"at UTC+01:00 and to a fraction of a millisecond, and was read as the time of day it gives, without the "
       u"offset, to the nearest millisecond, as " +
           kMorningText + u".001",
       kMorningText + u".001"},
  };
  for (const auto& [text, code, words, read] : told) {
    const ToolRun run = Run(u"ClosestFacilityAnalysis", {u"time_of_day=" + text});
    ASSERT_TRUE(run.Succeeded()) << run;
    EXPECT_EQ(ToIsoText(StoredContext(town_, u"L")->Solver()->Settings().time.time_of_day), read);
    ASSERT_TRUE(run.Find(code)) << run;
    EXPECT_EQ(run.Find(code)->parameter_name, u"time_of_day");
    EXPECT_NE(run.Find(code)->text.find(words), String::npos) << run;
  }

  // Without a time of day, no usage has anything to use, and the user is told.
  for (const auto& [kind, code] : {std::pair{u"ClosestFacility", message::kValueChanged},
                                   std::pair{u"ClosestFacilityAnalysis", message::kValueNotUsed}}) {
    const ToolRun run = Run(kind, {u"time_of_day_usage=END_TIME"});
    ASSERT_TRUE(run.Succeeded()) << run;
    EXPECT_EQ(StoredContext(town_, u"L")->Solver()->Settings().time.usage, NotUsed) << ToUtf8(kind);
    ASSERT_TRUE(run.Find(code)) << run;
    EXPECT_EQ(run.Find(code)->parameter_name, u"time_of_day_usage");
  }
}

TEST_F(MakeLayer, CutoffsAndCounts) {
  // The older and the newer tool name these arguments differently, but both must lead to the same
  // settings.
  for (const auto& [kind, arguments] :
       {std::pair<String, StringArray>{
            u"ClosestFacilityAnalysis",
            {u"travel_direction=FROM_FACILITIES", u"cutoff=7.5", u"number_of_facilities_to_find=3"}},
        {u"ClosestFacility",
         {u"travel_from_to=TRAVEL_FROM", u"default_cutoff=7.5", u"default_number_facilities_to_find=3"}}}) {
    const auto closest = Make<ClosestFacilitySettings>(kind, arguments);
    EXPECT_TRUE(closest.direction == TravelDirection::FromFacilities && closest.cutoff == 7.5 &&
                closest.facility_count == 3);
    // Neither call gave a time of day, so there is nothing for a usage to apply to.
    EXPECT_EQ(shared_.time.usage, TimeOfDayUsage::NotUsed);
  }
  auto matrix =
      Make<CostMatrixSettings>(u"ODCostMatrixAnalysis", {u"number_of_destinations_to_find=2", u"line_shape=NO_LINES"});
  // A cutoff that is not given stays empty and is not stored as zero; the same holds for the
  // number of destinations below.
  EXPECT_TRUE(!matrix.cutoff && matrix.destination_count == 2 && matrix.line_shape == LineShapeCode::None);
  matrix = Make<CostMatrixSettings>(u"ODCostMatrix", {u"default_cutoff=4"});
  EXPECT_TRUE(matrix.cutoff == 4 && !matrix.destination_count && matrix.line_shape == LineShapeCode::Straight);
}

TEST_F(MakeLayer, ServiceAreaBreaksFollowTheImpedanceUnlessTheyAreGiven) {
  // The default breaks depend on the impedance, larger for Meters than for Minutes. The newer tool
  // keeps given cutoffs in the order typed, so "250;50" stays as it is. The older one reads "2,5"
  // as 2.5, takes 5 and 5.0 as one break, skips the double blank and sorts, which gives 2.5, 5,
  // 10.
  const std::tuple<String, StringArray, std::vector<double>> cases[] = {
      {u"ServiceAreaAnalysis", {}, {5, 10, 15}},
      {u"ServiceAreaAnalysis", {u"travel_mode=Driving Distance"}, {1000, 2000, 5000}},
      {u"ServiceAreaAnalysis", {u"travel_mode=Driving Distance", u"cutoffs=250;50"}, {250, 50}},
      {u"ServiceArea", {}, {5, 10, 15}},
      {u"ServiceArea", {u"impedance_attribute=Meters"}, {1000, 2000, 5000}},
      {u"ServiceArea", {u"impedance_attribute=Meters", u"default_break_values=5 10 15"}, {5, 10, 15}},
      {u"ServiceArea", {u"default_break_values=10  5 5.0 2,5"}, {2.5, 5, 10}},
  };
  for (const auto& [kind, arguments, breaks] : cases)
    EXPECT_EQ(Make<ServiceAreaSettings>(kind, arguments).breaks, breaks) << ToUtf8(kind + Join(arguments, u" "));

  // A comma is a decimal point, and the user is told so.
  for (const auto& [typed, read] : {std::pair(u"5,10", u"5.1"), std::pair(u"1,000 2", u"1")}) {
    const ToolRun run = Run(u"ServiceArea", {Concat(u"default_break_values=", typed)});
    ASSERT_TRUE(run.Find(message::kBreakWithComma)) << run;
    EXPECT_EQ(run.Find(message::kBreakWithComma)->inserts, (StringArray{DelimitedList(typed, u' ')[0], read}));
  }

  // Of equal values, the text that sorts first is kept.
  for (const auto& [typed, kept] : {std::pair(u"10 10.0 5", u"5 10.0"), std::pair(u"5.0 3 5", u"3 5.0")}) {
    const ToolRun run = Run(u"ServiceArea", {Concat(u"default_break_values=", typed)});
    ASSERT_TRUE(run.Find(message::kValueChanged)) << run;
    EXPECT_EQ(run.Find(message::kValueChanged)->inserts, (StringArray{typed, kept}));
  }
}

TEST_F(MakeLayer, ServiceAreaShapes) {
  // The first travel mode now uses the hierarchy, so finding it off below is the tools' doing and
  // not the network's.
  AddHierarchy();
  auto area = Make<ServiceAreaSettings>(
      u"ServiceAreaAnalysis", {u"polygon_detail=HIGH", u"geometry_at_overlaps=DISSOLVE", u"geometry_at_cutoffs=DISKS",
                               u"polygon_trim_distance=2 Feet", u"exclude_sources_from_polygon_generation=Streets"});
  EXPECT_FALSE(shared_.hierarchy.use) << "the detail holds over the travel mode";
  // DISSOLVE merges the polygons and rules out overlap; DISKS turns the rings off.
  EXPECT_TRUE(area.polygons == PolygonDetail::Detailed && area.merge_polygons && !area.overlap_polygons && !area.rings);
  EXPECT_EQ(area.trim_distance, (Distance{2, LinearUnits::Feet}));
  EXPECT_THAT(area.excluded_sources, ElementsAre(u"Streets"));

  area = Make<ServiceAreaSettings>(u"ServiceAreaAnalysis", {u"output_type=LINES", u"geometry_at_overlaps=SPLIT"});
  // For output that is lines only, SPLIT is about the lines: they do not overlap, and no polygons
  // are made.
  EXPECT_TRUE(area.polygons == PolygonDetail::None && area.line_shape == LineShapeCode::AlongNetworkWithMeasures &&
              !area.overlap_lines);

  area = Make<ServiceAreaSettings>(
      u"ServiceArea", {u"merge=NO_OVERLAP", u"line_type=TRUE_LINES", u"split=NO_SPLIT", u"polygon_trim=NO_TRIM_POLYS"});
  EXPECT_FALSE(area.merge_polygons || area.overlap_polygons || area.split_lines_at_breaks || area.trim_polygons ||
               shared_.hierarchy.use);
  // NO_OVERLAP concerns the polygons alone in this tool: the lines may still overlap. The polygons
  // also remain rings, as no other type was asked for.
  EXPECT_TRUE(area.line_shape == LineShapeCode::AlongNetwork && area.overlap_lines && area.rings);
}

TEST_F(MakeLayer, AllocationTakesOnlyTheNumbersThatItsProblemUses) {
  // Reaching a market share finds the number of facilities by itself, so the 0 is ignored, not
  // refused, and 1 remains. The capacity 9 is ignored too, while the share of 100 is accepted as
  // given.
  auto sites = Make<LocationAllocationSettings>(
      u"LocationAllocationAnalysis",
      {u"problem_type=TARGET_MARKET_SHARE", u"number_of_facilities_to_find=0", u"decay_function_type=POWER",
       u"decay_function_parameter_value=2", u"target_market_share=100", u"capacity=9"});
  EXPECT_EQ(sites.problem, AllocationProblem::TargetMarketShare);
  // The count is multiplied by 1.0 because a braced list of doubles does not accept an integer
  // variable without a conversion.
  EXPECT_THAT((std::vector<double>{1.0 * sites.facility_count, sites.decay_parameter, sites.target_market_share,
                                   sites.capacity}),
              ElementsAre(1, 2, 100, 1));

  // This problem uses the capacity and the number of facilities. No transformation that needs a
  // parameter is chosen, so the 0 is ignored and the parameter stays 1; with POWER the same 0 is
  // refused with 30077.
  sites = Make<LocationAllocationSettings>(
      u"LocationAllocation",
      {u"loc_alloc_from_to=DEMAND_TO_FACILITY", u"loc_alloc_problem_type=MAXIMIZE_CAPACITATED_COVERAGE",
       u"number_facilities_to_find=4", u"impedance_cutoff=6", u"impedance_parameter=0", u"default_capacity=9"});
  EXPECT_TRUE(sites.problem == AllocationProblem::MaximizeCapacitatedCoverage &&
              sites.direction == TravelDirection::ToFacilities && sites.cutoff == 6);
  EXPECT_THAT((std::vector<double>{1.0 * sites.facility_count, sites.decay_parameter, sites.target_market_share,
                                   sites.capacity}),
              ElementsAre(4, 1, 10, 9));
}

TEST_F(MakeLayer, VehicleRoutingHandsOverBothImpedances) {
  // A second time cost besides Minutes makes it visible that the tool takes the one it is given.
  town_.Definition().attributes.push_back(
      {u"Hours", AttributeUsage::Cost, AttributeDataType::Double, NetworkUnits::Hours});
  const auto fleet = Make<VehicleRoutingSettings>(
      u"VehicleRoutingProblem",
      {u"time_impedance=Hours", u"distance_impedance=Meters", u"time_units=Days", u"distance_units=Decimeters",
       u"default_date=" + kMorningText, u"capacity_count=2", u"time_window_factor=Low", u"excess_transit_factor=High"});
  EXPECT_THAT(shared_.ReportedAttributes(), ElementsAre(u"Hours", u"Meters"));
  EXPECT_TRUE(fleet.time_units == NetworkUnits::Days && fleet.distance_units == NetworkUnits::Decimeters);
  EXPECT_TRUE(fleet.default_date == kMorning && fleet.capacity_count == 2);
  // The factors are given as words and stored as numbers, Low as 0 and High as 10.
  EXPECT_TRUE(fleet.time_window_factor == 0 && fleet.excess_transit_factor == 10);
}

// A travel mode given in JSON that is valid JSON but no travel mode is told what is wrong with it, and not that it is
// not one of the modes' names.
TEST_F(MakeLayer, ADefinitionThatIsNoTravelModeIsToldWhatIsWrongWithIt) {
  const std::pair<StringView, StringView> cases[] = {
      {uR"({"foo": "bar"})", uR"(no travel mode: it has neither a "name" nor an "impedance".)"},
      {uR"({"name": 3})", uR"(no travel mode: its "name" must be text.)"},
      {uR"({"name": "A", "useHierarchy": "yes"})", uR"(no travel mode: its "useHierarchy" must be true or false.)"},
      {uR"({"name": "A", "uTurns": "SOMETIMES"})", uR"(its "uTurns" is "SOMETIMES", which is not one of: NO_UTURNS,)"},
      {uR"({"name": )", u"The value given is not valid JSON at character 10."},
      // The reader refuses an escape of half a pair of surrogates, which is no fault of the JSON's form.
      {uR"({"name": "A\ud800", "impedance": "Minutes"})",
       uR"(The value given holds, near character 18, an escape of half a pair of UTF-16 surrogates, such as \ud800 )"
       uR"(alone, which stands for no character. Give the whole pair, or the character itself.)"},
      {uR"({"name": "A", "impedance": "Minutes", "restrictionz": ["Oneway"]})",
       uR"(it has a member "restrictionz", which no travel mode has. Did you mean restrictions)"},
  };
  for (const auto& [definition, told] : cases) {
    const ToolRun run = Run(u"RouteAnalysis", {Concat(u"travel_mode=", definition)});
    const ToolMessage* complaint = run.Find(message::kNotInDomain);
    ASSERT_TRUE(complaint) << run;
    EXPECT_THAT(ToUtf8(complaint->text), testing::HasSubstr(ToUtf8(told))) << run;
    // Whatever the fault, the message closes with the names that could have been given instead.
    EXPECT_THAT(ToUtf8(complaint->text),
                testing::EndsWith(" Give a travel mode's definition, or one of: Driving Distance, Driving Time."))
        << run;
  }
}

// A travel mode without an impedance was told that the network has no cost attribute "".
TEST_F(MakeLayer, ATravelModeWithoutAnImpedanceIsToldSo) {
  const ToolRun run = Run(u"RouteAnalysis", {uR"(travel_mode={"name": "Walk"})"});
  const StringView told = u"The travel mode \"Walk\" names no impedance. Give it one of the network's cost attributes:";
  EXPECT_TRUE(std::ranges::any_of(run.messages, [&](const ToolMessage& message) {
    // Compares just the beginning, since the list of cost attributes that follows depends on the
    // network.
    return message.text.starts_with(told);
  })) << run;
}

// A value given at length, as from a file with travel_mode=@FILE, was repeated whole in the message about it.
TEST_F(MakeLayer, AMessageShortensTheValueThatItQuotes) {
  // The first part is exactly as long as a quotation may be, so the cut has to fall between the
  // last B and the first C.
  const String given(kLongestQuotedValue, u'B');
  const String more(5000, u'C');
  // The long text stands in turn for the whole value, a keyword, the name of an impedance and the
  // name of a member, each of which a message quotes.
  const StringArray cases[] = {
      {Concat(u"travel_mode=", given, more)},
      {Concat(u"travel_mode={\"name\": \"A\", \"uTurns\": \"", given, more, u"\"}")},
      {Concat(u"travel_mode={\"name\": \"A\", \"impedance\": \"", given, more, u"\"}")},
      {Concat(u"travel_mode={\"name\": \"A\", \"", given, more, u"\": 1}")},
  };
  for (const StringArray& arguments : cases) {
    const ToolRun run = Run(u"RouteAnalysis", arguments);
    ASSERT_FALSE(run.Succeeded()) << run;
    // The closing quotation mark is part of the search, so nothing may follow the three dots
    // within the quotation.
    const auto shows = [&](const String& text) { return text.find(given + u"...\"") != String::npos; };
    EXPECT_TRUE(std::ranges::any_of(run.messages, [&](const ToolMessage& told) { return shows(told.text); })) << run;
    for (const ToolMessage& told : run.messages) {
      EXPECT_EQ(told.text.find(more), String::npos) << ToUtf8(told.text.substr(0, 300));
      // The inserts are checked besides the text, since they carry the value on their own.
      for (const String& insert : told.inserts) EXPECT_EQ(insert.find(more), String::npos);
    }
  }
}

TEST_F(MakeLayer, RefusesBadValuesAndMakesNothing) {
  // Some cases need a hierarchy to be refused at all: without one, the levels "3 2" bring no more
  // than a warning.
  AddHierarchy();
  // The faulty argument stands first in each case, and any after it set up the conditions under
  // which it is faulty. A market share of 100.5, for example, matters only to the problem that
  // uses a share. An empty place in a list counts as a fault of its own, in the middle ("5;;10")
  // as at the end ("5;10;").
  const std::tuple<String, StringArray, int> cases[] = {
      {u"RouteAnalysis", {u"time_of_day=1969-12-31"}, 30093},
      {u"RouteAnalysis", {u"travel_mode=Flying"}, 800},
      {u"Route", {u"start_date_time=1900-01-07"}, 30093},
      {u"Route", {u"hierarchy_settings=3 2"}, 30032},
      {u"Route", {u"restriction_attribute_name=Minutes"}, 800},
      {u"ClosestFacilityAnalysis", {u"cutoff=0"}, 30057},
      {u"ClosestFacility", {u"default_number_facilities_to_find=0"}, 30057},
      {u"ODCostMatrixAnalysis", {u"number_of_destinations_to_find=0"}, 30057},
      {u"ODCostMatrix", {u"default_cutoff=-5"}, 30057},
      {u"ServiceAreaAnalysis", {u"travel_direction=SIDEWAYS"}, 800},
      {u"ServiceAreaAnalysis", {u"cutoffs=5;0"}, 30049},
      {u"ServiceAreaAnalysis", {u"cutoffs=5;;10"}, 30341},
      {u"ServiceAreaAnalysis", {u"cutoffs=5;10;"}, 30341},
      {u"ServiceAreaAnalysis", {u"polygon_trim_distance=0 Meters"}, 30057},
      {u"ServiceAreaAnalysis", {u"geometry_at_overlaps=DISSOLVE", u"output_type=LINES"}, 800},
      {u"ServiceArea", {u"default_break_values=5 x"}, 30043},
      {u"ServiceArea", {u"line_type=TRUE_LINES", u"hierarchy=USE_HIERARCHY"}, 30097},
      {u"ServiceArea", {u"poly_trim_value=0 Meters"}, 30163},
      {u"LocationAllocationAnalysis", {u"target_market_share=100.5", u"problem_type=TARGET_MARKET_SHARE"}, 30078},
      {u"LocationAllocation", {u"impedance_parameter=0", u"impedance_transformation=POWER"}, 30077},
      {u"VehicleRoutingProblem", {u"time_impedance=Meters"}, 800},
      {u"VehicleRoutingProblem", {u"capacity_count=0"}, 30057},
  };
  for (const auto& [kind, arguments, code] : cases) {
    const ToolRun run = Run(kind, arguments);
    const ToolMessage* complaint = run.Find(static_cast<message::Code>(code));
    // The code alone is not enough: the message must also name the parameter that the first
    // argument sets.
    EXPECT_TRUE(complaint && arguments[0].starts_with(complaint->parameter_name + u"=")) << ToUtf8(arguments[0]) << run;
  }
  // Checked once after all the runs, as a layer from any of them would still be listed.
  EXPECT_TRUE(town_.Utilities()->MapLayerNames().empty());
}

TEST_F(MakeLayer, AnEmptyValueTakesTheDefaultQuietly) {
  // An empty impedance still begins with the argument's name, so the fixture adds no Minutes of
  // its own, and the value found below was chosen by the tool.
  const std::pair<String, String> cases[] = {
      {u"Route", u"impedance_attribute="},          {u"ClosestFacility", u"impedance_attribute="},
      {u"ServiceArea", u"impedance_attribute="},    {u"ODCostMatrix", u"impedance_attribute="},
      {u"LocationAllocation", u"impedance_attribute="}, {u"ServiceArea", u"poly_trim_value="},
      {u"ServiceArea", u"polygon_type="},           {u"ServiceArea", u"line_type="},
      {u"ServiceAreaAnalysis", u"polygon_trim_distance="},
  };
  for (const auto& [kind, argument] : cases) {
    const ToolRun run = Run(kind, {argument});
    ASSERT_TRUE(run.Succeeded()) << ToUtf8(kind + u" " + argument) << run;
    EXPECT_FALSE(run.Find(message::kValueChanged)) << ToUtf8(kind + u" " + argument) << run;
    const auto solver = StoredContext(town_, u"L")->Solver();
    EXPECT_EQ(solver->Settings().impedance, u"Minutes") << ToUtf8(kind);
    // The pointer is null for the kinds that are no service area, which skips the checks on
    // polygons for them.
    if (const auto* area = SettingsOf<ServiceAreaSettings>(*solver)) {
      EXPECT_EQ(area->trim_distance, (Distance{100, LinearUnits::Meters})) << ToUtf8(kind);
      EXPECT_EQ(area->polygons, ServiceAreaSettings().polygons) << ToUtf8(kind);
    }
  }
}

TEST_F(MakeLayer, AKeywordLeftEmptyKeepsTheSolversDefault) {
  // Each row pairs a tool's parameter with the solver property that it sets, and with the class of
  // the solver whose default is expected.
  const struct {
    String kind, parameter;
    StringView key;
    Guid solver;
  } cases[] = {
      {u"Route", u"UTurn_policy", u"UTurns", clsid::kRouteSolver},
      {u"Route", u"ordering_type", u"OrderingType", clsid::kRouteSolver},
      {u"Route", u"output_path_shape", u"RoutesShape", clsid::kRouteSolver},
      {u"ClosestFacility", u"travel_from_to", u"TravelDirection", clsid::kClosestFacilitySolver},
      {u"ODCostMatrix", u"output_path_shape", u"ODLinesShape", clsid::kODCostMatrixSolver},
      {u"ServiceArea", u"travel_from_to", u"TravelDirection", clsid::kServiceAreaSolver},
      {u"LocationAllocation", u"loc_alloc_problem_type", u"ProblemType", clsid::kLocationAllocationSolver},
      {u"LocationAllocation", u"impedance_transformation", u"ImpedanceTransformation",
       clsid::kLocationAllocationSolver},
      {u"VehicleRoutingProblem", u"time_units", u"TimeFieldUnits", clsid::kVehicleRoutingProblemSolver},
      {u"ClosestFacilityAnalysis", u"travel_direction", u"TravelDirection", clsid::kClosestFacilitySolver},
      {u"ServiceAreaAnalysis", u"travel_direction", u"TravelDirection", clsid::kServiceAreaSolver},
      {u"LocationAllocationAnalysis", u"problem_type", u"ProblemType", clsid::kLocationAllocationSolver},
  };
  const auto read = [](INetworkSolver* solver, StringView key) {
    const auto helper = Create<ITQSolverPropertiesHelperImpl>(clsid::kTQSolverPropertiesHelper);
    // The helper has to be given the solver before a property is asked of it. The value is
    // compared as text, so one function serves all the keys.
    Must(helper->Initialize(solver));
    Variant value;
    Must(helper->GetProperty(key, &value));
    return value.ToText();
  };
  for (const auto& [kind, parameter, key, solver] : cases) {
    const ToolRun run = Run(kind, {parameter + u"="});
    ASSERT_TRUE(run.Succeeded()) << ToUtf8(parameter) << run;
    // The expected value is read from a newly created solver and not written out here, so a
    // changed default in the solver needs no change in this test. Both solvers are temporaries
    // that last until the comparison is done.
    EXPECT_EQ(read(StoredContext(town_, u"L")->Solver().Get(), key),
              read(Create<INetworkSolver>(solver).Get(), key))
        << ToUtf8(kind + u" " + parameter);
  }
}

TEST_F(MakeLayer, BlamesOnlyTheNetworkWhenThatIsMistyped) {
  // The impedance is valid for the real network but can't be looked up in one that does not exist.
  // One message must be all, with no complaint about Minutes.
  const ToolRun run = town_.Run(u"MakeRouteLayer", {u"in_network_dataset=Raods", u"impedance_attribute=Minutes"});
  EXPECT_TRUE(run.Find(message::kDoesNotExist) && run.messages.size() == 1) << run;
}

TEST_F(MakeLayer, WithNoWorkspaceSaysOnlyThatThereIsNone) {
  // The network's path is asked for while the options still name a workspace, which the next line
  // takes away.
  town_.NetworkPath();
  town_.options.workspace.clear();
  const ToolRun run = Run(u"RouteAnalysis");
  EXPECT_FALSE(run.Succeeded());
  ASSERT_EQ(run.messages.size(), 1u) << run;
  EXPECT_EQ(run.messages[0].code, message::kNoOutputWorkspace) << run;
}

TEST_F(MakeLayer, RefusesAFolderForTheWorkspaceSinceTheNextCommandWouldNotFindTheLayer) {
  town_.NetworkPath();
  const String scratch = town_.Path(u"scratch.gdb");
  // The scratch geodatabase must be absent to begin with, or finding it absent after a run would
  // prove nothing.
  ASSERT_FALSE(PathExists(scratch));
  // ASSERT returns from this function alone, so the loop below goes on to the next kind after a
  // failure.
  const auto refuses = [&](const String& kind, const String& folder) {
    const ToolRun run = Run(kind);
    const ToolMessage* refusal = run.Find(message::kFolderKeepsNoLayers);
    ASSERT_TRUE(refusal && !run.Succeeded()) << ToUtf8(kind) << run;
    EXPECT_EQ(refusal->inserts, StringArray{folder});
    // Its classes are not left behind in the scratch geodatabase either.
    EXPECT_FALSE(PathExists(scratch)) << ToUtf8(kind);
  };

  ASSERT_EQ(CreateFolders(town_.Path(u"shapes")), S_OK);
  town_.options.workspace = town_.Path(u"shapes");
  for (const String kind : {u"RouteAnalysis", u"Route", u"ClosestFacilityAnalysis", u"ClosestFacility",
                            u"ODCostMatrixAnalysis", u"ODCostMatrix", u"ServiceAreaAnalysis", u"ServiceArea",
                            u"LocationAllocationAnalysis", u"LocationAllocation", u"VehicleRoutingProblem"})
    refuses(kind, town_.Path(u"shapes"));

  // A folder that the run made for the workspace goes again, and one that is the scratch workspace keeps no layer
  // either when there is no workspace, since the layer would be kept there.
  town_.options.workspace = town_.Path(u"new");
  refuses(u"RouteAnalysis", town_.Path(u"new"));
  EXPECT_FALSE(PathExists(town_.Path(u"new")));
  town_.options.workspace.clear();
  town_.options.scratch_workspace = town_.Path(u"shapes");
  refuses(u"RouteAnalysis", town_.Path(u"shapes"));
}

TEST_F(MakeLayer, TakesNamesThatHoldACommaOrAQuote) {
  // Lists of names are parted by semicolons, which leaves a comma or a blank free to be part of a
  // name.
  town_.Definition().attributes.push_back({u"Low, narrow", AttributeUsage::Restriction, AttributeDataType::Boolean});
  town_.Definition().travel_modes[1].name = u"Baker's van, loaded";
  Make<RouteSettings>(u"Route", {u"restriction_attribute_name=Low, narrow;Oneway"});
  EXPECT_THAT(shared_.restrictions, ElementsAre(u"Low, narrow", u"Oneway"));
  Make<RouteSettings>(u"RouteAnalysis", {u"travel_mode=Baker's van, loaded"});
  // The renamed mode is the second one, and its impedance of Meters shows that it was found by its
  // new name and that the default was not used.
  EXPECT_EQ(shared_.impedance, u"Meters");
}

TEST_F(MakeLayer, NamesLayersAndReplacesThemOnlyWhenAllowed) {
  const auto make_from = [&](const String& source) {
    return town_.Run(u"MakeRouteAnalysisLayer", {u"network_data_source=" + source});
  };
  // With no layer_name the tool picks a name, and picks a free one: the second run gives "Route 2"
  // even though overwriting is allowed. That run also shows that an existing layer can stand in
  // for the network's path.
  EXPECT_EQ(make_from(town_.NetworkPath()).Output(u"out_network_analysis_layer"), u"Route");
  EXPECT_EQ(make_from(u"Route").Output(u"out_network_analysis_layer"), u"Route 2");
  EXPECT_TRUE(make_from(u"Nowhere").Find(message::kDoesNotExist));
  // A name is kept as it is given, but for the blanks around it, of which the user is told.
  for (const auto& [given, made] :
       {std::pair<String, String>(u" Lead ", u"Lead"), std::pair<String, String>(u"a;b", u"a;b")}) {
    const ToolRun run =
        town_.Run(u"MakeRouteAnalysisLayer", {u"network_data_source=" + town_.NetworkPath(), u"layer_name=" + given});
    EXPECT_EQ(run.Output(u"out_network_analysis_layer"), made) << run;
    const ToolMessage* changed = run.Find(message::kValueChanged);
    // An unchanged name must bring no message, which both sides express as an empty list.
    const StringArray told = given == made ? StringArray() : StringArray{given, made};
    EXPECT_EQ(changed ? changed->inserts : StringArray(), told) << run;
  }

  Make<RouteSettings>(u"RouteAnalysis");
  town_.options.overwrite = false;
  EXPECT_FALSE(Run(u"ODCostMatrixAnalysis").Succeeded());
  town_.options.overwrite = true;
  Make<CostMatrixSettings>(u"ODCostMatrixAnalysis");
  // The cost matrix took the place of the route layer "L", and the route's stops had to go with
  // the layer they belonged to.
  EXPECT_FALSE(DatasetTypeAt(town_.InWorkspace(u"L/L_Stops")));
}

TEST_F(MakeLayer, OfTwoCommandsThatMakeANewNameAtOnceOnlyOneSucceeds) {
  // Two real processes are started, as the conflict lies between commands that share nothing but
  // the workspace.
  const StringArray make = {u"run", u"MakeRouteAnalysisLayer", u"network_data_source=" + town_.NetworkPath(),
                            u"layer_name=Twin"};
  // While the workspace is held, both commands are validated and find the name free.
  ComPtr<IWorkspace> workspace;
  Must(OpenDataset(town_.InWorkspace(), &workspace));
  EditSession held;
  Must(held.Start(*workspace));
  CommandProcess first(town_, make), second(town_, make);
  // Gives both processes time to validate and to reach the point where they wait. Ending the
  // session after that lets them compete for the name.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Must(held.Discard());

  const CommandResult results[] = {first.Wait(), second.Wait()};
  // Each status is 0 or 1, so a sum of 1 means one success and one failure, whichever process was
  // faster.
  EXPECT_EQ(results[0].status + results[1].status, 1) << results[0] << results[1];
  StringArray homes;
  // Looks for any name that begins with Twin, so that something left by the losing command under a
  // longer name would be found as well.
  for (const DatasetEntry& entry : As<IDatasetContainer>(workspace)->Contents())
    if (entry.name.starts_with(u"Twin")) homes.push_back(entry.name);
  EXPECT_THAT(homes, ElementsAre(u"Twin"));
}

TEST_F(MakeLayer, RefusesCostAttributesThatFieldsCannotBeNamedAfter) {
  town_.Definition().attributes.push_back({u"Toll: cars"});
  const ToolRun run = Run(u"RouteAnalysis");
  ASSERT_TRUE(run.Find(message::kBadAttributeName)) << run;
  // The inserts give the attribute and then the characters that a field's name can't hold, here
  // the colon and the blank.
  EXPECT_THAT(run.Find(message::kBadAttributeName)->inserts, ElementsAre(u"Toll: cars", u": "));
}

TEST_F(MakeLayer, ExecuteNeedsAnUpdateThatAppliedEverySetting) {
  const String network = town_.NetworkPath();
  const auto utilities = town_.Utilities();
  const auto environment = Create<IGPEnvironmentManager>(clsid::kGPEnvironmentManager);
  const auto tool = Create<IGPFunction2>(clsid::kGPTQCreatePathLayer);
  GPParameters parameters;
  Must(tool->get_ParameterList(&parameters));
  // Execute depends on what UpdateParameters worked out before it, so without that call it refuses
  // to run.
  EXPECT_EQ(tool->Execute(parameters, nullptr, *environment, *CreateMessages()), E_UNEXPECTED);

  // The first is refused by the tool itself, the second among the settings that all tools share.
  constexpr std::int32_t kPathShape = 11;
  constexpr std::int32_t kHierarchySettings = 10;
  parameters[0].SetText(network);
  for (const auto& [index, result] : {std::pair(kPathShape, E_FAIL), std::pair(kHierarchySettings, E_INVALIDARG)}) {
    // A plain string value takes the place of the parameter's own kind. The path shape gets a
    // wrong keyword; the hierarchy settings are left with the string value itself as what is
    // wrong.
    parameters[index].value = Create<IGPValue>(clsid::kGPString);
    if (index == kPathShape) parameters[index].SetText(u"CURVED_LINES");
    // The update succeeds in spite of the bad setting. The refusal is kept and comes out of the
    // next Execute, with its result and message.
    EXPECT_EQ(tool->UpdateParameters(parameters, *environment), S_OK);
    const auto messages = CreateMessages();
    EXPECT_EQ(tool->Execute(parameters, nullptr, *environment, *messages), result);
    EXPECT_EQ(messages->Messages().at(0).code, message::kSolverRefusedValue);
    // In the second pass the path shape still holds its bad keyword, yet the first message is
    // about the hierarchy settings.
    EXPECT_EQ(messages->Messages().at(0).parameter, index);
  }
}

TEST_F(MakeLayer, NamesANetworkThatHasNoCoordinateSystem) {
  ComPtr<IFeatureDataset> nowhere;
  ComPtr<ITable> lines;
  ComPtr<INetworkDataset> network;
  // A null spatial reference leaves the feature dataset, and so the network made in it, without a
  // coordinate system.
  Must(town_.Network().Workspace()->CreateFeatureDataset(u"Nowhere", nullptr, &nowhere));
  Must(nowhere->CreateTable(u"Lines", {ShapeField({GeometryType::Polyline})}, &lines));
  Must(CreateNetworkDataset(*nowhere, u"Lost", {.sources = {{u"Lines"}}}, &network));

  const ToolRun run =
      town_.Run(u"MakeRouteLayer", {u"in_network_dataset=Nowhere/Lost", u"out_network_analysis_layer=L"});
  const ToolMessage* error = run.Find(message::kUnknownSpatialReference);
  ASSERT_TRUE(error) << run;
  // The message must name the network by the path that the user typed, not just say that a
  // coordinate system is unknown.
  EXPECT_THAT(ToUtf8(error->text), testing::HasSubstr("Nowhere/Lost"));
}

}  // namespace
}  // namespace trellion
