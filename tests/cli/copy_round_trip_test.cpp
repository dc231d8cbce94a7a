#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "cli/copy_command.h"
#include "host/api/geometry.h"
#include "host/geodatabase/files/file_stores.h"
#include "platform/format.h"
#include "tests/support/sample_tables.h"

namespace trellion {
namespace {

/// The values that formats are known to change: integers near 2^53 and 2^63, which are read as text, reals at the ends
/// of their range and of 17 figures, none and the empty text, line breaks and blanks, a long text, dates of the first
/// and last years, texts that read as a JSON array or object or that end a section of XML as it is, and shapes with z.
/// K counts the features from 1, in the order of the rows.
constexpr const char* kValues = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "properties": {"K": 1, "N": 2147483647, "I": "9007199254740993", "R": -0.0, "T": null,
   "D": null}, "geometry": {"type": "Point", "coordinates": [500000.12345678901, 0.1234567890123456, 3]}},
  {"type": "Feature", "properties": {"K": 2, "N": -2147483648, "I": "9223372036854775807", "R": 0.12345678901234567,
   "T": "", "D": "2030-01-07T08:30:59.999"}, "geometry": {"type": "Point", "coordinates": [1, 2, -0.5]}},
  {"type": "Feature", "properties": {"K": 3, "N": 0, "I": "-9223372036854775808", "R": 9007199254740992,
   "T": "cr\rreturn", "D": "0001-01-01T00:00:00"}, "geometry": {"type": "Point", "coordinates": [-1, -2, 1e-300]}},
  {"type": "Feature", "properties": {"K": 4, "N": null, "I": "", "R": 1.7976931348623157e308, "T": "crlf\r\nend",
   "D": "9999-12-31T23:59:59"}, "geometry": {"type": "Point", "coordinates": [3, 4, 5]}},
  {"type": "Feature", "properties": {"K": 5, "N": 1, "I": null, "R": Infinity, "T": "   ",
   "D": "1999-12-31T23:59:59.999"}, "geometry": {"type": "Point", "coordinates": [5, 6, 7]}},
  {"type": "Feature", "properties": {"K": 6, "N": 2, "I": "0", "R": -Infinity, "T": "  lead and trail  ",
   "D": "2030-01-07T00:00:00"}, "geometry": {"type": "Point", "coordinates": [7, 8, 9]}},
  {"type": "Feature", "properties": {"K": 7, "N": 3, "I": "1e400", "R": NaN, "T": "lf\nend\n",
   "D": "1970-01-01T12:00:00.500"}, "geometry": {"type": "Point", "coordinates": [9, 10, 11]}},
  {"type": "Feature", "properties": {"K": 8, "N": 4, "I": "x", "R": 5e-324, "T": "Große Gasse ✓",
   "D": "2030-01-07T08:30:00"}, "geometry": {"type": "Point", "coordinates": [11, 12, 13]}},
  {"type": "Feature", "properties": {"K": 9, "N": 5, "I": "1", "R": 1, "T": "\ttab\t", "D": "2030-01-07T08:30:00.001"},
   "geometry": {"type": "Point", "coordinates": [13, 14, 15]}},
  {"type": "Feature", "properties": {"K": 10, "N": 6, "I": "2", "R": 2, "T": "\nlf first",
   "D": "2030-01-07T08:30:00.999"}, "geometry": {"type": "Point", "coordinates": [15, 16, 17]}},
  {"type": "Feature", "properties": {"K": 11, "T": "[01]"}, "geometry": {"type": "Point", "coordinates": [-9, 0, 0]}},
  {"type": "Feature", "properties": {"K": 12, "T": "{\"a\": 1}"}, "geometry": {"type": "Point", "coordinates": [2, 0, 0]}},
  {"type": "Feature", "properties": {"K": 13, "T": "[\"x\", 2]"}, "geometry": {"type": "Point", "coordinates": [0, 9, 0]}},
  {"type": "Feature", "properties": {"K": 14, "T": "a]]>b <![CDATA[c]]> &amp;"},
   "geometry": {"type": "Point", "coordinates": [4, 9, 0]}}]})";

/// Whether `b` is the value `a` of a field of `type`, where a single-precision number is the same as the nearest double
/// of a format that reads it in a field of doubles.
bool AreSame(const Variant& a, const Variant& b, FieldType type) {
  if (a.HasValue() != b.HasValue()) return false;
  if (!a.HasValue()) return true;
  if (a.IsReal()) {
    std::optional<double> read = b.ToDouble();
    if (!read) return false;
    if (type == FieldType::Float) read = static_cast<float>(*read);
    return std::isnan(*a.ToDouble()) ? std::isnan(*read)
                                     : *read == *a.ToDouble() && std::signbit(*read) == std::signbit(*a.ToDouble());
  }
  if (const ComPtr<IGeometry> shape = GeometryOf(a)) {
    const ComPtr<IGeometry> other = GeometryOf(b);
    if (!other) return false;
    const Shape& mine = shape->Coordinates();
    const Shape& theirs = other->Coordinates();
    return mine.points == theirs.points && mine.has_z == theirs.has_z && mine.has_m == theirs.has_m;
  }
  return a.ToText() == b.ToText();
}

