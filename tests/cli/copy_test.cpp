#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "cli/copy_command.h"
#include "cli/describe_dataset.h"
#include "host/geodatabase/files/file_stores.h"
#include "host/geodatabase/files/geopackage_reader.h"
#include "host/geodatabase/sqlite.h"
#include "platform/format.h"
#include "tests/support/sample_tables.h"

namespace trellion {
namespace {

constexpr const char* kStreets = R"({"type": "FeatureCollection",
  "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32632"}}, "features": [
  {"type": "Feature", "properties": {"Name": "Große Gasse", "Lanes": 2, "Minutes": 0.4731097},
   "geometry": {"type": "LineString", "coordinates": [[500000.0, 0.0], [500124.67, 76.03]]}},
  {"type": "Feature", "properties": {"Name": null, "Lanes": 1, "Minutes": 2.5}, "geometry": null}]})";

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

/// A zip of the files, in order, stored as they are: the least of a spreadsheet that another program has written.
std::string ZipOf(std::initializer_list<std::pair<std::string_view, std::string_view>> files) {
  using Fields = std::initializer_list<std::pair<std::uint32_t, int>>;  // each value and its size in bytes
  std::string zip, directory;
  const auto put = [](std::string& to, Fields fields) {
    for (const auto& [value, size] : fields) {
      for (int i = 0; i < size; ++i) to += static_cast<char>(value >> (8 * i) & 0xFF);
    }
  };
  for (const auto& [name, bytes] : files) {
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const auto at = static_cast<std::uint32_t>(zip.size());
    // Version 2.0, no flags, stored, 1 January 1980, the checksum, the sizes stored and whole, the name's, no extra.
    const Fields entry = {{20, 2},   {0, 2},    {0, 2},
                          {0, 2},    {0x21, 2}, {Crc32(bytes), 4},
                          {size, 4}, {size, 4}, {static_cast<std::uint32_t>(name.size()), 2},
                          {0, 2}};
    put(zip, {{0x04034b50, 4}});
    put(zip, entry);
    zip.append(name).append(bytes);
    put(directory, {{0x02014b50, 4}, {20, 2}});
    put(directory, entry);
    // No comment, on the first disk, no attributes, and the entry where it begins.
    put(directory, {{0, 2}, {0, 2}, {0, 2}, {0, 4}, {at, 4}});
    directory.append(name);
  }
  const auto directory_at = static_cast<std::uint32_t>(zip.size());
  const auto count = static_cast<std::uint32_t>(files.size());
  zip += directory;
  put(zip, {{0x06054b50, 4},
            {0, 2},
            {0, 2},
            {count, 2},
            {count, 2},
            {static_cast<std::uint32_t>(directory.size()), 4},
            {directory_at, 4},
            {0, 2}});
  return zip;
}

std::string ZipOfOne(std::string_view name, std::string_view bytes) { return ZipOf({{name, bytes}}); }

class CopyTest : public GeodatabaseTest {
 protected:
  void SetUp() override {
    GeodatabaseTest::SetUp();
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.geojson"), kStreets)));
  }

  /// Never null: a table that cannot be opened fails the test and stands as an empty one, so that the test goes on.
  ComPtr<ITable> Open(StringView path) const {
    ComPtr<ITable> table;
    if (const HRESULT opened = OpenDataset(PathTo(path), &table); FAILED(opened)) {
      ADD_FAILURE() << ToUtf8(DescribeFailure(opened));
      EXPECT_TRUE(Succeeded(CreateRecordSet({}, &table)));
    }
    return table;
  }

  /// Fails as the command does when the source cannot be opened.
  HRESULT Copy(StringView source, StringView target, const CopyOptions& options = {}) {
    report_ = {};
    ComPtr<ITable> table;
    RETURN_IF_FAILED(OpenDataset(PathTo(source), &table));
    return CopyTable(*table, {}, PathTo(target), options, &report_);
  }

  CopyReport report_;
};

TEST_F(CopyTest, DataComesOutAsItWentIn) {
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"new.gdb/Transport/Streets")));
  for (const String stop : {u"new.gdb/Transport/Streets", u"stop.gpkg", u"stop.shp"}) {
    SCOPED_TRACE(ToUtf8(stop));
    if (stop.starts_with(u"stop")) {
      ASSERT_TRUE(Succeeded(Copy(u"new.gdb/Transport/Streets", stop)));
    }
    ASSERT_TRUE(Succeeded(Copy(stop, u"out.geojson", {.overwrite = true})));
    std::string text;
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"out.geojson"), &text)));
    nlohmann::json written = nlohmann::json::parse(text);
    written.erase("name");
    EXPECT_EQ(written, nlohmann::json::parse(kStreets));
  }
}

// A GML file of another program, without the schema that GDAL would write beside it, is read without a file left
// beside it: reading it changes nothing in the user's folder.
TEST_F(CopyTest, AGmlFileWithoutItsSchemaIsReadLeavingItsFolderAsItWas) {
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"out.gml")));
  ASSERT_TRUE(Succeeded(RemovePath(PathTo(u"out.xsd"))));
  ASSERT_TRUE(Succeeded(Copy(u"out.gml", u"back.geojson")));
  std::int32_t read = 0, given = 0;
  ASSERT_TRUE(Succeeded(Open(u"back.geojson")->RowCount({}, &read)));
  ASSERT_TRUE(Succeeded(Open(u"in.geojson")->RowCount({}, &given)));
  EXPECT_EQ(read, given);
  EXPECT_FALSE(PathExists(PathTo(u"out.gfs")));
}

TEST_F(CopyTest, AnExistingTargetNeedsAppendOrOverwrite) {
  for (const StringView target : {u"city.gdb/Streets", u"t.shp", u"t.gpkg", u"t.geojson"}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", target)));
    const std::int32_t class_id = Open(target)->ClassId();
    EXPECT_EQ(Copy(u"in.geojson", target), data_error::kTableExists);
    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", target, {.append = true})));
    EXPECT_EQ(ColumnText(*Open(target), u"Lanes"), "2,1,2,1");

    const ComPtr<ITrackCancel> cancelled = MakeCancelTracker();
    cancelled->Cancel();
    EXPECT_EQ(Copy(u"in.geojson", target, {.overwrite = true, .cancel = cancelled.Get()}), E_ABORT);
    EXPECT_EQ(ColumnText(*Open(target), u"Lanes"), "2,1,2,1");

    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", target, {.overwrite = true})));
    EXPECT_EQ(ColumnText(*Open(target), u"Lanes"), "2,1");
    EXPECT_EQ(Open(target)->ClassId(), class_id) << "turns refer to their streets by it";
  }
  EXPECT_EQ(Copy(u"city.gdb/Streets", u"city.gdb/STREETS", {.overwrite = true}), E_INVALIDARG);
}

/// The records that a dBASE file's header counts, read from the file itself and not through a workspace.
std::uint32_t DbaseRecords(StringView path) {
  std::string bytes;
  if (FAILED(ReadFile(path, &bytes)) || bytes.size() < 8) return 0;
  std::uint32_t count = 0;
  for (int i = 7; i >= 4; --i) count = count << 8 | static_cast<unsigned char>(bytes[i]);
  return count;
}

// Files whose names differ only in case are different files in a folder, so the one of the very name is read and
// written; one that differs only in case stands in for it only where it is the one such file.
TEST_F(CopyTest, AFolderTableIsTheFileOfTheGivenNameOrElseItsOneNamesakeInAnotherCase) {
  const struct {
    StringArray files;
    StringView given;
    StringView meant;  ///< Empty where the name is refused.
  } cases[] = {
      {{u"s_fid", u"s_FID"}, u"s_fid", u"s_fid"},
      {{u"s_fid", u"s_FID"}, u"s_FID", u"s_FID"},
      {{u"s_FID"}, u"s_fid", u"s_FID"},
      {{u"s_fid", u"s_FID"}, u"S_fid", u""},
  };
  int number = 0;
  for (const auto& [files, given, meant] : cases) {
    SCOPED_TRACE(ToUtf8(given));
    const String folder = Format(u"case%d", ++number);
    // Made one by one elsewhere, as a folder takes no second name that differs only in case, each with rows of its own.
    std::map<String, std::uint32_t> rows;
    for (const String& file : files) {
      const String staged = Format(u"staging/%s.shp", file);
      ASSERT_TRUE(Succeeded(Copy(u"in.geojson", staged, {.overwrite = true})));
      for (std::uint32_t more = 0; more < rows.size(); ++more)
        ASSERT_TRUE(Succeeded(Copy(u"in.geojson", staged, {.append = true})));
      const auto count = static_cast<std::uint32_t>(2 * (rows.size() + 1));
      rows[file] = count;
      ASSERT_TRUE(Succeeded(CreateFolders(PathTo(folder))));
      for (const auto& each : std::filesystem::directory_iterator(ToUtf8(PathTo(u"staging"))))
        std::filesystem::rename(each.path(), std::filesystem::path(ToUtf8(PathTo(folder))) / each.path().filename());
    }
    const auto path = [&](StringView name) { return Concat(folder, u"/", name, u".shp"); };
    const auto listing = [&] {
      StringArray names;
      ListFolder(PathTo(folder), &names);
      return names;
    };
    const StringArray made = listing();
    const auto expect_rows = [&](const char* after) {
      for (const auto& [file, count] : rows)
        EXPECT_EQ(DbaseRecords(PathTo(Concat(folder, u"/", file, u".dbf"))), count)
            << ToUtf8(file) << " after " << after;
      EXPECT_EQ(listing(), made) << "nothing is written beside them, after " << after;
    };

    const std::uint32_t meant_rows = meant.empty() ? 0 : rows[String(meant)];
    // Each failure is told as it happens, since a later one would take the place of its reason.
    StringArray refusals;
    const auto copy = [&](StringView source, StringView target, const CopyOptions& options) {
      const HRESULT copied = Copy(source, target, options);
      if (FAILED(copied)) refusals.push_back(DescribeFailure(copied));
      return copied;
    };
    const HRESULT read = copy(path(given), u"out.geojson", {.overwrite = true});
    std::int32_t out = 0;
    if (SUCCEEDED(read)) {
      EXPECT_TRUE(Succeeded(Open(u"out.geojson")->RowCount({}, &out)));
    }
    EXPECT_EQ(static_cast<std::uint32_t>(out), meant_rows);

    const HRESULT appended = copy(u"in.geojson", path(given), {.append = true});
    if (!meant.empty()) rows[String(meant)] += 2;
    expect_rows("an append");
    const String appended_to = report_.target;
    const HRESULT replaced = copy(u"in.geojson", path(given), {.overwrite = true});
    if (!meant.empty()) rows[String(meant)] = 2;
    expect_rows("an overwrite");

    if (meant.empty()) {
      const String refusal = Format(
          u"\"%s\" does not exist, and \"s_FID.shp\", \"s_fid.shp\" differ from it only "
          u"in letter case. Give the name of one of them as it is written.",
          PathTo(path(given)));
      EXPECT_EQ(refusals, StringArray(3, refusal)) << "a read, an append and an overwrite";
      continue;
    }
    EXPECT_TRUE(refusals.empty()) << ToUtf8(refusals.front());
    EXPECT_TRUE(SUCCEEDED(read) && SUCCEEDED(appended) && SUCCEEDED(replaced));
    EXPECT_EQ(appended_to, PathTo(path(meant)));
    EXPECT_EQ(report_.target, PathTo(path(meant)));
  }
  // One command reads or writes only one of such files, as the database that mirrors a folder keeps one of each name.
  const std::uint32_t held = DbaseRecords(PathTo(u"case1/s_FID.dbf"));
  const HRESULT copied = Copy(u"case1/s_fid.shp", u"case1/s_FID.shp", {.overwrite = true});
  EXPECT_EQ(DescribeFailure(copied),
            Concat(u"\"", PathTo(u"case1/s_FID.shp"), u"\" cannot be used while \"", PathTo(u"case1/s_fid.shp"),
                   u"\" is, as their names differ only in letter "
                   u"case and one command uses only one of them. Rename one of them, or use "
                   u"them in separate commands."));
  EXPECT_EQ(DbaseRecords(PathTo(u"case1/s_FID.dbf")), held);
  // Nor does the one that it has read stand in for a name that several differ from only in case.
  const HRESULT appended = Copy(u"case4/s_fid.shp", u"case4/S_fid.shp", {.append = true});
  EXPECT_THAT(ToUtf8(DescribeFailure(appended)), testing::HasSubstr("differ from it only in letter case"));
  EXPECT_EQ(DbaseRecords(PathTo(u"case4/s_fid.dbf")), 2);
}

// A file is read as its replacement is written, so a copy that failed part way through would leave neither.
TEST_F(CopyTest, AFileIsNotReplacedByACopyOfItself) {
  ASSERT_TRUE(Succeeded(CreateFolders(PathTo(u"folder"))));
  for (const auto& [made, source, target] : std::vector<std::tuple<StringView, StringView, StringView>>{
           {u"t.geojson", u"t.geojson", u"t.geojson"},
           {u"t.csv", u"t.csv", u"t.csv"},
           {u"t.kml", u"t.kml", u"t.kml"},
           {u"t.gpkg", u"t.gpkg", u"t.gpkg"},
           {u"t.gpkg", u"t.gpkg/t", u"t.gpkg"},
           {u"t.geojson", u"t.geojson", u"link.geojson"},
           {u"t.geojson", u"t.geojson", u"folder/../t.geojson"},
           {u"folder/t.shp", u"folder/t.shp", u"folder/t.shp"},
           {u"city.gdb/T", u"city.gdb/T", u"city.gdb/T"},
       }) {
    SCOPED_TRACE(ToUtf8(Concat(source, u" to ", target)));
    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", made, {.overwrite = true})));
    if (target == u"link.geojson" && !PathExists(PathTo(target)))
      std::filesystem::create_symlink(ToUtf8(PathTo(made)), ToUtf8(PathTo(target)));
    const auto held = [&] {
      std::string bytes;
      if (made.starts_with(u"city.gdb")) return bytes;
      EXPECT_TRUE(Succeeded(ReadFile(PathTo(made), &bytes)));
      return bytes;
    };
    const std::string before = held();
    const HRESULT copied = Copy(source, target, {.overwrite = true});
    EXPECT_EQ(copied, E_INVALIDARG);
    EXPECT_THAT(ToUtf8(DescribeFailure(copied)), testing::EndsWith("\", which it reads from. Choose another name."));
    EXPECT_EQ(held(), before);
  }
  // Nor is a shapefile by a table without shapes, given as its .dbf, which is told of the shapefile.
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"folder/s.shp")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"plain.csv"), "k\n1\n")));
  for (const auto& [source, instead] : {std::pair(u"in.geojson", u"Copy to the shapefile with --overwrite to replace "
                                                                 u"it, or choose another name."),
                                        std::pair(u"plain.csv", u"Choose another name.")}) {
    const HRESULT copied = Copy(source, u"folder/s.dbf", {.overwrite = true});
    EXPECT_EQ(copied, E_INVALIDARG);
    EXPECT_EQ(DescribeFailure(copied), Concat(u"The copy cannot replace \"", PathTo(u"folder/s.dbf"),
                                              u"\": it is the table of the shapefile \"", PathTo(u"folder/s.shp"),
                                              u"\", which a table without shapes would break. ", instead));
  }
  EXPECT_EQ(ColumnText(*Open(u"folder/s.shp"), u"Lanes"), "2,1");
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"folder/t.geojson")));
  EXPECT_TRUE(Succeeded(Copy(u"t.geojson", u"folder/t.geojson", {.overwrite = true})));
}

// A copy writes a whole file, so one that holds several tables, sheets or layers is not replaced, which would lose
// those that it was not asked to replace; one of a single table is, as the test before shows.
TEST_F(CopyTest, AFileOfSeveralTablesIsNotReplacedWithTheOthers) {
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"two.gpkg")));
  {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(u"two.gpkg"), false)));
    ASSERT_TRUE(Succeeded(database.Script(
        "CREATE TABLE \"two words\" (fid INTEGER PRIMARY KEY); INSERT INTO gpkg_contents (table_name, data_type, "
        "identifier) VALUES ('two words', 'attributes', 'two words')")));
  }
  // A table or a view made with SQL alone, which the GeoPackage's contents do not list, is read as a layer all the same.
  for (const auto& [file, sql] : {std::pair<StringView, const char*>{u"sql.gpkg", "CREATE TABLE notes (x); INSERT INTO "
                                                                                 "notes VALUES ('keep me')"},
                                  {u"viewed.gpkg", "CREATE VIEW vv AS SELECT * FROM viewed"}}) {
    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", file)));
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(file), false)));
    ASSERT_TRUE(Succeeded(database.Script(sql)));
  }
  const auto sheet = [](std::string_view name) {
    return R"(<table:table table:name=")" + std::string(name) + R"("><table:table-row><table:table-cell
        office:value-type="string"><text:p>k</text:p></table:table-cell></table:table-row><table:table-row>
        <table:table-cell office:value-type="float" office:value="1"/></table:table-row></table:table>)";
  };
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"two.ods"), ZipOfOne("content.xml", R"(<?xml version="1.0"?>
    <office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
        xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
        xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>)" +
                                                                  sheet("Shops") + sheet("Parks") +
                                                                  "</office:spreadsheet></office:body>"
                                                                  "</office:document-content>"))));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"two.kml"), R"(<?xml version="1.0" encoding="UTF-8"?>
    <kml xmlns="http://www.opengis.net/kml/2.2"><Document>
      <Folder><name>Shops</name><Placemark><Point><coordinates>9,49</coordinates></Point></Placemark></Folder>
      <Folder><name>Parks</name><Placemark><Point><coordinates>9,49</coordinates></Point></Placemark></Folder>
    </Document></kml>)")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"two.gml"), R"(<?xml version="1.0" encoding="utf-8"?>
    <ogr:FeatureCollection xmlns:ogr="http://ogr.maptools.org/" xmlns:gml="http://www.opengis.net/gml">
      <gml:featureMember><ogr:Shops fid="Shops.0"><ogr:k>1</ogr:k></ogr:Shops></gml:featureMember>
      <gml:featureMember><ogr:Parks fid="Parks.0"><ogr:k>2</ogr:k></ogr:Parks></gml:featureMember>
    </ogr:FeatureCollection>)")));
  for (const auto& [file, held] : {std::pair<StringView, StringView>{u"two.gpkg", u"tables \"two\", \"two words\""},
                                   {u"sql.gpkg", u"tables \"sql\", \"notes\""},
                                   {u"viewed.gpkg", u"tables \"viewed\", \"vv\""},
                                   {u"two.ods", u"sheets \"Shops\", \"Parks\""},
                                   {u"two.kml", u"layers \"Shops\", \"Parks\""},
                                   {u"two.gml", u"layers \"Shops\", \"Parks\""}}) {
    SCOPED_TRACE(ToUtf8(file));
    std::string before;
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(file), &before)));
    const HRESULT copied = Copy(u"in.geojson", file, {.overwrite = true});
    EXPECT_EQ(copied, E_INVALIDARG);
    EXPECT_EQ(DescribeFailure(copied),
              Concat(u"\"", PathTo(file), u"\" holds the ", held,
                     u", and --overwrite would replace the whole file, every one of them with it: a copy writes a "
                     u"file, not a table within one. Copy to another file, or to a table of a .gdb folder, which "
                     u"holds many, as in NAME.gdb/TABLE."));
    // Without an option, neither is offered, as neither would do.
    const HRESULT plain = Copy(u"in.geojson", file);
    EXPECT_EQ(plain, data_error::kTableExists);
    EXPECT_EQ(DescribeFailure(plain),
              Concat(u"\"", PathTo(file), u"\" already exists and holds the ", held,
                     u", so a copy can neither replace it, which would lose them all, nor add to one of them. Copy to "
                     u"another file, or to a table of a .gdb folder, which holds many, as in NAME.gdb/TABLE."));
    EXPECT_FALSE(Succeeded(Copy(u"in.geojson", file, {.append = true})));
    std::string after;
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(file), &after)));
    EXPECT_EQ(after, before);
  }
  // A table of tiles is no layer that a reader lists, but a new file would lose it all the same, as it would a
  // GeoPackage of tiles alone.
  for (const StringView file : {u"tiled.gpkg", u"tiles.gpkg"}) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", file)));
    {
      gdb::Connection database;
      ASSERT_TRUE(Succeeded(database.Open(PathTo(file), false)));
      ASSERT_TRUE(Succeeded(database.Script(
          std::string(file == u"tiles.gpkg"
                          ? "DELETE FROM gpkg_contents; DELETE FROM gpkg_geometry_columns; DROP TABLE tiles; "
                          : "") +
          "CREATE TABLE elev (id INTEGER PRIMARY KEY); INSERT INTO gpkg_contents (table_name, data_type, identifier) "
          "VALUES ('elev', 'tiles', 'elev')")));
    }
    std::string before;
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(file), &before)));
    const HRESULT copied = Copy(u"in.geojson", file, {.overwrite = true});
    EXPECT_EQ(copied, E_INVALIDARG);
    const std::string held = file == u"tiles.gpkg"
                                 ? "\" holds the table \"elev\" (tiles), and --overwrite would replace the whole file, "
                                   "that table with it"
                                 : "\" holds the tables \"tiled\", \"elev\" (tiles), and --overwrite would replace the "
                                   "whole file, every one of them with it";
    EXPECT_THAT(ToUtf8(DescribeFailure(copied)), testing::HasSubstr(held));
    std::string after;
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(file), &after)));
    EXPECT_EQ(after, before);
  }
  // An append adds to the one table of features and leaves the tiles as they are.
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"tiled.gpkg", {.append = true})));
  EXPECT_THAT(gdb::GeoPackageContents(PathTo(u"tiled.gpkg")),
              testing::Contains(std::pair<String, String>(u"elev", u"tiles")));
}

// A copy writes the formats whose round trips are tested, and refuses the others that GDAL could write, which change
// values in ways of their own, such as a .tab table that cuts texts and writes none as 0, without a word.
TEST_F(CopyTest, AnEndingOfAFormatThatIsNotWrittenIsToldTheEndingsThatAre) {
  const String endings = u".csv, .dbf, .fgb, .geojson, .geojsonl, .geojsons, .gml, .gpkg, .json, .kml, .ods, .shp, .xlsx";
  for (const StringView refused : {u"t.nope", u"t.tab", u"t.mif", u"t.jml", u"t.sqlite", u"t.gpx", u"t.dxf", u"t.xlsm",
                                   u"t.kmz", u"t.shz", u"t.xml", u"t.000", u"t.mbtiles", u"t.osm", u"t.shp.zip"}) {
    SCOPED_TRACE(ToUtf8(refused));
    const HRESULT result = Copy(u"in.geojson", refused);
    EXPECT_EQ(result, E_INVALIDARG);
    EXPECT_EQ(DescribeFailure(result),
              Concat(u"The ending of \"", PathTo(refused), u"\" names no format that a copy writes. Use one of ",
                     endings,
                     u", or a path inside a .gdb folder; for another format, write a .gpkg file and convert it, as "
                     u"with ogr2ogr."));
    EXPECT_FALSE(PathExists(PathTo(refused)));
  }
  // A path within a file that a copy writes reads a table of that file, which a copy does not write alone, whether the
  // file stands or not.
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"made.gpkg")));
  for (const auto& [refused, file, own] : std::vector<std::tuple<StringView, StringView, StringView>>{
           {u"t.gpkg/t1", u"t.gpkg", u"t1.gpkg"},
           {u"made.gpkg/t1", u"made.gpkg", u"t1.gpkg"},
           {u"made.gpkg/t1.geojson", u"made.gpkg", u"t1.geojson"},
           {u"t.xlsx/Sheet1", u"t.xlsx", u"Sheet1.xlsx"},
       }) {
    SCOPED_TRACE(ToUtf8(refused));
    for (const bool append : {false, true}) {
      const HRESULT result = Copy(u"in.geojson", refused, {.append = append, .overwrite = !append});
      EXPECT_EQ(result, E_INVALIDARG);
      EXPECT_EQ(DescribeFailure(result),
                Concat(u"\"", PathTo(refused), u"\" names a table within the file \"", PathTo(file),
                       u"\", and a copy writes no table into a file: it writes a whole file. Copy to a file of its "
                       u"own, as ",
                       own, u" beside it, or to a table of a .gdb folder, which holds many, as in NAME.gdb/",
                       WithoutExtension(FileName(refused)), u"."));
    }
  }
  EXPECT_FALSE(PathExists(PathTo(u"t.gpkg")));
  EXPECT_FALSE(PathExists(PathTo(u"t.xlsx")));
  EXPECT_EQ(ColumnText(*Open(u"made.gpkg"), u"Lanes"), "2,1");
  // Every format is read as before, as a .mif file that another program wrote.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"p.mif"), "Version 300\nCharset \"Neutral\"\nDelimiter \",\"\nColumns 1\n"
                                                    "  Name Char(10)\nData\n\nPoint 1 2\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"p.mid"), "\"a\"\n")));
  ASSERT_TRUE(Succeeded(Copy(u"p.mif", u"city.gdb/P")));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/P"), u"Name"), "a");
}

