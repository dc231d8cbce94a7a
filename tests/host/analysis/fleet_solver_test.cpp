/*
 * Solves small vehicle routing problems on one straight street and checks which route serves which
 * order, when, at what cost and with what complaints. The fixture sets up the units, the default
 * date and a depot at A. The tests add routes, orders and other rows, call Solve, and read the
 * results from the same classes they filled. As a block takes one minute and measures 100 m, the
 * expected times and distances can be worked out by hand.
 */
#include <gmock/gmock.h>

#include "engine/fleet/fleet.h"
#include "host/api/traversal.h"
#include "tests/support/town_analysis.h"

namespace trellion {
namespace {

using testing::ElementsAre;
namespace named = analysis_class;

// The parsed value is dereferenced unchecked, so the text must be a valid time. A time without a
// date is allowed, and default_date supplies the day.
Date At(StringView time) { return *ParseIsoDate(time); }

/// One street, a minute to the block, with the depot at A.
class Fleet : public testing::Test {
 protected:
  Fleet() {
    // A capacity count of 2 means that loads and quantities are lists of two numbers, such as "2
    // 9".
    fleet_.Own<VehicleRoutingSettings>() = {
        .distance_units = NetworkUnits::Kilometers, .default_date = At(u"2030-01-07"), .capacity_count = 2};
    fleet_.Add(named::kDepots, "A");
  }

  // The feature has an empty shape, for classes such as routes and breaks whose rows are found by
  // name and not by place.
  void AddRow(StringView class_name, Town::Values values) {
    fleet_.Add(class_name, Town::Feature{{}, std::move(values)});
  }
  void AddRoute(StringView name, Town::Values values = {}) {
    // Inserting leaves keys that are already there alone, so a value given by the caller wins over
    // these. Leaving neither before nor after 08:00 fixes the start, which makes the arrival times
    // exact.
    values.insert({{u"Name", name},
                   {u"FromDepot", u"A"},
                   {u"ToDepot", u"A"},
                   {u"LeaveNotBefore", At(u"08:00")},
                   {u"LeaveNotAfter", At(u"08:00")}});
    AddRow(named::kRoutes, values);
  }
  std::vector<std::string> Texts(StringView class_name, StringView field) {
    std::vector<std::string> texts;
    for (const Variant& value : fleet_.Column(class_name, field)) texts.push_back(ToUtf8(value.ToText()));
    return texts;
  }