String Shown(const Variant& value) {
  if (!value.HasValue()) return u"null";
  if (const ComPtr<IGeometry> shape = GeometryOf(value)) {
    const Shape& coordinates = shape->Coordinates();
    if (coordinates.points.empty()) return u"an empty shape";
    const Coordinate& at = coordinates.points[0];
    return Format(u"(%s %s%s%s)", at.x, at.y, coordinates.has_z ? Format(u" z %s", at.z) : String(),
                  coordinates.has_m ? Format(u" m %s", at.m) : String());
  }
  return Concat(u"'", value.ToText(), u"'");
}

/// Whether a warning names the row and the field, as "Feature 3 of ...: ... \"T\"" does, or tells that the field was
/// left out, or, of shapes, that their measures or heights were.
bool IsTold(const StringArray& warnings, std::int32_t row, StringView field) {
  const std::regex names_row("(Row|Feature|Record) " + std::to_string(row) + "\\b");
  const std::string quoted = "\"" + ToUtf8(field) + "\"";
  for (const String& warning : warnings) {
    const std::string text = ToUtf8(warning);
    if (text.find("has no field for") != std::string::npos && text.find(ToUtf8(field)) != std::string::npos)
      return true;
    if (field == u"Shape" && text.find("measures") != std::string::npos) return true;
    if (text.find("hexadecimal text") != std::string::npos && text.find(quoted) != std::string::npos) return true;
    if (std::regex_search(text, names_row) && text.find(quoted) != std::string::npos) return true;
  }
  return false;
}

class CopyRoundTripTest : public GeodatabaseTest {
 protected:
  struct Row {
    std::int32_t key = 0;
    std::vector<Variant> values;
  };

  /// The rows of a table as it reads them, by field name, with the warnings of the reading.
  std::vector<Row> Read(StringView path, const FieldDefs& fields, StringArray* warnings) {
    std::vector<Row> rows;
    ComPtr<ITable> table;
    if (!Succeeded(OpenDataset(PathTo(path), &table))) {
      ADD_FAILURE() << "cannot open " << ToUtf8(path);
      return rows;
    }
    std::vector<std::int32_t> places;
    for (const FieldDef& field : fields) {
      places.push_back(field.type == FieldType::Geometry ? table->Fields().Find(FieldType::Geometry)
                                                         : table->FindField(field.name));
    }
    EXPECT_TRUE(Succeeded(ForEachRow(*table, {}, [&](const IRow& row) {
      Row& read = rows.emplace_back();
      read.key = row.Value(table->FindField(u"K")).ToInt32().value_or(0);
      for (const std::int32_t place : places) read.values.push_back(place == kNoField ? Variant() : row.Value(place));
      return S_OK;
    })));
    for (String& warning : gdb::TakeReadWarnings()) warnings->push_back(std::move(warning));
    return rows;
  }

  HRESULT Copy(StringView source, StringView target, StringArray* warnings) {
    ComPtr<ITable> table;
    RETURN_IF_FAILED(OpenDataset(PathTo(source), &table));
    CopyReport report;
    const HRESULT copied = CopyTable(*table, {}, PathTo(target), {.overwrite = true}, &report);
    warnings->insert(warnings->end(), report.warnings.begin(), report.warnings.end());
    return copied;
  }
};