// Each ending that the refusal offers writes the streets, a line and a row without a shape, and reads them back, or
// refuses the row without a shape where the format would leave it out.
TEST_F(CopyTest, EachEndingThatIsOfferedWritesATable) {
  std::string told = ToUtf8(DescribeFailure(Copy(u"in.geojson", u"t.nope")));
  told = told.substr(0, told.find(", or a path")) + ",";
  std::vector<std::string> endings;
  for (std::size_t at = told.find(" ."); at != std::string::npos; at = told.find(" .", at + 1))
    endings.push_back(told.substr(at + 1, told.find(',', at) - at - 1));
  ASSERT_EQ(endings.size(), 13U) << told;
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"point.geojson"), R"({"type": "Feature", "properties": {"Lanes": 2},
    "geometry": {"type": "Point", "coordinates": [9, 49]}})")));
  for (const std::string& ending : endings) {
    SCOPED_TRACE(ending);
    // Named apart, since a shapefile and a dBASE table of one name are one table.
    const String target = Concat(u"out_", FromUtf8(ending.substr(1)), FromUtf8(ending));
    const HRESULT copied = Copy(u"in.geojson", target);
    if (ending == ".fgb") {
      EXPECT_THAT(ToUtf8(DescribeFailure(copied)), testing::HasSubstr("Cannot write row 2 of \"in\" to"));
      EXPECT_FALSE(PathExists(PathTo(target)));
      ASSERT_TRUE(Succeeded(Copy(u"point.geojson", target)));
      EXPECT_EQ(ColumnText(*Open(target), u"Lanes"), "2");
      continue;
    }
    ASSERT_TRUE(Succeeded(copied)) << ToUtf8(DescribeFailure(copied));
    EXPECT_EQ(ColumnText(*Open(target), u"Lanes"), "2,1");
  }
}

// Where GDAL would write a file that it cannot read whole again, a copy tells what it cannot write, or writes it in a
// form that reads again and tells of that, rather than ask whether the disk is full.
TEST_F(CopyTest, WhatAFormatCannotHoldIsToldAndNotTakenForAFullDisk) {
  // A FlatGeobuf file leaves out every row of a table without shapes.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"plain.csv"), "k\n1\n")));
  const HRESULT copied = Copy(u"plain.csv", u"plain.fgb");
  EXPECT_THAT(ToUtf8(DescribeFailure(copied)),
              testing::StartsWith("Cannot write row 1 of \"plain\" to \"" + ToUtf8(PathTo(u"plain.fgb")) +
                                  "\": it has no shape"));
  EXPECT_FALSE(PathExists(PathTo(u"plain.fgb")));

  // A GeoJSON sequence of no rows is an empty file, which GDAL reads as none, and so is a CSV file of no columns, as of
  // a GeoJSON file of no features, which names no fields.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"none.csv"), "k\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"empty.geojson"), R"({"type": "FeatureCollection", "features": []})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"bare.geojson"), R"({"type": "Feature", "properties": {}, "geometry": null})")));
  const struct {
    StringView source, target;
    std::string why;
  } empty[] = {
      {u"none.csv", u"none.geojsonl", "\"none\" has no rows, and a GeoJSON sequence of none is an empty file"},
      {u"none.csv", u"none.geojsons", "\"none\" has no rows, and a GeoJSON sequence of none is an empty file"},
      {u"empty.geojson", u"empty.csv", "\"empty\" has no rows, and no fields, so a CSV file of it would hold no column"},
      {u"bare.geojson", u"bare.csv", "\"bare\" has no fields or shapes, so a CSV file of it would hold no column"},
  };
  for (const auto& [source, target, why] : empty) {
    EXPECT_EQ(ToUtf8(DescribeFailure(Copy(source, target))),
              "Cannot write \"" + ToUtf8(PathTo(target)) + "\": " + why +
                  ", which GDAL cannot read. Copy it to a .geojson or a .gpkg file.");
    EXPECT_FALSE(PathExists(PathTo(target)));
  }
  ASSERT_TRUE(Succeeded(Copy(u"none.csv", u"none.geojson")));
  ASSERT_TRUE(Succeeded(Copy(u"empty.geojson", u"empty.gpkg")));
  ASSERT_TRUE(Succeeded(Copy(u"none.csv", u"none_again.csv")));

  // GML names its layer and fields as XML elements, and its reader takes no emoji or "×" in one.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"odd.geojson"), R"({"type": "Feature", "properties":
      {"\ud83d\ude00": 1, "a\u00d7b": 2, "1st": 3}, "geometry": {"type": "Point", "coordinates": [9, 0]}})")));
  for (const StringView target : {u"odd.gml", u"x\u00d7\U0001F600.gml"}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"odd.geojson", target)));
    EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(u"Some fields are renamed to suit \"", FileName(target),
                                                              u"\": \U0001F600 as _, a\u00d7b as a_b.")));
    for (const auto& [field, value] : {std::pair(u"_", "1"), std::pair(u"a_b", "2"), std::pair(u"1st", "3")})
      EXPECT_EQ(ColumnText(*Open(target), field), value) << ToUtf8(field);
  }
  // GDAL cannot open a GML file to add to it, and would rewrite the rows already in a KML file, to 15 figures and with
  // heights of 0, so an append to either is refused before anything is written.
  ASSERT_TRUE(Succeeded(Copy(u"odd.geojson", u"odd.kml")));
  for (const auto& [target, format] : {std::pair(u"odd.gml", "GML"), std::pair(u"odd.kml", "KML")}) {
    SCOPED_TRACE(format);
    std::string before;
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(target), &before)));
    const HRESULT appended = Copy(u"odd.geojson", target, {.append = true});
    EXPECT_EQ(appended, E_INVALIDARG);
    EXPECT_EQ(ToUtf8(DescribeFailure(appended)),
              std::string("A ") + format + " file cannot be appended to, and \"" + ToUtf8(PathTo(target)) +
                  "\" is one. Copy to a new file, or append to a .gpkg file and copy that to " + format +
                  " with --overwrite.");
    std::string after;
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(target), &after)));
    EXPECT_EQ(after, before);
  }
}

// GDAL's own words name the file that it was handed, which is the target's new version in a folder of the system's own
// beside it: the message names the target in its stead.
TEST_F(CopyTest, AFailedWriteNamesTheTargetAndNotTheFileStagedForIt) {
  for (const StringView target : {u"broken.geojson", u"broken.gpkg", u"broken.xlsx", u"broken.fgb"}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(target), "{garbage")));
    const std::string path = ToUtf8(PathTo(target));
    EXPECT_EQ(ToUtf8(DescribeFailure(Copy(u"in.geojson", target, {.append = true}))),
              "Cannot write \"" + path + "\". `" + path + "' not recognized as a supported file format.");
    std::string after;
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(target), &after)));
    EXPECT_EQ(after, "{garbage");
  }
}

// A coordinate at the end of the range of doubles, which a format of fewer figures rounds beyond it, is written so
// that the file reads back whole, or the copy fails and leaves the target as it was.
TEST_F(CopyTest, AFileWithTheWidestCoordinatesReadsBackWholeOrIsNotWritten) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"edge.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"k": 1}, "geometry": {"type": "Point", "coordinates": [1, -1.7976931348623157e308]}},
    {"type": "Feature", "properties": {"k": 2}, "geometry": {"type": "Point", "coordinates": [1.7976931348623155e308, 0]}},
    {"type": "Feature", "properties": {"k": 3}, "geometry": {"type": "Point", "coordinates": [1, 2, 1.7976931348623157e308]}}]})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"near.geojson"), R"({"type": "Feature", "properties": {"k": 0},
    "geometry": {"type": "Point", "coordinates": [1, 2]}})")));
  const struct {
    StringView target;
    bool append;
  } cases[] = {{u"edge.kml", false},     {u"edge.gml", false},      {u"edge.json", false},
               {u"edge.geojsonl", false}, {u"edge.csv", false},      {u"more.geojson", true},
               {u"more.geojsonl", true},  {u"more.csv", true},       {u"more.kml", true}};
  for (const auto& [target, append] : cases) {
    SCOPED_TRACE(ToUtf8(target));
    std::string before;
    if (append) {
      ASSERT_TRUE(Succeeded(Copy(u"near.geojson", target)));
      ASSERT_TRUE(Succeeded(ReadFile(PathTo(target), &before)));
    }
    if (FAILED(Copy(u"edge.geojson", target, {.append = append}))) {
      std::string after;
      if (append) {
        EXPECT_TRUE(Succeeded(ReadFile(PathTo(target), &after)));
      }
      EXPECT_EQ(after, before);
      EXPECT_EQ(PathExists(PathTo(target)), append);
      continue;
    }
    std::int32_t rows = 0;
    EXPECT_TRUE(Succeeded(ForEachRow(*Open(target), {}, [&](IRow&) { return ++rows, S_OK; })));
    EXPECT_EQ(rows, append ? 4 : 3);
  }
}

// KML is written in degrees, as is any file given WGS 84; GDAL's shortcut from Web Mercator spun without end on a point
// as far out as this one, out of reach of a cancel.
TEST_F(CopyTest, AShapeThatDoesNotProjectToDegreesIsRefusedNamingItsFeature) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"far.geojson"), R"({"type": "FeatureCollection",
    "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::3857"}}, "features": [
    {"type": "Feature", "properties": {"k": 1}, "geometry": {"type": "Point", "coordinates": [1e300, 5]}}]})")));
  ComPtr<ISpatialReference> degrees;
  ASSERT_TRUE(Succeeded(SpatialReferenceFromId(kWgs84, &degrees)));
  for (const auto& [target, reference] : {std::pair<StringView, ISpatialReference*>(u"far.kml", nullptr),
                                          {u"far.gml", degrees.Get()},
                                          {u"far.geojson.json", degrees.Get()},
                                          {u"far.gpkg", degrees.Get()},
                                          {u"far.shp", degrees.Get()}}) {
    SCOPED_TRACE(ToUtf8(target));
    const HRESULT copied = Copy(u"far.geojson", target, {.reference = ComPtr<ISpatialReference>(reference)});
    EXPECT_THAT(ToUtf8(DescribeFailure(copied)), testing::AllOf(testing::HasSubstr(" 1 of \"far\""),
                                                                testing::HasSubstr("(1e+300, 5) cannot be projected")));
    EXPECT_FALSE(PathExists(PathTo(target)));
  }
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"near.geojson"), R"({"type": "FeatureCollection",
    "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::3857"}}, "features": [
    {"type": "Feature", "properties": {"k": 1}, "geometry": {"type": "Point", "coordinates": [100000, 5]}}]})")));
  ASSERT_TRUE(Succeeded(Copy(u"near.geojson", u"near.kml")));
  std::string kml;
  ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"near.kml"), &kml)));
  EXPECT_THAT(kml, testing::HasSubstr("<coordinates>0.898315284119521"));
}

TEST_F(CopyTest, ASourceThatVanishesFailsTheCopyAndLeavesNoTarget) {
  const ComPtr<ITable> source = Open(u"in.geojson");
  ASSERT_TRUE(Succeeded(RemovePath(PathTo(u"in.geojson"))));
  for (const StringView target : {u"city.gdb/Streets", u"city.gdb/Transport/Streets", u"t.shp", u"t.gpkg"}) {
    SCOPED_TRACE(ToUtf8(target));
    const HRESULT result = CopyTable(*source, {}, PathTo(target), {}, &report_);
    EXPECT_THAT(ToUtf8(DescribeFailure(result)), testing::HasSubstr("in.geojson\": No such file or directory"));
    EXPECT_FALSE(DatasetTypeAt(PathTo(target)));
  }
  EXPECT_FALSE(DatasetTypeAt(PathTo(u"city.gdb/Transport")));
  EXPECT_EQ(Copy(u"in.geojson", u"city.gdb/Streets"), data_error::kNotFound);
}

TEST_F(CopyTest, AFailedCopyToANewPlaceRemovesTheFoldersAndTheGeodatabaseItMade) {
  const ComPtr<ITable> source = Open(u"in.geojson");
  ASSERT_TRUE(Succeeded(RemovePath(PathTo(u"in.geojson"))));
  for (const auto& [target, made] : std::vector<std::pair<StringView, StringView>>{
           {u"new.gdb/Streets", u"new.gdb"},
           {u"new.gdb/Transport/Streets", u"new.gdb"},
           {u"a/b.gdb/Streets", u"a"},
           {u"c/d/t.shp", u"c"},
           {u"e/t.geojson", u"e"},
           {u"f/t.gpkg", u"f"}}) {
    SCOPED_TRACE(ToUtf8(target));
    EXPECT_TRUE(FAILED(CopyTable(*source, {}, PathTo(target), {}, &report_)));
    EXPECT_FALSE(PathExists(PathTo(made)));
  }
  // What was there before stays.
  ASSERT_TRUE(Succeeded(CreateFolders(PathTo(u"kept"))));
  EXPECT_TRUE(FAILED(CopyTable(*source, {}, PathTo(u"kept/new.gdb/Streets"), {}, &report_)));
  EXPECT_TRUE(IsFolder(PathTo(u"kept")));
  EXPECT_FALSE(PathExists(PathTo(u"kept/new.gdb")));

  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.geojson"), kStreets)));
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"new.gdb/Streets")));
  EXPECT_EQ(ColumnText(*Open(u"new.gdb/Streets"), u"Lanes"), "2,1");
}

TEST_F(CopyTest, AppendingMatchesFieldsByNameAndRefusesValuesThatDoNotFit) {
  const auto more = [](const std::string& lanes) {
    return R"({"type": "FeatureCollection", "features": [{"type": "Feature",
      "properties": {"name": "Mill", "LANES": )" +
           lanes +
           R"(, "Width": 7, "Kerb": 1}, "geometry": {"type": "LineString", "coordinates": [[500000, 0], [500010, 0]]}}],
      "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32632"}}})";
  };
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"more.geojson"), more(R"("3")"))));
  // A real is not rounded to fit a field of integers, whether it is given as a number or as a text.
  const struct {
    StringView file;
    std::string lanes, refused;
  } wrong[] = {{u"wrong.geojson", R"("many")", R"("many" does not fit the field "Lanes")"},
               {u"half.geojson", "1.5", R"("1.5" does not fit the field "Lanes" (Long), which holds whole numbers)"},
               {u"even.geojson", R"("2.5")", R"("2.5" does not fit the field "Lanes" (Long), which holds whole)"}};
  for (const auto& [file, lanes, refused] : wrong) ASSERT_TRUE(Succeeded(WriteFile(PathTo(file), more(lanes))));
  {
    ComPtr<ITable> blobs;
    ASSERT_TRUE(Succeeded(workspace_->CreateTable(
        u"Blobs",
        {ObjectIdField(), ShapeField({GeometryType::Polyline, Epsg(32632)}), {u"Name", FieldType::Blob}}, &blobs)));
    ASSERT_TRUE(Succeeded(InsertRows(
        *blobs, {{MakeGeometry(LineShape({{500000, 0}, {500010, 0}}), Epsg(32632).Get()), BlobValue("Mill")}})));
  }
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"point.geojson"), R"({"type": "Feature", "properties": {"Lanes": 4},
    "geometry": {"type": "Point", "coordinates": [9, 0]}})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"high.geojson"), R"({"type": "Feature", "properties": {"Lanes": 5},
    "geometry": {"type": "LineString", "coordinates": [[500000, 0, 12], [500010, 0, 14]]},
    "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32632"}}})")));
  for (const StringView target : {u"city.gdb/Streets", u"t.shp", u"t.gpkg", u"t.geojson"}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", target)));
    ASSERT_TRUE(Succeeded(Copy(u"more.geojson", target, {.append = true})));
    EXPECT_EQ(ColumnText(*Open(target), u"Lanes"), "2,1,3");
    EXPECT_EQ(ColumnText(*Open(target), u"Name"), "Große Gasse,null,Mill");
    EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(u"\"", FileName(target),
                                                              u"\" has no field for Width, Kerb, which were left out.")));

    for (const auto& [file, lanes, refused] : wrong) {
      const HRESULT result = Copy(file, target, {.append = true});
      EXPECT_EQ(result, DISP_E_TYPEMISMATCH) << lanes;
      EXPECT_THAT(ToUtf8(DescribeFailure(result)), testing::HasSubstr(refused));
      EXPECT_EQ(ColumnText(*Open(target), u"Lanes"), "2,1,3");
    }
    // Nor is a blob made text.
    const HRESULT blob = Copy(u"city.gdb/Blobs", target, {.append = true});
    EXPECT_EQ(blob, DISP_E_TYPEMISMATCH);
    EXPECT_THAT(ToUtf8(DescribeFailure(blob)),
                testing::HasSubstr("row 1 of \"Blobs\". The value is a blob, which does not fit the field \"Name\" "
                                   "(Text), since a blob cannot become text."));
    EXPECT_EQ(ColumnText(*Open(target), u"Lanes"), "2,1,3");
    // Nor does a class or a file of lines take a point, which would leave a file unreadable.
    const HRESULT point = Copy(u"point.geojson", target, {.append = true});
    EXPECT_EQ(point, DISP_E_TYPEMISMATCH);
    EXPECT_THAT(ToUtf8(DescribeFailure(point)),
                testing::HasSubstr(ToUtf8(Concat(u"Cannot append the points of \"point\" to \"", PathTo(target),
                                                 u"\", which holds polylines."))));
    EXPECT_EQ(ColumnText(*Open(target), u"Lanes"), "2,1,3");
    // Heights that the target does not keep are told of as they are left out.
    ASSERT_TRUE(Succeeded(Copy(u"high.geojson", target, {.append = true})));
    EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(u"The shapes of \"high\" have heights (z), which \"",
                                                              PathTo(target), u"\" does not keep, so they were left "
                                                                              u"out.")));
  }
}

TEST_F(CopyTest, ACopyTellsOfTheShapesThatTheTargetHasNoPlaceFor) {
  for (const StringView plain : {u"plain.csv", u"by_hand.csv"})
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(plain), "Name,Lanes,Minutes\nMill,3,1.5\n")));
  // A file that can hold shapes takes them, though it holds none yet.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"unshaped.csv"), "Name,Lanes,Minutes,WKT\nMill,3,1.5,\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"unshaped.geojson"), R"({"type": "Feature", "geometry": null,
    "properties": {"Name": "Mill", "Lanes": 3, "Minutes": 1.5}})")));
  const struct {
    StringView target;
    bool has_place;
  } cases[] = {{u"city.gdb/Plain", false}, {u"plain.dbf", false},   {u"plain.gpkg", false},
               {u"copied.csv", false},     {u"by_hand.csv", false}, {u"plain.ods", false},
               {u"unshaped.csv", true},    {u"unshaped.geojson", true}};
  for (const auto& [target, has_place] : cases) {
    SCOPED_TRACE(ToUtf8(target));
    if (!PathExists(PathTo(target))) {
      ASSERT_TRUE(Succeeded(Copy(u"plain.csv", target)));
    }
    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", target, {.append = true})));
    EXPECT_EQ(ColumnText(*Open(target), u"Lanes"), "3,2,1");
    if (has_place) {
      // GDAL writes the coordinates that it appends to a GeoJSON file to 15 decimals.
      StringArray told;
      if (target == u"unshaped.geojson") {
        told.push_back(Concat(u"Feature 1 of \"", PathTo(target),
                              u"\": a coordinate of the shape, 0.0006878672601727996, reads back as 0.000687867260173, "
                              u"as GDAL writes and reads a .geojson file."));
      }
      EXPECT_THAT(report_.warnings, testing::ElementsAreArray(told));
      const auto shapes = As<IFeatureClass>(Open(target));
      ASSERT_TRUE(shapes);
      EXPECT_EQ(shapes->ShapeType(), GeometryType::Polyline);
    } else {
      EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(u"\"", FileName(target),
                                                                u"\" has no field for Shape, which was left out.")));
    }
  }
  // Nor has a new spreadsheet.
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"new.ods")));
  EXPECT_THAT(report_.warnings, testing::ElementsAre(u"\"new.ods\" has no field for Shape, which was left out."));
}

TEST_F(CopyTest, ACsvFileTellsThatItKeepsNoCoordinateSystemOfItsShapes) {
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"out.csv")));
  EXPECT_THAT(report_.warnings,
              testing::Contains(u"\"out.csv\" keeps no coordinate system, so the shapes of \"in\" are written without "
                                u"theirs, WGS 84 / UTM zone 32N (EPSG:32632), and read back without one."));
  const auto shapes = As<IFeatureClass>(Open(u"out.csv"));
  ASSERT_TRUE(shapes);
  EXPECT_FALSE(shapes->SpatialReference());
  // An append to a file or a class without one writes the shapes as they are, which is told too.
  ASSERT_TRUE(Succeeded(Copy(u"out.csv", u"city.gdb/Bare")));
  for (const StringView target : {u"out.csv", u"city.gdb/Bare"}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", target, {.append = true})));
    EXPECT_THAT(report_.warnings,
                testing::Contains(Concat(u"\"", PathTo(target),
                                         u"\" has no coordinate system, so the shapes of \"in\" are appended without "
                                         u"theirs, WGS 84 / UTM zone 32N (EPSG:32632), and read back without one.")));
  }
  // A CSV file read in the system of a .prj beside it takes them projected to it.
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"utm.shp")));
  std::string system;
  ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"utm.prj"), &system)));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"out.prj"), system)));
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"out.csv", {.append = true})));
  EXPECT_THAT(report_.warnings, testing::IsEmpty());
  // A new one is read in it too: written where that is the shapes' own system, and else refused before anything is
  // written, where shapes in another or in none would read back elsewhere.
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"out.csv", {.overwrite = true})));
  EXPECT_THAT(report_.warnings, testing::IsEmpty());
  const auto utm = As<IFeatureClass>(Open(u"out.csv"));
  ASSERT_TRUE(utm && utm->SpatialReference());
  EXPECT_EQ(utm->SpatialReference()->Name(), u"WGS 84 / UTM zone 32N");
  std::string before;
  ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"out.csv"), &before)));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"bare.csv"), "WKT,k\n\"POINT (1 2)\",1\n")));
  const String refused = Concat(u"Cannot write \"", PathTo(u"out.csv"), u"\": \"", PathTo(u"out.prj"),
                                u"\" beside it gives the coordinate system WGS 84 / UTM zone 32N, in which a CSV file is "
                                u"read, and the shapes of ");
  const struct {
    StringView source;
    ComPtr<ISpatialReference> reference;
    String told;
  } others[] = {
      {u"in.geojson", Epsg(kWgs84),
       Concat(refused, u"\"in\" are in WGS 84 (EPSG:4326), so they would read back elsewhere. Project them to it with "
                       u"--output-coordinate-system, giving the text of \"", PathTo(u"out.prj"),
              u"\", or name another file.")},
      {u"bare.csv", nullptr, Concat(refused, u"\"bare\" have none, so they would read back in it. Name another file.")},
  };
  for (const auto& [source, reference, told] : others) {
    SCOPED_TRACE(ToUtf8(source));
    EXPECT_EQ(DescribeFailure(Copy(source, u"out.csv", {.overwrite = true, .reference = reference})), told);
    std::string after;
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"out.csv"), &after)));
    EXPECT_EQ(after, before);
  }
  ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"out.prj"), &before)));
  EXPECT_EQ(before, system);
  // As the .prj may be another file's, such as a shapefile's of the same name, a read that takes its system tells it.
  ASSERT_TRUE(Succeeded(Copy(u"out.csv", u"city.gdb/FromCsv")));
  EXPECT_THAT(report_.warnings,
              testing::ElementsAre(Concat(u"In \"", PathTo(u"out.csv"),
                                          u"\", its shapes are read in the coordinate system WGS 84 / UTM zone 32N, "
                                          u"which \"out.prj\" beside it gives, as the file keeps none of its own.")));
  // Shapes without one that are appended to a file or a class with one are written as they are, so they read back in
  // its system, which is told, as it is of the CSV file that is read in that of its .prj.
  for (const StringView target : {u"city.gdb/Utm", u"utm.gpkg"}) ASSERT_TRUE(Succeeded(Copy(u"in.geojson", target)));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"bare_line.csv"), "WKT,Lanes\n\"LINESTRING (1 2,3 4)\",1\n")));
  for (const auto& [target, named] : {std::pair<StringView, StringView>{u"out.csv", u"WGS 84 / UTM zone 32N"},
                                      {u"utm.shp", u"WGS 84 / UTM zone 32N (EPSG:32632)"},
                                      {u"city.gdb/Utm", u"WGS 84 / UTM zone 32N (EPSG:32632)"},
                                      {u"utm.gpkg", u"WGS 84 / UTM zone 32N (EPSG:32632)"}}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"bare_line.csv", target, {.append = true})));
    EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(
                                      u"The shapes of \"bare_line\" have no coordinate system, so they are "
                                      u"appended to \"",
                                      PathTo(target), u"\" as they are, and read back in its system, ", named, u".")));
  }
  // A GeoJSON or KML file that gives no system is read as longitudes and latitudes on WGS 84, so shapes without one are
  // taken as in it, which is told of a new file as of one appended to.
  for (const StringView target : {u"bare.geojson", u"bare.geojsonl", u"bare.kml"}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"bare_line.csv", target)));
    EXPECT_THAT(report_.warnings,
                testing::ElementsAre(Concat(u"The shapes of \"bare_line\" have no coordinate system, so they are "
                                            u"written to \"",
                                            PathTo(target),
                                            u"\" as they are, and read back as longitudes and latitudes in WGS 84 "
                                            u"(EPSG:4326), in which such a file is read where it gives none.")));
    EXPECT_EQ(As<IFeatureClass>(Open(target))->SpatialReference()->WellKnownId(), kWgs84);
  }
  ASSERT_TRUE(Succeeded(Copy(u"bare_line.csv", u"bare.geojson", {.append = true})));
  EXPECT_THAT(report_.warnings,
              testing::ElementsAre(Concat(u"The shapes of \"bare_line\" have no coordinate system, so "
                                          u"they are appended to \"",
                                          PathTo(u"bare.geojson"),
                                          u"\" as they are, and read back in its system, WGS 84 "
                                          u"(EPSG:4326).")));
  // A table without shapes has no coordinate system to lose.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"plain.csv"), "Name,Lanes\nMill,3\n")));
  ASSERT_TRUE(Succeeded(Copy(u"plain.csv", u"plain_copy.csv")));
  EXPECT_THAT(report_.warnings, testing::IsEmpty());
}

