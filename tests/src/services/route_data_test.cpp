/*
 * Saves solved routes as a zipped geodatabase, and directions as a feature class, and checks what
 * was written against a town of one straight road. The usual path is to make a layer named Trip,
 * load its sub-layers, solve it, save it, unpack the archive with command-line programs and
 * compare columns of its tables as text. The helpers find the layer by that name, so a test makes
 * its layer before it adds, solves or saves.
 */
#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "tests/support/sample_tables.h"
#include "tests/support/stored_layer.h"
#include "trellion/class_ids.h"
#include "trellion/directions_utilities.h"

namespace trellion {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class RouteData : public testing::Test {
 protected:
  // New York is five hours behind UTC on the January day used here, so 09:00 in a layer becomes
  // 14:00 in the saved tables, and the offset fields hold -300 minutes.
  RouteData() { town_.Definition().time_zone.name = u"America/New_York"; }

  void MakeLayer(StringView tool, StringArray arguments = {}) {
    arguments.insert(arguments.end(), {u"network_data_source=" + town_.NetworkPath(), u"layer_name=Trip"});
    town_.MustRun(tool, arguments);
  }
  void Add(StringView sub_layer, const String& table) {
    town_.MustRun(u"AddLocations",
                  {u"in_network_analysis_layer=Trip", Concat(u"sub_layer=", sub_layer), u"in_table=" + table});
  }
  void Solve() { town_.MustRun(u"Solve", {u"in_network_analysis_layer=Trip"}); }
  Town::Feature Point(std::string_view place, Town::Values values) {
    values.insert({u"Name", FromUtf8(place)});
    return {PointShape(town_.At(place)), values};
  }

  ComPtr<IMapLayer> Layer() {
    ComPtr<IMapLayer> layer;
    Must(town_.Utilities()->FindMapLayer(u"Trip", &layer));
    return layer;
  }
  String DrivingTime() {
    return MakeTravelMode(*town_.Network().Definition().FindTravelMode(u"Driving Time"))->ToText();
  }
  // Failures are added to messages_, which lives as long as the test, so a test that saves several
  // times reads the newest message with back().
  HRESULT Save(bool overwrite, const String& mode, ISpatialReference* reference = nullptr) {
    return utilities_->WriteRouteData(Layer().Get(), archive_, overwrite, mode, reference, true, nullptr,
                                      messages_.Get());
  }

  /// With other people's programs, as the receiver of route data would. The archive holds data.gpkg alone, with
  /// no log beside it that a reader would have to find for the tables to be there.
  void Unpack(const String& archive) {
    // The geodatabase must bear the archive's own name: trip.zip has to unpack to
    // unpacked/trip.gdb. Table and Column read from this path, so they need Unpack first. A failed
    // ASSERT in here ends Unpack alone, and the calling test goes on.
    geodatabase_ = town_.Path(Concat(u"unpacked/", WithoutExtension(FileName(archive)), u".gdb"));
    const String unzip = Concat(u"unzip -q '", archive, u"' -d '", town_.Path(u"unpacked"), u"'");
    ASSERT_EQ(std::system(ToUtf8(unzip).c_str()), 0);
    StringArray files;
    Must(ListFolder(geodatabase_, &files));
    ASSERT_THAT(files, ElementsAre(u"data.gpkg"));
    // The shell gives a pipeline the status of its last command, so the result is zero when grep
    // finds the line in what ogrinfo prints.
    const String read =
        Concat(u"ogrinfo -ro -q -al '", geodatabase_, u"/data.gpkg' | grep -q 'Version (String) = 1.0.0'");
    ASSERT_EQ(std::system(ToUtf8(read).c_str()), 0);
  }
  ComPtr<ITable> Table(StringView name) { return town_.OpenTable(JoinPath(geodatabase_, name)); }
  std::string Column(StringView table, StringView field) { return ColumnText(*Table(table), field); }

