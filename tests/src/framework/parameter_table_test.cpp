/*
 * Checks that a table of tool parameters survives packing. kRows is written with the row builders,
 * Packed turns it into a ParameterTable, and table[i] unpacks a row again, which is then compared
 * with the written one field by field. A new field of ParameterRow needs a check of its own here,
 * as nothing compares two rows as a whole.
 */
#include "src/framework/parameter_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace trellion {
namespace {

constexpr Keywords<int> kSpeeds = {{u"SLOW", 1}, {u"FAST", 2}, {u"FASTEST", 3}};
// The two entries differ in both id and text, so one that lands in the place of the other is
// noticed.
constexpr Text kTitle{17, u"Title"};
constexpr Text kGroup{18, u"Group"};

// Every part of a row that holds a text or a list, beside rows that hold none, so that a text that lands in the wrong
// place or a list cut short or run into the next row's shows.
constexpr ParameterRow kRows[] = {
    Required(u"in_lines", kTitle, Type::FeatureLayer).Shapes({GeometryType::Polyline, GeometryType::Polygon}),
    Choice(u"speed", kGroup, kSpeeds, u"FAST").In(kTitle),
    Optional(u"rules", kTitle, Type::ValueTable).Columns({{kGroup}, {kTitle, Type::Long}}).DependsOn({u"in_lines"}),
    Derived(u"out", Text{}, Type::Table),
    Optional(u"template", kGroup, Type::File).Extensions({u"xml", u"json"}).FromEnvironment(u"workspace").List(),
    Switch(u"append", kTitle, {u"APPEND", u"CLEAR"}, true).Between(0, 5).Or(Type::Long).GeodatabaseOnly().Disabled(),
    Optional(u"field", kTitle, Type::Field).FieldTypes({FieldType::Short, FieldType::Double}),
};

// The views point at the characters of the list's texts without copying them, so they are good
// only while those texts live.
std::vector<StringView> Texts(const auto& list) { return {list.begin(), list.end()}; }

void ExpectSameEntry(Text unpacked, Text written) {
  EXPECT_EQ(unpacked.id, written.id);
  // Going through StringView compares the characters and not the place where they are stored.
  EXPECT_EQ(StringView(unpacked.english), StringView(written.english));
}

TEST(ParameterTable, UnpacksEachRowAsItWasWritten) {
  const ParameterTable table = Packed<kRows>;
  // This has to stop the test on a mismatch, because the loop indexes kRows by the table's size.
  ASSERT_EQ(table.size(), std::size(kRows));
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(ToUtf8(kRows[i].name));
    const ParameterRow row = table[i];
    const ParameterRow& written = kRows[i];
    EXPECT_EQ(row.name, written.name);
    ExpectSameEntry(row.display_name, written.display_name);
    EXPECT_EQ(row.type, written.type);
    EXPECT_EQ(row.kind, written.kind);
    EXPECT_EQ(row.direction, written.direction);
    EXPECT_EQ(row.default_text, written.default_text);
    // Either both rows have a category or neither has, which must be settled before the two are
    // dereferenced.
    ASSERT_EQ(row.category.has_value(), written.category.has_value());
    if (row.category) ExpectSameEntry(*row.category, *written.category);
    EXPECT_EQ(row.other_type, written.other_type);
    EXPECT_EQ(row.is_list, written.is_list);
    EXPECT_EQ(row.enabled, written.enabled);
    // Equal counts are required first, since the loop runs to the unpacked count and would read
    // past the written columns if that were larger.
    ASSERT_EQ(row.columns.end() - row.columns.begin(), written.columns.end() - written.columns.begin());
    for (std::size_t c = 0; c < static_cast<std::size_t>(row.columns.end() - row.columns.begin()); ++c) {
      ExpectSameEntry(row.columns.begin()[c].title, written.columns.begin()[c].title);
      EXPECT_EQ(row.columns.begin()[c].type, written.columns.begin()[c].type);
    }
    EXPECT_EQ(Texts(row.dependencies), Texts(written.dependencies));
    EXPECT_EQ(row.environment, written.environment);
    EXPECT_EQ(Texts(row.keywords), Texts(written.keywords));
    EXPECT_EQ(row.range, written.range);
    EXPECT_EQ(Texts(row.extensions), Texts(written.extensions));
    EXPECT_EQ(std::vector(row.geometry_types.begin(), row.geometry_types.end()),
              std::vector(written.geometry_types.begin(), written.geometry_types.end()));
    EXPECT_EQ(std::vector(row.field_types.begin(), row.field_types.end()),
              std::vector(written.field_types.begin(), written.field_types.end()));
    EXPECT_EQ(row.geodatabase_only, written.geodatabase_only);
  }
}

}  // namespace
}  // namespace trellion
