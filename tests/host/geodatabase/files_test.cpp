#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "host/geodatabase/files/file_access.h"
#include "host/geodatabase/files/file_stores.h"
#include "host/geodatabase/files/geopackage_reader.h"
#include "host/geodatabase/sqlite.h"
#include "host/geometry/file_library.h"
#include "platform/cancel.h"
#include "platform/format.h"
#include "platform/object.h"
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
  // A name that stands for bytes that were not text would be another file's on disk.
  EXPECT_EQ(Folder()->CreateTable(u"t\uFFFD.dbf", {{u"Name"}}, &table), E_INVALIDARG);
  table.Reset();
  EXPECT_EQ(FileColumn(u"turns.dbf", u"Name"), "a,b");

  ASSERT_TRUE(Succeeded(RenamePath(PathTo(u"turns.dbf"), PathTo(u"turns.trn"))));
  EXPECT_EQ(FileColumn(u"turns.trn", u"Name"), "a,b");

  const FieldDefs valid = Folder()->ValidFields({{u"Total_Minutes"}, {u"Total_Minu"}, {u"a b"}});
  EXPECT_TRUE(valid == FieldDefs({{u"Total_Mi_1"}, {u"Total_Minu"}, {u"a_b"}}));
}

/// A dBASE table of one field of the `kind` that names it, `width` characters wide with `decimals`, and a record for
/// each of `values`.
std::string DbaseTable(char kind, std::size_t width, const std::vector<std::string>& values, char decimals = 0) {
  const auto little = [](std::size_t value, std::size_t bytes) {
    std::string written;
    for (std::size_t i = 0; i < bytes; ++i) written += static_cast<char>(value >> (8 * i) & 0xff);
    return written;
  };
  std::string table = "\x03\x7e\x01\x01" + little(values.size(), 4) + little(32 + 32 + 1, 2) + little(1 + width, 2);
  table += std::string(20, '\0');
  table += kind + std::string(10, '\0') + kind + std::string(4, '\0') + static_cast<char>(width);
  table += decimals + std::string(14, '\0') + "\r";
  for (const std::string& value : values) table += " " + std::string(width - value.size(), ' ') + value;
  return table + "\x1a";
}

std::string DbaseNumbers(std::size_t width, const std::vector<std::string>& values, char decimals = 0) {
  return DbaseTable('N', width, values, decimals);
}

TEST_F(FilesTest, AnIntegerOfADbaseTableIsReadAsItIsWrittenWhereADoubleWouldRoundIt) {
  // GDAL reads a field of 19 digits as reals, and one of 10 as 64-bit integers, unless told to look at the values.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"wide.dbf"), DbaseNumbers(19, {"1234567890123456789", "-5"}))));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"ten.dbf"), DbaseNumbers(10, {"2147483648", "7"}))));
  // One beyond the 64-bit range is kept as it is written, as the others of its field are, with a warning.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"huge.dbf"), DbaseNumbers(21, {"-5", "99999999999999999999", "", "1.5"}))));
  // The ends of the 64-bit range are within it.
  ASSERT_TRUE(Succeeded(
      WriteFile(PathTo(u"ends.dbf"), DbaseNumbers(20, {"9223372036854775807", "-9223372036854775808", "1"}))));
  // Beyond 2^53, where a double may not be the integer, the field is read as text, which the first such value tells.
  const auto beyond = [&](StringView file, StringView value) {
    return Concat(u"Record 1 of \"", PathTo(file), u"\": the value of \"N\", ", value,
                  u", lies beyond 2^53, where double-precision numbers do not hold every integer, so the field is read "
                  u"as text.");
  };
  const struct {
    StringView file;
    FieldType type;
    std::string values;
    int records;
    StringArray warnings;
  } cases[] = {
      {u"wide.dbf", FieldType::Text, "1234567890123456789,-5", 2, {beyond(u"wide.dbf", u"1234567890123456789")}},
      {u"ten.dbf", FieldType::Double, "2147483648,7", 2},
      {u"ends.dbf", FieldType::Text, "9223372036854775807,-9223372036854775808,1", 3,
       {beyond(u"ends.dbf", u"9223372036854775807")}},
      {u"huge.dbf", FieldType::Text, "-5,99999999999999999999,null,1.5", 4,
       {Concat(u"Record 2 of \"", PathTo(u"huge.dbf"),
               u"\": the value of \"N\", 99999999999999999999, lies outside the range of 64-bit integers, so the field "
               u"is read as text.")}},
  };
  for (const auto& [file, type, values, records, warnings] : cases) {
    SCOPED_TRACE(ToUtf8(file));
    ComPtr<ITable> table;
    ASSERT_TRUE(Succeeded(OpenDataset(PathTo(file), &table)));
    EXPECT_EQ(table->Fields()[table->FindField(u"N")].type, type);
    EXPECT_EQ(ColumnText(*table, u"N"), values);
    EXPECT_THAT(gdb::TakeReadWarnings(), testing::ElementsAreArray(warnings));
    // Cut short, where GDAL would fail as it looks at the values, it is refused as any other such table is.
    table.Reset();
    std::string bytes;
    ASSERT_TRUE(Succeeded(ReadFile(PathTo(file), &bytes)));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(file), bytes.substr(0, bytes.size() - 5))));
    EXPECT_THAT(FileColumn(file, u"N"),
                testing::HasSubstr(ToUtf8(Format(u"its header counts %d records, and it holds only %d", records,
                                                 records - 1))));
  }
}

TEST_F(FilesTest, ANumberOfADbaseTableThatGdalReadsAsAnotherIsTold) {
  // GDAL reads as much of a text as makes a number, 0 where none does, and cuts a real in a field of integers; blanks,
  // a sign and a real that is an integer change nothing. Each is told once, by its record, counted from 1.
  const struct {
    StringView file;
    std::string table;
    std::string read;
    std::vector<std::pair<int, StringView>> changed;
  } cases[] = {
      {u"integers.dbf", DbaseNumbers(6, {"abc", "12abc", "1.5", "1e3", "  +7", "1.0", "-", "", "-3"}),
       "0,12,1,1,7,1,0,null,-3",
       {{1, u"\"abc\", is not a number, and was read as 0."},
        {2, u"\"12abc\", is not a number, and was read as 12."},
        {3, u"\"1.5\", is not written as an integer, which the field holds, and was read as 1."},
        {4, u"\"1e3\", is not written as an integer, which the field holds, and was read as 1."},
        {7, u"\"-\", is not a number, and was read as 0."}}},
      {u"reals.dbf",
       DbaseNumbers(8, {"1.5x", "1,5", "2.25", "1e2", ".", "-0.5", "-1e999", "inf", "-inf", "1e999", "1e-400"}, 2),
       "1.5,1,2.25,100,0,-0.5,-inf,inf,-inf,inf,0",
       {{1, u"\"1.5x\", is not a number, and was read as 1.5."},
        {2, u"\"1,5\", is not a number, and was read as 1."},
        {5, u"\".\", is not a number, and was read as 0."},
        {7, u" lies outside the range of double-precision numbers, and was read as minus infinity."},
        {8, u"\"inf\", is not a number, and was read as infinity."},
        {9, u"\"-inf\", is not a number, and was read as minus infinity."},
        {10, u" lies outside the range of double-precision numbers, and was read as infinity."},
        {11, u", 1e-400, lies nearer 0 than the smallest double-precision number, and was read as 0."}}},
  };
  for (const auto& [file, table, read, changed] : cases) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(file), table)));
    EXPECT_EQ(FileColumn(file, u"N"), read);
    StringArray warnings;
    for (const auto& [record, what] : changed) {
      warnings.push_back(Format(u"Record %d of \"%s\": the value of \"N\"%s%s", record, PathTo(file),
                                what.starts_with(u' ') || what.starts_with(u',') ? u"" : u", ", what));
    }
    EXPECT_THAT(gdb::TakeReadWarnings(), testing::ElementsAreArray(warnings));
  }
}

