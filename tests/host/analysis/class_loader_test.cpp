/*
 * Loads point rows into the classes of a route analysis and checks the rows that come out, the
 * counts and the error texts. The fixture's Load writes the features to a table, opens a cursor
 * and a locator, and hands them to the loader along with options_, which a test fills beforehand.
 * What was loaded is then read back from route_, and what happened on the way from counts_.
 */
#include "host/api/class_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/sample_tables.h"
#include "tests/support/town_analysis.h"

namespace trellion {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class ClassLoading : public testing::Test {
 protected:
  // The steps before the loader go through Must, so the HRESULT returned here is the loader's own,
  // and a test that expects a failure sees that of the loader.
  HRESULT Load(const std::vector<Town::Feature>& features, StringView class_name = u"Stops",
               ITrackCancel* cancel = nullptr) {
    ComPtr<ITable> input;
    Must(OpenDataset(town_.WriteFeatures(features), &input));
    ComPtr<ICursor> rows;
    // With recycling on, the cursor may hand out the same row object again and again, so the
    // loader has to take what it needs from a row before it moves on.
    Must(input->Search({}, Recycling::On, &rows));
    // The locator is opened on each call because it is built from the route's current settings,
    // and because a test may have replaced options_ as a whole.
    Must(OpenLocator(town_.Network(), route_.Context().Locator(), &route_.Settings(), &options_.locator));
    return Create<IClassLoader>(clsid::kClassLoader)
        ->Load(route_.Context(), class_name, *rows, options_, cancel, &counts_);
  }

  // The shift is in meters to the north of the place. A negative one lies south, and a large one
  // puts the point out of the locator's reach.
  Shape Point(std::string_view place, double north = 0) const {
    return PointShape({town_.At(place).x, town_.At(place).y + north});
  }