  // Stands ahead of the other members because archive_ asks it for a path while the fixture is
  // being built.
  Town town_{"A---B---C---D"};
  ComPtr<IGPTQDirectionsUtilitiesImpl> utilities_ = Create<IGPTQDirectionsUtilitiesImpl>(clsid::kGPTQUtilities);
  ComPtr<IGPMessages> messages_ = CreateMessages();
  String archive_ = town_.Path(u"trip.zip");
  String geodatabase_;
};

TEST_F(RouteData, OfARouteHasItsTimesInUtc) {
  MakeLayer(u"MakeRouteAnalysisLayer", {u"time_of_day=2030-01-07T09:00", u"accumulate_attributes=Meters"});
  Add(u"Stops", town_.WriteFeatures(
                    {Point("A", {}),
                     Point("C", {{u"TimeWindowStart", *ParseIsoDate(u"2030-01-07T09:05")}, {u"Attr_Minutes", 1.5}}),
                     Point("D", {})}));
  Add(u"Barriers", town_.WriteFeatures({Point("AB", {{u"BarrierType", 2}, {u"Attr_Minutes", 0.5}})}));
  Solve();
  // A gap in the IDs of the direction points, which the copy closes.
  Must(town_.OpenTable(u"Trip/DirectionPoints")->DeleteRows({.where = u"ObjectID = 1"}));
  Must(Save(false, DrivingTime(), Epsg(kWgs84).Get()));
  Unpack(archive_);

  // Each street is 100 meters long and takes a minute. A to C takes 2 minutes and 0.5 at the
  // barrier, so the route arrives at 09:02:30 and waits 2.5 minutes for 09:05. With 1.5 minutes of
  // service and 1 more to D that makes 7.5. Parsing the text keeps the order of its keys out of
  // the comparison.
  EXPECT_EQ(nlohmann::json::parse(Column(u"RouteInfo", u"TotalCosts")), R"({"Minutes":7.5,"Meters":300})"_json);
  EXPECT_EQ(Column(u"RouteInfo", u"StartTime"), "2030-01-07T14:00:00");
  EXPECT_EQ(Column(u"RouteInfo", u"TotalWaitMinutes"), "2.5");
  EXPECT_EQ(Column(u"Stops", u"RouteID"), "1,1,1");
  EXPECT_EQ(Column(u"Stops", u"TimeWindowStart"), "null,2030-01-07T14:05:00,null");
  EXPECT_EQ(Column(u"Stops", u"TimeWindowStartUTCOffset"), "-300,-300,-300");
  EXPECT_EQ(Column(u"Stops", u"ServiceMinutes"), "0,1.5,0");
  EXPECT_EQ(Column(u"Stops", u"CumulativeMeters"), "0,200,300");
  EXPECT_EQ(Column(u"Barriers", u"AddedCost"), "0.5");
  // The lines refer to the points that belong to no stop. As the copy numbers the points afresh,
  // these references have to change with them, or the two lists would differ.
  EXPECT_EQ(Column(u"DirectionLines", u"DirectionPointID"),
            ColumnText(*Table(u"DirectionPoints"), u"ObjectID", {.where = u"StopID IS NULL"}));

  const auto settings = nlohmann::json::parse(Column(u"RouteInfo", u"AnalysisSettings"));
  EXPECT_EQ(settings["travelMode"]["name"], "Driving Time");
  EXPECT_EQ(settings["accumulateAttributeNames"], nlohmann::json::array({"Meters"}));
  EXPECT_THAT(settings["directionsDistanceUnits"].get<std::string>(), testing::StartsWith("vumoTQU"));
  // No polygon barrier was loaded, yet its table has to be there, with the reference that was
  // passed to Save.
  for (const StringView name : {u"RouteInfo", u"Stops", u"PolygonBarriers", u"DirectionLines"})
    EXPECT_EQ(Table(name)->SpatialReference()->WellKnownId(), kWgs84);
  // The fields are picked by position, so one added ahead of them shifts what is compared here.
  const FieldDefs fields = Table(u"Stops")->Fields();
  EXPECT_EQ(fields[24].alias, u"Arrival Time: Offset from UTC in Minutes");
  EXPECT_TRUE(fields[7].domain);
}

TEST_F(RouteData, OfClosestFacilitiesHasTwoStopsForEachRoute) {
  MakeLayer(u"MakeClosestFacilityAnalysisLayer", {u"time_of_day=2030-01-07T09:00", u"time_of_day_usage=START_TIME"});
  Add(u"Facilities", town_.WriteFeatures({Point("A", {{u"Attr_Minutes", 2.0}})}));
  Add(u"Incidents", town_.WriteFeatures({Point("B", {{u"Attr_Minutes", 5.0}}), Point("C", {}), Point("D", {})}));
  Solve();
  // D is taken out after the solve, so the saved stops must be those of B and C alone.
  Must(town_.OpenTable(u"Trip/Incidents")->DeleteRows({.where = u"Name = 'D'"}));
  Must(Save(false, DrivingTime()));
  Unpack(archive_);

  EXPECT_EQ(Column(u"Stops", u"Name"), "B,A,C,A");
  EXPECT_EQ(Column(u"Stops", u"RouteID"), "1,1,2,2");
  EXPECT_EQ(Column(u"Stops", u"Sequence"), "1,2,1,2");
  // The value at a stop includes the service there. Route 1 spends 5 minutes at B, drives 1 and
  // spends 2 at A, which makes 8. Route 2 starts again from 0 at C, drives 2 and spends 2 at A,
  // which makes 4.
  EXPECT_EQ(Column(u"Stops", u"CumulativeMinutes"), "5,8,0,4");
  EXPECT_THAT(Column(u"Stops", u"ArrivalTime"), testing::StartsWith("2030-01-07T14:00:00,2030-01-07T14:06:00,"));
  EXPECT_THAT(Column(u"Stops", u"DepartureTime"), testing::StartsWith("2030-01-07T14:05:00,2030-01-07T14:08:00,"));
}

TEST_F(RouteData, OfAFleetComesFromTheTool) {
  const ToolRun run = town_.MustRun(
      u"SolveVehicleRoutingProblem",
      {u"network_dataset=" + town_.NetworkPath(), u"depots=" + town_.Points({"A"}),
       u"orders=" + town_.WriteFeatures({Point("C", {{u"TimeWindowStart", u"08:05"}, {u"VisitDuration", 3.0}})}),
       u"routes=" + town_.Write(u"vans.csv", "Name,FromDepot,ToDepot,LeaveNotBefore\nVan,A,A,08:00\n"),
       u"default_date=2030-01-07", u"distance_units=Feet", u"populate_directions=true", u"save_route_data=true"});
  EXPECT_THAT(ToUtf8(run.Output(u"out_route_data")), testing::MatchesRegex(".*/_ksv_rd[0-9a-f]{32}_0.zip"));
  Unpack(run.Output(u"out_route_data"));

  EXPECT_EQ(Column(u"Stops", u"Name"), "A,C,A");
  EXPECT_EQ(Column(u"Stops", u"ServiceMinutes"), "0,3,0");
  EXPECT_THAT(Column(u"Stops", u"TimeWindowStart"), HasSubstr(",2030-01-07T13:05:00,"));
  // The tool was asked for feet, but this field stays in meters: A to C and back is four streets
  // of 100.
  EXPECT_EQ(Column(u"RouteInfo", u"TotalMeters"), "400");
  EXPECT_EQ(Column(u"DirectionLines", u"RouteID").substr(0, 2), "1,");
  const auto settings = nlohmann::json::parse(Column(u"RouteInfo", u"AnalysisSettings"));
  EXPECT_EQ(settings["travelMode"]["name"], "CUSTOM");
  EXPECT_EQ(settings["directionsDistanceUnits"], "vumoTQUFeet");
}

TEST_F(RouteData, TouchesNothingButItsArchiveAndThatOnlyOnSuccess) {
  MakeLayer(u"MakeRouteAnalysisLayer");
  Add(u"Stops", town_.Points({"A", "D"}));
  // The neighbour has the name that the packed geodatabase gets, trip.gdb, so one built beside the
  // archive would collide with it.
  archive_ = town_.Path(u"out/trip.zip");
  ComPtr<IWorkspace> neighbour;
  Must(CreateGeodatabase(town_.Path(u"out/trip.gdb"), &neighbour));
  town_.Write(u"out/trip.zip", "old");

  EXPECT_EQ(Save(true, DrivingTime()), kNoRoutes);
  Solve();
  EXPECT_EQ(Save(false, DrivingTime()), E_FAIL);
  EXPECT_EQ(messages_->Messages().back().code, message::kOutputExists);
  EXPECT_TRUE(FAILED(Save(true, u"no mode")));
  EXPECT_EQ(messages_->Messages().back().code, message::kUnreadableTravelMode);
  std::string bytes;
  Must(ReadFile(archive_, &bytes));
  EXPECT_EQ(bytes, "old");

  Must(Save(true, DrivingTime()));
  Unpack(archive_);
  StringArray names;
  Must(ListFolder(town_.Path(u"out"), &names));
  EXPECT_THAT(names, ElementsAre(u"trip.gdb", u"trip.zip"));
}

TEST_F(RouteData, ThatFindsNoRoomNamesTheArchiveAndNotTheFolderItIsMadeIn) {
  MakeLayer(u"MakeRouteAnalysisLayer");
  Add(u"Stops", town_.Points({"A", "D"}));
  Solve();
  // A limit on the size of files stands for a full disk. It holds for a whole process, so the save runs in one of its
  // own, which tells what was said and ends at once.
  const auto save_on_a_full_disk = [&] {
    const rlimit limit{20'000, 20'000};
    // By default SIGXFSZ ends the process. Ignored, it lets a write beyond the limit fail with an
    // error that Save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    const HRESULT saved = Save(false, DrivingTime());
    // The town's own folder is a scratch folder too.
    StringArray said = {ReplaceAll(DescribeFailure(saved), town_.Folder(), u"HERE")};
    for (const GPMessage& message : messages_->Messages())
      said.push_back(ReplaceAll(message.text, town_.Folder(), u"HERE"));
    // EXPECT_EXIT matches its pattern against what the process writes to stderr, so the messages
    // have to go there.
    std::fputs(ToUtf8(Join(said, u"\n")).c_str(), stderr);
    std::_Exit(FAILED(saved) && !PathExists(archive_) ? 0 : 1);
  };
  // This style starts the test program again and runs this test up to the statement, so the layer
  // is made and solved in the new process too, before the limit is set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(save_on_a_full_disk(), testing::ExitedWithCode(0),
              testing::AllOf(HasSubstr("HERE/trip.zip"), Not(HasSubstr("scratch_"))));
}