TEST_F(FilesTest, ATextOfADbaseTableThatGdalCutsAtANulCharacterIsTold) {
  // GDAL ends a text at its first NUL, which loses nothing where NULs fill the rest of the field, as some writers fill
  // it; a shapefile's .dbf is read alike. Written with # for each NUL.
  const struct {
    StringView written;
    bool cut;
  } cases[] = {{u"a#b##", true}, {u"ab###", false}, {u"#abcd", true}, {u"abc", false}};
  for (const StringView file : {u"cut.dbf", u"cuts.shp"}) {
    SCOPED_TRACE(ToUtf8(file));
    FieldDefs fields = {{u"C", FieldType::Text, 5}};
    if (HasExtension(file, u"shp")) fields.Insert(0, ShapeField({GeometryType::Point}));
    ComPtr<ITable> table;
    ASSERT_TRUE(Succeeded(Folder()->CreateTable(WithoutExtension(file), fields, &table)));
    std::vector<std::vector<Variant>> rows;
    for (const auto& [written, cut] : cases) {
      rows.emplace_back();
      if (HasExtension(file, u"shp")) rows.back().push_back(MakeGeometry(PointShape({9, 49})));
      rows.back().push_back(String(written));
    }
    ASSERT_TRUE(Succeeded(InsertRows(*table, rows)));
    table.Reset();
    const String dbf = Concat(WithoutExtension(PathTo(file)), u".dbf");
    std::string bytes;
    ASSERT_TRUE(Succeeded(ReadFile(dbf, &bytes)));
    const std::size_t header = static_cast<unsigned char>(bytes[8]) + 256 * static_cast<unsigned char>(bytes[9]);
    std::replace(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end(), '#', '\0');
    ASSERT_TRUE(Succeeded(WriteFile(dbf, bytes)));

    EXPECT_EQ(FileColumn(file, u"C"), "a,ab,null,abc");
    StringArray warnings;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      if (cases[i].cut)
        warnings.push_back(Format(u"Record %d of \"%s\": the text of \"C\" holds a NUL character, and was cut at it.",
                                  i + 1, PathTo(file)));
    }
    EXPECT_THAT(gdb::TakeReadWarnings(), testing::ElementsAreArray(warnings));
  }
}

TEST_F(FilesTest, BlanksAroundATextOfADbaseTableAreKeptOrToldOf) {
  // A dBASE table fills out a text with blanks, so those that end one are lost, while GDAL takes those that begin one
  // off too, which the file holds.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"texts.csv"), "K,S\n1,\"  ab\"\n2,\"cd  \"\n3,\" \"\n4,e f\n")));
  ComPtr<ITable> rows;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"texts.csv"), &rows)));
  StringArray changed;
  std::int32_t written = 0;
  const String table = PathTo(u"texts.dbf");
  ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*rows, table, {.changed = &changed}, &written)));
  rows.Reset();
  EXPECT_THAT(changed, testing::ElementsAre(Concat(u"Record 2 of \"", table,
                                                   u"\": the text of \"S\" ends in blanks, which a dBASE table cannot "
                                                   u"tell from those that fill out the field, and reads without them."),
                                            Concat(u"Record 3 of \"", table,
                                                   u"\": the text of \"S\" is only blanks, which a dBASE table cannot "
                                                   u"tell from an empty field, and reads as none.")));
  EXPECT_EQ(FileColumn(u"texts.dbf", u"S"), "  ab,cd,null,e f");
  EXPECT_THAT(gdb::TakeReadWarnings(), testing::IsEmpty());
}

TEST_F(FilesTest, ARealIsWrittenToADbaseTableInFullOrToldOf) {
  // A field of reals is made as wide, with as many decimals, as its values take, where GDAL's own of 24 with 15
  // decimals would write -1e-50 as 0, round 0.12345678901234567 and cut 1e20 short; single-precision numbers take as
  // many as they need as such. A number too wide for any field is left out, and one that needs more decimals than
  // the field can give beside the others is rounded.
  const struct {
    std::string real, single;
    std::string read, read_single;
    StringView told;
  } cases[] = {
      {"-1e-50", "0.5", "-1e-50", "0.5"},
      {"0.12345678901234567", "1e-20", "0.12345678901234566", "1e-20"},
      {"1e20", "2.5", "1e+20", "2.5"},
      {"2.5", "-3", "2.5", "-3"},
      {"1e300", "1", "null", "1",
       u"the value of \"R\", 1e+300, is too wide for any field of a dBASE table, which "
       u"holds 255 characters, and was left out."},
      {"1e-240", "1", "0", "1",
       u"the value of \"R\", 1e-240, has more decimals than the field holds, 233, and was "
       u"written as 0."},
  };
  std::string csv = "R,F\n";
  for (const auto& row : cases) csv += row.real + "," + row.single + "\n";
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.csv"), csv)));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.csvt"), "Real,Real(Float32)\n")));
  ComPtr<ITable> rows;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.csv"), &rows)));
  StringArray changed;
  std::int32_t written = 0;
  ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*rows, PathTo(u"reals.dbf"), {.changed = &changed}, &written)));
  rows.Reset();
  std::string read, read_single;
  StringArray told;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    read += (i ? "," : "") + cases[i].read;
    read_single += (i ? "," : "") + cases[i].read_single;
    if (!cases[i].told.empty())
      told.push_back(Format(u"Record %d of \"%s\": %s", i + 1, PathTo(u"reals.dbf"), cases[i].told));
  }
  EXPECT_THAT(changed, testing::ElementsAreArray(told));
  EXPECT_EQ(FileColumn(u"reals.dbf", u"R"), read);
  EXPECT_EQ(FileColumn(u"reals.dbf", u"F"), read_single);
  EXPECT_THAT(gdb::TakeReadWarnings(), testing::IsEmpty());

  // A table appended to keeps its fields, in which a real is rounded to their decimals, and one too wide is left out.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"narrow.dbf"), DbaseNumbers(8, {"1.25"}, 2))));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"more.csv"), "N\n2.5\n1.234\n123456789\n")));
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"more.csv"), &rows)));
  changed.clear();
  ASSERT_TRUE(
      Succeeded(gdb::WriteVectorFile(*rows, PathTo(u"narrow.dbf"), {.append = true, .changed = &changed}, &written)));
  rows.Reset();
  const String narrow = PathTo(u"narrow.dbf");
  EXPECT_THAT(changed,
              testing::ElementsAre(Concat(u"Record 3 of \"", narrow,
                                          u"\": the value of \"N\", 1.234, has more decimals than the field holds, 2, "
                                          u"and was written as 1.23."),
                                   Concat(u"Record 4 of \"", narrow,
                                          u"\": the value of \"N\", 123456789, is too wide for the field, which holds "
                                          u"8 characters, and was left out.")));
  EXPECT_EQ(FileColumn(u"narrow.dbf", u"N"), "1.25,2.5,1.23,null");
}

TEST_F(FilesTest, ATableOfAFolderKeepsTheWidthsOfItsFieldsAsItIsWrittenAgain) {
  // The width and the decimals of the first field, as its descriptor gives them.
  const auto widths = [&](StringView file) {
    std::string bytes;
    EXPECT_TRUE(Succeeded(ReadFile(PathTo(file), &bytes)));
    return bytes.size() < 50 ? std::pair(0, 0) : std::pair<int, int>(bytes[48], bytes[49]);
  };
  const String ints = PathTo(u"ints.dbf"), reals = PathTo(u"reals.dbf");
  const struct {
    StringView file;
    std::string table;
    std::vector<std::vector<Variant>> added;
    std::string read;
    StringArray told;
  } cases[] = {
      {u"ints.dbf",
       DbaseNumbers(4, {"12"}),
       {{12345}, {-999}, {-1000}},
       "12,null,-999,null",
       {Concat(u"Record 2 of \"", ints,
               u"\": the value of \"N\", 12345, is too wide for the field, which holds 4 "
               u"characters, and was left out."),
        Concat(u"Record 4 of \"", ints,
               u"\": the value of \"N\", -1000, is too wide for the field, which holds 4 "
               u"characters, and was left out.")}},
      {u"reals.dbf",
       DbaseNumbers(6, {"1.50"}, 2),
       {{1.234}, {123.45}, {12345.5}},
       "1.5,1.23,123.45,null",
       {Concat(u"Record 2 of \"", reals,
               u"\": the value of \"N\", 1.234, has more decimals than the field holds, 2, "
               u"and was written as 1.23."),
        Concat(u"Record 4 of \"", reals,
               u"\": the value of \"N\", 12345.5, is too wide for the field, which holds 6 "
               u"characters, and was left out.")}},
  };
  for (const auto& [file, table, added, read, told] : cases) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(file), table)));
    const std::pair<int, int> before = widths(file);
    ComPtr<ITable> opened;
    ASSERT_TRUE(Succeeded(OpenDataset(PathTo(file), &opened)));
    ASSERT_TRUE(Succeeded(InsertRows(*opened, added)));
    EXPECT_EQ(widths(file), before);
    EXPECT_THAT(gdb::TakeReadWarnings(), testing::ElementsAreArray(told));
    // A field that a tool adds is made as a new table's is, and those of the table stand as they were.
    ASSERT_TRUE(Succeeded(opened->AddField({.name = u"Added", .type = FieldType::Double})));
    opened.Reset();
    EXPECT_EQ(widths(file), before);
    EXPECT_THAT(gdb::TakeReadWarnings(), testing::ElementsAreArray(told));
    EXPECT_EQ(FileColumn(file, u"N"), read);
  }
}

