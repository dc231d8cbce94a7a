#include "tests/support/sample_tables.h"

#include "host/geodatabase/field_values.h"
#include "host/geodatabase/files/file_stores.h"
#include "host/host.h"

namespace trellion {

testing::AssertionResult Succeeded(HRESULT result) {
  if (SUCCEEDED(result)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << ToUtf8(DescribeFailure(result));
}

ComPtr<ISpatialReference> Epsg(std::int32_t code) {
  ComPtr<ISpatialReference> reference;
  EXPECT_TRUE(Succeeded(StartHost()));
  EXPECT_TRUE(Succeeded(SpatialReferenceFromId(code, &reference)));
  return reference;
}

HRESULT InsertRows(ITable& table, const std::vector<std::vector<Variant>>& rows) {
  ComPtr<IInsertCursor> cursor;
  RETURN_IF_FAILED(table.OpenInsertCursor(&cursor));
  for (const std::vector<Variant>& values : rows) {
    const ComPtr<IRowBuffer> buffer = table.CreateRowBuffer();
    auto value = values.begin();
    for (std::int32_t i = 0; i < buffer->Fields().Count() && value != values.end(); ++i) {
      if (buffer->Fields()[i].editable) RETURN_IF_FAILED(buffer->SetValue(i, *value++));
    }
    RETURN_IF_FAILED(cursor->Insert(*buffer));
  }
  return cursor->Flush();
}

std::string ColumnText(ITable& table, StringView field, const QueryFilter& filter) {
  const std::int32_t index = table.FindField(field);
  if (index == kNoField) return "no field " + ToUtf8(field);
  StringArray texts;
  const HRESULT result = ForEachRow(table, filter, [&](const IRow& row) {
    texts.push_back(row.IsNull(index) ? u"null" : row.Text(index));
    return S_OK;
  });
  return ToUtf8(SUCCEEDED(result) ? Join(texts, u",") : DescribeFailure(result));
}

void GeodatabaseTest::SetUp() {
  ASSERT_TRUE(Succeeded(StartHost()));
  ASSERT_TRUE(Succeeded(CreateGeodatabase(PathTo(u"city.gdb"), &workspace_)));
}

// The warnings of values stored otherwise, and of values that changed as a file was read, wait for the command that
// wrote or read them to tell them, and a test is no command: what one test leaves there would be told as the next
// test's.
void GeodatabaseTest::TearDown() {
  gdb::TakeNotANumberWarnings();
  static_cast<void>(gdb::TakeReadWarnings());
}

ComPtr<ITable> GeodatabaseTest::MakeNames(IDatasetContainer& container, StringView name, const StringArray& names) {
  ComPtr<ITable> table;
  EXPECT_TRUE(Succeeded(container.CreateTable(name, {{u"Name", FieldType::Text}}, &table)));
  std::vector<std::vector<Variant>> rows;
  for (const String& text : names) rows.push_back({text});
  EXPECT_TRUE(table && Succeeded(InsertRows(*table, rows)));
  return table;
}

}  // namespace trellion