// As an append tells what the file has no place for, so does a new copy, and no ordinate is made up for one left out.
TEST_F(CopyTest, HeightsAndMeasuresThatAFileCannotKeepAreToldOfANewCopyAsOfAnAppend) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"zm.csv"), "WKT,k\n\"POINT ZM (1 2 3 4)\",1\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"m.csv"), "WKT,k\n\"POINT M (1 2 4)\",1\n")));
  const auto left_out = [&](StringView source, StringView what, StringView target) {
    return Concat(u"The shapes of \"", source, u"\" have ", what, u", which \"", PathTo(target),
                  u"\" does not keep, so they were left out.");
  };
  // The ordinates beyond x and y of each point of the file, as they read back.
  const auto ordinates = [&](StringView file) {
    StringArray read;
    EXPECT_TRUE(Succeeded(ForEachRow(*Open(file), {}, [&](IRow& row) {
      const Shape& shape = row.Geometry()->Coordinates();
      const Coordinate& point = shape.points.at(0);
      read.push_back(Concat(shape.has_z ? Concat(u"z", ToString(point.z)) : String(),
                            shape.has_m ? Concat(u"m", ToString(point.m)) : String()));
      return S_OK;
    })));
    return ToUtf8(Join(read, u","));
  };
  const struct {
    StringView source, target;
    StringArray told;
    std::string read;      // after the new copy
    std::string appended;  // after an append to it, of which nothing more is told; a GML or KML file is not
                           // appended to
  } cases[] = {
      {u"zm.csv", u"zm.geojson", {left_out(u"zm", u"measures (m)", u"zm.geojson")}, "z3", "z3,z3"},
      {u"zm.csv", u"zm.gml", {left_out(u"zm", u"measures (m)", u"zm.gml")}, "z3", ""},
      {u"zm.csv", u"zm.gpkg", {}, "z3m4", "z3m4,z3m4"},
      {u"m.csv", u"m.kml", {left_out(u"m", u"measures (m)", u"m.kml")}, "", ""},
      {u"m.csv", u"m.geojson", {left_out(u"m", u"measures (m)", u"m.geojson")}, "", ","},
      {u"m.csv", u"m.geojsonl", {left_out(u"m", u"measures (m)", u"m.geojsonl")}, "", ","},
      {u"zm.csv", u"zm.fgb", {}, "z3m4", "z3m4,z3m4"},
      {u"m.csv", u"m.shp", {}, "m4", "m4,m4"},
  };
  // The shapes have no coordinate system, which a GeoJSON or KML file tells apart; that is tried elsewhere.
  const auto of_ordinates = [&] {
    StringArray warnings = report_.warnings;
    std::erase_if(warnings,
                  [](const String& warning) { return warning.find(u"no coordinate system") != String::npos; });
    return warnings;
  };
  for (const auto& [source, target, told, read, appended] : cases) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(source, target)));
    EXPECT_THAT(of_ordinates(), testing::ElementsAreArray(told));
    EXPECT_EQ(ordinates(target), read);
    if (appended.empty()) continue;
    ASSERT_TRUE(Succeeded(Copy(source, target, {.append = true})));
    EXPECT_THAT(of_ordinates(), testing::ElementsAreArray(told));
    EXPECT_EQ(ordinates(target), appended);
  }
}

TEST_F(CopyTest, TheFirstRowOfASpreadsheetNamesItsFields) {
  // GDAL takes a first row of texts above rows of texts alone for one more row.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"texts.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"Name": "Mill", "Kind": "bakery"}, "geometry": null},
    {"type": "Feature", "properties": {"Name": "Weir", "Kind": "school"}, "geometry": null}]})")));
  for (const StringView sheet : {u"texts.xlsx", u"texts.ods"}) {
    SCOPED_TRACE(ToUtf8(sheet));
    ASSERT_TRUE(Succeeded(Copy(u"texts.geojson", sheet)));
    ASSERT_TRUE(Succeeded(Copy(u"texts.geojson", sheet, {.append = true})));
    EXPECT_THAT(report_.warnings, testing::IsEmpty());
    EXPECT_EQ(ColumnText(*Open(sheet), u"Kind"), "bakery,school,bakery,school");
  }
  // GDAL knows the first row of an .ods that it wrote by the row being frozen, which another program's need not be.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"theirs.ods"), ZipOfOne("content.xml", R"(<?xml version="1.0"?>
    <office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
        xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
        xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">
      <office:body><office:spreadsheet><table:table table:name="Stops">
        <table:table-row><table:table-cell office:value-type="string"><text:p>Name</text:p></table:table-cell>
        </table:table-row>
        <table:table-row><table:table-cell office:value-type="string"><text:p>Mill</text:p></table:table-cell>
        </table:table-row>
      </table:table></office:spreadsheet></office:body>
    </office:document-content>)"))));
  EXPECT_EQ(ColumnText(*Open(u"theirs.ods"), u"Name"), "Mill");
  // A sheet without names would have its first values there, which are told as names.
  for (const auto& [first_row, told] : {std::pair<std::string, StringView>{
                                            R"(<table:table-cell office:value-type="float" office:value="1"/>
                                               <table:table-cell office:value-type="string"><text:p>Kind</text:p>
                                               </table:table-cell>)",
                                            u"holds a number, 1, which was read as the name of a field and not as a "
                                            u"value"},
                                        {R"(<table:table-cell office:value-type="float" office:value="1"/>
                                            <table:table-cell office:value-type="float" office:value="2.5"/>)",
                                         u"holds 2 numbers, such as 1, which were read as the names of fields and not "
                                         u"as values"}}) {
    SCOPED_TRACE(ToUtf8(told));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"numbers.ods"), ZipOfOne("content.xml", R"(<?xml version="1.0"?>
      <office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
          xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
          xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">
        <office:body><office:spreadsheet><table:table table:name="Counts">
          <table:table-row>)" + first_row + R"(</table:table-row>
          <table:table-row><table:table-cell office:value-type="float" office:value="3"/>
            <table:table-cell office:value-type="float" office:value="4"/></table:table-row>
        </table:table></office:spreadsheet></office:body>
      </office:document-content>)"))));
    ASSERT_TRUE(Succeeded(Copy(u"numbers.ods", u"numbers.geojson", {.overwrite = true})));
    EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(u"In \"", PathTo(u"numbers.ods"),
                                                              u"\", the first row, which names the fields, ", told,
                                                              u"; put a row of names above it to read it as a row.")));
  }
}

TEST_F(CopyTest, AnEmptyCellOfASpreadsheetIsNoneAndKeepsTheTypeOfItsColumn) {
  // GDAL tells the type of an .ods column by its cell in the second row, and took an empty one for text.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"gaps.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"R": null, "I": null, "W": null, "D": null, "T": null}, "geometry": null},
    {"type": "Feature", "properties": {"R": 1.5, "I": 3, "W": 3000000000, "D": "2021-01-02T03:04:05.250", "T": "a"},
     "geometry": null},
    {"type": "Feature", "properties": {"R": 2, "I": null, "W": 1, "D": "2021-03-04", "T": null}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(Copy(u"gaps.geojson", u"city.gdb/Gaps")));
  const struct {
    StringView field;
    FieldType type;
    std::string values;
  } columns[] = {{u"R", FieldType::Double, "null,1.5,2"},
                 {u"I", FieldType::Long, "null,3,null"},
                 {u"W", FieldType::Double, "null,3000000000,1"},
                 {u"D", FieldType::Date, "null,2021-01-02T03:04:05.250,2021-03-04T00:00:00"},
                 {u"T", FieldType::Text, "null,a,null"}};
  for (const StringView sheet : {u"gaps.ods", u"gaps.xlsx"}) {
    SCOPED_TRACE(ToUtf8(sheet));
    ASSERT_TRUE(Succeeded(Copy(u"city.gdb/Gaps", sheet)));
    // GDAL appended to such a column of an .ods as texts.
    for (const int copies : {1, 2}) {
      const ComPtr<ITable> read = Open(sheet);
      for (const auto& [field, type, values] : columns) {
        SCOPED_TRACE(ToUtf8(field));
        ASSERT_NE(read->FindField(field), kNoField);
        EXPECT_EQ(read->Fields()[read->FindField(field)].type, type);
        EXPECT_EQ(ColumnText(*read, field), copies == 1 ? values : values + "," + values);
      }
      if (copies == 1) {
        ASSERT_TRUE(Succeeded(Copy(u"city.gdb/Gaps", sheet, {.append = true})));
      }
    }
  }
  // Another program's sheet may hold a number among the texts below an empty cell, which keeps the column text, and
  // times, which GDAL read there as the file writes them, such as PT13H45M30S.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"mixed.ods"), ZipOfOne("content.xml", R"(<?xml version="1.0"?>
    <office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
        xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
        xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">
      <office:body><office:spreadsheet><table:table table:name="Stops">
        <table:table-row><table:table-cell office:value-type="string"><text:p>Code</text:p></table:table-cell>
          <table:table-cell office:value-type="string"><text:p>Count</text:p></table:table-cell>
          <table:table-cell office:value-type="string"><text:p>When</text:p></table:table-cell></table:table-row>
        <table:table-row><table:table-cell table:number-columns-repeated="3"/></table:table-row>
        <table:table-row><table:table-cell office:value-type="string"><text:p>7</text:p></table:table-cell>
          <table:table-cell office:value-type="float" office:value="7"/>
          <table:table-cell office:value-type="time" office:time-value="PT13H45M30S"/></table:table-row>
        <table:table-row><table:table-cell office:value-type="float" office:value="8"/>
          <table:table-cell office:value-type="float" office:value="8"/>
          <table:table-cell office:value-type="time" office:time-value="PT01H02M03.5S"/></table:table-row>
      </table:table></office:spreadsheet></office:body>
    </office:document-content>)"))));
  const ComPtr<ITable> mixed = Open(u"mixed.ods");
  EXPECT_EQ(mixed->Fields()[mixed->FindField(u"Code")].type, FieldType::Text);
  EXPECT_EQ(ColumnText(*mixed, u"Code"), "null,7,8");
  EXPECT_EQ(mixed->Fields()[mixed->FindField(u"Count")].type, FieldType::Long);
  EXPECT_EQ(ColumnText(*mixed, u"Count"), "null,7,8");
  EXPECT_EQ(ColumnText(*mixed, u"When"), "null,13:45:30,01:02:03.500");
}

TEST_F(CopyTest, ACopyOfNoRowsTellsWhereItsFieldsCouldNotBeNamed) {
  // GDAL names the fields of a spreadsheet in a row above its first, and those of a GeoJSON file in each feature.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"empty.csv"), "Name,Kind\n")));
  for (const auto& [target, names_fields] :
       {std::pair{u"empty.xlsx", false}, {u"empty.ods", false}, {u"empty.geojson", false}, {u"empty.gpkg", true}}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"empty.csv", target)));
    EXPECT_TRUE(PathExists(PathTo(target)));
    if (names_fields) {
      EXPECT_THAT(report_.warnings, testing::IsEmpty());
    } else {
      EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(u"\"", PathTo(target),
                                                                u"\" names fields only with the rows that hold "
                                                                u"them, so the fields of \"empty\", which has no "
                                                                u"rows, were left out.")));
    }
  }
}

TEST_F(CopyTest, ACopyWithoutShapesTellsWhereItsFieldOfShapesReadsBackAsNone) {
  // A CSV file tells its column of shapes, GeoJSON and KML their shapes, only by the shapes that they hold.
  ComPtr<ITable> none, shapeless;
  for (ComPtr<ITable>* table : {&none, &shapeless}) {
    ASSERT_TRUE(Succeeded(CreateRecordSet(
        {ObjectIdField(), ShapeField({GeometryType::Point, Epsg(kWgs84)}), {u"K", FieldType::Long}}, table)));
  }
  ASSERT_TRUE(Succeeded(InsertRows(*shapeless, {{Variant(), Variant(1)}})));
  for (const StringView target : {u"out.csv", u"out.geojson", u"out.kml", u"out.gpkg", u"out.gml"}) {
    const bool told = !HasExtension(target, u"gpkg") && !HasExtension(target, u"gml");
    for (ITable* table : {none.Get(), shapeless.Get()}) {
      SCOPED_TRACE(ToUtf8(Concat(target, table == none.Get() ? u" of no rows" : u" of a row without a shape")));
      ASSERT_TRUE(Succeeded(CopyTable(*table, {}, PathTo(target), {.overwrite = true}, &report_)));
      const bool shape_read = Open(target)->Fields().Find(FieldType::Geometry) != kNoField;
      EXPECT_NE(shape_read, told);
      // A GeoJSON file of no rows names no fields, which is told as such.
      if (HasExtension(target, u"geojson") && table == none.Get()) {
        EXPECT_THAT(ToUtf8(Join(report_.warnings, u"")), testing::HasSubstr("names fields only with the rows"));
      } else if (told) {
        EXPECT_THAT(report_.warnings, testing::Contains(Concat(u"\"", PathTo(target),
                                                               u"\" tells a field of shapes only by the shapes that "
                                                               u"it holds, so \"Shape\", which holds none, reads "
                                                               u"back as no field.")));
      } else {
        EXPECT_THAT(report_.warnings, testing::IsEmpty());
      }
      report_ = {};
    }
  }
}

TEST_F(CopyTest, TheBlanksTabsAndLineBreaksOfATextOfAnOdsAreKept) {
  // Another program writes a run of blanks, a tab or a line break of a text as an element, which GDAL left out, as it
  // left out the part of a second of a time.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"spaced.ods"), ZipOfOne("content.xml", R"(<?xml version="1.0"?>
    <office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
        xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
        xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">
      <office:body><office:spreadsheet><table:table table:name="Stops">
        <table:table-row><table:table-cell office:value-type="string"><text:p>Name</text:p></table:table-cell>
          <table:table-cell office:value-type="string"><text:p>Count</text:p></table:table-cell>
          <table:table-cell office:value-type="string"><text:p>When</text:p></table:table-cell></table:table-row>
        <table:table-row table:number-rows-repeated="2">
          <table:table-cell office:value-type="string"><text:p>same</text:p></table:table-cell>
          <table:table-cell office:value-type="float" office:value="1"/>
          <table:table-cell office:value-type="time" office:time-value="PT08H00M00S"/></table:table-row>
        <table:table-row><table:table-cell office:value-type="string"><text:p>a<text:s text:c="2"/>b<text:tab/>c<text:line-break/>d</text:p>
          </table:table-cell><table:table-cell office:value-type="float" office:value="2"/>
          <table:table-cell office:value-type="time" office:time-value="PT01H02M03.5S"/></table:table-row>
        <table:table-row><table:table-cell office:value-type="string"><text:p>e <text:s/>f</text:p><text:p>g</text:p>
          </table:table-cell><table:table-cell office:value-type="float" office:value="3"/>
          <table:table-cell office:value-type="time" office:time-value="PT23H59M59.999S"/></table:table-row>
      </table:table></office:spreadsheet></office:body>
    </office:document-content>)"))));
  EXPECT_EQ(ColumnText(*Open(u"spaced.ods"), u"Name"), "same,same,a  b\tc\nd,e  f\ng");
  EXPECT_EQ(ColumnText(*Open(u"spaced.ods"), u"When"), "08:00:00,08:00:00,01:02:03.500,23:59:59.999");
}

TEST_F(CopyTest, AnOdsThatGdalWouldReadInPartIsRefused) {
  constexpr std::string_view kNamed = R"(<table:table-row><table:table-cell office:value-type="string">
      <text:p>Name</text:p></table:table-cell></table:table-row>)";
  constexpr std::string_view kRow = R"(<table:table-row><table:table-cell office:value-type="string"><text:p>b</text:p>
      </table:table-cell></table:table-row>)";
  struct Case {
    std::string rows;
    const char* refusal;  // None where the sheet is read whole.
  };
  for (const auto& [rows, refusal] : std::initializer_list<Case>{
           {R"(<table:table-row><table:table-cell office:value-type="string"><text:p>a<text:s text:c="40000"/>b</text:p>
              </table:table-cell></table:table-row>)",
            "a cell in row 2 of the sheet \"Stops\" holds a run of 40000 blanks, more than the 32767 characters that a "
            "cell holds."},
           // GDAL read no row from such a one on, without a word.
           {std::string(kRow) + R"(<table:table-row table:number-rows-repeated="0">
              <table:table-cell office:value-type="string"><text:p>c</text:p></table:table-cell></table:table-row>)" +
                std::string(kRow),
            "row 3 of the sheet \"Stops\" is repeated 0 times, where a row is read repeated from 1 to 10000 times, so "
            "that it and the rows below it would be lost."},
           {R"(<table:table-row table:number-rows-repeated="100000"><table:table-cell/></table:table-row>)" +
                std::string(kRow),
            "row 2 of the sheet \"Stops\" is repeated 100000 times"},
           // Empty rows below the last are repeated as often as a sheet has rows.
           {std::string(kRow) + R"(<table:table-row table:number-rows-repeated="1048574">
              <table:table-cell table:number-columns-repeated="1024"/></table:table-row>)",
            nullptr}}) {
    SCOPED_TRACE(rows);
    const std::string content = R"(<?xml version="1.0"?>
      <office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
          xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
          xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">
        <office:body><office:spreadsheet><table:table table:name="Stops">)" +
                                std::string(kNamed) + rows + R"(
        </table:table></office:spreadsheet></office:body>
      </office:document-content>)";
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"sheet.ods"), ZipOfOne("content.xml", content))));
    const HRESULT copied = Copy(u"sheet.ods", u"sheet.csv", {.overwrite = true});
    if (refusal) {
      EXPECT_THAT(ToUtf8(DescribeFailure(copied)), testing::HasSubstr(refusal));
      EXPECT_FALSE(PathExists(PathTo(u"sheet.csv")));
    } else {
      ASSERT_TRUE(Succeeded(copied));
      EXPECT_EQ(ColumnText(*Open(u"sheet.csv"), u"Name"), "b");
    }
  }
}

// GDAL writes a text of an .ods that begins with "of:=" as a formula, and reads one so, so that a spreadsheet would work
// out "of:=2*3" as 6; a text is written and read as a text in either kind of sheet, as one appended is.
TEST_F(CopyTest, ATextThatBeginsAsAFormulaIsWrittenToASpreadsheetAsText) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"formulas.csv"),
                                  "K,T\n1,of:=2*3\n2,\"of:=\"\"x\"\"&\"\"<y>\"\"\"\n3,of:=[.A1]\n4,=1+1\n5,of:=\n")));
  const std::string texts = R"(of:=2*3,of:="x"&"<y>",of:=[.A1],=1+1,of:=)";
  for (const StringView file : {u"formulas.ods", u"formulas.xlsx"}) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(Copy(u"formulas.csv", file)));
    EXPECT_THAT(report_.warnings, testing::IsEmpty());
    EXPECT_EQ(ColumnText(*Open(file), u"T"), texts);
    ASSERT_TRUE(Succeeded(Copy(u"formulas.csv", file, {.append = true})));
    EXPECT_EQ(ColumnText(*Open(file), u"T"), texts + "," + texts);
  }
  // A formula of a sheet from elsewhere is read as GDAL works it out.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"worked.ods"), ZipOfOne("content.xml", R"(<?xml version="1.0"?>
    <office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
        xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
        xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">
      <office:body><office:spreadsheet><table:table table:name="Worked">
        <table:table-row><table:table-cell office:value-type="string"><text:p>T</text:p></table:table-cell></table:table-row>
        <table:table-row><table:table-cell table:formula="of:=2*3"/></table:table-row>
        <table:table-row><table:table-cell office:value-type="string"><text:p>of:=2*3</text:p></table:table-cell>
          </table:table-row>
      </table:table></office:spreadsheet></office:body>
    </office:document-content>)"))));
  EXPECT_EQ(ColumnText(*Open(u"worked.ods"), u"T"), "6,of:=2*3");
}

TEST_F(CopyTest, ATextOfAnXlsxIsReadWithoutItsGuideToReading) {
  // A file written in Japanese gives a text with a guide to reading it, which a sheet does not show and GDAL read as
  // part of the text.
  ASSERT_TRUE(Succeeded(WriteFile(
      PathTo(u"guided.xlsx"),
      ZipOf(
          {{"[Content_Types].xml", R"(<?xml version="1.0" encoding="UTF-8"?>
      <Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
        <Override PartName="/xl/workbook.xml"
          ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
        <Override PartName="/xl/worksheets/sheet1.xml"
          ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
        <Override PartName="/xl/sharedStrings.xml"
          ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>)"},
           {"xl/workbook.xml", R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
        xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
      <sheets><sheet name="Stops" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
           {"xl/_rels/workbook.xml.rels",
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
      <Relationship Id="rId1" Target="worksheets/sheet1.xml"
        Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"/></Relationships>)"},
           {"xl/sharedStrings.xml", R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
      <si><t>Name</t></si><si><t>東京</t><rPh sb="0" eb="2"><t>トウキョウ</t></rPh></si><si><t>Mill</t></si></sst>)"},
           {"xl/worksheets/sheet1.xml", R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
      <sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2"><c r="A2" t="s"><v>2</v></c></row>
        <row r="3"><c r="A3" t="s"><v>1</v></c></row></sheetData></worksheet>)"}}))));
  EXPECT_EQ(ColumnText(*Open(u"guided.xlsx"), u"Name"), "Mill,東京");
}

TEST_F(CopyTest, WhatASpreadsheetOrDbaseTableCannotTellIsTold) {
  // An empty text is none in either, a sheet tells a field's type by its values alone, and an .ods reads no empty row
  // after the last that holds a value, though it reads its first row, which tells the types, whatever it holds.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"gaps.csv"), "I,R,T\n1,,a\n,,\"\"\n,,\"\"\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"gaps.csvt"), "Integer,Real,String\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"blank.csv"), "I,R,T\n,,\"\"\n,,\"\"\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"blank.csvt"), "Integer,Real,String\n")));
  const struct {
    StringView source, target;
    std::vector<StringView> rows_told, rows_unread, fields_told;
    std::string texts;
  } cases[] = {
      {u"gaps.csv", u"gaps.ods", {u"2", u"3"}, {u"2", u"3"}, {u"R"}, "a"},
      {u"gaps.csv", u"gaps.xlsx", {u"2", u"3"}, {}, {u"R"}, "a,null,null"},
      {u"gaps.csv", u"gaps.dbf", {u"2", u"3"}, {}, {}, "a,null,null"},
      {u"blank.csv", u"blank.ods", {u"1", u"2"}, {u"2"}, {u"I", u"R"}, "null"},
  };
  for (const auto& [source, target, rows_told, rows_unread, fields_told, texts] : cases) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(source, target)));
    const StringView holder = HasExtension(target, u"dbf") ? u"a dBASE table" : u"a spreadsheet";
    StringArray told;
    for (const StringView row : rows_told) {
      told.push_back(Concat(HasExtension(target, u"dbf") ? u"Record " : u"Feature ", row, u" of \"", PathTo(target),
                            u"\": the text of \"T\" is empty, which ", holder,
                            u" cannot tell from none, and reads as "
                            u"none."));
    }
    for (const StringView row : rows_unread) {
      told.push_back(Concat(u"Feature ", row, u" of \"", PathTo(target),
                            u"\": it holds no value, which an .ods cannot tell from no row after the last that holds "
                            u"one, so it reads as no row."));
    }
    for (const StringView field : fields_told) {
      told.push_back(
          Concat(u"In \"", PathTo(target), u"\", the field \"", field,
                 u"\" holds no values, and a spreadsheet tells the type of a field only by its values, so it "
                 u"reads back as text."));
    }
    EXPECT_THAT(report_.warnings, testing::ElementsAreArray(told));
    EXPECT_EQ(ColumnText(*Open(target), u"T"), texts);
  }
}

TEST_F(CopyTest, AFieldWithoutValuesOfGeoJsonOrASheetIsToldAndTakesTheTypeOfWhatIsAppendedToIt) {
  // GeoJSON and a spreadsheet tell a field's type by its values alone, so GDAL reads one without any as text, and would
  // write the numbers appended to it as texts, and a sheet its dates too, where the file never held a text there. One
  // that holds texts keeps to them.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"none.csv"), "K,R,I,D,T\n1,,,,a\n2,,,,\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"none.csvt"), "Integer,Real,Integer,DateTime,String\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"more.csv"), "K,R,I,D,T\n3,2.5,-7,2020-01-02T08:30:00,4.5\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"more.csvt"), "Integer,Real,Integer,DateTime,Real\n")));
  const struct {
    StringView target, holder;
    std::string appended;
  } cases[] = {
      {u"none.geojson", u"GeoJSON", R"("R": 2.5, "I": -7, "D": "2020-01-02T08:30:00", "T": "4.5")"},
      {u"none.geojsonl", u"GeoJSON", R"("R": 2.5, "I": -7, "D": "2020-01-02T08:30:00", "T": "4.5")"},
      {u"none.xlsx", u"a spreadsheet", ""},
      {u"none.ods", u"a spreadsheet", ""},
  };
  for (const auto& [target, holder, appended] : cases) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"none.csv", target)));
    StringArray told;
    for (const StringView field : {u"R", u"I", u"D"}) {
      told.push_back(Concat(u"In \"", PathTo(target), u"\", the field \"", field, u"\" holds no values, and ", holder,
                            u" tells the type of a field only by its values, so it reads back as text."));
    }
    EXPECT_THAT(report_.warnings, testing::ElementsAreArray(told));
    ASSERT_TRUE(Succeeded(Copy(u"more.csv", target, {.append = true})));
    EXPECT_THAT(report_.warnings, testing::IsEmpty());
    if (!appended.empty()) {
      std::string bytes;
      ASSERT_TRUE(Succeeded(ReadFile(PathTo(target), &bytes)));
      EXPECT_THAT(bytes, testing::HasSubstr(appended));
    }
    const ComPtr<ITable> read = Open(target);
    for (const auto& [field, type] : {std::pair{u"R", FieldType::Double},
                                      {u"I", FieldType::Long},
                                      {u"D", FieldType::Date},
                                      {u"T", FieldType::Text}}) {
      ASSERT_NE(read->FindField(field), kNoField) << ToUtf8(field);
      EXPECT_EQ(read->Fields()[read->FindField(field)].type, type) << ToUtf8(field);
    }
    EXPECT_EQ(ColumnText(*read, u"R"), "null,null,2.5");
    EXPECT_EQ(ColumnText(*read, u"D"), "null,null,2020-01-02T08:30:00");
  }
}