TEST_F(FilesTest, ARealOrACoordinateIsWrittenToACsvFileAsTheShortestTextThatReadsBackAsIt) {
  // GDAL's own text of a real or a coordinate has 15 significant digits, which read back as another number, and a
  // single-precision number's may have more digits than it takes.
  const struct {
    std::string real, single, shape;
    std::string written;
  } cases[] = {
      {"0.12345678901234567", "0.1", "POINT (12.345678901234567 -0.12345678901234567)",
       "POINT (12.345678901234567 -0.12345678901234566),0.12345678901234566,0.1"},
      {"1e-300", "1e-20", "POINT (1e-300 1e300)", "POINT (1e-300 1e+300),1e-300,1e-20"},
      {"123456789012345678", "-0", "POINT (0.10000000000000002 -0.0)",
       "POINT (0.10000000000000002 -0),1.2345678901234568e+17,-0"},
      {"-0.0", "3", "", ",-0,3"},
      {"0.10000000000000002", "100000", "POINT (1 0.3333333333333333)",
       "POINT (1 0.3333333333333333),0.10000000000000002,100000"},
  };
  std::string csv = "WKT,R,F\n", written = "WKT,R,F\n";
  for (const auto& row : cases) {
    csv += "\"" + row.shape + "\"," + row.real + "," + row.single + "\n";
    written += row.written + "\n";
  }
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.csv"), csv)));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.csvt"), "WKT,Real,Real(Float32)\n")));
  ComPtr<ITable> rows;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.csv"), &rows)));
  std::int32_t written_rows = 0;
  ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*rows, PathTo(u"out.csv"), {}, &written_rows)));
  rows.Reset();
  std::string bytes;
  ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"out.csv"), &bytes)));
  EXPECT_EQ(bytes, written);
  ASSERT_TRUE(Succeeded(ReadFile(PathTo(u"out.csvt"), &bytes)));
  EXPECT_EQ(bytes, "WKT,Real,Real(Float32)\n");
  // Each reads back as the number that was written, as the source reads.
  for (const StringView field : {u"R", u"F"})
    EXPECT_EQ(FileColumn(u"out.csv", field), FileColumn(u"in.csv", field)) << ToUtf8(field);
  EXPECT_THAT(gdb::TakeReadWarnings(), testing::IsEmpty());
}

/// How much the process has read from files so far.
std::int64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string name;
  std::int64_t bytes = -1;
  while (io >> name >> bytes && name != "rchar:") {
  }
  return bytes;
}

/// Lets the work go on for a number of polls, and notes what had been read by the last.
struct Countdown final : ComObject<ITrackCancel> {
  bool Continue() override {
    if (polls_left == 1) read_by_last = BytesReadSoFar();
    return polls_left-- > 0;
  }
  void Cancel() override { polls_left = 0; }
  ComPtr<IStepProgressor> Progressor() override { return nullptr; }
  int polls_left = 0;
  std::int64_t read_by_last = -1;
};

TEST_F(FilesTest, ACancelOnceTheRowsAreWrittenIsHeardBeforeTheFileIsReadBack) {
  // GDAL reads a KML file or a workbook whole, and slowly, each time that the written file is opened again to check it.
  std::string csv = "WKT,Name\n";
  for (int i = 0; i < 2'000; ++i) csv += ToUtf8(Format(u"\"POINT (%d 50)\",Mill %d\n", i, i));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.csv"), csv)));
  for (const StringView file : {u"mills.kml", u"mills.xlsx"}) {
    SCOPED_TRACE(ToUtf8(file));
    ComPtr<ITable> rows;
    ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.csv"), &rows)));
    std::int32_t written = 0;
    const String whole = PathTo(Concat(u"whole.", FileExtension(file)));
    ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*rows, whole, {}, &written)));
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(ToUtf8(whole)));

    const auto cancel = MakeObject<Countdown>();
    cancel->polls_left = written;
    EXPECT_EQ(gdb::WriteVectorFile(*rows, PathTo(file), {.cancel = cancel.Get()}, &written), E_ABORT);
    EXPECT_LT(BytesReadSoFar() - cancel->read_by_last, size / 2) << "The written file was read back after the cancel.";
    EXPECT_FALSE(PathExists(PathTo(file)));
  }
}

TEST_F(FilesTest, ARealOrACoordinateWrittenToAGeoJsonFileReadsBackAsItOrIsToldOf) {
  // GDAL writes a coordinate to 15 decimals, or 7 in a sequence, unless asked for the figures of a real, and a real or
  // coordinate that has a run of zeros or nines in 17 figures in 15, which reads back as another number.
  const std::string csv =
      "WKT,R\n\"POINT (12.345678901234567 -0.12345678901234567)\",0.12345678901234567\n"
      "\"POINT (1e-300 -0.0)\",1e-300\n\"POINT (0.10000000000000002 1)\",123456789012345678\n,-0.0\n"
      "\"POINT (1 0.3333333333333333)\",0.10000000000000002\n";
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.csv"), csv)));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.csvt"), "WKT,Real\n")));
  for (const StringView file : {u"out.geojson", u"out.geojsonl"}) {
    SCOPED_TRACE(ToUtf8(file));
    ComPtr<ITable> rows;
    ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.csv"), &rows)));
    StringArray changed;
    std::int32_t written = 0;
    ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*rows, PathTo(file), {.changed = &changed}, &written)));
    rows.Reset();
    const auto told = [&](StringView feature, StringView what) {
      return Concat(u"Feature ", feature, u" of \"", PathTo(file), u"\": ", what,
                    u", was written as 0.1, as GDAL writes it in GeoJSON.");
    };
    // A coordinate is told once, after the values, by the first shape that reads back otherwise. The shapes, which
    // have no coordinate system, read back in WGS 84, which is told first.
    const StringView ending = FileExtension(file);
    EXPECT_THAT(changed, testing::ElementsAre(Concat(u"The shapes of \"in\" have no coordinate system, so they are "
                                                     u"written to \"",
                                                     PathTo(file),
                                                     u"\" as they are, and read back as longitudes and latitudes in "
                                                     u"WGS 84 (EPSG:4326), in which such a file is read where it gives "
                                                     u"none."),
                                              told(u"5", u"the value of \"R\", 0.10000000000000002"),
                                              Concat(u"Feature 3 of \"", PathTo(file),
                                                     u"\": a coordinate of the shape, 0.10000000000000002, reads back "
                                                     u"as 0.1, as GDAL writes and reads a .",
                                                     ending, u" file.")));
    EXPECT_EQ(FileColumn(file, u"R"), "0.12345678901234566,1e-300,1.2345678901234568e+17,-0,0.1");
    ComPtr<ITable> shapes;
    ASSERT_TRUE(Succeeded(OpenDataset(PathTo(file), &shapes)));
    std::string coordinates;
    ASSERT_TRUE(Succeeded(ForEachRow(*shapes, {}, [&](IRow& row) {
      const ComPtr<IGeometry> shape = row.Geometry();
      if (!shape) return S_OK;
      const Coordinate point = shape->Coordinates().points.front();
      coordinates += ToUtf8(Concat(ToString(point.x), u" ", ToString(point.y), u";"));
      return S_OK;
    })));
    EXPECT_EQ(coordinates, "12.345678901234567 -0.12345678901234566;1e-300 -0;0.1 1;1 0.3333333333333333;");

    // GDAL writes the coordinates of a file that it appends to to 15 decimals.
    ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.csv"), &rows)));
    changed.clear();
    ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*rows, PathTo(file), {.append = true, .changed = &changed}, &written)));
    rows.Reset();
    EXPECT_THAT(changed, testing::ElementsAre(Concat(u"The shapes of \"in\" have no coordinate system, so they are "
                                                     u"appended to \"",
                                                     PathTo(file),
                                                     u"\" as they are, and read back in its system, WGS 84 "
                                                     u"(EPSG:4326)."),
                                              told(u"5", u"the value of \"R\", 0.10000000000000002"),
                                              Concat(u"Feature 1 of \"", PathTo(file),
                                                     u"\": a coordinate of the shape, -0.12345678901234566, reads "
                                                     u"back as -0.123456789012346, as GDAL writes and reads a .",
                                                     ending, u" file; so do coordinates of 4 shapes in all.")));
  }
  EXPECT_THAT(gdb::TakeReadWarnings(), testing::IsEmpty());
}

