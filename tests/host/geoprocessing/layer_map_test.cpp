/*
 * Checks that map layers outlive the session that made them and that their names lead to the right
 * table. The fixture's set-up stores two layers on the table "TripStops" in a session of its own:
 * "Trip", which owns the table, and "View", which only shows it. That session closes before a test
 * body runs, so the tests meet the layers through the host as they were stored.
 */
#include <gmock/gmock.h>

#include "host/api/catalog.h"
#include "platform/stream.h"
#include "tests/support/test_host.h"

namespace trellion {
namespace {

constexpr Guid kTripLayer = "3E8C51A7-09D4-4F62-B7A1-C52E6D94F038"_guid;

/// A layer "Trip" with a setting, whose one sub-layer is the table "TripStops".
class TripLayer final : public ComObject<IMapLayer, ICompositeMapLayer, IPersistStream> {
 public:
  String LayerName() const override { return u"Trip"; }
  // Must succeed before the table is used: opening the sub-layer and deleting the owned data both
  // work on what this leaves in `stops_`.
  HRESULT Attach(IWorkspace& workspace) override { return workspace.OpenTable(u"TripStops", &stops_); }
  HRESULT MakeValue(ComPtr<IGPValue>* value) override {
    // Gives out the setting as a number, so that a test can read from a decoded value which state
    // of the layer came back.
    return Query(CreateScalar<IGPLong>(clsid::kGPLong, setting), value);
  }
  HRESULT DeleteOwnedData() override { return stops_->Delete(); }
  StringArray SubLayerNames() override { return {u"Stops"}; }
  // The name is not looked at, so a wrong one such as "Trip/Stop" has to be refused before the
  // call gets here.
  HRESULT OpenSubLayer(StringView, ComPtr<ITable>* table) override { return Return(table, stops_); }
  HRESULT GetClassID(Guid* clsid) override { return Return(clsid, kTripLayer); }
  // Only the setting is stored, and loading must read back the same values in the same order. The
  // table is found again by attaching.
  HRESULT Save(IStream* stream, bool) override { return WriteValues(*stream, setting); }
  HRESULT Load(IStream* stream) override { return ReadValues(*stream, &setting); }

  std::int32_t setting = 1;

 private:
  ComPtr<ITable> stops_;
};

class Map : public testing::Test {
 protected:
  void SetUp() override {
    // A stored layer is made again from its class ID, so the class has to be registered before a
    // session meets one.
    RegisterHostClass<TripLayer>(kTripLayer);
    ComPtr<IWorkspace> workspace;
    ComPtr<ITable> stops;
    Session session;
    ASSERT_EQ(session.Open(host_.options), S_OK);
    ASSERT_EQ(OpenDataset(host_.InWorkspace(), &workspace), S_OK);
    ASSERT_EQ(workspace->CreateTable(u"TripStops", {ObjectIdField(), {u"Name", FieldType::Text}}, &stops), S_OK);

    const auto trip = MakeObject<TripLayer>();
    ASSERT_EQ(session.Map().Add(*trip), S_OK);
    ASSERT_EQ(session.Map().Add(*session.Map().MakeDatasetLayer(u"View", stops->CatalogPath())), S_OK);
    // Changed after the layer was added, so the 2 reaches the next session only if storing the
    // changes writes the layer as it is now.
    trip->setting = 2;
    ASSERT_EQ(session.Map().StoreChanges(), S_OK);
  }

  static ComPtr<IGPValue> Named(StringView name) {
    return Create<IGPDataType>(clsid::kGPTableViewType)->CreateValue(name);
  }

  TestHost host_;
};

TEST_F(Map, GivesTheNextSessionItsLayersAsTheyWereLastChanged) {
  ComPtr<IGPValue> value;
  // The case of the name differs from the layer's on purpose.
  ASSERT_EQ(host_.Utilities()->DecodeValue(*Named(u"trip"), &value), S_OK);
  EXPECT_EQ(value->GetAsText(), u"2");
  EXPECT_THAT(host_.Utilities()->MapLayerNames(), testing::ElementsAre(u"Trip", u"View"));
}

TEST_F(Map, EveryNameOfATableStillFindsItInAMovedWorkspace) {
  // "View" was made from the table's path in the old place, so it is found only if that path is
  // taken relative to the workspace.
  ASSERT_EQ(RenamePath(host_.InWorkspace(), host_.Path(u"moved.gdb")), S_OK);
  host_.options.workspace = host_.Path(u"moved.gdb");
  const String path = host_.InWorkspace(u"TripStops");
  for (const String& name : StringArray{u"Trip/Stops", u"TRIP\\stops", u"View", u"TripStops", path}) {
    EXPECT_TRUE(host_.Utilities()->Exists(*Named(name))) << ToUtf8(name);
    EXPECT_EQ(host_.Utilities()->GetCatalogPath(*Named(name)), path) << ToUtf8(name);
    EXPECT_TRUE(host_.OpenTable(name));
  }

  ComPtr<ITable> table;
  EXPECT_FALSE(host_.Utilities()->Exists(*Named(u"Trip/Stop")));
  // The failure lists the sub-layers that there are.
  EXPECT_THAT(ToUtf8(DescribeFailure(host_.Utilities()->Open(u"Trip/Stop", &table))), testing::HasSubstr(": Stops."));
}

TEST_F(Map, DeletesAnOutputOnlyWhenOverwritingAndOnlyWithWhatItOwns) {
  const auto utilities = host_.Utilities();
  // The refusal comes first and must leave the layers in place for the two deletions after it.
  // "View" owns nothing, so the table outlasts it; "Trip" takes the table along.
  EXPECT_TRUE(FAILED(utilities->DeleteOutput(*Named(u"Trip"), false)));
  EXPECT_EQ(utilities->DeleteOutput(*Named(u"View"), true), S_OK);
  EXPECT_TRUE(DatasetTypeAt(host_.InWorkspace(u"TripStops")));

  EXPECT_EQ(utilities->DeleteOutput(*Named(u"Trip"), true), S_OK);
  EXPECT_FALSE(DatasetTypeAt(host_.InWorkspace(u"TripStops")));
  EXPECT_TRUE(utilities->MapLayerNames().empty());
}

TEST_F(Map, ADamagedLayerIsReportedAndCanBeRemoved) {
  ComPtr<IWorkspace> workspace;
  ASSERT_EQ(OpenDataset(host_.InWorkspace(), &workspace), S_OK);
  // Overwrites the stored form of the layer with bytes that cannot be loaded.
  ASSERT_EQ(workspace->WriteDocument(u"layer", u"Trip", "junk"), S_OK);

  ComPtr<IMapLayer> layer;
  EXPECT_THAT(ToUtf8(DescribeFailure(host_.Utilities()->FindMapLayer(u"Trip", &layer))), testing::HasSubstr("damaged"));
  // Removal has to work by name alone, since the layer can no longer be loaded.
  EXPECT_EQ(host_.Utilities()->RemoveMapLayer(u"Trip"), S_OK);
  EXPECT_FALSE(host_.Utilities()->HasMapLayer(u"Trip"));
}

}  // namespace
}  // namespace trellion