  Town town_{"A---B---C"};
  TownAnalysis route_{town_, clsid::kRouteSolver};
  LoadOptions options_;
  LoadCounts counts_;
};

TEST_F(ClassLoading, MapsFieldsAndKeepsNoValueFromTheRowBefore) {
  const auto mappings = Create<IGPValue>(clsid::kGPClassFieldMappings);
  // Each entry names a target field, a source field and a default, with # for none. So Name has no
  // default, routename matches RouteName whatever its case, and Attr_Minutes has no source and is
  // 2 in every row.
  ASSERT_FALSE(mappings->SetAsText(u"Name Label #;routename Van 'Van 1';Attr_Minutes # 2").IsError());
  EXPECT_EQ(mappings->GetAsText(), u"Name Label #;routename Van 'Van 1';Attr_Minutes # 2");
  options_.mappings = As<IGPClassFieldMappings>(mappings)->Entries();

  // The second row gives neither Label nor Van and lies 9000 m off the street, so whatever its
  // stop holds in Name or RouteName comes from the defaults or was wrongly left over from row 1.
  ASSERT_TRUE(Succeeded(Load({{Point("AB"), {{u"Label", String(600, u'x')}, {u"Van", u"Van 7"}}},
                              {Point("BC", 9000)},
                              {Point("AB"), {{u"Label", String(501, u'y')}}}})));

  EXPECT_THAT(route_.Column(u"Stops", u"Name"),
              ElementsAre(Variant(String(500, u'x')), Variant::Null(), Variant(String(500, u'y'))));
  EXPECT_THAT(route_.Column(u"Stops", u"RouteName"), ElementsAre(Variant(u"Van 7"), Variant(u"Van 1"), Variant(u"Van 1")));
  EXPECT_THAT(route_.Numbers(u"Stops", u"Attr_Minutes"), ElementsAre(2, 2, 2));
  // A row that finds no place is still loaded, with status 1 and -1 for its source and distance.
  // That is why three rows are read but two located.
  EXPECT_THAT(route_.Numbers(u"Stops", u"Status"), ElementsAre(0, 1, 0));
  EXPECT_THAT(route_.Numbers(u"Stops", u"SourceOID"), ElementsAre(town_.StreetId("AB"), -1, town_.StreetId("AB")));
  EXPECT_THAT(route_.Numbers(u"Stops", u"DistanceToNetworkInMeters"), ElementsAre(0, -1, 0));
  EXPECT_EQ(counts_.read, 3);
  EXPECT_EQ(counts_.located, 2);
  // The default of RouteName fits, and Name was cut twice, first in row 1.
  ASSERT_EQ(counts_.cut.size(), 1u);
  EXPECT_EQ(counts_.cut[0].field, u"Name");
  EXPECT_EQ(counts_.cut[0].length, 500);
  EXPECT_EQ(counts_.cut[0].first_row, 1);
  EXPECT_EQ(counts_.cut[0].count, 2);
}

TEST_F(ClassLoading, TakesGivenLocationsAndSearchesForTheRest) {
  const std::int32_t streets = town_.Network().Definition().FindSource(u"Streets")->id;
  const auto given = [&](ObjectId street) {
    return Town::Values{{u"S", streets}, {u"O", street}, {u"P", 0.25}, {u"Side", 2}};
  };
  // The fields are named in a fixed order: source, object id, position along the edge, and side.
  options_.location_fields = {u"S", u"O", u"P", u"Side"};

  // Row 1 lies on AB but its fields say BC, and the fields win. Row 2 names street 99, which this
  // town lacks: its values are kept, with status 2. Row 3 gives no location, so a search places it
  // halfway along AB.
  ASSERT_TRUE(Succeeded(Load({{Point("AB"), given(town_.StreetId("BC"))}, {Point("AB"), given(99)}, {Point("AB")}})));

  EXPECT_THAT(route_.Numbers(u"Stops", u"SourceOID"), ElementsAre(town_.StreetId("BC"), 99, town_.StreetId("AB")));
  EXPECT_THAT(route_.Numbers(u"Stops", u"PosAlong"), ElementsAre(0.25, 0.25, 0.5));
  EXPECT_THAT(route_.Numbers(u"Stops", u"Status"), ElementsAre(0, 2, 0));
}

TEST_F(ClassLoading, SnapsEachPointOfAMultipointToItsOwnSideOfTheStreet) {
  // 500 centimeters come to 5 of the map's meters. The points lie 40 m to either side of the
  // street and end 5 m from it, each on its own side, and the single input row becomes two stops.
  options_.snap_offset = Distance{500, LinearUnits::Centimeters};
  ASSERT_TRUE(Succeeded(Load({{{GeometryType::Multipoint, {Point("AB", 40).points[0], Point("BC", -40).points[0]}}}})));
  EXPECT_THAT(route_.Shapes(u"Stops"), ElementsAre(Point("AB", 5), Point("BC", -5)));
}

TEST_F(ClassLoading, SaysWhatItCannotLoad) {
  // Each case runs on two rows whose Label is "1" and then "two". Sequence takes the first as a
  // number, so the complaint is about row 2. The town is 200 m from end to end, so an offset of
  // 201 is just too large, and 1e300 checks that a huge one is refused in the same way.
  const struct {
    LoadOptions options;
    StringView class_name;
    std::string complaint;
  } cases[] = {
      {{.mappings = {{u"Name", u"Nope"}}}, u"Stops", "The input has no field \"Nope\""},
      {{.mappings = {{u"Nope", u"Label"}}}, u"Stops", "Stops has no field \"Nope\""},
      {{.mappings = {{u"Sequence", u"Label"}}}, u"Stops", "Row 2 cannot be loaded into Stops"},
      {{.limit = 1}, u"Stops", "no more than 1"},
      {{}, u"PolygonBarriers", "Row 1 cannot be loaded into PolygonBarriers"},
      {{}, u"Routes", "takes no input"},
      {{}, u"Orders", "It has Stops, Routes"},
      {{.snap_offset = Distance{1e300, LinearUnits::Meters}}, u"Stops", "reaches beyond the network's extent"},
      {{.snap_offset = Distance{201, LinearUnits::Meters}}, u"Stops", "reaches beyond the network's extent"},
  };
  for (const auto& [options, class_name, complaint] : cases) {
    options_ = options;
    const HRESULT result = Load({{Point("A"), {{u"Label", u"1"}}}, {Point("B"), {{u"Label", u"two"}}}}, class_name);
    EXPECT_TRUE(FAILED(result)) << complaint;
    EXPECT_THAT(ToUtf8(DescribeFailure(result)), HasSubstr(complaint));
  }

  // Cancelling before the load starts has to give exactly E_ABORT, not just any failure.
  const auto cancel = MakeCancelTracker();
  cancel->Cancel();
  EXPECT_EQ(Load({{Point("A")}}, u"Stops", cancel.Get()), E_ABORT);
}

}  // namespace
}  // namespace trellion
