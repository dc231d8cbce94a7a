#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/api/catalog.h"
#include "platform/files.h"

namespace trellion {

/// Succeeds for a result that is no failure, and otherwise shows the failure's text.
testing::AssertionResult Succeeded(HRESULT result);

ComPtr<ISpatialReference> Epsg(std::int32_t code);

/// Inserts rows that each give the editable fields' values, in order.
HRESULT InsertRows(ITable& table, const std::vector<std::vector<Variant>>& rows);

/// The values of one field as text, such as "a,b,c", or the text of the failure to read them.
std::string ColumnText(ITable& table, StringView field, const QueryFilter& filter = {});

/// A running host, and an empty geodatabase in a temporary folder.
class GeodatabaseTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  String PathTo(StringView name) const { return JoinPath(folder_.Path(), name); }

  /// A new table with the text field Name, and a row for each name.
  static ComPtr<ITable> MakeNames(IDatasetContainer& container, StringView table, const StringArray& names);

  ScratchFolder folder_;
  ComPtr<IWorkspace> workspace_;  ///< "city.gdb"
};

}  // namespace trellion
