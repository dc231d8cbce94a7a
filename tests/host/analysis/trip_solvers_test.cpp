// The solvers that join the rows of two classes: cost matrix, closest facility and location-allocation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/api/directions.h"
#include "tests/support/town_analysis.h"

namespace trellion {
namespace {

using namespace analysis_class;
using testing::ElementsAre;
using Numbers = std::vector<double>;

// A to F takes 5 minutes, one per 100 meters. X and Y form an island that nothing on the avenue
// can reach.
constexpr std::string_view kAvenue = "A---B---C---D---E---F   X---Y";

TEST(CostMatrixSolver, RanksDestinationsWithinEachOriginsLimits) {
  Town town(kAvenue);
  // From A, the destinations A, BC and E are 0, 1.5 and 4 minutes away, and X gets no line. An
  // origin's own DestinationsToFind or Cutoff_Minutes replaces the setting of the solver, whether
  // it is looser or tighter. A cutoff includes its limit, so 1.5 keeps the place at 1.5 minutes.
  // In the last case the minutes bind long before the 900 meters do.
  const struct {
    CostMatrixSettings settings;
    Town::Values origin;
    Numbers minutes;
  } cases[] = {
      {{}, {}, {0, 1.5, 4}},
      {{.destination_count = 2}, {}, {0, 1.5}},
      {{.destination_count = 2}, {{u"DestinationsToFind", 3}}, {0, 1.5, 4}},
      {{.cutoff = 1.5}, {}, {0, 1.5}},
      {{.cutoff = 1}, {{u"Cutoff_Minutes", 4.0}}, {0, 1.5, 4}},
      {{}, {{u"Cutoff_Minutes", 1.0}, {u"Cutoff_Meters", 900.0}}, {0}},
  };
  for (const auto& [settings, origin, minutes] : cases) {
    TownAnalysis analysis(town, clsid::kODCostMatrixSolver);
    analysis.Own<CostMatrixSettings>() = settings;
    analysis.Add(kOrigins, "A", origin);
    analysis.AddAll(kDestinations, {"E", "X", "BC", "A"});
    Must(analysis.Solve());
    EXPECT_EQ(analysis.Numbers(kCostMatrixLines, u"Total_Minutes"), minutes);
    // Ranks count from 1 in order of cost, so the last equals the number of lines. Calling back()
    // needs at least one line, which each case gives.
    EXPECT_EQ(analysis.Numbers(kCostMatrixLines, u"Rank").back(), minutes.size());
  }
}

TEST(CostMatrixSolver, DescribesLinesAndReportsOriginsThatItLeavesOut) {
  Town town(kAvenue);
  TownAnalysis analysis(town, clsid::kODCostMatrixSolver);
  analysis.Settings().accumulators = {u"Meters"};
  // The origins end in three ways: A has an invalid cutoff and gets status 4, X has no way to a
  // destination and gets 5, and B is served. One served origin is enough for the solve to succeed
  // in part.
  analysis.Add(kOrigins, "A", {{u"Cutoff_Minutes", -1.0}});
  analysis.AddAll(kOrigins, {"X", "B"});
  analysis.AddAll(kDestinations, {"F", "D"});
  Must(analysis.Solve());

  EXPECT_TRUE(analysis.WasPartial());
  EXPECT_THAT(analysis.Numbers(kOrigins, u"Status"), ElementsAre(4, 5, 0));
  EXPECT_THAT(
      analysis.MessageTexts(),
      testing::HasSubstr("Row 1 (\"A\") of Origins has the Cutoff_Minutes -1, which must be a number of 0 or more."));
  EXPECT_THAT(analysis.Numbers(kCostMatrixLines, u"OriginID"), ElementsAre(3, 3));
  // Lines follow the cost and not the rows of the destinations: D, added second, is 200 meters
  // from B and comes before F at 400.
  EXPECT_THAT(analysis.Numbers(kCostMatrixLines, u"DestinationID"), ElementsAre(2, 1));
  EXPECT_THAT(analysis.Numbers(kCostMatrixLines, u"Total_Meters"), ElementsAre(200, 400));
  EXPECT_EQ(analysis.Column(kCostMatrixLines, u"Name")[0].ToText(), u"B - D");
  // By default the line goes straight from origin to destination, so C is not among its points.
  EXPECT_EQ(analysis.Shapes(kCostMatrixLines)[0].points, (std::vector{town.At("B"), town.At("D")}));

  const ComPtr<ITrackCancel> cancel = MakeCancelTracker();
  // Cancelled before the solve begins. The tracker is handed to that one call, so the solves after
  // it run normally.
  cancel->Cancel();
  EXPECT_EQ(analysis.Solve(cancel.Get()), E_ABORT);
  // The nearest destination, D, is 2 minutes from B, the one usable origin, so this cutoff leaves
  // nothing in reach.
  analysis.Own<CostMatrixSettings>().cutoff = 0.5;
  EXPECT_EQ(analysis.Solve(), solve_error::kNoSolution);
  EXPECT_EQ(TakeErrorInfo(solve_error::kNoSolution),
            u"No destination is within reach of any origin. Check the cutoffs: without them, a way is found.");
  analysis.Own<CostMatrixSettings>().destination_count = 0;
  EXPECT_EQ(analysis.Solve(), solve_error::kInvalidInput);
}

TEST(ClosestFacilitySolver, CountsTheRowsOwnCostsAndCutoffs) {
  Town town(kAvenue);
  // From C, B is 1 minute away and F is 3. Costs of both rows count towards the total and the
  // cutoff: with 1 minute at the incident, B comes to 2, over its own cutoff of 1.5, and F wins
  // with 3 + 1 = 4. A cost of 5 at B makes 6, so F is then the closest. In the last case the
  // facility's own cutoff of 1 replaces the 0.5 of the settings.
  const struct {
    std::optional<double> cutoff;
    Town::Values incident;
    Town::Values nearer;
    Numbers minutes;
  } cases[] = {
      {{}, {}, {}, {1}},
      {{}, {{u"FacilitiesToFind", 2}}, {}, {1, 3}},
      {{}, {}, {{u"Attr_Minutes", 0.5}}, {1.5}},
      {{}, {}, {{u"Attr_Minutes", 5.0}}, {3}},
      {{}, {}, {{u"Cutoff_Minutes", 0.5}}, {3}},
      {{}, {{u"Attr_Minutes", 1.0}}, {{u"Cutoff_Minutes", 1.5}}, {4}},
      {3.5, {{u"FacilitiesToFind", 2}, {u"Attr_Minutes", 1.0}}, {}, {2}},
      {0.5, {}, {{u"Cutoff_Minutes", 1.0}}, {1}},
  };
  for (const auto& [cutoff, incident, nearer, minutes] : cases) {
    TownAnalysis analysis(town, clsid::kClosestFacilitySolver);
    analysis.Own<ClosestFacilitySettings>().cutoff = cutoff;
    analysis.Add(kFacilities, "F");
    analysis.Add(kFacilities, "B", nearer);
    analysis.Add(kIncidents, "C", incident);
    Must(analysis.Solve());
    EXPECT_EQ(analysis.Numbers(kClosestFacilityRoutes, u"Total_Minutes"), minutes);
  }
}

TEST(ClosestFacilitySolver, DrivesTheChosenWayAtTheChosenTime) {
  Town town(kAvenue);
  // Leaves each street of the avenue open eastwards only, so from C only F can be driven to, and C
  // can be reached only from A.
  town.OneWay("ABCDEF");
  // Used as a start time, 08:00 is when the vehicle leaves C. Used as an end time, it is when the
  // vehicle arrives there, so the 2 minutes from A put the start at 07:58.
  const struct {
    TravelDirection direction;
    TimeOfDayUsage usage;
    std::string path;
    std::string start;
  } cases[] = {
      {TravelDirection::ToFacilities, TimeOfDayUsage::StartTime, "CDEF", "08:00"},
      {TravelDirection::FromFacilities, TimeOfDayUsage::EndTime, "ABC", "07:58"},
  };
  for (const auto& [direction, usage, path, start] : cases) {
    TownAnalysis analysis(town, clsid::kClosestFacilitySolver);
    analysis.Own<ClosestFacilitySettings>().direction = direction;
    analysis.Settings().time = {ParseIsoDate(u"2026-03-02T08:00:00").value(), usage};
    analysis.AddAll(kFacilities, {"A", "F"});
    // X comes first and cannot be reached, so the route must carry the id of row 2 and not the
    // position of the route.
    analysis.AddAll(kIncidents, {"X", "C"});
    Must(analysis.Solve());

    EXPECT_EQ(town.Junctions(analysis.Shapes(kClosestFacilityRoutes).at(0)), path);
    EXPECT_THAT(analysis.Numbers(kClosestFacilityRoutes, u"IncidentID"), ElementsAre(2));
    EXPECT_THAT(analysis.Numbers(kClosestFacilityRoutes, u"FacilityID"), ElementsAre(path[0] == 'A' ? 1 : 2));
    EXPECT_EQ(ToUtf8(analysis.Column(kClosestFacilityRoutes, u"StartTime")[0].ToText()).substr(11, 5), start);
    std::vector<RouteDirections> routes;
    Must(analysis.Context().DirectionsAgent()->Generate(analysis.Context(), {}, nullptr, &routes));
    // The first street is told in item 1, after an opening item. Its name is its two ends, the
    // first two letters of the path.
    EXPECT_EQ(ToUtf8(routes.at(0).items.at(1).text), "Go east on " + path.substr(0, 2));
  }
}

TEST(ClosestFacilitySolver, SaysWhyNoFacilityIsReached) {
  Town town(kAvenue);
  town.OneWay("ABCDEF");
  // E is 2 minutes from C, so its case fails on the cutoff alone. A lies against the one-way
  // streets, and a cutoff of 5 does not change the cause, since no way would be found without it
  // either. Y is on the island, where direction does not matter.
  const struct {
    std::string_view facility;
    std::optional<double> cutoff;
    std::u16string_view cause;
  } cases[] = {
      {"E", 0.5, u". Check the cutoffs: without them, a way is found."},
      {"A", {}, u": one-way streets or restrictions let travel between them go only the other way."},
      {"A", 5.0, u": one-way streets or restrictions let travel between them go only the other way."},
      {"Y", {}, u": they lie on parts of the network that no open street joins."},
  };
  for (const auto& [facility, cutoff, cause] : cases) {
    TownAnalysis analysis(town, clsid::kClosestFacilitySolver);
    analysis.Own<ClosestFacilitySettings>().cutoff = cutoff;
    analysis.Add(kFacilities, facility);
    analysis.Add(kIncidents, "C");
    EXPECT_EQ(analysis.Solve(), solve_error::kNoSolution) << facility;
    const String text = TakeErrorInfo(solve_error::kNoSolution);
    // Finding the text at 0 means that the message starts with it; more words may follow.
    EXPECT_EQ(text.find(Concat(u"No facility is within reach of any incident", cause)), 0u) << ToUtf8(text);
  }
}

TEST(ClosestFacilitySolver, KeepsTheOrderOfManyRoutesAndTheirDirections) {
  // Enough routes for every worker to draw and tell several at once.
  Town town(kAvenue);
  TownAnalysis analysis(town, clsid::kClosestFacilitySolver);
  analysis.Own<ClosestFacilitySettings>().facility_count = 2;
  analysis.AddAll(kFacilities, {"A", "F"});
  const std::string_view places[] = {"B", "C", "D", "E"};
  // With two facilities for each of 60 incidents there are 120 routes. The four places come round
  // again every four incidents, which is every eight routes.
  for (int incident = 0; incident < 60; ++incident) analysis.Add(kIncidents, places[incident % 4]);
  Must(analysis.Solve());

  std::vector<RouteDirections> routes;
  Must(analysis.Context().DirectionsAgent()->Generate(analysis.Context(), {}, nullptr, &routes));
  const std::vector<double> ids = analysis.Numbers(kClosestFacilityRoutes, u"ObjectID");
  const std::vector<Variant> names = analysis.Column(kClosestFacilityRoutes, u"Name");
  // Both sizes are checked with ASSERT because the loop below indexes all three lists by the same
  // number.
  ASSERT_EQ(routes.size(), 120U);
  ASSERT_EQ(ids.size(), routes.size());
  for (std::size_t route = 0; route < routes.size(); ++route) {
    EXPECT_EQ(routes[route].route_id, ids[route]);
    EXPECT_EQ(routes[route].name, names[route].ToText());
    // Incidents four apart stand at the same place, so their routes are told alike.
    if (route >= 8) {
      ASSERT_EQ(routes[route].items.size(), routes[route - 8].items.size());
      for (std::size_t item = 1; item < routes[route].items.size(); ++item)
        EXPECT_EQ(routes[route].items[item].text, routes[route - 8].items[item].text);
    }
  }
}

/// Candidates at A, C, D and F, for a weight of 4 at A, 1 at D and 2 at F.
class AllocationAnalysis : public TownAnalysis {
 public:
  // Takes demand_a by value because the constructor adds the weight to it, whereas facility_c is
  // passed on unchanged.
  AllocationAnalysis(Town& town, const LocationAllocationSettings& settings, const Town::Values& facility_c = {},
                     Town::Values demand_a = {})
      : TownAnalysis(town, clsid::kLocationAllocationSolver) {
    Own<LocationAllocationSettings>() = settings;
    for (const std::string_view place : {"A", "C", "D", "F"})
      Add(kFacilities, place, place == "C" ? facility_c : Town::Values{});
    demand_a.emplace(u"Weight", 4.0);
    Add(kDemandPoints, "A", demand_a);
    Add(kDemandPoints, "D");
    Add(kDemandPoints, "F", {{u"Weight", 2.0}});
  }
};

TEST(AllocationSolver, HonoursEachProblemTypeAndField) {
  using enum AllocationProblem;
  Town town(kAvenue);
  // Puts A, C, D and F at minutes 0, 2, 3 and 4.5. One facility at A then costs 4 * 0 + 1 * 3 + 2
  // * 4.5 = 12 weighted minutes, against 14 at C, 15 at D and 19.5 at F. With power decay the
  // minutes are squared, and C wins with 29.5 against 49.5 at A.
  town.Set("EF", u"Minutes", 0.5);
  // A competitor at C takes part in the market but is not reported as chosen. Role 1 instead
  // forces C into the result, which gives A and C although A and F would cost less.
  const Town::Values competitor{{u"Role", 2}};
  // Within a cutoff of 2, C covers the demand at A and D, a weight of 5. When the demand at A
  // allows 3 minutes, D covers all 7. Within 1.5, MinimizeFacilities needs A for its own demand; D
  // or F would cover the rest, and F does so for 1.5 weighted minutes against 3.
  const struct {
    LocationAllocationSettings settings;
    Town::Values facility_c;
    Town::Values demand_a;
    // One entry for each candidate, in the order A, C, D, F. For the capacity of 3, the demand of
    // 4 at A is not divided and stays unserved; C, D and F can each take the other 3, and F does
    // it for the least cost. A capacity of 5 lets C serve A and D.
    Numbers chosen;
  } cases[] = {
      {{}, {}, {}, {1, 0, 0, 0}},
      {{.facility_count = 2}, {}, {}, {1, 0, 0, 1}},
      {{.decay = DecayFunction::Power, .decay_parameter = 2}, {}, {}, {0, 1, 0, 0}},
      {{.decay = DecayFunction::Exponential, .decay_parameter = 1}, {}, {}, {0, 1, 0, 0}},
      {{.facility_count = 2}, {{u"Role", 1}}, {}, {1, 1, 0, 0}},
      {{.problem = MaximizeCoverage, .cutoff = 2}, {}, {}, {0, 1, 0, 0}},
      {{.problem = MaximizeCoverage, .cutoff = 2}, {}, {{u"Cutoff_Minutes", 3.0}}, {0, 0, 1, 0}},
      {{.problem = MinimizeFacilities, .cutoff = 1.5}, {}, {}, {1, 0, 0, 1}},
      {{.problem = MaximizeAttendance, .cutoff = 2.5}, {}, {}, {1, 0, 0, 0}},
      {{.problem = MaximizeMarketShare}, competitor, {}, {1, 0, 0, 0}},
      {{.problem = TargetMarketShare, .target_market_share = 80}, competitor, {}, {1, 0, 0, 1}},
      {{.problem = MaximizeCapacitatedCoverage, .capacity = 3}, {}, {}, {0, 0, 0, 1}},
      {{.problem = MaximizeCapacitatedCoverage, .capacity = 3}, {{u"Capacity", 5.0}}, {}, {0, 1, 0, 0}},
  };
  for (const auto& one : cases) {
    AllocationAnalysis analysis(town, one.settings, one.facility_c, one.demand_a);
    Must(analysis.Solve());
    EXPECT_EQ(analysis.Numbers(kFacilities, u"Chosen"), one.chosen) << "case " << &one - cases;
  }
}

TEST(AllocationSolver, WritesWhoServesWhomInTheChosenDirection) {
  Town town(kAvenue);
  town.OneWay("ABCDEF");
  // The weight of -1 makes C unusable. With the streets open eastwards, F is the one candidate
  // that all the demand on the avenue can travel to.
  AllocationAnalysis analysis(town, {.direction = TravelDirection::ToFacilities}, {{u"Weight", -1.0}});
  analysis.Add(kDemandPoints, "X");
  analysis.Settings().accumulators = {u"Meters"};
  Must(analysis.Solve());

  EXPECT_THAT(analysis.Numbers(kFacilities, u"Status"), ElementsAre(0, 4, 0, 0));
  EXPECT_THAT(analysis.MessageTexts(),
              testing::HasSubstr("of Facilities has the Weight -1, which must be a number of 0 or more."));
  EXPECT_THAT(analysis.Numbers(kFacilities, u"DemandWeight"), ElementsAre(0, 0, 0, 7));
  // The demand at A adds 4 * 5, the demand at D 1 * 2 and that at F nothing, 22 in all for a
  // weight of 7.
  EXPECT_THAT(analysis.Numbers(kFacilities, u"TotalWeighted_Minutes"), ElementsAre(0, 0, 0, 22));
  // Facilities are named by their row, so F is 4. The demand at X is served by none and gets -1
  // along with status 5.
  EXPECT_THAT(analysis.Numbers(kDemandPoints, u"FacilityID"), ElementsAre(4, 4, 4, -1));
  EXPECT_THAT(analysis.Numbers(kDemandPoints, u"Status"), ElementsAre(0, 0, 0, 5));
  EXPECT_THAT(analysis.Numbers(kAllocationLines, u"DemandID"), ElementsAre(3, 2, 1));
  // Lines come in order of weighted cost. The last is the demand at A, 500 meters times its weight
  // of 4.
  EXPECT_THAT(analysis.Numbers(kAllocationLines, u"TotalWeighted_Meters"), ElementsAre(0, 200, 2000));
}

TEST(AllocationSolver, DividesAMarketByAttraction) {
  Town town(kAvenue);
  TownAnalysis analysis(town, clsid::kLocationAllocationSolver);
  analysis.Own<LocationAllocationSettings>().problem = AllocationProblem::MaximizeMarketShare;
  // A competitor three times as attractive as C. Both lie one minute from the demand at B, so
  // distance plays no part and the weight of 8 divides 6 to 2.
  analysis.Add(kFacilities, "A", {{u"Role", 2}, {u"Weight", 3.0}});
  analysis.Add(kFacilities, "C");
  analysis.Add(kDemandPoints, "B", {{u"Weight", 8.0}});
  Must(analysis.Solve());

  EXPECT_THAT(analysis.Numbers(kAllocationLines, u"Weight"), ElementsAre(6, 2));
  // The competitor has a line of its own, but the demand point records the chosen facility, C, and
  // the share of 2 that goes to it.
  EXPECT_THAT(analysis.Numbers(kDemandPoints, u"FacilityID"), ElementsAre(2));
  EXPECT_THAT(analysis.Numbers(kDemandPoints, u"AllocatedWeight"), ElementsAre(2));
}

}  // namespace
}  // namespace trellion