TEST_F(CopyTest, WhatXmlCannotHoldIsToldAsATextIsWritten) {
  // XML reads a CR, or a CR LF, as an LF, and holds no control character but those of line breaks and tabs, nor
  // U+FFFE or U+FFFF, all of which GDAL writes as they are: its readers left those out, read another text or none.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"breaks.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"T": "a\r\nb", "U": "c\nd\te", "V": "f\u0001g", "W": "h\ufffei\u001fj"},
     "geometry": {"type": "Point", "coordinates": [1, 2]}}]})")));
  for (const auto& [file, holder] : {std::pair{u"breaks.ods", u"a spreadsheet"},
                                     {u"breaks.xlsx", u"a spreadsheet"},
                                     {u"breaks.kml", u"KML"},
                                     {u"breaks.gml", u"GML"}}) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(Copy(u"breaks.geojson", file)));
    const String row = Concat(u"Feature 1 of \"", PathTo(file), u"\": the text of ");
    EXPECT_THAT(report_.warnings,
                testing::IsSupersetOf({Concat(row, u"\"T\" holds a CR, as in a CR LF, which ", holder,
                                              u" cannot hold, as XML reads it as an LF."),
                                       Concat(row, u"\"V\" holds a character that ", holder,
                                              u" cannot hold, U+0001, which was left out."),
                                       Concat(row, u"\"W\" holds 2 characters that ", holder,
                                              u" cannot hold, such as U+FFFE, which were left out.")}));
    EXPECT_EQ(ColumnText(*Open(file), u"T"), "a\nb");
    EXPECT_EQ(ColumnText(*Open(file), u"U"), "c\nd\te");
    EXPECT_EQ(ColumnText(*Open(file), u"V"), "fg");
    EXPECT_EQ(ColumnText(*Open(file), u"W"), "hij");
  }
}

TEST_F(CopyTest, ASheetOfTheNamesOfItsFieldsAloneHoldsNoRows) {
  // GDAL reads such a sheet as one row of fields named Field1 and on, whatever it is told of the first row.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"names.ods"), ZipOfOne("content.xml", R"(<?xml version="1.0"?>
    <office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
        xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
        xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">
      <office:body><office:spreadsheet><table:table table:name="Stops">
        <table:table-row><table:table-cell office:value-type="string"><text:p>Name</text:p></table:table-cell>
          <table:table-cell office:value-type="string"><text:p>Kind</text:p></table:table-cell></table:table-row>
      </table:table></office:spreadsheet></office:body>
    </office:document-content>)"))));
  ASSERT_TRUE(Succeeded(Copy(u"names.ods", u"city.gdb/Names")));
  EXPECT_THAT(report_.warnings,
              testing::ElementsAre(Concat(u"In \"", PathTo(u"names.ods"),
                                          u"\", the sheet holds no rows below the names of its fields, so their types "
                                          u"cannot be told, and they are read as text.")));
  const ComPtr<ITable> names = Open(u"city.gdb/Names");
  EXPECT_NE(names->FindField(u"Name"), kNoField);
  EXPECT_NE(names->FindField(u"Kind"), kNoField);
  EXPECT_EQ(ColumnText(*names, u"Name"), "");
  // Rows appended go below the names.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"texts.csv"), "Name,Kind\nMill,bakery\n")));
  ASSERT_TRUE(Succeeded(Copy(u"texts.csv", u"names.ods", {.append = true})));
  EXPECT_THAT(report_.warnings, testing::IsEmpty());
  EXPECT_EQ(ColumnText(*Open(u"names.ods"), u"Kind"), "bakery");
}

TEST_F(CopyTest, ATimeOfASpreadsheetReadsBackAsItWasWritten) {
  // GDAL reads the time of an .xlsx within a millisecond of a whole second as that second, so such a time is written
  // further from it.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"times.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"When": "2021-06-30T23:59:59.999"}, "geometry": null},
    {"type": "Feature", "properties": {"When": "2021-06-30T12:00:00.250"}, "geometry": null},
    {"type": "Feature", "properties": {"When": "2021-06-30T12:00:00.001"}, "geometry": null}]})")));
  for (const StringView sheet : {u"times.xlsx", u"times.ods"}) {
    SCOPED_TRACE(ToUtf8(sheet));
    ASSERT_TRUE(Succeeded(Copy(u"times.geojson", sheet)));
    EXPECT_THAT(report_.warnings, testing::IsEmpty());
    EXPECT_EQ(ColumnText(*Open(sheet), u"When"),
              "2021-06-30T23:59:59.999,2021-06-30T12:00:00.250,2021-06-30T12:00:00.001");
  }
}

TEST_F(CopyTest, DatesOfEveryYearComeBackUnchanged) {
  // 0001-01-01 often stands for "no date"; years of one or two digits were once read as a day, a month and a year.
  const std::string days[] = {"0001-01-01", "0007-07-04", "0012-12-31", "0013-01-01", "0099-12-31", "9999-12-31"};
  std::string features, expected;
  for (const std::string& day : days) {
    features += std::string(features.empty() ? "" : ",") + R"({"type": "Feature", "properties": {"When": ")" + day +
                R"(T00:00:00"}, "geometry": {"type": "Point", "coordinates": [1, 2]}})";
    expected += (expected.empty() ? "" : ",") + day + "T00:00:00";
  }
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"days.geojson"), R"({"type": "FeatureCollection", "features": [)" +
                                                               features + "]}")));
  ASSERT_TRUE(Succeeded(Copy(u"days.geojson", u"city.gdb/Days")));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Days"), u"When"), expected);
  for (const StringView file : {u"days.gpkg", u"days.shp", u"out.geojson", u"days.csv"}) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(Copy(u"city.gdb/Days", file)));
    ASSERT_TRUE(Succeeded(Copy(file, u"city.gdb/Back", {.overwrite = true})));
    EXPECT_EQ(ColumnText(*Open(u"city.gdb/Back"), u"When"), expected);
  }
}

TEST_F(CopyTest, ValuesChangedAsTheyAreReadAreToldByFeatureAndField) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"big.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"N": 18446744073709551616, "T": "a\u0000b", "S": "x\udc00y"}, "geometry": null},
    {"type": "Feature", "properties": {"N": 5, "T": "ok", "O": {"k\u0000": ["a\u0000b", "c\u0000"]},
     "S": "\ud83d\ude00"}, "geometry": null},
    {"type": "Feature", "properties": {"N": -9223372036854775809, "T": "x", "S": "\uD800x", "L": ["\udfff"],
     "a\udc01b": 1}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(Copy(u"big.geojson", u"city.gdb/Big")));
  const auto feature = [&](StringView id) { return Concat(u"Feature ", id, u" of \"", PathTo(u"big.geojson"), u"\": "); };
  const auto wide = [](StringView value) {
    return Concat(u"the value of \"N\", ", value,
                  u", lies outside the range of 64-bit integers, so the field is read "
                  u"as text.");
  };
  const auto beyond = [](StringView value) {
    return Concat(u"the value of \"N\", ", value,
                  u", lies beyond 2^53, where double-precision numbers do not hold every integer, so the field is read "
                  u"as text.");
  };
  const String cut = u"the text of \"T\" holds a NUL character, and was cut at it.";
  // GDAL reads a lone surrogate as U+FFFD, as it reads bytes that are not UTF-8; a pair is one character.
  const auto lone = [](StringView where, StringView escape) {
    return Concat(where, u" holds a lone surrogate, ", escape, u", which was read as the replacement character U+FFFD.");
  };
  EXPECT_THAT(report_.warnings,
              testing::UnorderedElementsAre(
                  feature(u"1") + cut, feature(u"1") + wide(u"18446744073709551616"),
                  feature(u"1") + lone(u"the text of \"S\"", u"\\udc00"),
                  feature(u"2") + u"a text within \"O\" holds a NUL character, and was cut at it.",
                  feature(u"3") + wide(u"-9223372036854775809"), feature(u"3") + lone(u"the text of \"S\"", u"\\uD800"),
                  feature(u"3") + lone(u"a text within \"L\"", u"\\udfff"),
                  Concat(u"In \"", PathTo(u"big.geojson"), u"\", ",
                         lone(u"the name of the field \"a\uFFFDb\"", u"\\udc01")),
                  u"Some fields are renamed to suit \"Big\": a\uFFFDb as a_b."));
  // GDAL clamps such an integer, which is kept as it is written; and among reals, as the nearest of them.
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Big"), u"N"), "18446744073709551616,5,-9223372036854775809");
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Big"), u"S"), "x\xEF\xBF\xBDy,\xF0\x9F\x98\x80,\xEF\xBF\xBDx");
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"big.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"N": 9223372036854775807, "R": 18446744073709551616}, "geometry": null},
    {"type": "Feature", "properties": {"N": 1, "R": -0.5}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(Copy(u"big.geojson", u"city.gdb/Big", {.overwrite = true})));
  EXPECT_THAT(report_.warnings, testing::ElementsAre(feature(u"1") + beyond(u"9223372036854775807")));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Big"), u"N"), "9223372036854775807,1");
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Big"), u"R"), "1.8446744073709552e+19,-0.5");
  // Where the file writes NaN, which GDAL reads though JSON has no such number, an integer that GDAL clamped is still
  // kept as written.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"big.geojson"), R"({"type": "Feature", "properties": {"R": NaN,
    "N": 18446744073709551616}, "geometry": null})")));
  ASSERT_TRUE(Succeeded(Copy(u"big.geojson", u"city.gdb/Big", {.overwrite = true})));
  const String not_a_number = u"Row 1 of \"Big\": the value of \"R\" is not a number, which a geodatabase cannot "
                              u"keep, so it was stored as null.";
  EXPECT_THAT(report_.warnings, testing::ElementsAre(feature(u"1") + wide(u"18446744073709551616"), not_a_number));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Big"), u"N"), "18446744073709551616");
  // A number beyond the range of doubles is told, and hides no cut text of the file; infinity written so is none.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"big.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"F": 1e400, "T": "a\u0000bcd"}, "geometry": null},
    {"type": "Feature", "properties": {"F": -1e309, "T": "\"1e400\\"}, "geometry": null},
    {"type": "Feature", "properties": {"F": 2.5e-3, "T": "x\u0000"}, "geometry": null},
    {"type": "Feature", "properties": {"F": Infinity, "T": "Infinity"}, "geometry": null},
    {"type": "Feature", "properties": {"F": -Infinity}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(Copy(u"big.geojson", u"city.gdb/Far")));
  const String far = u"the value of \"F\" lies outside the range of double-precision numbers, and was read as ";
  EXPECT_THAT(report_.warnings,
              testing::UnorderedElementsAre(feature(u"1") + cut, feature(u"1") + far + u"infinity.",
                                            feature(u"2") + far + u"minus infinity.", feature(u"3") + cut));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Far"), u"T"), "a,\"1e400\\,x,Infinity,null");
  // Appended to a field of texts, such a number becomes a text that the file did not write, which is told.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"odd.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"T": NaN}, "geometry": null},
    {"type": "Feature", "properties": {"T": Infinity}, "geometry": null},
    {"type": "Feature", "properties": {"T": -Infinity}, "geometry": null},
    {"type": "Feature", "properties": {"T": NaN}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(Copy(u"odd.geojson", u"city.gdb/Far", {.append = true})));
  const auto as_text = [](StringView row, StringView number, StringView text) {
    return Concat(u"Row ", row, u" of \"odd\": the value of \"T\" is the number ", number,
                  u", not a text, and was stored as the text \"", text, u"\".");
  };
  EXPECT_THAT(report_.warnings, testing::ElementsAre(as_text(u"1", u"NaN", u"nan") + u" So was one more of the field.",
                                                     as_text(u"2", u"Infinity", u"inf"),
                                                     as_text(u"3", u"-Infinity", u"-inf")));
  EXPECT_THAT(ColumnText(*Open(u"city.gdb/Far"), u"T"), testing::EndsWith(",nan,inf,-inf,nan"));
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"city.gdb/Plain")));
  EXPECT_THAT(report_.warnings, testing::IsEmpty());

  // A date keeps no offset from UTC, nor a 60th second.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"times.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"At": "2030-01-07T08:30:00+02:00", "Z": "2030-01-07T08:30:00Z"}, "geometry": null},
    {"type": "Feature", "properties": {"At": "2030-01-07T08:30:60-09:30", "Z": "2030-01-07T08:30:59.9996"},
     "geometry": null},
    {"type": "Feature", "properties": {"At": "2030-01-07T08:30:00.123000", "Z": "2030-01-07T08:30:00.000001"},
     "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(Copy(u"times.geojson", u"city.gdb/Times")));
  const auto at = [&](StringView id, StringView what) {
    return Concat(u"Feature ", id, u" of \"", PathTo(u"times.geojson"), u"\": the time of \"At\" ", what);
  };
  EXPECT_THAT(report_.warnings,
              testing::ElementsAre(at(u"1",
                                      u"is given at UTC+02:00, and was read as the time of day it gives, without "
                                      u"the offset."),
                                   at(u"2",
                                      u"is given at UTC-09:30, and was read as the time of day it gives, without "
                                      u"the offset."),
                                   at(u"2", u"falls in a 60th second, and was read as 59.999 seconds."),
                                   Concat(u"Feature 2 of \"", PathTo(u"times.geojson"),
                                          u"\": the time of \"Z\" is given to a fraction of a millisecond, and was "
                                          u"read to the nearest one, as 2030-01-07T08:31:00.000."),
                                   Concat(u"Feature 3 of \"", PathTo(u"times.geojson"),
                                          u"\": the time of \"Z\" is given to a fraction of a millisecond, and was "
                                          u"read to the nearest one, as 2030-01-07T08:30:00.000.")));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Times"), u"At"),
            "2030-01-07T08:30:00,2030-01-07T08:30:59.999,2030-01-07T08:30:00.123");
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Times"), u"Z"), "2030-01-07T08:30:00,2030-01-07T08:31:00,2030-01-07T08:30:00");
  // Likewise in a delimited text, with a types file or without, however many digits its seconds have, though not a
  // time given to the millisecond; GDAL holds the seconds in single precision, which cannot tell the first of these
  // from a whole second, nor the next two from the second after.
  for (const bool typed : {true, false}) {
    ASSERT_TRUE(
        Succeeded(WriteFile(PathTo(u"times.csv"),
                            "At\n2030-01-07T08:30:00.000001\n2030-01-07T08:30:00.999999\n"
                            "2030-01-07T08:30:59.9999999\n2030-12-31T23:59:59.9995\n2030-01-07T08:30:00.1239999\n"
                            "2030-01-07T08:30:00.1234\n2030-01-07T08:30:00.00049\n2030-01-07T08:30:59.999\n"
                            "2030-01-07T08:30:00.12\n2030-01-07T08:30:00.123000\n")));
    ASSERT_TRUE(Succeeded(typed ? WriteFile(PathTo(u"times.csvt"), "DateTime\n") : RemovePath(PathTo(u"times.csvt"))));
    ASSERT_TRUE(Succeeded(Copy(u"times.csv", u"city.gdb/Times", {.overwrite = true})));
    const auto fraction = [&](StringView id, StringView read) {
      return Concat(u"Feature ", id, u" of \"", PathTo(u"times.csv"),
                    u"\": the time of \"At\" is given to a fraction of a millisecond, and was read to the nearest "
                    u"one, as 2030-",
                    read, u".");
    };
    EXPECT_THAT(report_.warnings,
                testing::ElementsAre(fraction(u"1", u"01-07T08:30:00.000"), fraction(u"2", u"01-07T08:30:01.000"),
                                     fraction(u"3", u"01-07T08:31:00.000"),
                                     Concat(u"Feature 4 of \"", PathTo(u"times.csv"),
                                            u"\": the time of \"At\" is given to a fraction of a millisecond, and "
                                            u"was read to the nearest one, as 2031-01-01T00:00:00.000."),
                                     fraction(u"5", u"01-07T08:30:00.124"), fraction(u"6", u"01-07T08:30:00.123"),
                                     fraction(u"7", u"01-07T08:30:00.000")))
        << (typed ? "with a types file" : "without");
    EXPECT_EQ(ColumnText(*Open(u"city.gdb/Times"), u"At"),
              "2030-01-07T08:30:00,2030-01-07T08:30:01,2030-01-07T08:31:00,2031-01-01T00:00:00,"
              "2030-01-07T08:30:00.124,2030-01-07T08:30:00.123,2030-01-07T08:30:00,2030-01-07T08:30:59.999,"
              "2030-01-07T08:30:00.120,2030-01-07T08:30:00.123");
  }

  // A delimited text is told the same, and so is a text of any file that is not UTF-8.
  const String broken =
      u"the text of \"T\" holds bytes that are not UTF-8, which were read as the replacement character "
      u"U+FFFD.";
  ASSERT_TRUE(
      Succeeded(WriteFile(PathTo(u"far.csv"), "F,T,N\n1e400,ok,1\n-1e999,\"a\xff,b\"\n2,x,99999999999999999999\n")));
  ASSERT_TRUE(Succeeded(
      WriteFile(PathTo(u"far.tsv"), "F\tT\tN\n1e400\tok\t1\n-1e999\t\"a\xff,b\"\n2\tx\t99999999999999999999\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"far.geojson"), R"({"type": "Feature", "properties": {"T": "a)"
                                                          "\xe2\x82"
                                                          R"(b"}, "geometry": null})")));
  for (const StringView file : {u"far.csv", u"far.tsv", u"far.geojson"}) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(Copy(file, u"city.gdb/Far", {.overwrite = true})));
    const auto in = [&](StringView id) { return Concat(u"Feature ", id, u" of \"", PathTo(file), u"\": "); };
    if (file != u"far.geojson") {
      EXPECT_THAT(report_.warnings,
                  testing::UnorderedElementsAre(in(u"1") + far + u"infinity.", in(u"2") + far + u"minus infinity.",
                                                in(u"2") + broken,
                                                in(u"3") + u"the value of \"N\", 99999999999999999999, lies outside "
                                                           u"the range of 64-bit integers, so the field is read as "
                                                           u"text.",
                                                Concat(u"In \"", PathTo(file), u"\", line 3 holds fewer values than the "
                                                       u"header names fields, and those missing were read as none.")));
      EXPECT_EQ(ColumnText(*Open(u"city.gdb/Far"), u"N"), "1,null,99999999999999999999");
      const FieldDefs fields = Open(u"city.gdb/Far")->Fields();
      EXPECT_EQ(fields[fields.Find(u"F")].type, FieldType::Double);
    } else {
      EXPECT_THAT(report_.warnings, testing::ElementsAre(in(u"1") + broken));
    }
  }
  // A real nearer 0 than the smallest double is read as 0, or -0, and told so; 0 and 5e-324 written so are not.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"tiny.csv"), "F,K\n1e-400,1\n-1E-0400,2\n0.0e-999,3\n5e-324,4\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"tiny.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"F": 1e-400, "K": 1}, "geometry": null},
    {"type": "Feature", "properties": {"F": -1E-0400, "K": 2}, "geometry": null},
    {"type": "Feature", "properties": {"F": 0.0e-999, "K": 3}, "geometry": null},
    {"type": "Feature", "properties": {"F": 5e-324, "K": 4}, "geometry": null}]})")));
  for (const StringView file : {u"tiny.csv", u"tiny.geojson"}) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(Copy(file, u"city.gdb/Tiny", {.overwrite = true})));
    const auto below = [&](StringView id, StringView value, StringView read) {
      return Concat(u"Feature ", id, u" of \"", PathTo(file), u"\": the value of \"F\", ", value,
                    u", lies nearer 0 than the smallest double-precision number, and was read as ", read, u".");
    };
    EXPECT_THAT(report_.warnings,
                testing::UnorderedElementsAre(below(u"1", u"1e-400", u"0"), below(u"2", u"-1E-0400", u"-0"),
                                              u"Row 2 of \"Tiny\": the value of \"F\" is -0, which a geodatabase "
                                              u"cannot keep, so it was stored as 0."));
    EXPECT_EQ(ColumnText(*Open(u"city.gdb/Tiny"), u"F"), "0,0,0,5e-324");
  }
  // A field of single-precision numbers rounds what it is given, or holds it as 0, and the first of the field tells it.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"single.csv"), "F,K\n0.5,1\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"single.csvt"), "Real(Float32),Integer\n")));
  ASSERT_TRUE(Succeeded(Copy(u"single.csv", u"city.gdb/Single")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"single.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"F": 0.25, "K": 2}, "geometry": null},
    {"type": "Feature", "properties": {"F": 16777217, "K": 3}, "geometry": null},
    {"type": "Feature", "properties": {"F": 1e-50, "K": 4}, "geometry": null},
    {"type": "Feature", "properties": {"F": 123456789, "K": 5}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(Copy(u"single.geojson", u"city.gdb/Single", {.append = true})));
  const String rounded = u"16777217, which its field of single-precision numbers cannot keep, so it was stored as "
                         u"16777216. One more of the field was stored as the nearest single-precision number.";
  const String zero = u"1e-50, which its field of single-precision numbers cannot keep, so it was stored as 0.";
  EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(u"Row 3 of \"Single\": the value of \"F\" is ", rounded),
                                                     Concat(u"Row 4 of \"Single\": the value of \"F\" is ", zero)));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Single"), u"F"), "0.5,0.25,1.677722E+07,0,1.234568E+08");
  // A source without every field of the class names its own row, as its refusals do.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"few.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"F": 0.5}, "geometry": null},
    {"type": "Feature", "properties": {"F": 16777217}, "geometry": null},
    {"type": "Feature", "properties": {"F": 1e-50}, "geometry": null},
    {"type": "Feature", "properties": {"F": 123456789}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(Copy(u"few.geojson", u"city.gdb/Single", {.append = true})));
  EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(u"Row 2 of \"few\": the value of \"F\" is ", rounded),
                                                     Concat(u"Row 3 of \"few\": the value of \"F\" is ", zero)));
  // The shortest text of the largest single-precision number lies beyond it, yet rounds to it, so that it goes out to a
  // file and back whole; half a step beyond it a number rounds to no such number, and is held as none, which is told.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"largest.csv"), "F,K\n3.4028235e+38,1\n-3.4028235e+38,2\n3.4028236e+38,3\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"largest.csvt"), "Real(Float32),Integer\n")));
  ASSERT_TRUE(Succeeded(Copy(u"largest.csv", u"city.gdb/Largest")));
  ASSERT_EQ(report_.warnings.size(), 1U);
  EXPECT_THAT(ToUtf8(report_.warnings[0]), testing::HasSubstr("3.4028236e+38"));
  const std::string largest = ColumnText(*Open(u"city.gdb/Largest"), u"F");
  ASSERT_TRUE(Succeeded(Copy(u"city.gdb/Largest", u"largest_out.csv")));
  ASSERT_TRUE(Succeeded(Copy(u"largest_out.csv", u"city.gdb/Again")));
  EXPECT_THAT(report_.warnings, testing::IsEmpty());
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Again"), u"F"), largest);
  EXPECT_EQ(largest.substr(0, 27), "3.402823E+38,-3.402823E+38,");
  // Nor does a field of dates keep an offset from UTC or a fraction of a millisecond that a text of a time gives: the
  // time of day is stored, to the nearest millisecond, which the first of the field tells for each kind.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"dates.csv"), "K,T\n1,2024-01-02T03:04:05\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"dates.csvt"), "Integer,DateTime\n")));
  ASSERT_TRUE(Succeeded(Copy(u"dates.csv", u"city.gdb/Dates")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"times.csv"),
                                  "K,T\n2,2024-01-02T03:04:05.9996\n"
                                  "3,2024-01-02T03:04:05.9996+01:00\n4,2024-01-02 03:04:05.1234\n"
                                  "5,2024-01-02T03:04:05.5+01:00\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"times.csvt"), "Integer,String\n")));
  ASSERT_TRUE(Succeeded(Copy(u"times.csv", u"city.gdb/Dates", {.append = true})));
  const auto stored = [](StringView row, StringView given, StringView beyond, StringView time) {
    return Concat(u"Row ", row, u" of \"Dates\": the time of \"T\", ", given, u", is given ", beyond,
                  u", which its field of dates cannot keep, so it was stored as ", time, u".");
  };
  EXPECT_THAT(
      report_.warnings,
      testing::ElementsAre(
          Concat(stored(u"2", u"2024-01-02T03:04:05.9996", u"to a fraction of a millisecond", u"2024-01-02T03:04:06"),
                 u" So was one more of the field."),
          stored(u"3", u"2024-01-02T03:04:05.9996+01:00", u"at UTC+01:00 and to a fraction of a millisecond",
                 u"2024-01-02T03:04:06"),
          stored(u"5", u"2024-01-02T03:04:05.5+01:00", u"at UTC+01:00", u"2024-01-02T03:04:05.500")));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Dates"), u"T"),
            "2024-01-02T03:04:05,2024-01-02T03:04:06,2024-01-02T03:04:06,2024-01-02T03:04:05.123,"
            "2024-01-02T03:04:05.500");
  // A GeoPackage's column of them holds doubles all the same, which the field rounds as they are read, from a file of
  // one table as from one of several, which GDAL reads; each is told by feature.
  ASSERT_TRUE(Succeeded(Copy(u"single.csv", u"single.gpkg")));
  {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(u"single.gpkg"), false)));
    ASSERT_TRUE(Succeeded(database.Script("INSERT INTO single (F, K) VALUES (0.1, 2), (16777217, 3), (0.25, 4)")));
  }
  std::string single_bytes;
  ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"single.gpkg"), &single_bytes)));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"singles.gpkg"), single_bytes)));
  {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(u"singles.gpkg"), false)));
    ASSERT_TRUE(Succeeded(database.Script("CREATE TABLE second (fid INTEGER PRIMARY KEY); INSERT INTO gpkg_contents "
                                          "(table_name, data_type, identifier) VALUES ('second', 'attributes', "
                                          "'second')")));
  }
  for (const StringView file : {u"single.gpkg", u"singles.gpkg/single"}) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(Copy(file, u"city.gdb/Single", {.overwrite = true})));
    const auto rounded = [&](StringView id, StringView value, StringView read) {
      return Concat(u"Feature ", id, u" of \"", PathTo(file), u"\": the value of \"F\", \"", value,
                    u"\", is more precise than the field, which holds single-precision numbers, and was read as ", read,
                    u".");
    };
    EXPECT_THAT(report_.warnings, testing::ElementsAre(rounded(u"2", u"0.1", u"0.10000000149011612"),
                                                       rounded(u"3", u"16777217", u"16777216")));
    EXPECT_EQ(ColumnText(*Open(u"city.gdb/Single"), u"F"), "0.5,0.1,1.677722E+07,0.25");
  }
  // An append to a file's field of them rounds alike, and so does one of a text of an integer beyond 2^53 to a field of
  // doubles, where 2^53 itself is held as it is; each is told by the row of the class or the feature of the file.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"reals.csv"), "F,D,K\n0.5,0.5,1\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"reals.csvt"), "Real(Float32),Real,Integer\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"wide.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"F": 16777217, "D": "9007199254740993", "K": 2}, "geometry": null},
    {"type": "Feature", "properties": {"F": 2, "D": "9007199254740992", "K": 3}, "geometry": null},
    {"type": "Feature", "properties": {"F": "9007199254740993", "D": " -12345678901234567890", "K": 4},
     "geometry": null}]})")));
  const auto held_as = [](StringView value, StringView held, StringView done, StringView field = u"D") {
    return Concat(u"the value of \"", field, u"\", ", value,
                  u", lies beyond 2^53, where double-precision numbers do not hold every integer, and was ", done,
                  u" as ", held, u".");
  };
  const String single = u"which its field of single-precision numbers cannot keep, so it was";
  for (const StringView target : {u"city.gdb/Reals", u"reals.gpkg", u"reals.geojson"}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"reals.csv", target)));
    ASSERT_TRUE(Succeeded(Copy(u"wide.geojson", target, {.append = true})));
    const auto row = [&](StringView id) {
      return target == u"city.gdb/Reals" ? Concat(u"Row ", id, u" of \"Reals\": ")
                                         : Concat(u"Feature ", id, u" of \"", PathTo(target), u"\": ");
    };
    StringArray told;
    if (target == u"city.gdb/Reals") {
      told = {Concat(row(u"2"), u"the value of \"F\" is 16777217, ", single,
                     u" stored as 16777216. One more of the field was stored as the nearest single-precision number."),
              Concat(row(u"2"), held_as(u"9007199254740993", u"9007199254740992", u"stored"),
                     u" So was one more of the field.")};
    } else if (target == u"reals.gpkg") {
      told = {Concat(row(u"1"), u"the value of \"F\" is 16777217, ", single, u" written as 16777216."),
              row(u"1") + held_as(u"9007199254740993", u"9007199254740992", u"written"),
              Concat(row(u"3"), u"the value of \"F\" is 9007199254740993, ", single,
                     u" written as 9007199254740992."),
              row(u"3") + held_as(u"-12345678901234567890", u"-12345678901234567168", u"written")};
    } else {
      // GeoJSON holds no single-precision numbers, so its field keeps 16777217.
      told = {row(u"1") + held_as(u"9007199254740993", u"9007199254740992", u"written"),
              row(u"3") + held_as(u"9007199254740993", u"9007199254740992", u"written", u"F"),
              row(u"3") + held_as(u"-12345678901234567890", u"-12345678901234567168", u"written")};
    }
    EXPECT_THAT(report_.warnings, testing::UnorderedElementsAreArray(told));
  }
  // Integers within the 64-bit range but beyond 2^53, where a double may not be the integer, are kept as text: the
  // first of each field tells it, once, and 2^53 itself is no such integer.
  const auto beyond_in = [&](StringView file, StringView id, StringView field, StringView value) {
    return Concat(u"Feature ", id, u" of \"", PathTo(file), u"\": the value of \"", field, u"\", ", value,
                  u", lies beyond 2^53, where double-precision numbers do not hold every integer, so the field is read "
                  u"as text.");
  };
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"ends.csv"), "N,T\n9223372036854775807,a\n-9223372036854775808,b\n5,c\n")));
  ASSERT_TRUE(
      Succeeded(WriteFile(PathTo(u"ends.tsv"), "N\tT\n 9223372036854775807\ta\n-9223372036854775808\tb\n5\tc\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"ends.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"N": 9223372036854775807}, "geometry": null},
    {"type": "Feature", "properties": {"N": -9223372036854775808}, "geometry": null},
    {"type": "Feature", "properties": {"N": 5}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"near.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"N": 9007199254740992, "C": 1}, "geometry": null},
    {"type": "Feature", "properties": {"N": 5, "C": -9007199254740993}, "geometry": null},
    {"type": "Feature", "properties": {"N": 3, "C": -0}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"wide.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"N": 1, "C": 18446744073709551616}, "geometry": null},
    {"type": "Feature", "properties": {"N": 2, "C": -0}, "geometry": null},
    {"type": "Feature", "properties": {"N": 3, "C": 5}, "geometry": null}]})")));
  // GDAL reads a field of texts and numbers as text, where each number is kept as the file writes it.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"texts.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"N": 1, "C": "a"}, "geometry": null},
    {"type": "Feature", "properties": {"N": 2, "C": 1.50}, "geometry": null},
    {"type": "Feature", "properties": {"N": 3, "C": 1e3}, "geometry": null},
    {"type": "Feature", "properties": {"N": 4, "C": -0}, "geometry": null},
    {"type": "Feature", "properties": {"N": 5, "C": 0.12345678901234567890}, "geometry": null},
    {"type": "Feature", "properties": {"N": 6, "C": 18446744073709551616}, "geometry": null},
    {"type": "Feature", "properties": {"N": 7, "C": "1.50"}, "geometry": null}]})")));
  // So where the number is the value of a name written with an escape.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"named.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"N": 1, "C": "a"}, "geometry": null},
    {"type": "Feature", "properties": {"N": 2, "\u0043": 2.50}, "geometry": null}]})")));
  // A field of texts keeps the others as they are written, not as the integers that GDAL reads.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"near.csv"), "N,C\n1,9007199254740993\n9007199254740992,-0\n3,+5\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"wide.csv"), "N,C\n1,9223372036854775808\n2,-0\n3, 5\n")));
  // Among reals, such an integer is read as the nearest double, which is told where that is another integer.
  ASSERT_TRUE(Succeeded(
      WriteFile(PathTo(u"mixed.csv"), "N,C\n1,9007199254740993\n2,1.5\n3,-9223372036854775809\n4,9007199254740994\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"mixed.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"N": 1, "C": 9007199254740993}, "geometry": null},
    {"type": "Feature", "properties": {"N": 2, "C": 1.5}, "geometry": null},
    {"type": "Feature", "properties": {"N": 3, "C": -9223372036854775809}, "geometry": null},
    {"type": "Feature", "properties": {"N": 4, "C": 18446744073709551617}, "geometry": null}]})")));
  const auto rounded_in = [&](StringView file, StringView id, StringView value, StringView read) {
    return Concat(u"Feature ", id, u" of \"", PathTo(file), u"\": the value of \"C\", ", value,
                  u", lies beyond 2^53, where double-precision numbers do not hold every integer, and was read as ",
                  read, u".");
  };
  const struct {
    StringView file;
    std::string n, c;
    StringArray warnings;
  } cases[] = {
      {u"ends.csv",
       "9223372036854775807,-9223372036854775808,5",
       "",
       {beyond_in(u"ends.csv", u"1", u"N", u"9223372036854775807")}},
      {u"ends.tsv",
       " 9223372036854775807,-9223372036854775808,5",
       "",
       {beyond_in(u"ends.tsv", u"1", u"N", u"9223372036854775807")}},
      {u"ends.geojson",
       "9223372036854775807,-9223372036854775808,5",
       "",
       {beyond_in(u"ends.geojson", u"1", u"N", u"9223372036854775807")}},
      {u"near.geojson",
       "9007199254740992,5,3",
       "1,-9007199254740993,-0",
       {beyond_in(u"near.geojson", u"2", u"C", u"-9007199254740993")}},
      {u"wide.geojson",
       "1,2,3",
       "18446744073709551616,-0,5",
       {Concat(u"Feature 1 of \"", PathTo(u"wide.geojson"), u"\": the value of \"C\", 18446744073709551616, lies "
               u"outside the range of 64-bit integers, so the field is read as text.")}},
      {u"near.csv",
       "1,9007199254740992,3",
       "9007199254740993,-0,+5",
       {beyond_in(u"near.csv", u"1", u"C", u"9007199254740993")}},
      {u"wide.csv",
       "1,2,3",
       "9223372036854775808,-0, 5",
       {Concat(u"Feature 1 of \"", PathTo(u"wide.csv"), u"\": the value of \"C\", 9223372036854775808, lies outside the "
               u"range of 64-bit integers, so the field is read as text.")}},
      {u"texts.geojson", "1,2,3,4,5,6,7", "a,1.50,1e3,-0,0.12345678901234567890,18446744073709551616,1.50", {}},
      {u"named.geojson", "1,2", "a,2.50", {}},
      {u"mixed.csv",
       "1,2,3,4",
       "",
       {rounded_in(u"mixed.csv", u"1", u"9007199254740993", u"9007199254740992"),
        rounded_in(u"mixed.csv", u"3", u"-9223372036854775809", u"-9223372036854775808")}},
      {u"mixed.geojson",
       "1,2,3,4",
       "",
       {rounded_in(u"mixed.geojson", u"1", u"9007199254740993", u"9007199254740992"),
        rounded_in(u"mixed.geojson", u"3", u"-9223372036854775809", u"-9223372036854775808"),
        rounded_in(u"mixed.geojson", u"4", u"18446744073709551617", u"18446744073709551616")}},
  };
  for (const auto& [file, n, c, warnings] : cases) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(Copy(file, u"city.gdb/Ends", {.overwrite = true})));
    EXPECT_THAT(report_.warnings, testing::ElementsAreArray(warnings));
    const ComPtr<ITable> ends = Open(u"city.gdb/Ends");
    EXPECT_EQ(ColumnText(*ends, u"N"), n);
    if (!c.empty()) {
      EXPECT_EQ(ColumnText(*ends, u"C"), c);
    }
  }
}

