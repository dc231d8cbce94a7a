#include <gmock/gmock.h>

#include "tests/support/sample_tables.h"

namespace trellion {
namespace {

class FilesTest : public GeodatabaseTest {
 protected:
  /// Read afresh, provided that nothing in the folder is still open.
  std::string FileColumn(StringView file, StringView field) const {
    ComPtr<ITable> table;
    const HRESULT result = OpenDataset(PathTo(file), &table);
    return SUCCEEDED(result) ? ColumnText(*table, field) : ToUtf8(DescribeFailure(result));
  }

  ComPtr<IWorkspace> Folder() const {
    ComPtr<IWorkspace> folder;
    EXPECT_TRUE(Succeeded(OpenDataset(folder_.Path(), &folder)));
    return folder;
  }
};

TEST_F(FilesTest, ShapefilesAreWrittenChangedAndDeleted) {
  const FieldDefs fields = {ShapeField({GeometryType::Polyline, Epsg(32632)}), {u"Name", FieldType::Text, 20}};
  const Variant line = MakeGeometry(LineShape({{0, 0}, {1, 1}}));
  ComPtr<ITable> roads;
  ASSERT_TRUE(Succeeded(Folder()->CreateTable(u"roads", fields, &roads)));
  ASSERT_TRUE(Succeeded(InsertRows(*roads, {{line, u"Straße"}, {line, u"Lane"}})));
  roads.Reset();
  EXPECT_EQ(FileColumn(u"roads.shp", u"FID"), "0,1");

  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"roads.shp"), &roads)));
  EXPECT_TRUE(SameSpatialReference(roads->SpatialReference().Get(), Epsg(32632).Get()));
  EXPECT_EQ(roads->AddField({u"ElevenChars"}), E_INVALIDARG);
  {
    EditSession discarded;
    ASSERT_TRUE(Succeeded(discarded.Start(*roads)));
    ASSERT_TRUE(Succeeded(roads->Truncate()));
    ASSERT_TRUE(Succeeded(roads->Delete()));
    EXPECT_EQ(DatasetTypeAt(PathTo(u"roads.shp")), std::nullopt);
  }
  ASSERT_TRUE(Succeeded(roads->AddField({.name = u"Lanes", .default_value = 2})));
  roads.Reset();
  EXPECT_EQ(FileColumn(u"roads.shp", u"Name"), "Straße,Lane");
  EXPECT_EQ(FileColumn(u"roads.shp", u"Lanes"), "2,2");

  ASSERT_TRUE(Succeeded(Folder()->OpenTable(u"roads", &roads)));
  ASSERT_TRUE(Succeeded(roads->Delete()));
  StringArray left;
  ListFolder(folder_.Path(), &left);
  EXPECT_EQ(left, StringArray{u"city.gdb"});
}

TEST_F(FilesTest, DbaseTablesLoseNothing) {
  ComPtr<ITable> table = MakeNames(*Folder(), u"turns.dbf", {u"a", u"b"});
  EXPECT_EQ(InsertRows(*table, {{String(255, u'x')}}), E_FAIL);
  EXPECT_EQ(Folder()->CreateTable(u"turns.shp", {ShapeField({GeometryType::Point})}, &table), data_error::kTableExists);
  table.Reset();
  EXPECT_EQ(FileColumn(u"turns.dbf", u"Name"), "a,b");

  ASSERT_TRUE(Succeeded(RenamePath(PathTo(u"turns.dbf"), PathTo(u"turns.trn"))));
  EXPECT_EQ(FileColumn(u"turns.trn", u"Name"), "a,b");

  const FieldDefs valid = Folder()->ValidFields({{u"Total_Minutes"}, {u"Total_Minu"}, {u"a b"}});
  EXPECT_TRUE(valid == FieldDefs({{u"Total_Mi_1"}, {u"Total_Minu"}, {u"a_b"}}));
}

TEST_F(FilesTest, OtherVectorFilesAreReadOnlyInputs) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"ObjectID": 7, "big": 12345678901, "at": "2030-01-07T08:30:00"},
     "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}},
    {"type": "Feature", "properties": {"ObjectID": 8, "big": 1},
     "geometry": {"type": "MultiLineString", "coordinates": [[[0, 0, 5], [1, 1, 5]], [[2, 2, 5], [3, 3, 5]]]}}]})")));
  ComPtr<IFeatureClass> lines;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.geojson"), &lines)));
  EXPECT_EQ(lines->ShapeType(), GeometryType::Polyline);
  EXPECT_TRUE(lines->ShapeFieldDef().geometry.has_z);
  EXPECT_TRUE(lines->SpatialReference()->IsGeographic());
  EXPECT_EQ(ColumnText(*lines, lines->ObjectIdFieldName(), {u"ObjectID = 8"}), "2");
  EXPECT_EQ(ColumnText(*lines, u"big"), "12345678901,1");
  EXPECT_EQ(ColumnText(*lines, u"at"), "2030-01-07T08:30:00,null");
  for (const HRESULT write : {lines->Truncate(), lines->Delete(), lines->AddField({u"More"})}) {
    EXPECT_EQ(write, E_ACCESSDENIED);
  }

  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.geojson"), "{ broken")));
  EXPECT_THAT(FileColumn(u"in.geojson", u"big"), testing::StartsWith("Cannot open"));
}

}  // namespace
}  // namespace trellion