// Each format that a copy writes gives back every value that it was given, or a warning names the row and the field
// of each that it changed or left out, as it is written or as it is read back.
TEST_F(CopyRoundTripTest, EachFormatGivesBackItsValuesOrTellsOfEachChangeByRowAndField) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"values.geojson"), kValues)));
  // A long text, and a row without a shape, which a dBASE table and a FlatGeobuf file refuse as a whole.
  const std::string long_text(600, 'x');
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"rare.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"K": 1, "T": ")" + long_text + R"("},
     "geometry": {"type": "Point", "coordinates": [1, 2]}},
    {"type": "Feature", "properties": {"K": 2, "T": "x"}, "geometry": null}]})")));
  // Shapes with measures, as only a few formats read them.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"zm.csv"),
                                  "K,WKT\n1,POINT ZM (1 2 3 4)\n"
                                  "2,POINT ZM (500000.12345678901 0.1234567890123456 -0.5 1e300)\n"
                                  "3,POINT ZM (-1 -2 1e-300 -0)\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"m.csv"), "K,WKT\n1,POINT M (1 2 4)\n2,POINT M (-1 -2 1e-300)\n")));
  // Single-precision numbers, which GDAL writes to JSON, KML and GML in 8 figures, where 1.46935725e+29 takes 9, and to
  // an .ods in 16 decimals.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"singles.csv"),
                                  "K,WKT,F\n1,POINT (1 2),0.1\n2,POINT (3 4),1e-40\n3,POINT (5 6),1.46935725e+29\n"
                                  "4,POINT (7 8),-0\n5,POINT (9 10),3.4028235e+38\n6,POINT (1 3),1.2345679e-10\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"singles.csvt"), "Integer,WKT,Real(Float32)\n")));
  // Blobs, the last one empty, which a shapefile, a dBASE table and GML refuse as a whole.
  {
    ComPtr<ITable> blobs;
    ASSERT_TRUE(Succeeded(workspace_->CreateTable(
        u"Blobs", {ObjectIdField(u"OID"), {u"K", FieldType::Long}, {u"B", FieldType::Blob}}, &blobs)));
    ASSERT_TRUE(
        Succeeded(InsertRows(*blobs, {{1, BlobValue(std::string("\0\x01\xff", 3))}, {2, {}}, {3, BlobValue("")}})));
  }

  // What these formats change without a word by row, which is yet to be told: KML and GML write coordinates in fewer
  // figures, and KML a longitude beyond 180 degrees as another, of which only the first shape is named.
  const std::pair<StringView, StringView> not_yet_told[] = {{u"kml", u"Shape"}, {u"gml", u"Shape"}};
  const StringView targets[] = {u"values.gpkg", u"values.shp",      u"table.dbf",       u"values.geojson",
                                u"values.json", u"values.geojsonl", u"values.geojsons", u"values.csv",
                                u"values.fgb",  u"values.xlsx",     u"values.ods",      u"values.kml",
                                u"values.gml",  u"city.gdb/Values"};
  for (const StringView source : {u"values.geojson", u"rare.geojson", u"zm.csv", u"m.csv", u"singles.csv", u"city.gdb/Blobs"}) {
    ComPtr<ITable> table;
    ASSERT_TRUE(Succeeded(OpenDataset(PathTo(source), &table)));
    FieldDefs fields;
    for (const FieldDef& field : table->Fields()) {
      if (field.type != FieldType::ObjectId) fields.Add(field);
    }
    StringArray read_warnings;
    const std::vector<Row> sent = Read(source, fields, &read_warnings);
    ASSERT_FALSE(sent.empty());

    for (const StringView target : targets) {
      const String file = Concat(u"out_", target);
      SCOPED_TRACE(ToUtf8(Concat(source, u" to ", file)));
      StringArray warnings;
      std::string before;
      if (PathExists(PathTo(file)) && !IsFolder(PathTo(file))) {
        ASSERT_TRUE(Succeeded(ReadFile(PathTo(file), &before)));
      }
      const HRESULT copied = Copy(source, file, &warnings);
      if ((source == u"rare.geojson" &&
           (HasExtension(target, u"shp") || HasExtension(target, u"dbf") || HasExtension(target, u"fgb"))) ||
          (source == u"city.gdb/Blobs" &&
           (HasExtension(target, u"shp") || HasExtension(target, u"dbf") || HasExtension(target, u"gml")))) {
        // It is refused as a whole, and the file that the copy would replace stays as it was.
        EXPECT_TRUE(FAILED(copied));
        std::string after;
        EXPECT_TRUE(Succeeded(ReadFile(PathTo(file), &after)));
        EXPECT_EQ(after, before);
        continue;
      }
      if (!Succeeded(copied)) continue;
      const std::vector<Row> back = Read(file, fields, &warnings);
      EXPECT_EQ(back.size(), sent.size());
      EXPECT_TRUE(std::ranges::is_sorted(back, {}, &Row::key)) << "the rows come back in another order";
      bool silent = false;
      for (const Row& row : back) {
        const auto given = std::ranges::find(sent, row.key, &Row::key);
        if (given == sent.end()) {
          ADD_FAILURE() << "a row of K " << row.key;
          continue;
        }
        for (std::int32_t i = 0; i < fields.Count(); ++i) {
          if (AreSame(given->values[i], row.values[i], fields[i].type) || IsTold(warnings, row.key, fields[i].name)) continue;
          if (std::ranges::find(not_yet_told, std::pair(FileExtension(target), StringView(fields[i].name))) !=
              std::end(not_yet_told))
            continue;
          silent = true;
          ADD_FAILURE() << "row " << row.key << ", " << ToUtf8(fields[i].name) << ": "
                        << ToUtf8(Shown(given->values[i])) << " came back as " << ToUtf8(Shown(row.values[i]))
                        << " without a word";
        }
      }
      if (silent) {
        for (const String& warning : warnings) ADD_FAILURE() << "told: " << ToUtf8(warning);
      }
    }
  }
}

}  // namespace
}  // namespace trellion