// SQLite stores a real without a fraction as an integer, which has no sign, so -0 is kept only by a file of text.
TEST_F(CopyTest, MinusZeroIsKeptOrToldOfAsStoredAsZero) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"zeros.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"R": 1.5}, "geometry": null},
    {"type": "Feature", "properties": {"R": -0.0}, "geometry": null},
    {"type": "Feature", "properties": {"R": 0.0}, "geometry": null},
    {"type": "Feature", "properties": {"R": -0.0}, "geometry": null}]})")));
  const struct {
    StringView target;
    String told;
  } cases[] = {
      {u"city.gdb/Zeros", u"Row 2 of \"Zeros\": the value of \"R\" is -0, which a geodatabase cannot keep, so it was "
                          u"stored as 0. So was one more of the field."},
      {u"zeros.gpkg", Concat(u"Feature 2 of \"", PathTo(u"zeros.gpkg"),
                             u"\": the value of \"R\" is -0, which a GeoPackage stores as 0.")},
      {u"zeros.dbf", Concat(u"Record 2 of \"", PathTo(u"zeros.dbf"),
                            u"\": the value of \"R\" is -0, and was written as 0. So was one more of the field.")},
      {u"zeros.csv", {}},
      {u"zeros_out.geojson", {}},
  };
  for (const auto& [target, told] : cases) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"zeros.geojson", target)));
    if (told.empty()) {
      EXPECT_THAT(report_.warnings, testing::IsEmpty());
      EXPECT_EQ(ColumnText(*Open(target), u"R"), "1.5,-0,0,-0");
    } else {
      EXPECT_THAT(report_.warnings, testing::Contains(told));
      EXPECT_EQ(ColumnText(*Open(target), u"R"), "1.5,0,0,0");
    }
  }
}

// A table has no field of booleans, so those of a file, of GeoJSON's true and false, a .csvt's Integer(Boolean) or a
// GeoPackage's BOOLEAN, are kept as 1 and 0 in a field of 16-bit integers, which is told once for each such field.
TEST_F(CopyTest, AFieldOfBooleansIsToldAsKeptAsIntegers) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"flags.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"B": true, "C": false, "K": 1}, "geometry": null},
    {"type": "Feature", "properties": {"B": false, "C": null, "K": 2}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"flags.csv"), "B,K\n1,1\n0,2\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"flags.csvt"), "Integer(Boolean),Integer\n")));
  ASSERT_TRUE(Succeeded(Copy(u"flags.csv", u"flags.gpkg")));
  {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(u"flags.gpkg"), false)));
    ASSERT_TRUE(Succeeded(database.Script("ALTER TABLE flags ADD F BOOLEAN; UPDATE flags SET F = K = 1")));
  }
  const std::pair<StringView, StringArray> cases[] = {
      {u"flags.geojson", {u"B", u"C"}}, {u"flags.csv", {u"B"}}, {u"flags.gpkg", {u"F"}}};
  for (const auto& [file, fields] : cases) {
    StringArray told;
    for (const String& field : fields) {
      told.push_back(Concat(u"In \"", PathTo(file), u"\", the field \"", field,
                            u"\" holds booleans, which are kept as the integers 0 and 1."));
    }
    for (const StringView target : {u"city.gdb/Flags", u"flags_out.geojson"}) {
      SCOPED_TRACE(ToUtf8(Concat(file, u" to ", target)));
      ASSERT_TRUE(Succeeded(Copy(file, target, {.overwrite = true})));
      EXPECT_THAT(report_.warnings, testing::UnorderedElementsAreArray(told));
      EXPECT_EQ(ColumnText(*Open(target), fields[0]), "1,0");
    }
  }
}

// A field of shapes holds no empty shape, so one read from a file is none, which is told once for the field.
TEST_F(CopyTest, AnEmptyShapeOfAFileIsReadAsNoneWithAWarning) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"empty.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"a": 1}, "geometry": {"type": "LineString", "coordinates": [[9, 50], [9, 51]]}},
    {"type": "Feature", "properties": {"a": 2}, "geometry": {"type": "LineString", "coordinates": []}},
    {"type": "Feature", "properties": {"a": 3}, "geometry": null},
    {"type": "Feature", "properties": {"a": 4}, "geometry": {"type": "LineString", "coordinates": []}}]})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"empty.csv"), "WKT,a\n\"POINT (9 50)\",1\n\"POINT EMPTY\",2\n")));
  const struct {
    StringView source;
    StringView target;
    StringView told;
  } cases[] = {
      {u"empty.geojson", u"city.gdb/Lines",
       u"\": the shape of \"Shape\" is empty, and was read as none. So was one more of the field."},
      {u"empty.csv", u"city.gdb/Points", u"\": the shape of \"Shape\" is empty, and was read as none."},
  };
  for (const auto& [source, target, told] : cases) {
    SCOPED_TRACE(ToUtf8(source));
    ASSERT_TRUE(Succeeded(Copy(source, target)));
    EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(u"Feature 2 of \"", PathTo(source), told)));
  }

  // GDAL reads a point of GeoJSON without its two coordinates, or a polygon without rings, as none rather than empty,
  // and a file of no other shapes as a table.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"none.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"a": 1}, "geometry": {"type": "Point", "coordinates": [9, 50]}},
    {"type": "Feature", "properties": {"a": 2}, "geometry": {"type": "Point", "coordinates": []}},
    {"type": "Feature", "properties": {"a": 3}, "geometry": null},
    {"type": "Feature", "properties": {"a": 4}, "geometry": {"type": "Point", "coordinates": [9]}}]})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"rings.geojsonl"), R"({"type": "Feature", "properties": {"a": 1},
    "geometry": {"type": "Polygon", "coordinates": []}})")));
  const auto none = [&](StringView source, StringView feature, StringView shape) {
    return Concat(u"Feature ", feature, u" of \"", PathTo(source), u"\": ", shape,
                  u" is written without coordinates that can be read, and was read as none.");
  };
  ASSERT_TRUE(Succeeded(Copy(u"none.geojson", u"city.gdb/NoPoints")));
  EXPECT_THAT(report_.warnings, testing::ElementsAre(none(u"none.geojson", u"2", u"the shape of \"Shape\""),
                                                     none(u"none.geojson", u"4", u"the shape of \"Shape\"")));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/NoPoints"), u"a"), "1,2,3,4");
  ASSERT_TRUE(Succeeded(Copy(u"rings.geojsonl", u"city.gdb/NoRings")));
  EXPECT_THAT(report_.warnings, testing::ElementsAre(none(u"rings.geojsonl", u"1", u"its shape")));
}

// GDAL reads a file whose shapes mix those with heights and those without as shapes with heights, so a height of 0 that
// was not in the file is told once for the field, naming the first such features.
TEST_F(CopyTest, AShapeWithoutTheHeightsOfTheOthersOfItsFileIsGivenZeroWithAWarning) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"mixed.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"k": 1}, "geometry": {"type": "LineString", "coordinates": [[9, 50], [9, 51]]}},
    {"type": "Feature", "properties": {"k": 2},
     "geometry": {"type": "LineString", "coordinates": [[9, 50, 5], [9, 51, 6]]}},
    {"type": "Feature", "properties": {"k": 3},
     "geometry": {"type": "LineString", "coordinates": [[9, 52], [9, 53]]}}]})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"upper.csv"),
                                  "WKT,k\n\"POINT (9 50)\",1\n\"POINT Z (9 51 7)\",2\n\"POINT (9 52)\",3\n"
                                  "\"POINT (9 53)\",4\n\"POINT (9 54)\",5\n\"POINT (9 55)\",6\n")));
  const StringView given =
      u"\": its shape of \"Shape\" has no heights (z), which the shapes of the table have, so they were read as 0.";
  const StringView one_more = u" So were those of one more of the field, feature 3.";
  const struct {
    StringView source;
    StringView target;
    StringView more;
    StringView heights;
  } cases[] = {
      {u"mixed.geojson", u"city.gdb/Mixed", one_more, u"0,0;5,6;0,0"},
      {u"mixed.geojson", u"mixed.gpkg", one_more, u"0,0;5,6;0,0"},
      {u"mixed.geojson", u"mixed.shp", one_more, u"0,0;5,6;0,0"},
      {u"upper.csv", u"upper.fgb", u" So were those of 4 more of the field, the first of them features 3, 4 and 5.",
       u"0;7;0;0;0;0"},
  };
  for (const auto& [source, target, more, heights] : cases) {
    SCOPED_TRACE(ToUtf8(Concat(source, u" to ", target)));
    ASSERT_TRUE(Succeeded(Copy(source, target)));
    EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(u"Feature 1 of \"", PathTo(source), given, more)));
    StringArray read;
    EXPECT_TRUE(Succeeded(ForEachRow(*Open(target), {}, [&](IRow& row) {
      StringArray shape;
      for (const Coordinate& point : row.Geometry()->Coordinates().points) shape.push_back(ToString(point.z));
      read.push_back(Join(shape, u","));
      return S_OK;
    })));
    EXPECT_EQ(Join(read, u";"), heights);
  }
}

// A filtered read of a file puts its rows into a table of SQLite, which keeps neither NaN nor -0, so a read of every
// row that follows takes them from the file.
TEST_F(CopyTest, AFileReadWithAWhereClauseIsReadWholeAfterwardsAsItIsWritten) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"values.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"R": 1.5}, "geometry": null},
    {"type": "Feature", "properties": {"R": -0.0}, "geometry": null},
    {"type": "Feature", "properties": {"R": NaN}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(Copy(u"values.geojson", u"out.csv")));
  const StringArray told = report_.warnings;
  const std::string before = ColumnText(*Open(u"out.csv"), u"R");
  EXPECT_EQ(before, "1.5,-0,null");
  ComPtr<ITable> table;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"values.geojson"), &table)));
  std::vector<ObjectId> ids;
  ASSERT_TRUE(Succeeded(table->Select({.where = u"R > 1"}, &ids)));
  EXPECT_EQ(ids.size(), 1);
  ASSERT_TRUE(Succeeded(Copy(u"values.geojson", u"out.csv", {.overwrite = true})));
  EXPECT_THAT(report_.warnings, testing::IsSupersetOf(told));
  EXPECT_EQ(ColumnText(*Open(u"out.csv"), u"R"), before);
}

TEST_F(CopyTest, NumbersThatADbaseTableCannotHoldAreLeftOutAndToldOfInItsWords) {
  // Infinity would be written as "inf", which other readers of a dBASE table do not take as a number; NaN is kept as
  // null on the way. Each is told of by the record, counted from 1, in the words of the file written.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"odd.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"R": 1.5, "S": 2.5}, "geometry": {"type": "Point", "coordinates": [9, 49]}},
    {"type": "Feature", "properties": {"R": NaN, "S": -1e400}, "geometry": {"type": "Point", "coordinates": [9, 49]}},
    {"type": "Feature", "properties": {"R": NaN, "S": 1e400}, "geometry": {"type": "Point", "coordinates": [9, 49]}}]})")));
  const struct {
    StringView target, kind;
  } cases[] = {{u"odd.shp", u"a shapefile"}, {u"table.dbf", u"a dBASE table"}};
  for (const auto& [target, kind] : cases) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"odd.geojson", target)));
    const auto record = [&](StringView number) {
      return Concat(u"Record ", number, u" of \"", PathTo(target), u"\": the value of ");
    };
    const String infinite = Concat(u"\"S\" is not a finite number, which ", kind, u" cannot hold, and was left out.");
    const String nan = Concat(u"\"R\" is not a number, which ", kind, u" cannot hold, and was left out. So was one "
                              u"more of the field.");
    EXPECT_THAT(report_.warnings, testing::IsSupersetOf({record(u"2") + infinite, record(u"3") + infinite,
                                                         record(u"2") + nan}));
    const ComPtr<ITable> written = Open(target);
    EXPECT_EQ(ColumnText(*written, u"R"), "1.5,null,null");
    EXPECT_EQ(ColumnText(*written, u"S"), "2.5,null,null");
  }
  // A GeoPackage holds infinity, but SQLite stores NaN as null.
  ASSERT_TRUE(Succeeded(Copy(u"odd.geojson", u"odd.gpkg")));
  const String nan = u"the value of \"R\" is not a number, which a GeoPackage cannot hold, and was left out.";
  EXPECT_EQ(std::ranges::count_if(report_.warnings, [&](const String& warning) { return warning.ends_with(nan); }), 2);
  EXPECT_EQ(std::ranges::count_if(report_.warnings,
                                  [](const String& warning) { return warning.find(u"\"S\" is not") != String::npos; }),
            0);
  const ComPtr<ITable> written = Open(u"odd.gpkg");
  EXPECT_EQ(ColumnText(*written, u"R"), "1.5,null,null");
  EXPECT_EQ(ColumnText(*written, u"S"), "2.5,-inf,inf");
}

TEST_F(CopyTest, NumbersWrittenWithLeadingZerosAreKeptAsTheyAreWrittenAndTheirFieldsReadAsText) {
  // Each field would be read as numbers; a lone 0 and 0.5 keep theirs.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"codes.csv"), "WKT,Zip,Code,Part,Share,N\n"
                                                        "\"POINT (9 50)\",,-012,5,0,1\n"
                                                        "\n"
                                                        "\"POINT (9 51)\",01234,7,01.5,0.5,2\n"
                                                        "\"POINT (9 52)\",12345,00,2.5,1,3\n")));
  ASSERT_TRUE(Succeeded(Copy(u"codes.csv", u"city.gdb/Codes")));
  const auto in = [&](StringView id, StringView field, StringView value) {
    return Concat(u"Feature ", id, u" of \"", PathTo(u"codes.csv"), u"\": the value of \"", field, u"\", ", value,
                  u", is a number written with a leading zero, which a number would not keep, so the field is read as "
                  u"text.");
  };
  EXPECT_THAT(report_.warnings, testing::ElementsAre(in(u"2", u"Zip", u"01234"), in(u"1", u"Code", u"-012"),
                                                     in(u"2", u"Part", u"01.5")));
  const ComPtr<ITable> codes = Open(u"city.gdb/Codes");
  const FieldDefs fields = codes->Fields();
  for (const auto& [field, type, values] : {std::tuple{u"Zip", FieldType::Text, "null,01234,12345"},
                                            {u"Code", FieldType::Text, "-012,7,00"},
                                            {u"Part", FieldType::Text, "5,01.5,2.5"},
                                            {u"Share", FieldType::Double, "0,0.5,1"},
                                            {u"N", FieldType::Long, "1,2,3"}}) {
    EXPECT_EQ(fields[fields.Find(field)].type, type) << ToUtf8(field);
    EXPECT_EQ(ColumnText(*codes, field), values) << ToUtf8(field);
  }
  EXPECT_EQ(fields.Find(FieldType::Geometry), 1);
}