TEST_F(RouteData, DirectionsSolveTheLayerUnlessOnlyTheSchemaIsWanted) {
  town_.MustRun(u"MakeVehicleRoutingProblemLayer",
                {u"in_network_dataset=" + town_.NetworkPath(), u"out_network_analysis_layer=Trip"});
  const auto write = [&](bool schema_only, ComPtr<IFeatureClass>* steps) {
    return utilities_->WriteDirections(Layer().Get(), town_.InWorkspace(u"Steps"), schema_only, {}, nullptr, nullptr,
                                       steps);
  };
  ComPtr<IFeatureClass> steps;
  EXPECT_EQ(write(false, &steps), E_UNEXPECTED) << "There is nothing to solve yet.";
  Add(u"Depots", town_.Points({"A"}));
  Add(u"Orders", town_.Points({"C"}));
  Add(u"Routes", town_.Write(u"vans.csv", "Name,FromDepot\nVan,A\n"));

  Must(write(true, &steps));
  // A schema alone is a feature class without rows, even though the layer could be solved by now.
  // The next call writes to the same name and fills it.
  EXPECT_EQ(ColumnText(*steps, u"Text"), "");
  Must(write(false, &steps));
  EXPECT_THAT(ColumnText(*steps, u"Text"), HasSubstr("AB"));

  StringArray languages, styles;
  const ComPtr<IDENetworkDataset> network = town_.Network().Element();
  EXPECT_EQ(utilities_->GetDirectionsLanguagesAndStyles(network.Get(), nullptr, nullptr), S_FALSE);
  Must(utilities_->GetDirectionsLanguagesAndStyles(network.Get(), &languages, &styles));
  EXPECT_THAT(languages, ElementsAre(u"en"));
  EXPECT_THAT(styles, ElementsAre(kPrintedStyle, kNavigationStyle, kWalkingStyle));
}

}  // namespace
}  // namespace trellion
