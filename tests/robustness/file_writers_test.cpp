/*
 * Runs the copy command as processes of its own against one target file and checks that writers at
 * the same time neither lose rows nor leave scratch files behind. The fixture writes the source
 * and makes a first plain copy, so each test starts with kPoints rows in the target. Row counts
 * are read in the test's own process, between the commands.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/api/catalog.h"
#include "platform/format.h"
#include "platform/write_wait.h"
#include "tests/support/command_process.h"

namespace trellion {
namespace {

using testing::HasSubstr;

/// Copies to a file that a write rewrites whole, in a folder that stands, by the file's ending.
class FileWriters : public testing::TestWithParam<const char16_t*> {
 protected:
  FileWriters() : target_(Format(u"out/x.%s", GetParam())) {
    StringArray features;
    for (int i = 0; i < kPoints; ++i)
      features.push_back(Format(uR"({"type": "Feature", "properties": {"Name": "Stop %d", "Rank": %d},
          "geometry": {"type": "Point", "coordinates": [%.5f, 50]}})",
                                i, i, 9 + i * 0.00001));
    host_.Write(u"stops.geojson",
                R"({"type": "FeatureCollection", "features": [)" + ToUtf8(Join(features, u",")) + "]}");
    EXPECT_EQ(RunTrellion(host_, Command(nullptr)).status, 0);
  }

  // A null option gives the plain copy that the constructor makes first.
  StringArray Command(const char16_t* option) const {
    StringArray command = {u"copy", u"stops.geojson", target_};
    if (option) command.push_back(option);
    return command;
  }

  /// The rows of the target; -1 when it cannot be read.
  std::int32_t Rows() const {
    ComPtr<ITable> table;
    std::int32_t rows = -1;
    // A count that fails may have set the number already, so it is put back to -1.
    if (FAILED(OpenDataset(host_.Path(target_), &table)) || FAILED(table->RowCount({}, &rows))) rows = -1;
    // Error information outlasts the call that set it, so it is cleared before the next check.
    ClearErrorInfo();
    return rows;
  }

  int Leftovers() const { return ScratchLeftovers(host_.Path(u"out")); }

  static constexpr int kPoints = 4000;
  const String target_;
  TestHost host_;
};

TEST_P(FileWriters, TwoWritersAtOnceKeepEveryRowThatTheyReport) {
  std::int32_t expected = kPoints;
  for (int round = 0; round < 3; ++round) {
    // Both are made before either is waited for, so that their writes can overlap.
    CommandProcess first(host_, Command(u"--append")), second(host_, Command(u"--append"));
    for (const CommandResult& result : {first.Wait(), second.Wait()}) {
      EXPECT_TRUE(result.status == 0 || result.err.find("Another program") != std::string::npos) << result;
      // Only a writer that reports success adds to the sum: a refused one must have added no rows,
      // and a successful one all of its own.
      if (result.status == 0) expected += kPoints;
    }
    EXPECT_EQ(Rows(), expected) << "round " << round;
  }
  // The first copy and two appends in each of three rounds make 1 + 6 = 7 times the points, so
  // none may have been refused.
  EXPECT_EQ(expected, 7 * kPoints) << "A writer waits for the other, for as long as the setting allows.";

  // An overwrite and an append at once come one after the other: the append adds to the new file, or the overwrite
  // replaces what the append made, and never does the append's old rows replace the overwrite's.
  CommandProcess replacing(host_, Command(u"--overwrite")), adding(host_, Command(u"--append"));
  EXPECT_EQ(replacing.Wait().status, 0);
  EXPECT_EQ(adding.Wait().status, 0);
  // 4000 rows if the overwrite came last, 8000 if the append did.
  EXPECT_THAT(Rows(), testing::AnyOf(kPoints, 2 * kPoints));
  EXPECT_EQ(Leftovers(), 0);
}

TEST_P(FileWriters, AWriterWaitsForAnotherInTheFolderAsLongAsTheSettingSaysThenFailsClearly) {
  // The test itself holds the folder's lock, so both commands must run out their wait.
  FolderWriteLock other;
  ASSERT_EQ(other.Acquire(host_.Path(u"out")), S_OK);
  setenv("TRELLION_WRITE_WAIT", "1.5", 1);
  const CommandResult appended = RunTrellion(host_, Command(u"--append"));
  const CommandResult replaced = RunTrellion(host_, Command(u"--overwrite"));
  unsetenv("TRELLION_WRITE_WAIT");
  for (const CommandResult& refused : {appended, replaced}) {
    EXPECT_EQ(refused.status, 1) << refused;
    EXPECT_THAT(refused.err, HasSubstr("Waiting for another program to finish writing"));
    EXPECT_THAT(refused.err, HasSubstr(", for at most 1.5 seconds.")) << "The notice gives the setting as it is.";
    EXPECT_THAT(refused.err, HasSubstr("\", and this command gave up after waiting 1.5 seconds for it, as "
                                       "TRELLION_WRITE_WAIT sets."));
  }
  // The refused overwrite must not have emptied or replaced the target either.
  EXPECT_EQ(Rows(), kPoints);
  EXPECT_EQ(Leftovers(), 0);

  other.Release();
  // The same append succeeds once the lock is free, which shows that the lock alone stood in its
  // way.
  EXPECT_EQ(RunTrellion(host_, Command(u"--append")).status, 0);
  EXPECT_EQ(Rows(), 2 * kPoints);
}

// The value is both the ending of the target file and the name of the test.
INSTANTIATE_TEST_SUITE_P(Formats, FileWriters, testing::Values(u"geojson", u"gpkg", u"csv"),
                         [](const auto& info) { return ToUtf8(info.param); });

}  // namespace
}  // namespace trellion