TEST_F(FilesTest, ACoordinateThatAFileReadsBackAsAnotherNumberIsToldOnceByTheFirstShape) {
  // GDAL gives KML, GML and a CSV file that it appends to 17 figures where it is asked, but KML no exponent and the
  // others 17 decimals to a number below 1, and GML reads them back in fewer figures. The formats that keep doubles
  // keep them all, as does a new CSV file, whose shapes are written as the shortest text that reads back as them.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.csv"),
                                  "WKT,K\n\"POINT (12.345678901234567 1)\",1\n\"POINT (1e-300 2)\",2\n"
                                  "\"POINT (2.5 0.3333333333333333)\",3\n\"POINT (2.5 2.5)\",4\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"more.csv"), "WKT,K\n\"POINT (1 1)\",0\n")));
  const struct {
    StringView file;
    StringView first, given, read, others;
  } cases[] = {
      {u"p.kml", u"2", u"1e-300", u"0", u""},
      {u"p.gml", u"2", u"1e-300", u"0", u"; so do coordinates of 2 shapes in all"},
      {u"more.csv", u"2", u"1e-300", u"0", u""},
      {u"p.csv"}, {u"p.geojson"}, {u"p.shp"}, {u"p.gpkg"}, {u"p.fgb"},
  };
  for (const auto& [file, first, given, read, others] : cases) {
    SCOPED_TRACE(ToUtf8(file));
    ComPtr<ITable> rows;
    ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.csv"), &rows)));
    StringArray changed;
    std::int32_t written = 0;
    const bool append = file == u"more.csv";
    ASSERT_TRUE(
        Succeeded(gdb::WriteVectorFile(*rows, PathTo(file), {.append = append, .changed = &changed}, &written)));
    StringArray told;
    if (file == u"p.kml" || file == u"p.geojson") {
      told.push_back(Concat(u"The shapes of \"in\" have no coordinate system, so they are written to \"", PathTo(file),
                            u"\" as they are, and read back as longitudes and latitudes in WGS 84 (EPSG:4326), in "
                            u"which such a file is read where it gives none."));
    }
    if (!first.empty()) {
      told.push_back(Concat(u"Feature ", first, u" of \"", PathTo(file), u"\": a coordinate of the shape, ", given,
                            u", reads back as ", read, u", as GDAL writes and reads a .", FileExtension(file),
                            u" file", others, u"."));
    }
    EXPECT_THAT(changed, testing::ElementsAreArray(told));
  }
  EXPECT_THAT(gdb::TakeReadWarnings(), testing::IsEmpty());
}

TEST_F(FilesTest, AFileOfLongitudesAndLatitudesSaysThatItsShapesAreProjectedAndComparesThemAsProjected) {
  // The point projects to longitude and latitude that read back as the doubles that they are, but the second to
  // figures that KML does not write. A GeoJSON sequence holds all of them.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"metres.geojson"), R"({"type": "FeatureCollection",
    "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::3857"}}, "features": [
    {"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [1000000, 2000000]}},
    {"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [1000, 2000]}}]})")));
  for (const StringView file : {u"degrees.kml", u"degrees.geojsonl", u"degrees.geojsons"}) {
    SCOPED_TRACE(ToUtf8(file));
    ComPtr<ITable> rows;
    ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"metres.geojson"), &rows)));
    StringArray changed;
    std::int32_t written = 0;
    ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*rows, PathTo(file), {.changed = &changed}, &written)));
    StringArray told = {Concat(u"\"", file, u"\" holds shapes in WGS 84 (EPSG:4326) alone, so the shapes of \"metres\" "
                               u"are projected to it from WGS 84 / Pseudo-Mercator (EPSG:3857) as they are written, "
                               u"and read back in it.")};
    if (file.ends_with(u"kml")) {
      told.push_back(Concat(u"Feature 2 of \"", PathTo(file),
                            u"\": a coordinate of the shape, 0.008983152841195215, reads back as 0.00898315284119522, "
                            u"as GDAL writes and reads a .kml file."));
    }
    EXPECT_THAT(changed, testing::ElementsAreArray(told));
  }
  // Shapes in longitude and latitude on WGS 84 already are not projected.
  ComPtr<ITable> rows;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"degrees.geojsonl"), &rows)));
  StringArray changed;
  std::int32_t written = 0;
  ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*rows, PathTo(u"again.kml"), {.changed = &changed}, &written)));
  for (const String& told : changed) EXPECT_EQ(told.find(u"projected"), String::npos) << ToUtf8(told);
  EXPECT_EQ(changed.size(), 1u) << "the coordinate that KML writes in fewer figures";
}

TEST_F(FilesTest, ARealThatGdalWritesToAFileOfTextAsAnotherNumberIsToldOf) {
  // GDAL gives a real 15 significant figures in KML, GML and a CSV file that it appends to, 16 in an .xlsx
  // spreadsheet, and 16 decimals in an .ods one, with no way to ask for more; each that reads back as another number
  // is told, as it reads.
  const std::vector<std::string> reals = {"0.12345678901234566", "1e-300", "1.2345678901234568e+17", "-0",
                                          "0.10000000000000002", "2.5"};
  std::string csv = "R\n";
  for (const std::string& real : reals) csv += real + "\n";
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.csv"), csv)));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.csvt"), "Real\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"more.csv"), "R\n1\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"more.csvt"), "Real\n")));
  const struct {
    StringView file, format;
    std::vector<std::string> read;
  } cases[] = {
      {u"r.kml", u"KML", {"0.123456789012346", "1e-300", "1.23456789012346e+17", "-0", "0.1", "2.5"}},
      {u"r.gml", u"GML", {"0.123456789012346", "1e-300", "1.23456789012346e+17", "-0", "0.1", "2.5"}},
      {u"r.xlsx", u"a spreadsheet", {"0.1234567890123457", "1e-300", "1.234567890123457e+17", "-0", "0.1", "2.5"}},
      {u"r.ods", u"a spreadsheet", {"0.1234567890123457", "0", "1.2345678901234568e+17", "-0", "0.1", "2.5"}},
      {u"more.csv",
       u"a CSV file that is appended to",
       {"0.123456789012346", "1e-300", "1.23456789012346e+17", "-0", "0.1", "2.5"}},
  };
  for (const auto& [file, format, read] : cases) {
    SCOPED_TRACE(ToUtf8(file));
    ComPtr<ITable> rows;
    ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.csv"), &rows)));
    StringArray changed;
    std::int32_t written = 0;
    const bool append = file == u"more.csv";
    ASSERT_TRUE(
        Succeeded(gdb::WriteVectorFile(*rows, PathTo(file), {.append = append, .changed = &changed}, &written)));
    rows.Reset();
    StringArray told;
    std::string column = append ? "1" : "";
    for (std::size_t i = 0; i < reals.size(); ++i) {
      column += (column.empty() ? "" : ",") + read[i];
      if (read[i] == reals[i]) continue;
      told.push_back(
          Format(u"Feature %d of \"%s\": the value of \"R\", %s, was written as %s, as GDAL writes it in %s.", i + 1,
                 PathTo(file), FromUtf8(reals[i]), FromUtf8(read[i]), format));
    }
    EXPECT_THAT(changed, testing::ElementsAreArray(told));
    EXPECT_EQ(FileColumn(file, u"R"), column);
  }
  EXPECT_THAT(gdb::TakeReadWarnings(), testing::IsEmpty());
}