  Town town_{"A---B---C---D---E"};
  TownAnalysis fleet_{town_, clsid::kVehicleRoutingProblemSolver};
};

TEST_F(Fleet, RenewsItsLoadAndReportsInTheUnitsOfTheFields) {
  // From here on durations and time costs count in seconds: the loading takes 30 and the visit to
  // the depot 60.
  fleet_.Own<VehicleRoutingSettings>().time_units = NetworkUnits::Seconds;
  AddRoute(u"Van", {{u"Capacities", u"2 9"}, {u"LoadingDuration", 30.0}, {u"UseCost", 7.0}, {u"DistanceRate", 10.0}});
  // A second van would save the return to the depot, but its fixed cost of 10000 makes the renewal
  // the cheaper plan.
  AddRoute(u"Spare", {{u"UseCost", 1e4}});
  AddRow(named::kRouteRenewals, {{u"RouteName", u"Van"}, {u"DepotName", u"A"}, {u"VisitDuration", 60.0}});
  // Both orders together need 3 of the first quantity and the van holds 2, so it must load twice.
  // C comes first, because at 08:02:30 it just meets its end of 08:03, with no lateness allowed.
  fleet_.Add(named::kOrders, "C",
             {{u"DeliveryQuantities", u"2 1"}, {u"TimeWindowEnd", At(u"08:03")}, {u"MaxLateness", 0.0}});
  fleet_.Add(named::kOrders, "B",
             {{u"DeliveryQuantities", u"1"}, {u"PickupQuantities", u"0 4"}, {u"TimeWindowStart", At(u"08:10")}});
  Must(fleet_.Solve());

  // Visits to the depot count in the sequence: depot 1, C 2, depot 3, B 4, depot 5.
  EXPECT_THAT(fleet_.Numbers(named::kOrders, u"Sequence"), ElementsAre(2, 4));
  // Loading ends at 08:00:30 and C is two minutes on. The van is back at 08:04:30, loads until
  // 08:05:30 and reaches B at 08:06:30, where it waits for 08:10.
  EXPECT_THAT(Texts(named::kOrders, u"ArriveTime"), ElementsAre("2030-01-07T08:02:30", "2030-01-07T08:06:30"));
  EXPECT_THAT(Texts(named::kDepotVisits, u"TotalLoadedQuantities"), ElementsAre("2 1", "1 0", "0 0"));
  EXPECT_THAT(Texts(named::kDepotVisits, u"TotalUnloadedQuantities"), ElementsAre("0 0", "0 0", "0 4"));
  EXPECT_THAT(fleet_.Numbers(named::kRoutes, u"TotalDistance"), ElementsAre(0.6, 0));
  // The fixed cost is 7. The van is back at 08:11, which makes 660 seconds at 1 each, and 0.6 km
  // at 10 each add 6. The spare van is not used and costs nothing.
  EXPECT_THAT(fleet_.Numbers(named::kRoutes, u"TotalCost"), ElementsAre(testing::DoubleNear(7 + 660 + 6, 1e-3), 0));
  EXPECT_EQ(town_.Junctions(fleet_.Shapes(named::kRoutes)[0]), "ABCBABA");
  EXPECT_TRUE(As<IRouteContextHolder>(fleet_.Context().Result())->RouteContext()->Result());
}

TEST_F(Fleet, TakesABreakOnTheRoadAndHeedsBarriers) {
  // An empty ToDepot replaces the default, so the route ends at its last order instead of
  // returning to A.
  AddRoute(u"Van", {{u"ToDepot", u""}});
  AddRow(named::kBreaks, {{u"RouteName", u"Van"},
                          {u"VisitDuration", 10.0},
                          {u"TimeWindowStart", At(u"08:01:30")},
                          {u"TimeWindowEnd", At(u"08:02")}});
  // This barrier does not close the street DE but adds 5 minutes to crossing it.
  fleet_.Add(named::kPointBarriers, "DE", {{u"BarrierType", 2}, {u"Attr_Minutes", 5.0}});
  fleet_.Add(named::kOrders, "E", {{u"TimeWindowEnd", At(u"08:15")}});
  Must(fleet_.Solve());

  // At 08:01:30 the van is one and a half blocks out, between B and C, so the break has a distance
  // of 0.15 km and no stop of its own. It lasts until 08:11:30; two and a half blocks and the
  // barrier's 5 minutes then lead to 08:19, which is 4 minutes after the window's end.
  EXPECT_THAT(Texts(named::kBreaks, u"ArriveTime"), ElementsAre("2030-01-07T08:01:30"));
  EXPECT_THAT(fleet_.Numbers(named::kBreaks, u"CumulDistance"), ElementsAre(0.15));
  EXPECT_THAT(fleet_.Numbers(named::kOrders, u"Lateness"), ElementsAre(4));
  EXPECT_THAT(fleet_.Numbers(named::kOrders, u"Status"), ElementsAre(6));
}

TEST_F(Fleet, KeepsToSpecialtiesZonesRulesAndPairsAndSaysWhyAnOrderIsLeft) {
  AddRoute(u"Near");
  // Cold is dearer by 100, so it should be used just for what Near cannot do.
  AddRoute(u"Cold", {{u"SpecialtyNames", u"Ice Lift"}, {u"UseCost", 100.0}});
  const auto [x, y, z, m] = town_.At("C");
  // The polygon reaches from 300 m west of C to 9 m east of it. That takes in A, B and C but
  // neither D nor E, which keeps Near away from those two.
  fleet_.Add(
      named::kRouteZones,
      {{GeometryType::Polygon, {{x - 300, y - 9}, {x - 300, y + 9}, {x + 9, y + 9}, {x + 9, y - 9}, {x - 300, y - 9}}},
       {{u"RouteName", u"Near"}}});
  fleet_.Add(named::kOrders, "AB", {{u"AssignmentRule", 2}, {u"RouteName", u"Near"}});
  fleet_.Add(named::kOrders, "B", {{u"SpecialtyNames", u"Ice"}});
  fleet_.Add(named::kOrders, "E");
  fleet_.Add(named::kOrders, "D", {{u"SpecialtyNames", u"Fire"}});
  fleet_.Add(named::kOrders, "C", {{u"AssignmentRule", 0}});
  fleet_.Add(named::kOrders, "CD");
  // A pair puts both orders on one route with the pickup first. B needs Ice and so must go with
  // Cold, which draws E along, and E is visited as 2 before B as 3.
  AddRow(named::kOrderPairs, {{u"PickupOrder", u"E"}, {u"DeliveryOrder", u"B"}});
  AddRow(named::kOrderPairs, {{u"PickupOrder", u"C"}, {u"DeliveryOrder", u"CD"}});
  Must(fleet_.Solve());

  EXPECT_TRUE(fleet_.WasPartial());
  // D asks for a specialty that no route has, and lies outside Near's zone as well, so both
  // reasons are reported. C is left out by its own rule and violates nothing, while CD goes
  // unserved because its pickup C does.
  EXPECT_THAT(Texts(named::kOrders, u"RouteName"), ElementsAre("Near", "Cold", "Cold", "", "", ""));
  EXPECT_THAT(fleet_.Numbers(named::kOrders, u"Sequence"), ElementsAre(2, 3, 2, -1, -1, -1));
  EXPECT_THAT(fleet_.Numbers(named::kOrders, u"ViolatedConstraints"),
              ElementsAre(0, 0, 0, engine::fleet::kSpecialty | engine::fleet::kZone, 0, 4096));
}

TEST_F(Fleet, PlansForTheWayRoundWhereItMayNotTurn) {
  // Turning at the order would make it 3 minutes; going on to C and back makes it 4.
  AddRoute(u"Hasty", {{u"MaxDuration", 3.5}});
  AddRoute(u"Dear", {{u"UseCost", 100.0}});
  fleet_.Add(named::kOrders, "BC", {{u"CurbApproach", static_cast<std::int32_t>(CurbApproach::NoUTurn)}});
  Must(fleet_.Solve());
  // A plan that counted on turning at the order would choose Hasty, which is cheaper and allows
  // 3.5 minutes. With the true 4 minutes only Dear can take it.
  EXPECT_THAT(fleet_.Numbers(named::kRoutes, u"TotalTime"), ElementsAre(0, 4));
}

TEST_F(Fleet, SeedPointsDrawOrdersToTheirRoutes) {
  for (const auto& [name, place] : {std::pair{u"East", "E"}, {u"West", "B"}}) {
    // With one order at most, each route takes one of the two. The routes are otherwise alike and
    // swapping the orders would cost the same, so the seed points decide.
    AddRoute(name, {{u"MaxOrderCount", 1}});
    fleet_.Add(named::kRouteSeedPoints, {PointShape(town_.At(place)), {{u"RouteName", name}}});
  }
  fleet_.AddAll(named::kOrders, {"B", "E"});
  Must(fleet_.Solve());
  EXPECT_THAT(Texts(named::kOrders, u"RouteName"), ElementsAre("West", "East"));
}

TEST_F(Fleet, PlansTheSameOnEveryDate) {
  // The van may leave at any time, so it sets out at the midnight before the earliest time of the problem.
  const auto plan = [&](const std::string& day, const char* default_date) {
    const auto on_day = [&](const char* time) { return At(FromUtf8(day + "T" + time)); };
    // Each plan has a fleet of its own, and shares with the others nothing but the town.
    TownAnalysis fleet{town_, clsid::kVehicleRoutingProblemSolver};
    fleet.Own<VehicleRoutingSettings>().default_date = *default_date ? At(FromUtf8(default_date)) : Date{};
    fleet.Add(named::kDepots, "A");
    fleet.Add(named::kRoutes, Town::Feature{{}, {{u"Name", u"Van"}, {u"FromDepot", u"A"}, {u"ToDepot", u"A"}}});
    fleet.Add(named::kOrders, "D", {{u"TimeWindowEnd", on_day("09:00")}, {u"MaxLateness", 0.0}});
    fleet.Add(named::kOrders, "E", {{u"TimeWindowEnd", on_day("08:30")}, {u"MaxLateness", 0.0}});
    Must(fleet.Solve());

    // Everything the plan says, with its day left out.
    std::vector<std::string> said;
    const auto note = [&](StringView class_name, std::initializer_list<StringView> fields) {
      for (const StringView field : fields)
        for (const Variant& value : fleet.Column(class_name, field)) {
          std::string text = ToUtf8(value.ToText());
          // Only texts that begin with the day are changed, so times on another day would remain
          // visible and make the plans differ.
          if (text.starts_with(day)) text.replace(0, day.size(), "day");
          said.push_back(ToUtf8(field) + " " + text);
        }
    };
    note(named::kOrders, {u"RouteName", u"Sequence", u"ArriveTime", u"DepartTime"});
    note(named::kRoutes, {u"StartTime", u"EndTime", u"TotalTime", u"TotalWaitTime", u"TotalCost"});
    return said;
  };

  const std::vector<std::string> planned = plan("2030-01-07", "2030-01-07");
  // This makes sure that both orders are really visited, as plans that serve nothing would also be
  // equal to each other.
  EXPECT_THAT(planned, testing::IsSupersetOf({"Sequence 2", "Sequence 3"}));
  const struct {
    const char* day;
    const char* default_date;  ///< Today where empty.
  } cases[] = {{"2029-01-01", "2029-01-01"}, {"2030-01-07", "2029-01-01"}, {"2030-01-07", ""}};
  for (const auto& [day, default_date] : cases)
    EXPECT_EQ(plan(day, default_date), planned) << day << " planned with " << default_date;
}

TEST_F(Fleet, NamesTheRowThatMakesNoSense) {
  fleet_.Add(named::kOrders, "B");
  AddRoute(u"Van", {{u"ToDepot", u"Moon"}});
  // The row is counted from 1, and the message names the class, the field and the value, so that a
  // user can find the entry.
  EXPECT_EQ(ToUtf8(DescribeFailure(fleet_.Solve())),
            "Row 1 of Routes: ToDepot is \"Moon\", which must be the name of one row of Depots.");
}

TEST_F(Fleet, NamesTheFieldOfAnOrderThatItLeavesOut) {
  AddRoute(u"Van");
  fleet_.Add(named::kOrders, "B", {{u"DeliveryQuantities", u"-1"}});
  fleet_.Add(named::kOrders, "C");
  const std::string complaint =
      "Row 1 (\"B\") of Orders cannot be used, as its DeliveryQuantities must be numbers that are not negative, "
      "with blanks between them.";
  // By default the bad order is set aside with a message and the solve succeeds: B gets status 4,
  // and C is served as usual.
  Must(fleet_.Solve());
  EXPECT_EQ(fleet_.MessageTexts(), complaint + "\n");
  EXPECT_THAT(fleet_.Numbers(named::kOrders, u"Status"), ElementsAre(4, 0));

  // With the setting off, the same complaint becomes the error that stops the solve. More text may
  // follow it, so just the beginning is compared.
  fleet_.Settings().ignore_invalid_locations = false;
  EXPECT_THAT(ToUtf8(DescribeFailure(fleet_.Solve())), testing::StartsWith(complaint));
}

}  // namespace
}  // namespace trellion