TEST_F(CopyTest, ValuesThatDoNotReadAsTheTypesGivenBesideADelimitedTextAreToldByFeatureAndField) {
  // GDAL reads each such value as none, and would tell only of the first; an empty value is none as it is written.
  std::string text = "WKT,V,N,On\n\"POINT (9 50)\",1.5,7,2030-01-07\n\"POINT (9 51)\",nan,,x\n"
                     "\"POINT (9 52)\",,12abc,2030-13-45\n\"POINT (9 53)\",inf,8,\n";
  for (const StringView file : {u"typed.csv", u"typed.tsv"}) {
    SCOPED_TRACE(ToUtf8(file));
    if (file == u"typed.tsv") std::ranges::replace(text, ',', '\t');
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(file), text)));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"typed.csvt"), "WKT,Real,Integer,Date\n")));
    ASSERT_TRUE(Succeeded(Copy(file, u"city.gdb/Typed", {.overwrite = true})));
    const auto in = [&](StringView id, StringView field, StringView value, StringView type) {
      return Concat(u"Feature ", id, u" of \"", PathTo(file), u"\": the value of \"", field, u"\", \"", value,
                    u"\", does not read as ", type, u", the type that \"typed.csvt\" gives the field, and was read as "
                    u"none.");
    };
    EXPECT_THAT(report_.warnings,
                testing::ElementsAre(in(u"2", u"V", u"nan", u"Real"), in(u"2", u"On", u"x", u"Date"),
                                     in(u"3", u"N", u"12abc", u"Integer"), in(u"3", u"On", u"2030-13-45", u"Date"),
                                     in(u"4", u"V", u"inf", u"Real")));
    const ComPtr<ITable> typed = Open(u"city.gdb/Typed");
    EXPECT_EQ(ColumnText(*typed, u"V"), "1.5,null,null,null");
    EXPECT_EQ(ColumnText(*typed, u"N"), "7,null,null,8");
  }
}

TEST_F(CopyTest, IntegersThatDoNotFitTheTypesGivenBesideADelimitedTextAreToldByFeatureAndField) {
  // GDAL cuts a real and clamps an integer beyond its type's range, telling of some in words of its own and, in a field
  // of 64-bit integers, of none; blanks, a sign and a real that is that very integer change nothing.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"ints.csv"), "S,I,L,B\n40000,1.5,1e3,1\n-7,3000000000,+12,0\n"
                                                       "\" 12 \",1.0,9.9,1\n,-3000000000,99999999999999999999,\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"ints.csvt"), "Integer(Int16),Integer,Integer64,Integer(Boolean)\n")));
  ASSERT_TRUE(Succeeded(Copy(u"ints.csv", u"city.gdb/Ints")));
  const auto changed = [&](StringView id, StringView field, StringView value, StringView type, StringView read) {
    return Concat(u"Feature ", id, u" of \"", PathTo(u"ints.csv"), u"\": the value of \"", field, u"\", \"", value,
                  u"\", does not fit ", type, u", the type that \"ints.csvt\" gives the field, and was read as ", read,
                  u".");
  };
  EXPECT_THAT(report_.warnings,
              testing::ElementsAre(Concat(u"In \"", PathTo(u"ints.csv"),
                                          u"\", the field \"B\" holds booleans, which are "
                                          u"kept as the integers 0 and 1."),
                                   changed(u"1", u"S", u"40000", u"Integer(Int16)", u"32767"),
                                   changed(u"1", u"I", u"1.5", u"Integer", u"1"),
                                   changed(u"1", u"L", u"1e3", u"Integer64", u"1"),
                                   changed(u"2", u"I", u"3000000000", u"Integer", u"2147483647"),
                                   changed(u"3", u"L", u"9.9", u"Integer64", u"9"),
                                   changed(u"4", u"I", u"-3000000000", u"Integer", u"-2147483648"),
                                   // Beyond the 64-bit range, it is kept as written, as without the types file.
                                   Concat(u"Feature 4 of \"", PathTo(u"ints.csv"),
                                          u"\": the value of \"L\", 99999999999999999999, lies outside the range of "
                                          u"64-bit integers, so the field is read as text.")));
  const ComPtr<ITable> ints = Open(u"city.gdb/Ints");
  EXPECT_EQ(ColumnText(*ints, u"S"), "32767,-7,12,null");
  EXPECT_EQ(ColumnText(*ints, u"I"), "1,2147483647,1,-2147483648");
  EXPECT_EQ(ColumnText(*ints, u"L"), "1,12,9,99999999999999999999");
  EXPECT_EQ(ColumnText(*ints, u"B"), "1,0,1,null");
}

TEST_F(CopyTest, AFieldNameThatIsNotUtf8IsToldAsItIsRead) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"names.csv"), "ID,Caf\xe9\n1,2\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"names.tsv"), "ID\tCaf\xe9\n1\t2\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"names.geojson"), "{\"type\": \"Feature\", \"properties\": {\"ID\": 1, "
                                                            "\"Caf\xe9\": 2}, \"geometry\": null}")));
  // A GeoPackage keeps such a name, which no copy writes.
  ASSERT_TRUE(Succeeded(Copy(u"names.csv", u"names.gpkg")));
  {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(u"names.gpkg"), false)));
    ASSERT_TRUE(Succeeded(database.Script("ALTER TABLE names RENAME COLUMN \"Caf\xef\xbf\xbd\" TO \"Caf\xe9\"")));
  }
  for (const StringView file : {u"names.csv", u"names.tsv", u"names.geojson", u"names.gpkg"}) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(Copy(file, u"out.geojson", {.overwrite = true})));
    EXPECT_THAT(report_.warnings,
                testing::ElementsAre(Concat(u"In \"", PathTo(file),
                                            u"\", the name of the field \"Caf\uFFFD\" holds bytes that are not UTF-8, "
                                            u"which were read as the replacement character U+FFFD.")));
    EXPECT_EQ(ColumnText(*Open(u"out.geojson"), u"Caf\uFFFD"), "2");
  }
}

// A CSV file writes none as an empty value and an empty text in quotes, so that each reads back as it was.
TEST_F(CopyTest, ACsvFileKeepsNoneAndAnEmptyTextApart) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"ne.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"k": 1, "s": null, "e": ""}, "geometry": null},
    {"type": "Feature", "properties": {"k": 2, "s": "a", "e": " "}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(Copy(u"ne.geojson", u"ne.csv")));
  EXPECT_THAT(report_.warnings, testing::IsEmpty());
  std::string written;
  ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"ne.csv"), &written)));
  EXPECT_EQ(written, "k,s,e\n1,,\"\"\n2,a, \n");
  ASSERT_TRUE(Succeeded(Copy(u"ne.geojson", u"ne.csv", {.append = true})));
  ASSERT_TRUE(Succeeded(Copy(u"ne.csv", u"city.gdb/Ne")));
  for (const StringView table : {u"ne.csv", u"city.gdb/Ne"}) {
    SCOPED_TRACE(ToUtf8(table));
    EXPECT_EQ(ColumnText(*Open(table), u"s"), "null,a,null,a");
    EXPECT_EQ(ColumnText(*Open(table), u"e"), ", ,, ");
  }
  // So is a file that another program wrote; a number has no empty text.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"other.csv"), "k,s,n\n1,,\"\"\n2,\"\",\n3,\"x\",3\n")));
  EXPECT_EQ(ColumnText(*Open(u"other.csv"), u"s"), "null,,x");
  EXPECT_EQ(ColumnText(*Open(u"other.csv"), u"n"), "null,null,3");
}

TEST_F(CopyTest, ACsvFileThatACopyWritesReadsBackWithItsTypes) {
  // Texts that look like numbers would be read as numbers without the types beside the file.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"typed.csv"), "S,L,F,R,T,D\n1,70000,0.5,2.25,007,2030-01-07\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"typed.csvt"), "Integer(Int16),Integer,Real(Float32),Real,String,Date\n")));
  ASSERT_TRUE(Succeeded(Copy(u"typed.csv", u"city.gdb/Typed")));
  const FieldDefs given = Open(u"city.gdb/Typed")->Fields();
  const auto types = [](const FieldDefs& fields) {
    std::vector<std::pair<String, FieldType>> named;
    for (std::int32_t i = 0; i < fields.Count(); ++i) {
      if (fields[i].editable) named.emplace_back(fields[i].name, fields[i].type);
    }
    return named;
  };
  ASSERT_TRUE(Succeeded(Copy(u"city.gdb/Typed", u"out.csv")));
  std::string written;
  ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"out.csv"), &written)));
  EXPECT_THAT(written, testing::HasSubstr("\n1,70000,0.5,2.25,007,")) << "numbers unquoted";
  EXPECT_EQ(types(Open(u"out.csv")->Fields()), types(given));
  // An append keeps the types of the file that it adds to, and writes the rows as the first ones, where GDAL quoted
  // its integers and the texts that look like numbers.
  ASSERT_TRUE(Succeeded(Copy(u"city.gdb/Typed", u"out.csv", {.append = true})));
  EXPECT_EQ(types(Open(u"out.csv")->Fields()), types(given));
  std::string appended;
  ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"out.csv"), &appended)));
  EXPECT_EQ(appended, written + written.substr(written.find('\n') + 1));
  EXPECT_EQ(ColumnText(*Open(u"out.csv"), u"T"), "007,007");
  // And a copy over it leaves no types of the old one.
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"out.csv", {.overwrite = true})));
  EXPECT_EQ(ColumnText(*Open(u"out.csv"), u"Lanes"), "2,1");
}

TEST_F(CopyTest, TheFirstLineOfACsvFileNamesItsFieldsThoughItHoldsNumbers) {
  // GDAL took a first line that holds a number for the first record, so that a copy of a field named 2020 to a CSV file
  // failed as if the disk were full, and such a file from another program lost its names to fields named field_1 and
  // on.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"years.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"Name": "Mill", "2020": 5}, "geometry": null}]})")));
  ASSERT_TRUE(Succeeded(Copy(u"years.geojson", u"years.csv")));
  const auto told = [&](StringView file, StringView what) {
    return Concat(u"In \"", PathTo(file), u"\", the first line, which names the fields, holds ", what,
                  u"; put a line of names above it to read it as a record.");
  };
  ASSERT_TRUE(Succeeded(Copy(u"years.csv", u"years.gpkg")));
  EXPECT_THAT(report_.warnings, testing::ElementsAre(told(u"years.csv",
                                                          u"a number, 2020, which was read as the name of "
                                                          u"a field and not as a value")));
  EXPECT_EQ(ColumnText(*Open(u"years.gpkg"), u"2020"), "5");
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"bare.csv"), "1,2.5\n3,4\n")));
  ASSERT_TRUE(Succeeded(Copy(u"bare.csv", u"bare.gpkg")));
  EXPECT_THAT(report_.warnings, testing::ElementsAre(told(u"bare.csv",
                                                          u"2 numbers, such as 1, which were read as the "
                                                          u"names of fields and not as values")));
  EXPECT_EQ(ColumnText(*Open(u"bare.gpkg"), u"1"), "3");
}

TEST_F(CopyTest, SequencesOfFeaturesAreCheckedAsCollectionsAreAndListsKeptAsJson) {
  // A sequence is read from any of its extensions, and its features are counted as those of a collection.
  const std::string first = R"({"type": "Feature", "properties": {"L": [1, 2], "T": "ok"}, "geometry": null})";
  const std::string second = R"({"type": "Feature", "properties": {"L": [3], "T": "x\u0000y"}, "geometry": null})";
  const std::pair<StringView, std::string> files[] = {{u"seq.geojsonl", first + "\n" + second + "\n"},
                                                      {u"seq.json", first + "\n" + second},
                                                      {u"seq.geojsons", "\x1e" + first + "\n\x1e" + second + "\n"}};
  for (const auto& [file, records] : files) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(file), records)));
    ASSERT_TRUE(Succeeded(Copy(file, u"city.gdb/Seq", {.overwrite = true})));
    EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(u"Feature 2 of \"", PathTo(file),
                                                              u"\": the text of \"T\" holds a NUL character, and was "
                                                              u"cut at it.")));
    EXPECT_EQ(ColumnText(*Open(u"city.gdb/Seq"), u"L"), "[ 1, 2 ],[ 3 ]");
  }
  // A sequence of one feature, which GDAL would take for a GeoJSON file, stays a sequence as rows are appended to it,
  // and its text stays a string.
  for (const StringView file : {u"one.geojsonl", u"one.geojsons"}) {
    SCOPED_TRACE(ToUtf8(file));
    const std::string one = R"({"type": "Feature", "properties": {"T": "[01]"}, "geometry": null})";
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(file), one + "\n")));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"more.csv"), "T\n[02]\n")));
    ASSERT_TRUE(Succeeded(Copy(u"more.csv", file, {.append = true})));
    std::string written;
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(file), &written)));
    EXPECT_EQ(written, one + "\n{ \"type\": \"Feature\", \"properties\": { \"T\": \"[02]\" }, \"geometry\": null }\n");
  }
}

TEST_F(CopyTest, AFileWhoseValuesWouldBeLostIsRefusedAndNothingIsWritten) {
  using namespace std::string_literals;
  const struct {
    StringView file;
    std::string bytes;
    StringView reason;
  } cases[] = {
      // Cut at the NUL, the names would agree, and two of the three values be lost.
      {u"names.geojson", R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {"A": 0}, "geometry": null},
        {"type": "Feature", "properties": {"A\u0000x": 1, "A\u0000y": 2, "A": 3}, "geometry": null}]})",
       u"feature 2 has a property named \"A\\u0000x\", and a field name cannot hold a NUL character."},
      {u"names.geojsonl", "{\"type\": \"Feature\", \"properties\": {\"B\\u0000\": 1}, \"geometry\": null}\n",
       u"feature 1 has a property named \"B\\u0000\", and a field name cannot hold a NUL character."},
      // A feature that does not begin a line, or after a separator where the first one does not, would be passed over.
      {u"lines.geojsonl",
       "{\"type\": \"Feature\", \"properties\": {}, \"geometry\": null}\n\x1e{\"type\": \"Feature\", "
       "\"properties\": {}, \"geometry\": null}\n{\"type\": \"Feature\", \"properties\": {}, \"geometry\": null}\n",
       u"it holds 3 features, of which only 1 can be read."},
      // In a delimited text, GDAL ends the line at a NUL, and within quotes reads the rows after it as one text.
      {u"nul.csv", "ID,Name,Lanes\n1,a\0b,2\n2,c,3\n"s,
       u"line 2 holds a NUL character, in the value of field \"Name\", and what follows it would be lost."},
      {u"nul.tsv", "ID\tName\n1\t\"a\nb\"\n2\t\"c\0\"\n3\tx\n"s,
       u"line 4 holds a NUL character, in the value of field \"Name\","},
      {u"header.csv", "ID,N\0ame\n1,a\n"s, u"line 1 holds a NUL character, in the name of field number 2,"},
      // GDAL reads the header by its first line, without the rest of a name within quotes and the fields after it.
      {u"named.csv", "ID,\"Na\r\nme\",K\n1,a,2\n"s,
       u"the name of field number 2 in the header holds a line break, at which the header would end, losing the rest "
       u"of the name and the fields after it."},
      // GDAL reads no more values than the header names fields.
      {u"wide.csv", "ID,Name\n1,\"a\nb\",\n2,c, \r\n3,\"d,e\",f\n"s,
       u"line 5 holds more values than the header names fields, and those beyond them would be lost."},
      // A quote that is never closed would make the rest of the file one value. Where a stray quote, or one not closed
      // where it should be, leaves the quotes after it paired otherwise than written, the value that runs on began
      // there, and not at the last quote that opens.
      {u"open.csv", "ID,Name\n1,\"a\n2,b\n3,\"\"c\n"s,
       u"the value that begins on line 2 holds a quote that is never closed, so the rest of the file would be read as "
       u"one value."},
      {u"stray.csv", "ID,Name\n1,\"a\nb\"\n2,ab\"c\n3,\"x\"\n4,y\n"s, u"the value that begins on line 4 holds a quote"},
      {u"unclosed.tsv", "ID\tName\n1\t\"abc\n2\t\"def\"\n3\tx\n"s, u"the value that begins on line 2 holds a quote"},
      // A stray quote whose quoting a quote meant to open a later value closes joins the lines between into its value.
      {u"joined.csv", "ID,Name,Note\r\n1,\"a \"\"q\"\" b\",\"l1\r\nl2\"\r\n2,x\"y,\"z\"\r\n3,s\r\n4,\"u,f\r\n5,e,f\r\n"s,
       u"the value that begins on line 4 holds a quote within it, which opens quoting, so that lines 5 and 6 would be "
       u"joined into that value, and what they hold would be lost."},
      {u"joined.tsv", "ID\tName\n1\tab\"c\n2\t\"d\n3\tx\n"s,
       u"the value that begins on line 2 holds a quote within it, which opens quoting, so that line 3 would be"},
      {u"reopened.csv", "ID,Name\n1,\"h\"x\"i\n2,b\n3,c\n4,\"k\n5,m\n"s, u"so that lines 3 to 5 would be joined"},
      // Lines may end in a CR alone.
      {u"carriage.csv", "ID,Name\r1,a\r2,\"b\r3,c\r"s, u"the value that begins on line 3 holds a quote"},
      {u"lines.json", R"({"type": "Feature", "properties": {}, "geometry": null}{"type": "Feature", "properties": {},
        "geometry": null})",
       u"it holds 2 features, of which only 1 can be read."},
      // JSON under the ending of a delimited text would be read as a header of odd names, and told as a bad one.
      {u"json.csv",
       "{\"type\": \"FeatureCollection\",\n\"features\": [{\"type\": \"Feature\", \"properties\": {\"a\": 1},\n"
       "\"geometry\": null}]}\n"s,
       u"it holds JSON, not values separated by commas. Give it the ending of its format, such as .geojson."},
      {u"json.tsv", " [1,\n2]"s, u"it holds JSON, not values separated by tabs."},
      // GDAL names neither what is wrong nor what to give for a file of no format that it knows.
      {u"noending", "x,y\n1,2\n"s,
       u"it is of no format that can be read. Give a file whose ending names its format, such as .geojson, .csv or "
       u".gpkg."},
  };
  for (const auto& [file, bytes, reason] : cases) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(file), bytes)));
    const HRESULT copied = Copy(file, u"refused.gdb/T");
    EXPECT_EQ(copied, E_FAIL);
    EXPECT_THAT(ToUtf8(DescribeFailure(copied)), testing::HasSubstr(ToUtf8(reason)));
    EXPECT_FALSE(PathExists(PathTo(u"refused.gdb")));
  }
  // A separator at the end of a line, with nothing after it, loses nothing.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"wide.csv"), "ID,Name\n1,\"a,b\",\n2,c, \r\n")));
  ASSERT_TRUE(Succeeded(Copy(u"wide.csv", u"kept.gdb/T")));
  EXPECT_EQ(ColumnText(*Open(u"kept.gdb/T"), u"Name"), "a,b,c");
}

TEST_F(CopyTest, ShortLinesAndUnnamedFieldsOfADelimitedTextAreTold) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"short.csv"), "ID,,Name,\n1,2,\"a\nb\",3\n4\n\n5,6\r\n7,8,c,9\n")));
  ASSERT_TRUE(Succeeded(Copy(u"short.csv", u"city.gdb/T")));
  const String told = Concat(u"In \"", PathTo(u"short.csv"), u"\", ");
  EXPECT_THAT(report_.warnings,
              testing::IsSupersetOf({Concat(told, u"field 2 has no name in the header, and was named field_2."),
                                     Concat(told, u"field 4 has no name in the header, and was named field_4."),
                                     Concat(told, u"line 4 and 1 more line hold fewer values than the header names "
                                                  u"fields, and those missing were read as none.")}));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/T"), u"ID"), "1,4,5,7");
}

TEST_F(CopyTest, AQuoteWithinAValueOfADelimitedTextIsTold) {
  // Quotes that open a value, after blanks, and quotes written twice within quotes are read as written; a quote that
  // opens within a value, or text after a value's closing quote, is read as quoting and left out.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"quotes.csv"),
                                  "ID,Name\n1, \"a\" \n2,\"b\"\"c\"\n3,\"d\"e\n4,f\"g\"\n5,\"\"\r\n6,\"h\"x\"i\"\n")));
  ASSERT_TRUE(Succeeded(Copy(u"quotes.csv", u"city.gdb/Q")));
  EXPECT_THAT(report_.warnings,
              testing::Contains(Concat(u"In \"", PathTo(u"quotes.csv"), u"\", line 4 and 2 more lines hold a quote within "
                                       u"a value, which was read as quoting and left out of it.")));
  report_.warnings.clear();
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"fine.csv"), "ID,Name\n1, \"a\" \n2,\"b\"\"c\"\n5,\"\"\r\n")));
  ASSERT_TRUE(Succeeded(Copy(u"fine.csv", u"city.gdb/F")));
  for (const String& warning : report_.warnings) EXPECT_EQ(warning.find(u"quote within"), String::npos) << ToUtf8(warning);
}

TEST_F(CopyTest, LineBreaksOfADelimitedTextAreReadAsWritten) {
  // GDAL ends a line at a CR LF, an LF CR, or a CR or an LF alone, and joins the lines of a quoted value with an LF.
  const struct {
    StringView file;
    std::string bytes;
    std::string names;
    StringView warning;
  } cases[] = {
      {u"breaks.csv", "ID,Name,N\r\n1,\"a\r\nb\",1\r\n2,\"c\r\rd\n\re\n\",2\r\n3,\"x\"\"y\r\nz\",3\r\n4,w,4\r\n",
       "a\r\nb,c\r\rd\n\re\n,x\"y\r\nz,w"},
      // Lines that end in a CR alone, as some older programs write them.
      {u"carriage.tsv", "ID\tName\r1\t\"a\r\nb\"\r2\tc\r", "a\r\nb,c"},
      // A CR alone outside quotes ends the line, and begins another.
      {u"split.csv", "ID,Name\n1,a\rb\n2,c\n", "a,null,c", u"line 3 holds fewer values than the header names fields"},
      // Where GDAL names two fields alike, the value of the second cannot be told from the first's.
      {u"alike.csv", "WKT,Name,Name\r\n\"POINT (1\r\n2)\",\"a\r\nb\",\"c\r\nd\"\r\n", "a\r\nb",
       u"Feature 1 of \"*\": the value of \"Name\" holds a line break written otherwise than as an LF, such as a CR LF, "
       u"which was read as an LF."},
  };
  for (const auto& [file, bytes, names, warning] : cases) {
    SCOPED_TRACE(ToUtf8(file));
    report_.warnings.clear();
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(file), bytes)));
    ASSERT_TRUE(Succeeded(Copy(file, u"city.gdb/T", {.overwrite = true})));
    EXPECT_EQ(ColumnText(*Open(u"city.gdb/T"), u"Name"), names);
    const String told = ReplaceAll(warning, u"*", PathTo(file));
    const auto tells = [&](const String& given) { return given.find(told) != String::npos; };
    EXPECT_TRUE(warning.empty() ? report_.warnings.empty() : std::ranges::any_of(report_.warnings, tells))
        << ToUtf8(Join(report_.warnings, u"\n"));
  }
}

TEST_F(CopyTest, ADelimitedTextOfOneColumnIsReadAndAppendedTo) {
  using namespace std::string_literals;
  // GDAL takes a delimited text only where its header names two fields.
  const struct {
    StringView file;
    std::string bytes;
    StringView field;
    std::string values;
  } cases[] = {
      {u"one.csv", "Name\nA\nB\n", u"Name", "A,B"},
      {u"marked.csv", "\xef\xbb\xbfName\r\nA\r\n", u"Name", "A"},
      {u"quoted.csv", "\"Name\"\n\"A, a\"\n", u"Name", "A, a"},
      {u"typed.csv", "Size\n1\n2\n", u"Size", "1,2"},
  };
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"typed.csvt"), "Real\n")));
  for (const auto& [file, bytes, field, values] : cases) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(file), bytes)));
    EXPECT_EQ(ColumnText(*Open(file), field), values);
    ASSERT_TRUE(Succeeded(Copy(file, u"city.gdb/Copied", {.overwrite = true})));
    ASSERT_TRUE(Succeeded(Copy(u"city.gdb/Copied", file, {.append = true})));
    EXPECT_EQ(ColumnText(*Open(file), field), values + "," + values);
  }
  const ComPtr<ITable> typed = Open(u"typed.csv");
  EXPECT_EQ(typed->Fields()[typed->FindField(u"Size")].type, FieldType::Double) << "as typed.csvt gives it";
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"one.tsv"), "Name, first\nA\n")));
  EXPECT_EQ(ColumnText(*Open(u"one.tsv"), u"Name, first"), "A");
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"shapes.csv"), "WKT\n\"POINT (1 2)\"\n")));
  EXPECT_TRUE(As<IFeatureClass>(Open(u"shapes.csv")));

  // Without a first line that names the fields, the file is refused in words that say so.
  for (const std::string& bytes : {""s, "\n\nA\n"s}) {
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"unnamed.csv"), bytes)));
    EXPECT_EQ(ToUtf8(DescribeFailure(Copy(u"unnamed.csv", u"city.gdb/Unnamed"))),
              ToUtf8(Concat(u"Cannot read \"", PathTo(u"unnamed.csv"),
                            u"\": its first line is empty, where a delimited text names its fields. Put their names "
                            u"there, separated by commas.")));
  }
}