TEST_F(FilesTest, ADateThatTheCalendarHasNotIsReadAsNoneWithAWarning) {
  // GDAL keeps such a date, which no date field can hold, and the rest of the row is sound. The field stays one of
  // dates, as a tool that loads the table into one, such as a time window, takes it, and the warning gives the value
  // as the file writes it, also in a CSV file whose types GDAL finds itself.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"dates.csvt"), "Date,Integer\n")));
  const struct {
    StringView file;
    std::string bytes;
    std::string read;
    StringView row;
    StringView written;
  } cases[] = {
      {u"dates.csv", "D,K\n2020-02-28,1\n2020-02-30,2\n", "2020-02-28T00:00:00,null", u"Feature 2", u"2020-02-30"},
      {u"times.csv", "D,K\n2020-02-28 08:00:00,1\n2020-02-30 09:30:00,2\n", "2020-02-28T08:00:00,null", u"Feature 2",
       u"2020-02-30 09:30:00"},
      {u"dates.dbf", DbaseTable('D', 8, {"20200228", "20200230"}), "2020-02-28T00:00:00,null", u"Record 2",
       u"20200230"},
      // Of a value that is not eight digits, GDAL reads the digits it finds as another date. Blanks may only stand
      // before a short year, as in "  210101", which is how year 21 is written.
      {u"letter.dbf", DbaseTable('D', 8, {"  210101", "2021013x"}), "0021-01-01T00:00:00,null", u"Record 2",
       u"2021013x"},
      {u"blanks.dbf", DbaseTable('D', 8, {"   70704", "210101  "}), "0007-07-04T00:00:00,null", u"Record 2",
       u"210101"},
      {u"dates.geojson", R"({"type": "FeatureCollection", "features": [
         {"type": "Feature", "properties": {"D": "2020-02-28"}, "geometry": null},
         {"type": "Feature", "properties": {"D": "2020-02-30"}, "geometry": null}]})",
       "2020-02-28T00:00:00,null", u"Feature 2", u"2020-02-30"},
  };
  for (const auto& [file, bytes, read, row, written] : cases) {
    SCOPED_TRACE(ToUtf8(file));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(file), bytes)));
    EXPECT_EQ(FileColumn(file, u"D"), read);
    const String warning = Concat(row, u" of \"", PathTo(file), u"\": the value of \"D\", \"", written,
                                  u"\", is not a date, and was read as none.");
    EXPECT_THAT(gdb::TakeReadWarnings(), testing::ElementsAre(warning));
  }
}

TEST_F(FilesTest, ANumberThatItsFieldCannotHoldIsReadAsNoneWithAWarning) {
  // SQLite keeps a value of any kind in any column of a GeoPackage, and would read a text as much of it as makes a
  // number and cut a number to fit a smaller field; GDAL keeps a real beyond the range of single-precision numbers.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.csv"), "K,L\n1,a\n2,b\n3,c\n")));
  ComPtr<ITable> rows;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.csv"), &rows)));
  std::int32_t written = 0;
  ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*rows, PathTo(u"numbers.gpkg"), {}, &written)));
  rows.Reset();
  {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(u"numbers.gpkg"), false)));
    ASSERT_TRUE(Succeeded(database.Script(
        "ALTER TABLE numbers ADD small SMALLINT; ALTER TABLE numbers ADD mid MEDIUMINT; ALTER TABLE numbers ADD size "
        "FLOAT; ALTER TABLE numbers ADD count INTEGER; UPDATE numbers SET small = 40000, mid = '12', size = 1e300, "
        "count = '12abc' WHERE rowid = 1; UPDATE numbers SET small = 7.0, mid = 3000000000, size = 'x', count = ' 5 ' "
        "WHERE rowid = 2; UPDATE numbers SET small = 1.5, mid = -7, size = 1e-50, count = 4 WHERE rowid = 3")));
  }
  EXPECT_EQ(FileColumn(u"numbers.gpkg", u"small"), "null,7,null");
  const auto unfit = [&](StringView file, StringView id, StringView field, StringView value, StringView held) {
    return Concat(u"Feature ", id, u" of \"", PathTo(file), u"\": the value of \"", field, u"\", \"", value,
                  u"\", does not fit the field, which holds ", held, u", and was read as none.");
  };
  const StringView file = u"numbers.gpkg";
  EXPECT_THAT(gdb::TakeReadWarnings(),
              testing::ElementsAre(unfit(file, u"1", u"small", u"40000", u"16-bit integers"),
                                   unfit(file, u"1", u"size", u"1e+300", u"single-precision numbers"),
                                   unfit(file, u"1", u"count", u"12abc", u"64-bit integers"),
                                   unfit(file, u"2", u"mid", u"3000000000", u"32-bit integers"),
                                   unfit(file, u"2", u"size", u"x", u"single-precision numbers"),
                                   unfit(file, u"3", u"small", u"1.5", u"16-bit integers"),
                                   Concat(u"Feature 3 of \"", PathTo(file),
                                          u"\": the value of \"size\", \"1e-50\", is too near 0 for the field, which "
                                          u"holds single-precision numbers, and was read as 0.")));
  // A text or a real that is a number the field holds is read as that number.
  for (const auto& [field, values] :
       {std::pair(u"mid", "12,null,-7"), std::pair(u"size", "null,null,0"), std::pair(u"count", "null,5,4")})
    EXPECT_EQ(FileColumn(u"numbers.gpkg", field), values) << ToUtf8(field);
  static_cast<void>(gdb::TakeReadWarnings());

  // One too near 0 for the field is read as 0, and one that it rounds as the nearest that it holds; a text such as 0.1
  // gives the single-precision number that it is the shortest text of as well as the double.
  ASSERT_TRUE(
      Succeeded(WriteFile(PathTo(u"floats.csv"), "F,K\n1e300,1\n2.5,2\n1e-50,3\n16777217,4\n0.1,5\n1e-40,6\n")));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"floats.csvt"), "Real(Float32),Integer\n")));
  EXPECT_EQ(FileColumn(u"floats.csv", u"F"), "null,2.5,0,1.677722E+07,0.1,9.999946E-41");
  EXPECT_THAT(gdb::TakeReadWarnings(),
              testing::ElementsAre(unfit(u"floats.csv", u"1", u"F", u"1e+300", u"single-precision numbers"),
                                   Concat(u"Feature 3 of \"", PathTo(u"floats.csv"),
                                          u"\": the value of \"F\", \"1e-50\", is too near 0 for the field, which "
                                          u"holds single-precision numbers, and was read as 0."),
                                   Concat(u"Feature 4 of \"", PathTo(u"floats.csv"),
                                          u"\": the value of \"F\", \"16777217\", is more precise than the field, "
                                          u"which holds single-precision numbers, and was read as 16777216.")));
}

