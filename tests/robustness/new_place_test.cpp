#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "host/api/catalog.h"
#include "platform/format.h"
#include "tests/support/command_process.h"

namespace trellion {
namespace {

namespace fs = std::filesystem;

struct Place {
  friend std::ostream& operator<<(std::ostream& out, const Place& place) { return out << place.kind; }

  const char* kind;
  String target;
  String made;  ///< The outermost of what a copy to the target makes.
  bool in_folder = false;  ///< Whether the target's folder stands, and only its files are made.
};

/// A copy to a place that does not exist yet, long enough to be interrupted anywhere.
class NewPlace : public testing::TestWithParam<Place> {
 protected:
  NewPlace() {
    std::string features;
    for (int i = 0; i < kLines; ++i) {
      const double x = 9 + i * 1e-5;
      features +=
          ToUtf8(Format(uR"({"type": "Feature", "properties": {"Name": "L%d", "Minutes": 0.5}, "geometry": {"type":
          "LineString", "coordinates": [[%.5f, 50], [%.5f, 50.001]]}},)",
                        i, x, x));
    }
    features.pop_back();
    host_.Write(u"lines.geojson", R"({"type": "FeatureCollection", "features": [)" + features + "]}");
    if (GetParam().in_folder) {
      EXPECT_EQ(CreateFolders(Folder()), S_OK);
    }
  }

  StringArray Command(const char16_t* option = nullptr) const {
    StringArray command = {u"copy", u"lines.geojson", GetParam().target};
    if (option) command.push_back(option);
    return command;
  }

  /// Where the scratch folders of a copy lie.
  String Folder() const { return String(ParentPath(host_.Path(GetParam().made))); }

  /// The rows of the target; -1 when there is no such table.
  std::int32_t Rows() const {
    ComPtr<ITable> table;
    std::int32_t rows = -1;
    if (FAILED(OpenDataset(host_.Path(GetParam().target), &table)) || FAILED(table->RowCount({}, &rows))) rows = -1;
    ClearErrorInfo();
    return rows;
  }

  bool IsMade() const { return PathExists(host_.Path(GetParam().made)); }

  /// With the companions of a file in a folder that stands.
  void Remove() const {
    if (!GetParam().in_folder) {
      ASSERT_TRUE(SUCCEEDED(RemovePath(host_.Path(GetParam().made))));
      return;
    }
    for (const auto& entry : fs::directory_iterator(ToUtf8(Folder()))) {
      if (entry.path().stem() == fs::path(ToUtf8(GetParam().made)).stem()) fs::remove(entry.path());
    }
  }

  int Leftovers() const { return ScratchLeftovers(Folder()); }

  static constexpr int kLines = 15'000;
  TestHost host_;
};

TEST_P(NewPlace, AppearsWholeOnceTheCopyHasSucceededAndNeverBefore) {
  const auto start = std::chrono::steady_clock::now();
  const CommandResult copied = RunTrellion(host_, Command());
  const auto duration = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(copied.status, 0) << copied;
  EXPECT_THAT(copied.out, testing::HasSubstr("target=" + ToUtf8(AbsolutePath(host_.Path(GetParam().target)))));
  EXPECT_EQ(Rows(), kLines);

  for (int tenths = 1; tenths < 10; ++tenths) {
    Remove();
    const int signal = std::array{SIGINT, SIGKILL, SIGTERM, SIGHUP}[tenths % 4];
    CommandProcess process(host_, Command());
    std::this_thread::sleep_for(duration * tenths / 10);
    process.Signal(signal);
    const CommandResult result = process.Wait();
    SCOPED_TRACE(testing::Message() << strsignal(signal) << " after " << tenths << " tenths");
    // A kill may fall after the place has been renamed and before the command ends, as its last word is said.
    if (IsMade()) {
      EXPECT_EQ(Rows(), kLines);
      EXPECT_TRUE(result.status == 0 || signal == SIGKILL) << result;
    } else {
      EXPECT_EQ(result.status, 128 + signal) << result;
    }
  }

  // What killed copies left under scratch names goes once the next copy makes its own.
  Remove();
  const CommandResult again = RunTrellion(host_, Command());
  ASSERT_EQ(again.status, 0) << again;
  EXPECT_EQ(Leftovers(), 0);

  // One of two copies at once to the same new place makes it, and the other finds it made.
  Remove();
  CommandProcess first(host_, Command()), second(host_, Command());
  std::array results{first.Wait(), second.Wait()};
  std::ranges::sort(results, {}, &CommandResult::status);
  EXPECT_EQ(results[0].status, 0) << results[0];
  EXPECT_EQ(results[1].status, 1) << results[1];
  EXPECT_THAT(results[1].err, testing::HasSubstr("already exists. Use --overwrite"));
  EXPECT_EQ(Rows(), kLines);
  EXPECT_EQ(Leftovers(), 0);

  // With leave to overwrite, one replaces the other whole.
  Remove();
  CommandProcess replacing(host_, Command(u"--overwrite")), replaced(host_, Command(u"--overwrite"));
  EXPECT_EQ(replacing.Wait().status, 0);
  EXPECT_EQ(replaced.Wait().status, 0);
  EXPECT_EQ(Rows(), kLines);

  // Of two appends at once, the one that finds the place made adds to what the other made.
  Remove();
  CommandProcess adding(host_, Command(u"--append")), added(host_, Command(u"--append"));
  EXPECT_EQ(adding.Wait().status, 0);
  EXPECT_EQ(added.Wait().status, 0);
  EXPECT_EQ(Rows(), 2 * kLines);
  EXPECT_EQ(Leftovers(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, NewPlace,
    testing::Values(Place{"Geodatabase", u"new.gdb/Transport/Lines", u"new.gdb"},
                    Place{"FoldersOfAShapefile", u"a/b/lines.shp", u"a"},
                    Place{"FolderOfAFile", u"c/lines.geojson", u"c"},
                    Place{"ShapefileInAFolderThatStands", u"d/lines.shp", u"d/lines.shp", true},
                    Place{"FileInAFolderThatStands", u"e/lines.geojson", u"e/lines.geojson", true},
                    Place{"GeoPackageInAFolderThatStands", u"f/lines.gpkg", u"f/lines.gpkg", true}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace trellion