TEST_F(CopyTest, AShapefileWhoseFilesAreMissingOrDisagreeIsRefusedAndNothingIsWritten) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"three.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"Name": "a"}, "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}},
    {"type": "Feature", "properties": {"Name": "b"}, "geometry": {"type": "LineString", "coordinates": [[1, 1], [2, 1]]}},
    {"type": "Feature", "properties": {"Name": "c"}, "geometry": {"type": "LineString", "coordinates": [[2, 1], [3, 1]]}}
    ]})")));
  // A .dbf's header counts its records at byte 4, and a .shx's its length in 16-bit words, 62 for three shapes, at 27.
  constexpr std::size_t kDbaseCount = 4, kIndexLength = 27;
  const auto remove = [&](StringView name) { return [this, name] { return RemovePath(PathTo(name)); }; };
  const auto replace = [&](StringView name, std::string bytes) {
    return [this, name, bytes] { return WriteFile(PathTo(name), bytes); };
  };
  const auto copy = [&](StringView from, StringView to) {
    return [this, from, to] {
      std::string bytes;
      RETURN_IF_FAILED(ReadFile(PathTo(from), &bytes));
      return WriteFile(PathTo(to), bytes);
    };
  };
  constexpr StringView kNotDbase =
      u"\": it is not a dBASE table, and the shapes of \"s.shp\" beside it would be read without the values of their "
      u"fields.";
  constexpr StringView kNoCoordinateSystem =
      u"\": it is not a coordinate system that can be read, and the shapes of \"s.shp\" beside it would be read as "
      u"having none.";
  // Sets a byte of a file of the set, and cuts a .dbf after `records` of its records and `bytes` more, or another
  // file after `bytes`.
  const auto damage = [&](StringView name, std::pair<std::size_t, std::uint8_t> set,
                          std::optional<std::size_t> records, std::size_t bytes = 0) {
    return [this, name, set, records, bytes] {
      std::string file;
      RETURN_IF_FAILED(ReadFile(PathTo(name), &file));
      const auto word = [&](std::size_t at) { return std::uint8_t(file[at]) | std::uint8_t(file[at + 1]) << 8; };
      if (set.first) file[set.first] = static_cast<char>(set.second);
      if (records) file.resize(word(8) + *records * word(10) + bytes);
      if (!records && bytes) file.resize(bytes);
      return WriteFile(PathTo(name), file);
    };
  };
  const struct {
    std::function<HRESULT()> damage;
    StringView file;
    StringView reason;
    StringView named = {};  ///< The file that the failure names, where it is not the one read.
  } cases[] = {
      // GDAL would read the shapes alone, and the values of every field would be lost.
      {remove(u"set/s.dbf"), u"set/s.shp",
       u"\": it has no \"s.dbf\" beside it, which holds the values of its fields, and would be read without them."},
      // Or where the .dbf is not a dBASE table, as one that is empty, or another file of the set written over it.
      {replace(u"set/s.dbf", "junk\n"), u"set/s.shp", kNotDbase, u"set/s.dbf"},
      {replace(u"set/s.dbf", ""), u"set/s.shp", kNotDbase, u"set/s.dbf"},
      {copy(u"set/s.shx", u"set/s.dbf"), u"set/s.shp", kNotDbase, u"set/s.dbf"},
      // GDAL would read only as many rows as the .shx counts shapes, or as the .dbf holds, whichever are fewer.
      {damage(u"set/s.shx", {kIndexLength, 58}, std::nullopt), u"set/s.shp",
       u"\": \"s.shx\" counts 2 shapes, and \"s.dbf\" 3 rows, so some of them would be lost."},
      {damage(u"set/s.dbf", {kDbaseCount, 2}, 2), u"set/s.shp", u"\": \"s.shx\" counts 3 shapes, and \"s.dbf\" 2 rows,"},
      // Else it would fail on a record beyond the end, in words of its own.
      {damage(u"set/s.dbf", {}, 2, 5), u"set/s.dbf",
       u"\": its header counts 3 records, and it holds only 2, so it is cut short."},
      {damage(u"set/s.dbf", {kDbaseCount, 4}, 3, 1), u"set/s.dbf", u"\": its header counts 4 records, and it holds only 3,"},
      // GDAL would read the records that the header counts, and pass over the rest; not the mark that ends the file.
      {damage(u"set/s.dbf", {kDbaseCount, 2}, std::nullopt), u"set/s.dbf",
       u"\": its header counts 2 records, and it holds 3, so those beyond the count would be lost."},
      {damage(u"set/s.shp", {}, std::nullopt, 300), u"set/s.shp",
       u"\": \"s.shx\" tells of shapes beyond its end, so it is cut short."},
      {damage(u"set/s.shx", {}, std::nullopt, 116), u"set/s.shp", u"\": \"s.shx\" is cut short."},
      {remove(u"set/s.shx"), u"set/s.shp", u"\": it has no \"s.shx\" beside it, which tells where its shapes lie."},
      // GDAL would drop a .prj that it cannot read without a word, or fail on one cut short in its own, naming the .shp.
      {replace(u"set/s.prj", "garbage\n"), u"set/s.shp", kNoCoordinateSystem, u"set/s.prj"},
      {replace(u"set/s.prj", R"(PROJCS["bogus",GEOGCS[)"), u"set/s.shp", kNoCoordinateSystem, u"set/s.prj"},
  };
  // What each file of the set holds.
  const auto set = [&] {
    std::map<String, std::string> held;
    StringArray names;
    EXPECT_TRUE(Succeeded(ListFolder(PathTo(u"set"), &names)));
    for (const String& name : names) EXPECT_TRUE(Succeeded(ReadFile(JoinPath(PathTo(u"set"), name), &held[name])));
    return held;
  };
  for (const auto& [damage, file, reason, named] : cases) {
    SCOPED_TRACE(ToUtf8(Concat(named, reason)));
    ASSERT_TRUE(Succeeded(RemovePath(PathTo(u"set"))));
    ASSERT_TRUE(Succeeded(Copy(u"three.geojson", u"set/s.shp")));
    ASSERT_TRUE(Succeeded(damage()));
    const HRESULT copied = Copy(file, u"refused.gdb/T");
    EXPECT_EQ(copied, E_FAIL);
    EXPECT_THAT(ToUtf8(DescribeFailure(copied)),
                testing::HasSubstr(ToUtf8(Concat(PathTo(named.empty() ? file : named), reason))));
    EXPECT_FALSE(PathExists(PathTo(u"refused.gdb")));
    // Nor are rows appended to it, which leaves it as it was; but a replacement needs nothing of it, and replaces it
    // whole, whichever of its files is damaged.
    const auto damaged = set();
    const HRESULT appended = Copy(u"three.geojson", u"set/s.shp", {.append = true});
    EXPECT_THAT(ToUtf8(DescribeFailure(appended)), testing::HasSubstr(ToUtf8(reason)));
    EXPECT_EQ(set(), damaged);
    ASSERT_TRUE(Succeeded(Copy(u"three.geojson", u"set/s.shp", {.overwrite = true})));
    EXPECT_EQ(ColumnText(*Open(u"set/s.shp"), u"Name"), "a,b,c");
  }
  // Rows are not appended to a set whose .dbf is not a dBASE table, which is left as it was.
  ASSERT_TRUE(Succeeded(RemovePath(PathTo(u"set"))));
  ASSERT_TRUE(Succeeded(Copy(u"three.geojson", u"set/s.shp")));
  ASSERT_TRUE(Succeeded(replace(u"set/s.dbf", "junk\n")()));
  const HRESULT appended = Copy(u"three.geojson", u"set/s.shp", {.append = true});
  EXPECT_THAT(ToUtf8(DescribeFailure(appended)), testing::HasSubstr(ToUtf8(Concat(PathTo(u"set/s.dbf"), kNotDbase))));
  std::string left;
  EXPECT_TRUE(Succeeded(ReadFile(PathTo(u"set/s.dbf"), &left)));
  EXPECT_EQ(left, "junk\n");
  // A set whose .dbf is missing, or no dBASE table, can still be replaced.
  for (const std::function<HRESULT()>& mend : {std::function<HRESULT()>(remove(u"set/s.dbf")),
                                               std::function<HRESULT()>(replace(u"set/s.dbf", "junk\n"))}) {
    ASSERT_TRUE(Succeeded(RemovePath(PathTo(u"set"))));
    ASSERT_TRUE(Succeeded(Copy(u"three.geojson", u"set/s.shp")));
    ASSERT_TRUE(Succeeded(mend()));
    ASSERT_TRUE(Succeeded(Copy(u"three.geojson", u"set/s.shp", {.overwrite = true})));
    EXPECT_EQ(ColumnText(*Open(u"set/s.shp"), u"Name"), "a,b,c");
  }
  // A dBASE table of no fields, whose header of 32 bytes ends with its mark and whose records hold the mark of a
  // deletion alone, is read as it is.
  std::string no_fields = {3, 126, 12, 30, 3, 0, 0, 0, 33, 0, 1, 0};
  no_fields.resize(32);
  ASSERT_TRUE(Succeeded(replace(u"set/s.dbf", no_fields + "\r   \x1a")()));
  EXPECT_EQ(Open(u"set/s.shp")->Fields().Count(), 2);
  EXPECT_EQ(ColumnText(*Open(u"set/s.shp"), u"FID"), "0,1,2");
}

TEST_F(CopyTest, TextsCutAsTheyAreWrittenAreToldByFeatureAndField) {
  MakeNames(*workspace_, u"Names", {u"plain", String(u"a\0b", 3), u"fine", String(u"\0", 1)});
  // A dBASE table names a row by its record, counted from 1, and reads an empty text as none.
  const struct {
    StringView file;
    StringView first, second;
    std::string names;
  } cases[] = {{u"n.geojson", u"Feature 2", u"Feature 4", "plain,a,fine,"},
               {u"n.gpkg", u"Feature 2", u"Feature 4", "plain,a,fine,"},
               {u"n.csv", u"Feature 2", u"Feature 4", "plain,a,fine,"},
               {u"n.dbf", u"Record 2", u"Record 4", "plain,a,fine,null"}};
  for (const auto& [file, first, second, names] : cases) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(Copy(u"city.gdb/Names", file)));
    const auto cut = [&](StringView row) {
      return Concat(row, u" of \"", PathTo(file),
                    u"\": the text of \"Name\" holds a NUL character, and was cut at it.");
    };
    EXPECT_THAT(report_.warnings, testing::ElementsAre(cut(first), cut(second)));
    EXPECT_EQ(ColumnText(*Open(file), u"Name"), names);
  }
}

TEST_F(CopyTest, RealsThatATextFormatCannotHoldAreToldAsTheyAreLeftOut) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"far.csv"), "ID,F\n1,1e400\n2,2.5\n3,-1e400\n")));
  ASSERT_TRUE(Succeeded(Copy(u"far.csv", u"city.gdb/Far")));
  // GDAL writes an infinity in a CSV file as a text that it reads back as none of a field of reals.
  const struct {
    StringView file;
    StringView holder;
  } cases[] = {{u"far.geojson", u"JSON"}, {u"far.geojsonl", u"JSON"}, {u"out.csv", u"a CSV file"},
               {u"far.xlsx", u"a spreadsheet"}};
  for (const auto& [file, holder] : cases) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(Copy(u"city.gdb/Far", file)));
    const auto out = [&](StringView id) {
      return Concat(u"Feature ", id, u" of \"", PathTo(file), u"\": the value of \"F\" is not a finite number, which ",
                    holder, u" cannot hold, and was left out.");
    };
    EXPECT_THAT(report_.warnings, testing::ElementsAre(out(u"1"), out(u"3")));
    EXPECT_EQ(ColumnText(*Open(file), u"F"), "null,2.5,null");
    EXPECT_EQ(Open(file)->Fields()[Open(file)->FindField(u"F")].type, FieldType::Double);
  }
  // A spreadsheet would write either as a text, "nan" or "inf", and tells both in the same words.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"odd.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"F": NaN, "G": Infinity}, "geometry": null},
    {"type": "Feature", "properties": {"F": 2.5, "G": 2.5}, "geometry": null}]})")));
  for (const StringView file : {u"odd.xlsx", u"odd.ods"}) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(Copy(u"odd.geojson", file)));
    const auto out = [&](StringView field, StringView kind) {
      return Concat(u"Feature 1 of \"", PathTo(file), u"\": the value of \"", field, u"\" is ", kind,
                    u", which a spreadsheet cannot hold, and was left out.");
    };
    EXPECT_THAT(report_.warnings,
                testing::IsSupersetOf({out(u"F", u"not a number"), out(u"G", u"not a finite number")}));
    for (const StringView field : {u"F", u"G"}) EXPECT_THAT(ColumnText(*Open(file), field), testing::StartsWith("null,"));
  }
  // Other formats keep them.
  ASSERT_TRUE(Succeeded(Copy(u"city.gdb/Far", u"far.gpkg")));
  EXPECT_THAT(report_.warnings, testing::IsEmpty());
}

// An .xlsx holds a real in 16 figures, so that those within half a unit of the last of them of the largest read back as
// infinite, and GDAL would read the whole field as text; an .ods holds the largest in full, and both hold the smallest.
TEST_F(CopyTest, RealsThatASpreadsheetReadsBackAsInfiniteAreLeftOutSoThatTheFieldStaysOneOfReals) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"edge.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"F": 0.3333333333333333}, "geometry": null},
    {"type": "Feature", "properties": {"F": 1.7976931348623157e308}, "geometry": null},
    {"type": "Feature", "properties": {"F": -1.7976931348623155e308}, "geometry": null},
    {"type": "Feature", "properties": {"F": 1.797693134862315e308}, "geometry": null},
    {"type": "Feature", "properties": {"F": 5e-324}, "geometry": null}]})")));
  const auto read_back = [&](StringView file, const char* values) {
    const ComPtr<ITable> written = Open(file);
    EXPECT_EQ(written->Fields()[written->FindField(u"F")].type, FieldType::Double) << ToUtf8(file);
    EXPECT_EQ(ColumnText(*written, u"F"), values) << ToUtf8(file);
  };
  ASSERT_TRUE(Succeeded(Copy(u"edge.geojson", u"edge.xlsx")));
  const auto out = [&](StringView id, StringView given, StringView held) {
    return Concat(u"Feature ", id, u" of \"", PathTo(u"edge.xlsx"), u"\": the value of \"F\", ", given,
                  u", is written in a spreadsheet as ", held,
                  u", which is beyond the largest real, so that GDAL would read the field as text, and was left out.");
  };
  EXPECT_THAT(report_.warnings, testing::ElementsAre(out(u"2", u"1.7976931348623157e+308", u"1.797693134862316e+308"),
                                                     out(u"3", u"-1.7976931348623155e+308", u"-1.797693134862316e+308")));
  read_back(u"edge.xlsx", "0.3333333333333333,null,null,1.797693134862315e+308,5e-324");

  ASSERT_TRUE(Succeeded(Copy(u"edge.geojson", u"edge.ods")));
  EXPECT_THAT(report_.warnings, testing::ElementsAre(Concat(u"Feature 5 of \"", PathTo(u"edge.ods"),
                                                            u"\": the value of \"F\", 5e-324, was written as 0, as "
                                                            u"GDAL writes it in a spreadsheet.")));
  read_back(u"edge.ods", "0.3333333333333333,1.7976931348623157e+308,-1.7976931348623155e+308,1.797693134862315e+308,0");
}

TEST_F(CopyTest, ACoordinateThatIsNotFiniteIsRefusedWhereverItIsRead) {
  // GDAL reads a number beyond the range of doubles as infinite, in any place of a coordinate.
  for (const std::string point : {"[9, 49, 1e400]", "[1e400, 49]", "[9, -1e999]"}) {
    SCOPED_TRACE(point);
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"inf.geojson"), std::string(R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [9, 49, 1]}},
      {"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": )") +
                                                                point + "}}]}")));
    const HRESULT copied = Copy(u"inf.geojson", u"city.gdb/Inf", {.overwrite = true});
    EXPECT_THAT(ToUtf8(DescribeFailure(copied)),
                testing::HasSubstr(ToUtf8(Concat(u"Cannot read feature 2 of \"", PathTo(u"inf.geojson"),
                                                 u"\". Its shape has a coordinate that is not a finite number"))));
  }
  // Nor is a line of finite coordinates whose length is not, to whichever format it goes.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"huge.geojson"), R"({"type": "Feature", "properties": {},
      "geometry": {"type": "LineString", "coordinates": [[-1e308, 0], [1e308, 0]]}})")));
  for (const StringView target : {u"city.gdb/Huge", u"huge.shp"}) {
    EXPECT_THAT(ToUtf8(DescribeFailure(Copy(u"huge.geojson", target))),
                testing::HasSubstr(ToUtf8(Concat(u"Cannot read feature 1 of \"", PathTo(u"huge.geojson"),
                                                 u"\". Its shape is so large that its length is beyond the range"))))
        << ToUtf8(target);
  }
  // A shape made elsewhere is refused as it is written to any table, as a file would be, rather than kept.
  ComPtr<ITable> held;
  ASSERT_TRUE(
      Succeeded(CreateRecordSet({ObjectIdField(), ShapeField({GeometryType::Point, Epsg(kWgs84), true})}, &held)));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_THAT(
      ToUtf8(DescribeFailure(InsertRows(*held, {{MakeGeometry(PointShape({9, 49, inf}, true), Epsg(kWgs84).Get())}}))),
      testing::HasSubstr("A new row of \"Records\" has a shape whose z at point 1 is infinite"));
}

TEST_F(CopyTest, AShapeInWellKnownTextThatCannotBeReadIsRefusedNamingItsLineAndField) {
  // GDAL would read such a row without its shape, or fail in words of its own; and where no row has one, leave out the
  // column of shapes.
  const struct {
    std::string rows;
    StringView feature, line, value;
  } cases[] = {
      {"a,\"POINT (2 1)\"\n\nb,\"POINT (inf 1)\"\n", u"2", u"4", u"POINT (inf 1)"},
      {"a,\"POINT (nan 1)\"\n", u"1", u"2", u"POINT (nan 1)"},
      {"\"a\nb\",\"POINT (2 1)\"\nc,\"POINT (1 2\"\n", u"2", u"4", u"POINT (1 2"},
      {"a,\"POINT (2 1)\"\nb,garbage\n", u"2", u"3", u"garbage"},
  };
  for (const auto& [rows, feature, line, value] : cases) {
    SCOPED_TRACE(rows);
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"shapes.csv"), "Name,WKT\n" + rows)));
    EXPECT_EQ(ToUtf8(DescribeFailure(Copy(u"shapes.csv", u"city.gdb/Shapes"))),
              ToUtf8(Concat(u"Cannot read feature ", feature, u" of \"", PathTo(u"shapes.csv"),
                            u"\": the value of \"WKT\" on line ", line, u", \"", value,
                            u"\", is not a shape in well-known text that can be read, and the row would be read "
                            u"without it. Correct it, or empty it for a row without a shape.")));
    EXPECT_FALSE(DatasetTypeAt(PathTo(u"city.gdb/Shapes")));
  }
  // An empty one stands for no shape.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"shapes.csv"), "Name,WKT\na,\"POINT (2 1)\"\nb,\nc,POINT EMPTY\n")));
  ASSERT_TRUE(Succeeded(Copy(u"shapes.csv", u"city.gdb/Shapes")));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/Shapes"), u"Name"), "a,b,c");
}

// A field of shapes holds one kind of them, so a collection of shapes would leave the table without any.
TEST_F(CopyTest, ACollectionOfShapesIsRefusedNamingItsFeatureWhereTheTableWouldLoseItsShapes) {
  const auto feature = [](std::string_view geometry) {
    return R"({"type": "Feature", "properties": {"k": 1}, "geometry": )" + std::string(geometry) + "}";
  };
  const std::string line_and_point = R"({"type": "GeometryCollection", "geometries": [
      {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}, {"type": "Point", "coordinates": [2, 2]}]})";
  const std::string point = R"({"type": "Point", "coordinates": [2, 2]})";
  const std::string one_point = R"({"type": "GeometryCollection", "geometries": [)" + point + "]}";
  const struct {
    const char* name;
    std::string features;
    const char* told;
  } cases[] = {
      {"gc2.geojson", feature(line_and_point), "feature 1 is a GEOMETRYCOLLECTION (LINESTRING, POINT)"},
      {"gc1.geojson", feature(one_point), "feature 1 is a GEOMETRYCOLLECTION (POINT)"},
      {"after.geojson", feature(point) + "," + feature(one_point), "feature 2 is a GEOMETRYCOLLECTION (POINT)"},
  };
  for (const auto& [name, features, told] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Succeeded(
        WriteFile(PathTo(FromUtf8(name)), R"({"type": "FeatureCollection", "features": [)" + features + "]}")));
    ComPtr<ITable> table;
    const HRESULT opened = OpenDataset(PathTo(FromUtf8(name)), &table);
    EXPECT_EQ(opened, E_FAIL);
    EXPECT_EQ(ToUtf8(DescribeFailure(opened)),
              "Cannot read \"" + ToUtf8(PathTo(FromUtf8(name))) + "\": the shape of " + told +
                  ", and a field of shapes holds points, lines or areas alone, so the table would be read without "
                  "its shapes. Write each part as a feature of its own, with the parts of each kind in a file of "
                  "their own.");
    for (const StringView target : {u"city.gdb/C", u"c.gpkg", u"c.csv", u"c.shp"}) {
      EXPECT_EQ(Copy(FromUtf8(name), target), E_FAIL) << ToUtf8(target);
      EXPECT_FALSE(PathExists(PathTo(target))) << ToUtf8(target);
    }
  }
  // An empty collection is no shape, as an empty point is.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"empty.geojson"), R"({"type": "FeatureCollection", "features": [)" +
                                                                feature(point) + "," +
                                                                feature(R"({"type": "GeometryCollection",
                                                                            "geometries": []})") +
                                                                "]}")));
  ASSERT_TRUE(Succeeded(Copy(u"empty.geojson", u"city.gdb/E")));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/E"), u"k"), "1,1");
  const FieldDefs kept = Open(u"city.gdb/E")->Fields();
  EXPECT_EQ(kept[kept.Find(FieldType::Geometry)].geometry.type, GeometryType::Point);
}

// A failure to read a row of a file of several tables names the table, as a table of points that holds a line, and so
// does each warning of the read.
TEST_F(CopyTest, AFailureOrAWarningOfReadingATableOfAFileOfSeveralNamesTheTable) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"p.geojson"), R"({"type": "Feature", "properties": {"k": 1},
    "geometry": {"type": "Point", "coordinates": [1, 2]}})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"l.geojson"), R"({"type": "Feature", "properties": {"k": 2},
    "geometry": {"type": "LineString", "coordinates": [[1, 2], [3, 4]]}})")));
  ASSERT_TRUE(Succeeded(Copy(u"p.geojson", u"one.gpkg")));
  ASSERT_TRUE(Succeeded(Copy(u"l.geojson", u"l.gpkg")));
  {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(u"one.gpkg"), false)));
    ASSERT_TRUE(Succeeded(database.Script("ATTACH '" + ToUtf8(PathTo(u"l.gpkg")) +
                                          "' AS l; INSERT INTO one (k, geom) SELECT k, geom FROM l.l")));
  }
  std::string bytes;
  ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"one.gpkg"), &bytes)));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"two.gpkg"), bytes)));
  {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(u"two.gpkg"), false)));
    ASSERT_TRUE(
        Succeeded(database.Script("CREATE TABLE second (fid INTEGER PRIMARY KEY); INSERT INTO gpkg_contents "
                                  "(table_name, data_type, identifier) VALUES ('second', 'attributes', "
                                  "'second')")));
  }
  const std::pair<StringView, StringView> sources[] = {{u"one.gpkg", u"one.gpkg"}, {u"two.gpkg/ONE", u"two.gpkg/one"}};
  for (const auto& [source, named] : sources) {
    const HRESULT copied = Copy(source, u"city.gdb/C");
    EXPECT_THAT(ToUtf8(DescribeFailure(copied)),
                testing::EndsWith("feature 2 of \"" + ToUtf8(PathTo(named)) +
                                  "\". The field \"Shape\" takes a point, and was given a polyline."))
        << ToUtf8(source);
    EXPECT_FALSE(DatasetTypeAt(PathTo(u"city.gdb/C")));
  }
  for (const StringView file : {u"one.gpkg", u"two.gpkg"}) {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(file), false)));
    ASSERT_TRUE(Succeeded(database.Script("DELETE FROM one WHERE k = 2; UPDATE one SET k = 'many'")));
  }
  for (const auto& [source, named] : sources) {
    SCOPED_TRACE(ToUtf8(source));
    ASSERT_TRUE(Succeeded(Copy(source, u"city.gdb/C", {.overwrite = true})));
    EXPECT_THAT(report_.warnings,
                testing::ElementsAre(Concat(u"Feature 1 of \"", PathTo(named),
                                            u"\": the value of \"k\", \"many\", does not fit the field, which holds "
                                            u"32-bit integers, and was read as none.")));
  }
  // A table of any kind of shape is read through first, to learn its kind, and refused where a shape is none.
  {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(u"two.gpkg"), false)));
    ASSERT_TRUE(Succeeded(database.Script(
        "UPDATE gpkg_geometry_columns SET geometry_type_name = 'GEOMETRY' WHERE table_name = 'one'; UPDATE one SET "
        "geom = X'47500001' || substr(geom, 5, 4) || "
        "X'0107000000010000000101000000000000000000F03F0000000000000040'")));
  }
  EXPECT_THAT(ToUtf8(DescribeFailure(Copy(u"two.gpkg/ONE", u"city.gdb/C", {.overwrite = true}))),
              testing::StartsWith("Cannot read \"" + ToUtf8(PathTo(u"two.gpkg/one")) +
                                  "\": the shape of feature 1 is a GEOMETRYCOLLECTION (POINT)"));
}