TEST_F(FilesTest, WhatGdalWarnsOfAsRowsAreReadOrWrittenIsToldNamingTheFile) {
  // A GeoPackage that describes its columns is read by GDAL, which reads a date that is no date as none and warns of
  // the first.
  std::string reals = "K,R\n";
  for (int i = 1; i <= 7; ++i) reals += std::to_string(i) + ",1e300\n";
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.csv"), reals)));
  ComPtr<ITable> rows;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.csv"), &rows)));
  std::int32_t written = 0;
  const String described = PathTo(u"described.gpkg");
  ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*rows, described, {}, &written)));
  {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(described, false)));
    ASSERT_TRUE(Succeeded(database.Script(
        "CREATE TABLE gpkg_data_columns (table_name TEXT, column_name TEXT, name TEXT, title TEXT, description TEXT, "
        "mime_type TEXT, constraint_name TEXT); ALTER TABLE described ADD day DATE; UPDATE described SET day = 'soon' "
        "WHERE rowid = 2; ALTER TABLE described ADD small SMALLINT; UPDATE described SET small = 40000 WHERE rowid = 3;"
        "UPDATE described SET small = 7 WHERE rowid = 4; ALTER TABLE described ADD count INTEGER;"
        "UPDATE described SET count = 'x' WHERE rowid = 5")));
  }
  EXPECT_EQ(FileColumn(u"described.gpkg", u"day"), "null,null,null,null,null,null,null");
  // GDAL keeps an integer beyond the 16-bit range in a SMALLINT, which is read as none as it is without GDAL, and so
  // is a text in an INTEGER, whose field holds 64-bit integers.
  EXPECT_EQ(FileColumn(u"described.gpkg", u"small"), "null,null,null,7,null,null,null");
  EXPECT_THAT(gdb::TakeReadWarnings(),
              testing::ElementsAre(Concat(u"GDAL warned as \"", described,
                                          u"\" was read: Invalid content for record 2 in column day: soon"),
                                   Concat(u"Feature 3 of \"", described,
                                          u"\": the value of \"small\", \"40000\", does not fit the field, which "
                                          u"holds 16-bit integers, and was read as none."),
                                   Concat(u"Feature 5 of \"", described,
                                          u"\": the value of \"count\", \"x\", does not fit the field, which "
                                          u"holds 64-bit integers, and was read as none.")));

  // GDAL warns of a real beyond 2^53 written to a dBASE field without decimals, which may not be the integer meant,
  // the first ten times in a process, so the table is written by a process of its own, whatever ran before in this
  // one; of a file's many such warnings, the first few are told and the rest counted.
  std::string large = "N\n";
  for (int i = 1; i <= 7; ++i) large += std::to_string((std::int64_t{1} << 53) + 2 * i) + "\n";
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"large.csv"), large)));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"large.csvt"), "Real\n")));
  const String table = PathTo(u"large.dbf");
  ASSERT_TRUE(Succeeded(WriteFile(table, DbaseNumbers(20, {"2147483648"}))));
  StringArray told;
  for (int i = 1; i <= 5; ++i) {
    told.push_back(
        Format(u"GDAL warned as \"%s\" was written: Value %d of field N with 0 decimal of feature %d is "
               u"bigger than 2^53. Precision loss likely occurred or going to happen.",
               table, (std::int64_t{1} << 53) + 2 * i, i));
  }
  told.push_back(Concat(u"GDAL gave 2 more warnings as \"", table, u"\" was written."));
  const auto append_in_a_process_of_its_own = [&] {
    StringArray changed;
    HRESULT appended = OpenDataset(PathTo(u"large.csv"), &rows);
    if (SUCCEEDED(appended))
      appended = gdb::WriteVectorFile(*rows, table, {.append = true, .changed = &changed}, &written);
    std::fputs(ToUtf8(SUCCEEDED(appended) ? Join(changed, u"\n") : DescribeFailure(appended)).c_str(), stderr);
    std::_Exit(SUCCEEDED(appended) && changed == told ? 0 : 1);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(append_in_a_process_of_its_own(), testing::ExitedWithCode(0), "");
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
  // The rows are read and counted straight from the file until a filter needs them in the geodatabase.
  std::int32_t count = 0;
  ASSERT_TRUE(Succeeded(lines->RowCount({}, &count)));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ColumnText(*lines, lines->ObjectIdFieldName()), "1,2");
  EXPECT_EQ(ColumnText(*lines, u"big"), "12345678901,1");
  EXPECT_EQ(ForEachRow(*lines, {}, [](IRow& row) { return row.SetValue(3, 5) == S_OK ? row.Store() : E_FAIL; }),
            E_ACCESSDENIED);
  EXPECT_EQ(ColumnText(*lines, lines->ObjectIdFieldName(), {u"ObjectID = 8"}), "2");
  EXPECT_EQ(ColumnText(*lines, u"big"), "12345678901,1");
  EXPECT_EQ(ColumnText(*lines, u"at"), "2030-01-07T08:30:00,null");
  for (const HRESULT write : {lines->Truncate(), lines->Delete(), lines->AddField({u"More"})}) {
    EXPECT_EQ(write, E_ACCESSDENIED);
  }

  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.geojson"), "{ broken")));
  EXPECT_THAT(FileColumn(u"in.geojson", u"big"), testing::StartsWith("Cannot open"));
}

TEST_F(FilesTest, AFileIsReadOnlyAsTheFormatThatItsEndingNames) {
  // GDAL knows this text of XML by its contents alone, in whatever file, and reads it as a table of one row.
  const std::string table = R"(<JCSDataFile><JCSGMLInputTemplate><CollectionElement>c</CollectionElement>
<FeatureElement>f</FeatureElement><GeometryElement>g</GeometryElement><ColumnDefinitions><column><name>Name</name>
<type>STRING</type><valueElement elementName="Name"/><valueLocation position="body"/></column></ColumnDefinitions>
</JCSGMLInputTemplate><c><f><g><gml:Point><gml:coordinates>1,2</gml:coordinates></gml:Point></g><Name>a</Name></f></c>
</JCSDataFile>)";
  for (const StringView file : {u"in.jml", u"in.geojson", u"in.json", u"in.geojsonl", u"in.dbf", u"in.gml"}) {
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(file), table)));
    if (file == u"in.jml")
      EXPECT_EQ(FileColumn(file, u"Name"), "a");
    else
      EXPECT_THAT(FileColumn(file, u"Name"), testing::StartsWith("Cannot open")) << ToUtf8(file);
  }
}

/// Each row as text: its ID, then its values, with a shape's points.
std::vector<std::string> RowsAsText(const FieldDefs& fields, const auto& read) {
  std::vector<std::string> rows;
  EXPECT_TRUE(Succeeded(read(fields, [&](const IRowBuffer& row, ObjectId id) {
    std::string text = std::to_string(id);
    for (std::int32_t i = 1; i < fields.Count(); ++i) {
      const ComPtr<IGeometry> shape = GeometryOf(row.Value(i));
      text += "|" + (shape ? ToUtf8(Format(u"%s", shape->Coordinates().points.size())) + " points from " +
                                 ToUtf8(Format(u"%s %s %s", shape->Coordinates().points.front().x,
                                               shape->Coordinates().points.front().y,
                                               shape->Coordinates().points.front().z))
                           : ToUtf8(row.Value(i).ToText()));
    }
    rows.push_back(text);
    return S_OK;
  })));
  return rows;
}

TEST_F(FilesTest, AGeoPackageOfOneTableReadsWithoutGdalAsGdalReadsIt) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"Name": "Mill", "big": 12345678901, "at": "2030-01-07T08:30:00", "share": 0.25},
     "geometry": {"type": "LineString", "coordinates": [[9, 50, 1], [9.1, 50.1, 2]]}},
    {"type": "Feature", "properties": {"Name": null, "big": 1},
     "geometry": {"type": "MultiLineString", "coordinates": [[[9, 50, 5], [9, 51, 5]], [[9, 52, 5], [9, 53, 5]]]}},
    {"type": "Feature", "properties": {"Name": "Lane", "big": -3}, "geometry": null}]})")));
  ComPtr<ITable> lines;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.geojson"), &lines)));
  std::int32_t written = 0;
  const String plain = PathTo(u"plain.gpkg");
  ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*lines, plain, {}, &written)));
  lines.Reset();
  {
    // Columns of the kinds that other programs write.
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(plain, false)));
    ASSERT_TRUE(Succeeded(database.Script(
        "ALTER TABLE plain ADD small SMALLINT; ALTER TABLE plain ADD flag BOOLEAN; ALTER TABLE plain ADD day DATE;"
        "ALTER TABLE plain ADD code TEXT(5); ALTER TABLE plain ADD count INTEGER; ALTER TABLE plain ADD size FLOAT;"
        "ALTER TABLE plain ADD raw BLOB; UPDATE plain SET small = 7, flag = 1, day = '2031-02-03', code = 'ab',"
        " count = rowid * 10, size = 1.5, raw = x'0102' WHERE rowid = 1; UPDATE plain SET day = 'soon' WHERE rowid = 2")));
  }

  const gdb::FileLibrary& gdal = *LoadFileLibraryTable<gdb::FileLibrary>(gdb::kFileLibraryExport);
  std::vector<gdb::LayerEntry> own_layers;
  std::vector<gdb::LayerEntry> gdal_layers;
  ASSERT_EQ(gdb::ListGeoPackageLayers(plain, &own_layers), S_OK);
  ASSERT_TRUE(Succeeded(gdal.list_layers(plain, &gdal_layers)));
  ASSERT_EQ(own_layers.size(), gdal_layers.size());
  EXPECT_EQ(own_layers[0].name, gdal_layers[0].name);
  EXPECT_EQ(own_layers[0].has_shapes, gdal_layers[0].has_shapes);

  FieldDefs own;
  FieldDefs by_gdal;
  ASSERT_EQ(gdb::ReadGeoPackageFields(plain, u"PLAIN", &own), S_OK);
  ASSERT_TRUE(Succeeded(gdal.read_layer_fields(plain, u"PLAIN", &by_gdal)));
  for (std::int32_t i = 0; i < std::max(own.Count(), by_gdal.Count()); ++i) {
    ASSERT_LT(i, std::min(own.Count(), by_gdal.Count()));
    EXPECT_TRUE(own[i] == by_gdal[i]) << ToUtf8(own[i].name) << " beside " << ToUtf8(by_gdal[i].name);
  }
  const auto own_rows = [&](const FieldDefs& fields, const auto& take) {
    return gdb::ReadGeoPackageRows(plain, {}, fields, take, nullptr);
  };
  const auto gdal_rows = [&](const FieldDefs& fields, const auto& take) {
    return gdal.read_layer_rows(plain, {}, fields, take, nullptr);
  };
  EXPECT_EQ(RowsAsText(own, own_rows), RowsAsText(by_gdal, gdal_rows));

  // What the reader does not know, GDAL reads.
  const std::pair<StringView, std::string> others[] = {
      {u"two.gpkg", "CREATE TABLE second (fid INTEGER PRIMARY KEY); INSERT INTO gpkg_contents (table_name, data_type, "
                    "identifier) VALUES ('second', 'attributes', 'second')"},
      {u"typed.gpkg", "ALTER TABLE plain ADD doc JSON"},
      {u"curved.gpkg", "UPDATE gpkg_geometry_columns SET geometry_type_name = 'CURVE'"},
  };
  for (const auto& [name, change] : others) {
    std::string bytes;
    ASSERT_TRUE(Succeeded(ReadFile(plain, &bytes)));
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(name), bytes)));
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(name), false)));
    ASSERT_TRUE(Succeeded(database.Script(change)));
    FieldDefs fields;
    EXPECT_EQ(gdb::ReadGeoPackageFields(PathTo(name), {}, &fields), S_FALSE) << ToUtf8(name);
    std::vector<gdb::LayerEntry> layers;
    EXPECT_EQ(gdb::ListGeoPackageLayers(PathTo(name), &layers), S_FALSE) << ToUtf8(name);
    EXPECT_TRUE(layers.empty()) << ToUtf8(name);
  }
  // A file of two tables lists both, as GDAL reads them, where the list once held only the last.
  std::vector<gdb::LayerEntry> layers;
  EXPECT_EQ(gdb::ListGeoPackageLayers(PathTo(u"two.gpkg"), &layers), S_FALSE);
  ASSERT_TRUE(Succeeded(gdb::ListLayers(PathTo(u"two.gpkg"), &layers)));
  EXPECT_EQ(layers.size(), 2);
  FieldDefs fields;
  EXPECT_EQ(gdb::ReadGeoPackageFields(PathTo(u"in.geojson"), {}, &fields), S_FALSE);
  layers.clear();
  EXPECT_EQ(gdb::ListGeoPackageLayers(PathTo(u"in.geojson"), &layers), S_FALSE);
  EXPECT_TRUE(layers.empty());
  EXPECT_EQ(gdb::ReadGeoPackageFields(plain, u"other", &fields), S_FALSE);
}

// The reader decodes rows a batch ahead of its caller, so order, failures and an early stop must come through as if it
// read each row when asked.
TEST_F(FilesTest, AGeoPackageReadsInOrderAndStopsAtADamagedRowOrWhenTheCallerStops) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"Name": "S1"},
     "geometry": {"type": "LineString", "coordinates": [[9, 50], [9, 51]]}}]})")));
  ComPtr<ITable> lines;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.geojson"), &lines)));
  std::int32_t written = 0;
  const String plain = PathTo(u"plain.gpkg");
  ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*lines, plain, {}, &written)));
  lines.Reset();
  const auto change = [&](const std::string& sql) {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(plain, false)));
    ASSERT_TRUE(Succeeded(database.Script(sql)));
  };
  constexpr int kRows = 3000;
  change("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
         ") INSERT INTO plain (ObjectID, geom, Name) SELECT i, (SELECT geom FROM plain WHERE ObjectID = 1), 'S' || i "
         "FROM n ORDER BY i DESC");

  FieldDefs fields;
  ASSERT_EQ(gdb::ReadGeoPackageFields(plain, {}, &fields), S_OK);
  const std::int32_t name = fields.Find(u"Name");
  std::vector<ObjectId> ids;
  const auto read = [&](int stop_at) {
    ids.clear();
    return gdb::ReadGeoPackageRows(
        plain, {}, fields,
        [&](const IRowBuffer& row, ObjectId id) {
          if (row.Text(name) != Format(u"S%d", id) || !row.Geometry()) return Failure(E_FAIL, u"a value is wrong");
          ids.push_back(id);
          return std::ssize(ids) == stop_at ? E_ABORT : S_OK;
        },
        nullptr);
  };
  ASSERT_TRUE(Succeeded(read(0)));
  ASSERT_EQ(ids.size(), kRows);
  EXPECT_TRUE(std::ranges::is_sorted(ids));

  EXPECT_EQ(read(5), E_ABORT);
  EXPECT_EQ(ids.size(), 5);

  change("UPDATE plain SET geom = x'4750' WHERE ObjectID = 2500");
  const HRESULT damaged = read(0);
  EXPECT_THAT(ToUtf8(DescribeFailure(damaged)), testing::StartsWith("Cannot read feature 2500 of"));
  EXPECT_EQ(ids.size(), 2499);
}