TEST_F(CopyTest, ALineOrRingWithTooFewPointsIsRefusedWhereverItIsRead) {
  const struct {
    std::string first, second;
    StringView reason;
  } cases[] = {
      {R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})",
       R"({"type": "LineString", "coordinates": [[2, 2]]})",
       u"Its shape is a line of a single point in part 1, and a line needs two."},
      {R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})",
       R"({"type": "MultiLineString", "coordinates": [[[0, 0], [1, 1]], [[2, 2]]]})",
       u"Its shape is a line of a single point in part 2, and a line needs two."},
      {R"({"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1]]]})",
       R"({"type": "Polygon", "coordinates": [[[0, 0], [1, 1], [0, 0]]]})",
       u"Its shape is a polygon whose ring 1 has fewer than three points besides the one that closes it, and so "
       u"encloses nothing."},
      {R"({"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1]]]})",
       R"({"type": "Polygon", "coordinates": [[[0, 0], [4, 0], [4, 4], [0, 0]], [[1, 1]]]})",
       u"Its shape is a polygon whose ring 2 has fewer than three points"},
  };
  for (const auto& [first, second, reason] : cases) {
    SCOPED_TRACE(second);
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"few.geojson"), R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "properties": {}, "geometry": )" + first +
                                                                R"(},
      {"type": "Feature", "properties": {}, "geometry": )" + second +
                                                                "}]}")));
    const HRESULT copied = Copy(u"few.geojson", u"city.gdb/Few", {.overwrite = true});
    EXPECT_THAT(
        ToUtf8(DescribeFailure(copied)),
        testing::HasSubstr(ToUtf8(Concat(u"Cannot read feature 2 of \"", PathTo(u"few.geojson"), u"\". ", reason))));
  }
  // A line of a single point held elsewhere may be written out, and is refused as the file is read again.
  ComPtr<ITable> held;
  ASSERT_TRUE(Succeeded(CreateRecordSet({ObjectIdField(), ShapeField({GeometryType::Polyline, Epsg(kWgs84)})}, &held)));
  ASSERT_TRUE(Succeeded(InsertRows(*held, {{MakeGeometry(LineShape({{9, 49}, {9, 50}}), Epsg(kWgs84).Get())},
                                           {MakeGeometry(LineShape({{9, 49}}), Epsg(kWgs84).Get())}})));
  // The second row is a shapefile's record 2, counted as the user counts them, and the GeoPackage's feature 2, by its ID.
  for (const auto& [file, row] : {std::pair{u"held.shp", u"record 2"}, {u"held.gpkg", u"feature 2"}}) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(CopyTable(*held, {}, PathTo(file), {}, &report_)));
    const HRESULT copied = Copy(file, u"city.gdb/Held", {.overwrite = true});
    EXPECT_THAT(ToUtf8(DescribeFailure(copied)),
                testing::HasSubstr(ToUtf8(Concat(u"Cannot read ", row, u" of \"", PathTo(file),
                                                 u"\". Its shape is a line of a single point in part 1"))));
  }
}

TEST_F(CopyTest, AGeoPackageLayerOfLinesOrPolygonsKeepsToTheKindThatItDeclares) {
  // A class keeps its lines and polygons as collections, and so does a new layer of them, whatever parts its first rows
  // have, so that shapes of several parts appended later fit it. A layer of a single part each, as another program may
  // make, takes shapes of one part as that kind, and refuses those of several before anything is written.
  const auto kinds = [&](StringView file) {
    gdb::Connection database;
    EXPECT_TRUE(Succeeded(database.Open(PathTo(file), false, true)));
    std::string held;
    EXPECT_TRUE(Succeeded(database.ForEach([&](const gdb::Statement& row) { held.append(row.Bytes(0)).append(":"); },
                                           "SELECT geometry_type_name FROM gpkg_geometry_columns")));
    EXPECT_TRUE(Succeeded(database.ForEach(
        [&](const gdb::Statement& row) {
          // The well-known binary follows the header of 8 bytes and the envelope that its flags tell of.
          const std::string_view blob = row.Bytes(0);
          constexpr std::size_t kEnvelopes[] = {0, 32, 48, 48, 64};
          const std::size_t at = 8 + kEnvelopes[(static_cast<unsigned char>(blob[3]) >> 1) & 7];
          constexpr const char* kNames[] = {"", " POINT",           " LINESTRING",  " POLYGON",
                                            "", " MULTILINESTRING", " MULTIPOLYGON"};
          held += kNames[static_cast<unsigned char>(blob[at + 1])];
        },
        "SELECT geom FROM " + ToUtf8(WithoutExtension(file)) + " ORDER BY rowid")));
    return held;
  };
  const struct {
    std::string one_part, two_parts;
    std::string single, multi;
    StringView shapes, held, shape;
  } cases[] = {
      {R"({"type": "MultiLineString", "coordinates": [[[0, 0], [1, 1]]]})",
       R"({"type": "MultiLineString", "coordinates": [[[0, 0], [1, 1]], [[2, 2], [3, 3]]]})", "LINESTRING",
       "MULTILINESTRING", u"polylines", u"lines", u"line"},
      // A hole is no part of its own.
      {R"({"type": "Polygon", "coordinates": [[[0, 0], [4, 0], [4, 4], [0, 0]], [[1, 1], [2, 1], [2, 2], [1, 1]]]})",
       R"({"type": "MultiPolygon", "coordinates": [[[[0, 0], [1, 0], [1, 1], [0, 0]]], )"
       R"([[[5, 5], [6, 5], [6, 6], [5, 5]]]]})",
       "POLYGON", "MULTIPOLYGON", u"polygons", u"polygons", u"polygon"},
  };
  for (const auto& [one_part, two_parts, single, multi, shapes, held, shape] : cases) {
    SCOPED_TRACE(single);
    const auto feature = [](const std::string& geometry) {
      return R"({"type": "Feature", "properties": {}, "geometry": )" + geometry + "}";
    };
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"one.geojson"), feature(one_part))));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"both.geojson"), R"({"type": "FeatureCollection", "features": [)" +
                                                                 feature(one_part) + "," + feature(two_parts) + "]}")));
    ASSERT_TRUE(Succeeded(Copy(u"one.geojson", u"city.gdb/One", {.overwrite = true})));
    ASSERT_TRUE(Succeeded(Copy(u"both.geojson", u"city.gdb/Both", {.overwrite = true})));
    ASSERT_TRUE(Succeeded(Copy(u"city.gdb/One", u"new.gpkg", {.overwrite = true})));
    ASSERT_TRUE(Succeeded(Copy(u"city.gdb/Both", u"new.gpkg", {.append = true})));
    EXPECT_THAT(report_.warnings, testing::IsEmpty());
    EXPECT_EQ(kinds(u"new.gpkg"), multi + ": " + multi + " " + multi + " " + multi);

    ASSERT_TRUE(Succeeded(Copy(u"city.gdb/One", u"other.gpkg", {.overwrite = true})));
    {
      gdb::Connection database;
      ASSERT_TRUE(Succeeded(database.Open(PathTo(u"other.gpkg"), false)));
      ASSERT_TRUE(Succeeded(database.Script(
          "DELETE FROM other; UPDATE gpkg_geometry_columns SET geometry_type_name = '" + single + "'")));
    }
    ASSERT_TRUE(Succeeded(Copy(u"city.gdb/One", u"other.gpkg", {.append = true})));
    EXPECT_EQ(kinds(u"other.gpkg"), single + ": " + single);
    std::string before, after;
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"other.gpkg"), &before)));
    EXPECT_EQ(ToUtf8(DescribeFailure(Copy(u"city.gdb/Both", u"other.gpkg", {.append = true}))),
              ToUtf8(Concat(u"Cannot append the ", shapes, u" of \"Both\" to \"", PathTo(u"other.gpkg"),
                            u"\", whose layer holds ", held, u" of one part each (", FromUtf8(single),
                            u"): its row 2 is a ", shape, u" of 2 parts, which only a layer of ", FromUtf8(multi),
                            u" holds. Append them to such a layer, or copy them to a new file. Nothing was changed.")));
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"other.gpkg"), &after)));
    EXPECT_TRUE(before == after);
    // A FlatGeobuf file declares the kind of one part where every shape has one.
    ASSERT_TRUE(Succeeded(Copy(u"city.gdb/One", u"other.fgb", {.overwrite = true})));
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"other.fgb"), &before)));
    EXPECT_THAT(ToUtf8(DescribeFailure(Copy(u"city.gdb/Both", u"other.fgb", {.append = true}))),
                testing::StartsWith(ToUtf8(Concat(u"Cannot append the ", shapes, u" of \"Both\" to \"",
                                                  PathTo(u"other.fgb"), u"\", whose layer holds ", held))));
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"other.fgb"), &after)));
    EXPECT_TRUE(before == after);
  }
  // Points and multipoints are kinds of their own, and multipoints go into no layer of points.
  ASSERT_TRUE(Succeeded(
      WriteFile(PathTo(u"point.geojson"),
                R"({"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [0, 0]}})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"points.geojson"), R"({"type": "Feature", "properties": {},
      "geometry": {"type": "MultiPoint", "coordinates": [[0, 0], [1, 1]]}})")));
  ASSERT_TRUE(Succeeded(Copy(u"point.geojson", u"point.gpkg")));
  EXPECT_THAT(ToUtf8(DescribeFailure(Copy(u"points.geojson", u"point.gpkg", {.append = true}))),
              testing::StartsWith("Cannot append the multipoints of \"points\" to"));
  EXPECT_EQ(kinds(u"point.gpkg"), "POINT: POINT");
}

TEST_F(CopyTest, ATableOfAFileGoesByTheFileName) {
  nlohmann::ordered_json description;
  ASSERT_TRUE(Succeeded(DescribeDataset(*Open(u"in.geojson"), &description)));
  EXPECT_EQ(description["name"], "in");
  // And a refused append names where its rows came from.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"points.geojson"), R"({"type": "Feature", "properties": {},
      "geometry": {"type": "Point", "coordinates": [9, 0]}})")));
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"lines.shp")));
  EXPECT_THAT(ToUtf8(DescribeFailure(Copy(u"points.geojson", u"lines.shp", {.append = true}))),
              testing::StartsWith("Cannot append the points of \"points\" to"));
}

TEST_F(CopyTest, ProjectsToTheFeatureDatasetAndDescribes) {
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"city.gdb/World/First", {.reference = Epsg(kWgs84)})));
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"city.gdb/World/Second")));

  nlohmann::ordered_json description;
  ASSERT_TRUE(Succeeded(DescribeDataset(*Open(u"city.gdb/World/Second"), &description)));
  EXPECT_EQ(description["coordinate_system"], "WGS 84 (EPSG:4326)");
  EXPECT_EQ(description["rows"], 2);
  EXPECT_NEAR(description["extent"][0].get<double>(), 9, 1e-9);
  ASSERT_TRUE(Succeeded(DescribeDataset(*workspace_, &description)));
  EXPECT_EQ(description["contents"][2]["name"], "World/Second");
}

TEST_F(CopyTest, FieldNamesThatATargetCannotTakeAreChangedToDistinctOnesAndListed) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.geojson"), R"({"type": "Feature", "properties": {"addr:street": "High",
      "Total_Minutes": 1, "Total_Minutes_Later": 2, "Meters_Along_The_Whole_Way_From_Start": 3},
      "geometry": {"type": "Point", "coordinates": [9, 0]}})")));
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"city.gdb/T")));
  EXPECT_THAT(report_.warnings,
              testing::ElementsAre(u"Some fields are renamed to suit \"T\": addr:street as addr_street."));
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"city.gdb/T", {.append = true})));
  EXPECT_EQ(ColumnText(*Open(u"city.gdb/T"), u"addr_street"), "High,High");

  // A dBASE table takes names of ten characters, and an append finds the fields under them.
  for (const StringView target : {u"t.dbf", u"folder/t.shp"}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", target)));
    EXPECT_THAT(
        report_.warnings,
        testing::Contains(Concat(u"Some fields are renamed to suit \"", FileName(target),
                                 u"\": addr:street as addr_stree, Total_Minutes as Total_Minu, Total_Minutes_Later "
                                 u"as Total_Mi_1, Meters_Along_The_Whole_Way_From_Start as Meters_Alo.")));
    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", target, {.append = true})));
    for (const String& warning : report_.warnings) EXPECT_FALSE(warning.starts_with(u"Some fields")) << ToUtf8(warning);
    EXPECT_EQ(ColumnText(*Open(target), u"Total_Mi_1"), "2,2");
  }
  // A file may name two properties alike but for the letter case, which no table can hold.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"cases.geojson"), R"({"type": "Feature", "properties": {"Name": "a",
      "name": "b", "Total_Minutes": 1}, "geometry": {"type": "Point", "coordinates": [9, 0]}})")));
  for (const auto& [target, told] :
       {std::pair(u"city.gdb/Cases", u"\"Cases\": name as name_1."),
        std::pair(u"cases.shp", u"\"cases.shp\": name as name_1, Total_Minutes as Total_Minu."),
        std::pair(u"cases.gpkg", u"\"cases.gpkg\": name as name_1."),
        std::pair(u"cases.csv", u"\"cases.csv\": name as name_1."),
        std::pair(u"out.geojson", u"\"out.geojson\": name as name_1.")}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"cases.geojson", target)));
    StringArray warnings = report_.warnings;
    // A CSV file keeps no coordinate system, which is told on its own.
    if (HasExtension(target, u"csv"))
      std::erase_if(warnings, [](const String& w) { return w.starts_with(u"\"cases.csv\" keeps no"); });
    EXPECT_THAT(warnings, testing::ElementsAre(Concat(u"Some fields are renamed to suit ", told)));
    EXPECT_EQ(ColumnText(*Open(target), u"name_1"), "b");
    // It is written beside the .prj of the shapefile, in the system of its shapes, and read in it, which is told.
    if (HasExtension(target, u"csv")) {
      EXPECT_THAT(gdb::TakeReadWarnings(),
                  testing::ElementsAre(Concat(u"In \"", PathTo(target),
                                              u"\", its shapes are read in the coordinate system WGS 84, which "
                                              u"\"cases.prj\" beside it gives, as the file keeps none of its own.")));
    }
  }
  // The geodatabase keeps name_1, and a copy out of it renames only what its target cannot take.
  for (const auto& [target, told] :
       {std::pair(u"out.gpkg", u""), std::pair(u"out.csv", u""), std::pair(u"out.kml", u""), std::pair(u"out.fgb", u""),
        std::pair(u"out.ods", u""), std::pair(u"out.xlsx", u""),
        std::pair(u"out.shp", u"\"out.shp\": Total_Minutes as Total_Minu.")}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"city.gdb/Cases", target)));
    StringArray renames = report_.warnings;
    std::erase_if(renames, [](const String& warning) { return !warning.starts_with(u"Some fields"); });
    EXPECT_EQ(renames, *told ? StringArray{Concat(u"Some fields are renamed to suit ", told)} : StringArray());
    EXPECT_EQ(ColumnText(*Open(target), u"name_1"), "b");
  }

  // A file's key and shapes are named apart from its own fields named as they would be, which a target that names them
  // is told of; a file that names neither, as a shapefile, is not.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"own.geojson"), R"({"type": "Feature", "properties": {"ObjectID": 7,
      "Shape": "round"}, "geometry": {"type": "Point", "coordinates": [9, 0]}})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"key.geojson"), R"({"type": "Feature", "properties": {"name": "a",
      "NAME": "b", "objectid": 7}, "geometry": {"type": "Point", "coordinates": [9, 0]}})")));
  // A shapefile calls its key FID, and a GeoPackage its column of shapes geom, either of which may name a field.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"fid.geojson"), R"({"type": "Feature", "properties": {"fid": 7},
      "geometry": {"type": "Point", "coordinates": [9, 0]}})")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"geom.geojson"), R"({"type": "Feature", "properties": {"geom": 3},
      "geometry": {"type": "Point", "coordinates": [9, 0]}})")));
  for (const StringView name : {u"fid", u"geom"})
    ASSERT_TRUE(Succeeded(Copy(Concat(name, u".geojson"), Concat(name, u".shp"))));
  const struct {
    StringView source, target, told;
  } own[] = {
      {u"fid.shp", u"fid.gpkg", u"\"fid.gpkg\": its key as FID_1, as the field fid of \"fid\" keeps its name."},
      {u"geom.shp", u"geom.gpkg", u"\"geom.gpkg\": its shapes as geom_1, as the field geom of \"geom\" keeps "
                                  u"its name."},
      {u"own.geojson", u"city.gdb/Own", u"\"Own\": its key and shapes as ObjectID_1 and Shape_1, as the fields ObjectID "
                                        u"and Shape of \"own\" keep their names."},
      {u"own.geojson", u"own.gpkg", u"\"own.gpkg\": its key as ObjectID_1, as the field ObjectID of \"own\" keeps its "
                                    u"name."},
      {u"own.geojson", u"own.shp", u""},
      {u"own.shp", u"city.gdb/OwnShp", u"\"OwnShp\": its key and shapes as ObjectID_1 and Shape_1, as the fields "
                                       u"ObjectID and Shape of \"own\" keep their names."},
      {u"folder/t.shp", u"city.gdb/FromShp", u""},
      {u"t.dbf", u"city.gdb/FromDbf", u""},
      {u"key.geojson", u"city.gdb/Key", u"\"Key\": NAME as NAME_1, and its key as ObjectID_1, as the field objectid of "
                                        u"\"key\" keeps its name."},
  };
  for (const auto& [source, target, told] : own) {
    SCOPED_TRACE(ToUtf8(Concat(source, u" to ", target)));
    ASSERT_TRUE(Succeeded(Copy(source, target)));
    StringArray renames = report_.warnings;
    std::erase_if(renames, [](const String& warning) { return !warning.starts_with(u"Some fields"); });
    EXPECT_EQ(renames, told.empty() ? StringArray() : StringArray{Concat(u"Some fields are renamed to suit ", told)});
  }
  EXPECT_EQ(ColumnText(*Open(u"fid.gpkg"), u"fid"), "7");
  EXPECT_EQ(ColumnText(*Open(u"geom.gpkg"), u"geom"), "3");
  // A folder's table calls its key FID, and a geodatabase gives it the name of a key of its own.
  for (const auto& [table, key] :
       {std::pair(u"city.gdb/OwnShp", u"ObjectID_1"), std::pair(u"city.gdb/FromShp", u"ObjectID"),
        std::pair(u"city.gdb/FromDbf", u"ObjectID")})
    EXPECT_EQ(Open(table)->ObjectIdFieldName(), key) << ToUtf8(table);

  // A property without a name is read under one of its own, which is told.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"unnamed.geojson"), R"({"type": "Feature", "properties": {"": 1, "a": 2},
      "geometry": {"type": "Point", "coordinates": [9, 0]}})")));
  for (const StringView target : {u"city.gdb/Unnamed", u"unnamed.csv", u"unnamed.shp"}) {
    SCOPED_TRACE(ToUtf8(target));
    ASSERT_TRUE(Succeeded(Copy(u"unnamed.geojson", target)));
    EXPECT_THAT(report_.warnings, testing::Contains(Concat(u"In \"", PathTo(u"unnamed.geojson"),
                                                           u"\", field 1 has no name, and was named Field.")));
    EXPECT_EQ(ColumnText(*Open(target), u"Field"), "1");
  }

  // Nor does a dBASE date take a time of day, which is kept as text.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"times.geojson"), R"({"type": "Feature", "properties": {
      "Day": "2030-01-07", "Arrival": "2030-01-07T08:30:00", "Departure": null},
      "geometry": {"type": "Point", "coordinates": [9, 0]}})")));
  ASSERT_TRUE(Succeeded(Copy(u"times.geojson", u"times.shp")));
  EXPECT_THAT(report_.warnings, testing::ElementsAre(u"A date field of \"times.shp\" cannot hold a time of day, so "
                                                     u"Arrival is written as text."));
  EXPECT_EQ(ColumnText(*Open(u"times.shp"), u"Arrival"), "2030-01-07T08:30:00");
  EXPECT_EQ(Open(u"times.shp")->Fields()[Open(u"times.shp")->FindField(u"Day")].type, FieldType::Date);

  // A format that cannot be written leaves no folder in the place of the file.
  EXPECT_EQ(Copy(u"in.geojson", u"t.gpkg/T"), E_INVALIDARG);
  EXPECT_FALSE(PathExists(PathTo(u"t.gpkg")));
}

TEST_F(CopyTest, FieldsNamedLikeTheMeasuresOfShapesAreRenamedSoThatTheGeodatabaseKeepsItsOwn) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"square.geojson"), R"({"type": "Feature", "properties": {
      "Shape_Length": "abc", "Shape_Area": 7}, "geometry": {"type": "Polygon",
      "coordinates": [[[0, 0], [0, 2], [2, 2], [2, 0], [0, 0]]]}})")));
  ASSERT_TRUE(Succeeded(Copy(u"square.geojson", u"city.gdb/Square")));
  EXPECT_THAT(report_.warnings, testing::ElementsAre(u"Some fields are renamed to suit \"Square\": "
                                                     u"Shape_Length as Shape_Length_1, Shape_Area as Shape_Area_1."));
  ASSERT_TRUE(Succeeded(Copy(u"square.geojson", u"city.gdb/Square", {.append = true})));
  const ComPtr<ITable> square = Open(u"city.gdb/Square");
  EXPECT_EQ(ColumnText(*square, u"Shape_Length"), "8,8");
  EXPECT_EQ(ColumnText(*square, u"Shape_Area"), "4,4");
  EXPECT_EQ(ColumnText(*square, u"Shape_Length_1"), "abc,abc");
  EXPECT_EQ(ColumnText(*square, u"Shape_Area_1"), "7,7");

  // Made through the interfaces, such a field is refused rather than taken for the measure.
  FieldDefs fields = square->Fields();
  fields.Remove(fields.Find(u"Shape_Length"));
  fields.Edit(fields.Find(u"Shape_Length_1")).name = u"Shape_Length";
  ComPtr<ITable> made;
  const HRESULT refused = workspace_->CreateTable(u"Refused", fields, &made);
  EXPECT_EQ(refused, E_INVALIDARG);
  EXPECT_THAT(ToUtf8(DescribeFailure(refused)), testing::HasSubstr("keeps that name for the measure of the shapes"));
}

TEST_F(CopyTest, ACopyToALinkWritesToTheFileItNamesAndKeepsTheLink) {
  namespace fs = std::filesystem;
  const auto at = [&](StringView name) { return fs::path(ToUtf8(PathTo(name))); };
  const auto link = [&](StringView to, StringView name) { fs::create_symlink(at(to), at(name)); };
  ASSERT_TRUE(Succeeded(CreateFolders(PathTo(u"real"))));
  struct Case {
    StringView real, link;
    CopyOptions options;
    const char* lanes;
  };
  for (const auto& [real, named, options, lanes] :
       {Case{u"real/a.geojson", u"a.geojson", {.append = true}, "2,1,2,1"},
        Case{u"real/b.csv", u"b.csv", {.overwrite = true}, "2,1"},
        Case{u"real/c.shp", u"c.shp", {.append = true}, "2,1,2,1"}}) {
    SCOPED_TRACE(ToUtf8(named));
    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", real)));
    if (HasExtension(named, u"shp")) {
      for (const StringView extension : {u"shp", u"shx", u"dbf", u"prj", u"cpg"}) {
        if (fs::exists(at(Concat(u"real/c.", extension)))) link(Concat(u"real/c.", extension), Concat(u"c.", extension));
      }
    } else {
      link(real, named);
    }
    ASSERT_TRUE(Succeeded(Copy(u"in.geojson", named, options)));
    EXPECT_TRUE(fs::is_symlink(at(named)));
    EXPECT_EQ(ColumnText(*Open(real), u"Lanes"), lanes);
  }

  link(u"real/new.geojson", u"dangling.geojson");
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"dangling.geojson")));
  EXPECT_TRUE(fs::is_symlink(at(u"dangling.geojson")));
  EXPECT_EQ(ColumnText(*Open(u"real/new.geojson"), u"Lanes"), "2,1");

  link(u"gone/new.geojson", u"nowhere.geojson");
  EXPECT_EQ(Copy(u"in.geojson", u"nowhere.geojson"), E_INVALIDARG);
  EXPECT_THAT(ToUtf8(TakeErrorInfo(E_INVALIDARG)), testing::HasSubstr("which cannot be made"));
  EXPECT_FALSE(fs::exists(at(u"gone")));

  // The files of one shapefile in two folders.
  ASSERT_TRUE(Succeeded(CreateFolders(PathTo(u"other"))));
  ASSERT_TRUE(Succeeded(Copy(u"in.geojson", u"other/c.shp")));
  fs::remove(at(u"c.dbf"));
  link(u"other/c.dbf", u"c.dbf");
  EXPECT_EQ(Copy(u"in.geojson", u"c.shp", {.append = true}), E_INVALIDARG);
  EXPECT_THAT(ToUtf8(TakeErrorInfo(E_INVALIDARG)), testing::HasSubstr("different sets or folders"));
  EXPECT_EQ(ColumnText(*Open(u"real/c.shp"), u"Lanes"), "2,1,2,1");
}

}  // namespace
}  // namespace trellion