// A GeoPackage that another program wrote may hold values that change as they are read. Read without GDAL, each change
// is told as GDAL's reading tells it, feature for feature, and the values read are the same.
TEST_F(FilesTest, AGeoPackageTellsOfWhatChangesAsItIsReadAsGdalsReadingDoes) {
  struct Case {
    const char* column;
    const char* stored;
    std::u16string_view note;  ///< Empty where nothing is told.
  };
  const Case cases[] = {
      {"at", "'2030-01-07T08:30:00.000+01:00'",
       u"the time of \"at\" is given at UTC+01:00, and was read as the time of day it gives, without the offset."},
      {"at", "'2030-01-07T08:30:00-05:30'",
       u"the time of \"at\" is given at UTC-05:30, and was read as the time of day it gives, without the offset."},
      {"at", "'2030-01-07T08:30:00+00:15'",
       u"the time of \"at\" is given at UTC+00:15, and was read as the time of day it gives, without the offset."},
      {"at", "'2030-01-07T08:30:00Z'", {}},
      {"at", "'2030-01-07T08:30:60Z'", u"the time of \"at\" falls in a 60th second, and was read as 59.999 seconds."},
      {"day", "'2030-01-07T08:30:00+01:00'",
       u"the time of \"day\" is given at UTC+01:00, and was read as the time of day it gives, without the offset."},
      {"big", "9007199254740993",
       u"the value of \"big\", 9007199254740993, lies beyond 2^53, where double-precision numbers do not hold every "
       u"integer, so the field is read as text."},
      {"big", "9007199254740995", {}},
      {"wide", "-9223372036854775808",
       u"the value of \"wide\", -9223372036854775808, lies beyond 2^53, where double-precision numbers do not hold "
       u"every "
       u"integer, so the field is read as text."},
      {"share", "1e300",
       u"the value of \"share\", \"1e+300\", does not fit the field, which holds single-precision "
       u"numbers, and was read as none."},
      // What GDAL would read as another number or text, as 1 for 1.5, without a word.
      {"mid", "2147483648",
       u"the value of \"mid\", \"2147483648\", does not fit the field, which holds 32-bit "
       u"integers, and was read as none."},
      {"mid", "1.5",
       u"the value of \"mid\", \"1.5\", does not fit the field, which holds 32-bit integers, and was "
       u"read as none."},
      {"mid", "'7'", {}},
      {"real", "'abc'",
       u"the value of \"real\", \"abc\", does not fit the field, which holds double-precision "
       u"numbers, and was read as none."},
      {"label", "CAST(x'610062' AS TEXT)", {}},
      // Both readings read a time to the nearest millisecond, which may be in the next second or day, and tell of it
      // wherever it is given to a fraction of one.
      {"at", "'2030-01-07T08:30:00.1234Z'",
       u"the time of \"at\" is given to a fraction of a millisecond, and was read to the nearest one, as "
       u"2030-01-07T08:30:00.123."},
      {"at", "'2030-01-07T08:30:00.000001'",
       u"the time of \"at\" is given to a fraction of a millisecond, and was read to the nearest one, as "
       u"2030-01-07T08:30:00.000."},
      {"at", "'2030-01-07T08:30:00.999999Z'",
       u"the time of \"at\" is given to a fraction of a millisecond, and was read to the nearest one, as "
       u"2030-01-07T08:30:01.000."},
      {"at", "'2030-01-07T23:59:59.9999999Z'",
       u"the time of \"at\" is given to a fraction of a millisecond, and was read to the nearest one, as "
       u"2030-01-08T00:00:00.000."},
      {"at", "'2030-01-07T08:30:00.123000Z'", {}},
  };
  std::string features;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    features += std::string(i ? "," : "") +
                R"({"type": "Feature", "properties": {"at": "2030-01-07T08:30:00"},
                     "geometry": {"type": "LineString", "coordinates": [[9, 50, 1], [9.1, 50.1, 2]]}})";
  }
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.geojson"), R"({"type": "FeatureCollection", "features": [)" + features + "]}")));
  ComPtr<ITable> lines;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.geojson"), &lines)));
  std::int32_t written = 0;
  const String plain = PathTo(u"plain.gpkg");
  ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*lines, plain, {}, &written)));
  lines.Reset();
  const auto change = [&](const std::string& sql) {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(plain, false)));
    ASSERT_TRUE(Succeeded(database.Script(sql)));
  };
  change("ALTER TABLE plain ADD day DATE; ALTER TABLE plain ADD big INTEGER; ALTER TABLE plain ADD wide INTEGER;"
         "ALTER TABLE plain ADD share FLOAT; ALTER TABLE plain ADD mid MEDIUMINT; ALTER TABLE plain ADD real DOUBLE;"
         "ALTER TABLE plain ADD label TEXT");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    change(ToUtf8(Format(u"UPDATE plain SET %s = %s WHERE ObjectID = %d", FromUtf8(cases[i].column),
                         FromUtf8(cases[i].stored), i + 1)));
  }

  const gdb::FileLibrary& gdal = *LoadFileLibraryTable<gdb::FileLibrary>(gdb::kFileLibraryExport);
  // What each reading tells of each feature, without GDAL's own words.
  const auto read = [&](bool by_gdal, std::vector<std::string>* rows) {
    FieldDefs fields;
    EXPECT_TRUE(Succeeded(by_gdal ? gdal.read_layer_fields(plain, {}, &fields)
                                  : gdb::ReadGeoPackageFields(plain, {}, &fields)));
    StringArray changed;
    *rows = RowsAsText(fields, [&](const FieldDefs& defs, const auto& take) {
      return by_gdal ? gdal.read_layer_rows(plain, {}, defs, take, &changed)
                     : gdb::ReadGeoPackageRows(plain, {}, defs, take, &changed);
    });
    std::erase_if(changed, [](const String& note) { return note.starts_with(u"GDAL"); });
    return changed;
  };
  const auto expected = [&](std::u16string_view shapes) {
    StringArray notes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      if (shapes.empty() && !cases[i].note.empty())
        notes.push_back(Format(u"Feature %d of \"%s\": %s", i + 1, plain, cases[i].note));
      if (!shapes.empty()) notes.push_back(Format(u"Feature %d of \"%s\": %s", i + 1, plain, shapes));
    }
    return notes;
  };
  std::vector<std::string> own_rows, gdal_rows;
  for (const bool by_gdal : {false, true})
    EXPECT_THAT(read(by_gdal, by_gdal ? &gdal_rows : &own_rows), testing::UnorderedElementsAreArray(expected({})))
        << (by_gdal ? "read by GDAL" : "read without GDAL");
  EXPECT_EQ(own_rows, gdal_rows);
  EXPECT_THAT(own_rows[4], testing::HasSubstr("|2030-01-07T08:30:59.999|"));
  EXPECT_THAT(own_rows[12], testing::HasSubstr("|7|"));
  EXPECT_THAT(own_rows[14], testing::EndsWith(std::string("|a\0b", 4)));
  EXPECT_THAT(own_rows[17], testing::HasSubstr("|2030-01-07T08:30:01|"));
  EXPECT_THAT(own_rows[18], testing::HasSubstr("|2030-01-08T00:00:00|"));

  // Heights of shapes in a table whose shapes have none are left out, with a word.
  change("UPDATE plain SET at = '2030-01-07T08:30:00', day = NULL, big = NULL, wide = NULL, share = NULL, mid = NULL, "
         "real = NULL, label = NULL; UPDATE gpkg_geometry_columns SET z = 0");
  for (const bool by_gdal : {false, true}) {
    EXPECT_THAT(read(by_gdal, by_gdal ? &gdal_rows : &own_rows),
                testing::UnorderedElementsAreArray(expected(
                    u"its shape has heights (z), which the shapes of the table do not have, so they were left out.")))
        << (by_gdal ? "read by GDAL" : "read without GDAL");
  }
  EXPECT_EQ(own_rows, gdal_rows);
  EXPECT_THAT(own_rows[0], testing::HasSubstr("2 points from 9 50 0"));

  // An empty shape, LINESTRING EMPTY as another program stores it, is read as none, told once for the field.
  change(
      "UPDATE gpkg_geometry_columns SET z = 1; UPDATE plain SET geom = x'47500011' || substr(geom, 5, 4) || "
      "x'010200000000000000' WHERE ObjectID IN (3, 5, 9)");
  for (const bool by_gdal : {false, true}) {
    EXPECT_THAT(read(by_gdal, by_gdal ? &gdal_rows : &own_rows),
                testing::ElementsAre(Format(u"Feature 3 of \"%s\": the shape of \"Shape\" is empty, and was read as "
                                            u"none. So were 2 more of the field.",
                                            plain)))
        << (by_gdal ? "read by GDAL" : "read without GDAL");
  }
  EXPECT_EQ(own_rows, gdal_rows);
}

// SQLite keeps whatever another program put in a file, as SQLite keeps it, which need not be UTF-8 text or a date.
TEST_F(FilesTest, AGeoPackageWarnsOfTextsThatAreNotUtf8AndOfDatesThatCannotBeRead) {
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"in.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"Name": "a", "When": "2030-01-07T08:30:00"}, "geometry": null},
    {"type": "Feature", "properties": {"Name": "b", "When": "2030-01-08T08:30:00"}, "geometry": null},
    {"type": "Feature", "properties": {"Name": "c", "When": null}, "geometry": null}]})")));
  ComPtr<ITable> table;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"in.geojson"), &table)));
  const String plain = PathTo(u"plain.gpkg");
  std::int32_t written = 0;
  ASSERT_TRUE(Succeeded(gdb::WriteVectorFile(*table, plain, {}, &written)));
  table.Reset();
  {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(plain, false)));
    ASSERT_TRUE(
        Succeeded(database.Script("UPDATE plain SET Name = CAST(x'61ff62' AS TEXT) WHERE Name = 'a';"
                                  "UPDATE plain SET Name = 'b ' || char(65533), \"When\" = 'soon' "
                                  "WHERE Name = 'b'")));
  }
  FieldDefs fields;
  ASSERT_TRUE(Succeeded(gdb::ReadLayerFields(plain, {}, &fields)));
  StringArray changed;
  std::string names;
  ASSERT_TRUE(Succeeded(gdb::ReadLayerRows(
      plain, {}, fields,
      [&](const IRowBuffer& row, ObjectId) {
        names += ToUtf8(row.Text(fields.Find(u"Name"))) + ",";
        return S_OK;
      },
      &changed)));
  EXPECT_EQ(names,
            "a\xef\xbf\xbd"
            "b,b \xef\xbf\xbd,c,");
  EXPECT_THAT(changed, testing::ElementsAre(Concat(u"Feature 1 of \"", plain,
                                                   u"\": the text of \"Name\" holds bytes that are not UTF-8, "
                                                   u"which were read as the replacement character U+FFFD."),
                                            Concat(u"Feature 2 of \"", plain,
                                                   u"\": the value of \"When\", \"soon\", is not a date, "
                                                   u"and was read as none.")));
}

}  // namespace
}  // namespace trellion
