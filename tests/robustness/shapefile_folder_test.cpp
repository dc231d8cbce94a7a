#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/format.h"
#include "platform/write_wait.h"
#include "tests/support/command_process.h"

namespace trellion {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

/// The records that each file of a shapefile holds, read from the headers: a torn shapefile has files that disagree.
struct Records {
  friend bool operator==(const Records&, const Records&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Records& records) {
    return out << "shx " << records.index << ", dbf " << records.table;
  }

  std::int64_t index = -1;
  std::int64_t table = -1;
};

class ShapefileFolder : public testing::Test {
 protected:
  ShapefileFolder() {
    host_.options.workspace = host_.Path(u"ws");
    StringArray features;
    for (int i = 0; i < kPoints; ++i)
      features.push_back(Format(uR"({"type": "Feature", "properties": {"Name": "Stop %d", "Rank": %d},
          "geometry": {"type": "Point", "coordinates": [%.4f, 50]}})",
                                i, i, 9 + i * 0.0001));
    host_.Write(u"stops.geojson",
                R"({"type": "FeatureCollection", "features": [)" + ToUtf8(Join(features, u",")) + "]}");
    EXPECT_EQ(Copy(false).status, 0);
  }

  StringArray AppendCommand() const {
    return {u"copy", u"stops.geojson", u"ws/pts.shp", u"--append"};
  }

  CommandResult Copy(bool append) const {
    StringArray command = AppendCommand();
    if (!append) command.erase(command.begin() + 3);
    return RunTrellion(host_, command);
  }

  /// An append that is killed as it reaches `point`.
  CommandResult AppendKilledAt(const char* point) const {
    setenv("TRELLION_KILL_AT", point, 1);
    const CommandResult killed = Copy(true);
    unsetenv("TRELLION_KILL_AT");
    return killed;
  }

  Records Count() const {
    const auto size = [&](StringView name) {
      std::error_code error;
      return static_cast<std::int64_t>(fs::file_size(ToUtf8(host_.Path(name)), error));
    };
    std::string table;
    EXPECT_EQ(ReadFile(host_.Path(u"ws/pts.dbf"), &table), S_OK);
    if (table.size() < 8) return {};
    const auto* const header = reinterpret_cast<const unsigned char*>(table.data());
    return {(size(u"ws/pts.shx") - 100) / 8, header[4] | header[5] << 8 | header[6] << 16 | header[7] << 24};
  }

  /// What a process left in the folder, dead or alive.
  int Leftovers() const { return ScratchLeftovers(host_.Path(u"ws")); }

  /// The names of the files of the folder whose stem is `stem`.
  std::vector<std::string> FilesOf(const char* stem) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ToUtf8(host_.Path(u"ws"))))
      if (entry.path().stem() == stem) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
  }

  void RemoveFilesOf(const char* stem) const {
    for (const std::string& name : FilesOf(stem)) fs::remove(fs::path(ToUtf8(host_.Path(u"ws"))) / name);
  }

  static constexpr int kPoints = 400;
  TestHost host_;
};

// A folder, or a link to one, that has a name of the set is a user's: the write is refused before anything changes,
// and nothing in the folder is moved or removed, whether the set is new, replaced or added to.
TEST_F(ShapefileFolder, AFolderWithANameOfTheSetStaysWithAllInItAndTheWriteIsRefused) {
  const fs::path folder = ToUtf8(host_.Path(u"ws"));
  const auto contents = [&] {
    std::string held;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      std::string bytes;
      if (entry.is_regular_file() && !entry.is_symlink()) ReadFile(FromUtf8(entry.path().native()), &bytes);
      held += entry.path().lexically_relative(folder).native() + (entry.is_symlink() ? "@" : "") + "=" +
              std::to_string(std::hash<std::string>()(bytes)) + " ";
    }
    return held;
  };
  for (const char* option : {"", "--overwrite", "--append"}) {
    for (const char* ending : {"shx", "dbf", "prj", "cpg", "shp", "qix"}) {
      for (const bool linked : {false, true}) {
        const std::string what = std::string(option) + " ." + ending + (linked ? " linked" : "");
        SCOPED_TRACE(what);
        // A plain copy makes a new set; the others find the old one, but for the file whose name the folder took.
        RemoveFilesOf("pts");
        if (*option) {
          ASSERT_EQ(Copy(false).status, 0);
        }
        const fs::path taken = folder / (std::string("pts.") + ending), theirs = folder.parent_path() / "theirs";
        fs::remove(taken);
        fs::create_directories(theirs / "sub");
        host_.Write(u"theirs/sub/keep.txt", "kept");
        if (linked) {
          fs::create_directory_symlink(theirs, taken);
        } else {
          fs::rename(theirs, taken);
        }
        const std::string before = contents();
        StringArray command = AppendCommand();
        command.back() = FromUtf8(option);
        if (!*option) command.pop_back();
        const CommandResult refused = RunTrellion(host_, command);
        EXPECT_NE(refused.status, 0) << refused;
        // A link that stands for the .shp itself is followed, and what it leads to named.
        const bool followed = linked && std::string_view(ending) == "shp";
        EXPECT_THAT(refused.err, HasSubstr(followed ? "theirs\" is a folder" : taken.filename().native())) << refused;
        if (!linked && std::string_view(ending) != "shp") {
          EXPECT_THAT(refused.err, HasSubstr(taken.native() + "\": it is a folder.")) << refused;
        }
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(Leftovers(), 0);
        std::string kept;
        EXPECT_EQ(ReadFile(FromUtf8((linked ? theirs : taken).native() + "/sub/keep.txt"), &kept), S_OK);
        EXPECT_EQ(kept, "kept");
        fs::remove_all(taken);
        fs::remove_all(theirs);
      }
    }
  }
}

TEST_F(ShapefileFolder, TwoAppendsAtOnceKeepEveryRowThatTheyReport) {
  std::int64_t expected = kPoints;
  for (int round = 0; round < 6; ++round) {
    CommandProcess first(host_, AppendCommand()), second(host_, AppendCommand());
    for (const CommandResult& result : {first.Wait(), second.Wait()}) {
      EXPECT_TRUE(result.status == 0 || result.err.find("Another program") != std::string::npos) << result;
      if (result.status == 0) expected += kPoints;
    }
    EXPECT_EQ(Count(), (Records{expected, expected})) << "round " << round;
  }
  EXPECT_EQ(expected, 13 * kPoints) << "A writer waits for the other, for as long as the setting allows.";
  EXPECT_EQ(Leftovers(), 0);
}

TEST_F(ShapefileFolder, AWriterWaitsForAnotherAsLongAsTheSettingSaysThenFailsClearly) {
  FolderWriteLock other;
  ASSERT_EQ(other.Acquire(host_.Path(u"ws")), S_OK);
  setenv("TRELLION_WRITE_WAIT", "1.5", 1);
  const CommandResult refused = Copy(true);
  unsetenv("TRELLION_WRITE_WAIT");
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("Waiting for another program to finish writing"));
  EXPECT_THAT(refused.err, HasSubstr("Another program is using"));
  EXPECT_EQ(Count(), (Records{kPoints, kPoints}));

  const CommandResult read = RunTrellion(host_, {u"describe", u"ws/pts.shp"});
  EXPECT_EQ(read.status, 0) << "Readers need no lock. " << read;
}

TEST_F(ShapefileFolder, AKillAsAWriterMakesItsScratchFolderLeavesWhatTheNextCommandSweeps) {
  const CommandResult killed = AppendKilledAt("making a scratch folder");
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed;
  EXPECT_EQ(Leftovers(), 1) << "half of a scratch folder";
  EXPECT_EQ(RunTrellion(host_, {u"describe", u"ws/pts.shp"}).status, 0);
  EXPECT_EQ(Leftovers(), 0);
  EXPECT_EQ(Count(), (Records{kPoints, kPoints}));
}

// The files of a set cannot move at once. The .shx, without which the set does not open, is away while the others
// move, so that an outside reader that comes meanwhile fails rather than take files of two versions for one set.
TEST_F(ShapefileFolder, WhileTheFilesMoveTheSetDoesNotOpenForAnOutsideReader) {
  const std::string reader = ToUtf8(Concat(u"ogrinfo -ro -q -al '", host_.Path(u"ws/pts.shp"), u"' >/dev/null 2>&1"));
  ASSERT_EQ(std::system(reader.c_str()), 0) << "The whole set opens.";
  ASSERT_EQ(AppendKilledAt("replacing files").status, 128 + SIGKILL);
  EXPECT_FALSE(PathExists(host_.Path(u"ws/pts.shx")));
  EXPECT_NE(std::system(reader.c_str()), 0) << "An outside reader read a set of which one file had moved.";

  EXPECT_EQ(RunTrellion(host_, {u"describe", u"ws/pts.shp"}).status, 0);
  EXPECT_EQ(Count(), (Records{2 * kPoints, 2 * kPoints}));
  EXPECT_EQ(std::system(reader.c_str()), 0);
}

// Until its first file has moved, a copy has changed nothing, so a kill then leaves nothing of it to come back later.
// Once that file has moved, the rest follow it only while it stands: what a user removes or puts in its place stays
// as the user left it. Either way, the next copy to the place is not in the way of what the killed one left.
TEST_F(ShapefileFolder, WhatAKilledCopyLeftNeverComesBackOnceItIsRemoved) {
  struct Case {
    const char16_t* target;
    const char* point;
    const char* theirs;  ///< A file that the user puts in the place of what the killed copy left; none when null.
  };
  for (const auto& [target, point, theirs] :
       {Case{u"ws/new.shp", "readying files", nullptr}, Case{u"ws/new.geojson", "readying files", nullptr},
        Case{u"ws/new.shp", "replacing files", nullptr}, Case{u"ws/new.shp", "replacing files", "new.shp"}}) {
    SCOPED_TRACE(testing::Message() << ToUtf8(target) << " killed at " << point << (theirs ? ", then replaced" : ""));
    const StringArray command = {u"copy", u"stops.geojson", target};
    setenv("TRELLION_KILL_AT", point, 1);
    const CommandResult killed = RunTrellion(host_, command);
    unsetenv("TRELLION_KILL_AT");
    ASSERT_EQ(killed.status, 128 + SIGKILL) << killed;
    RemoveFilesOf("new");
    if (theirs) host_.Write(Concat(u"ws/", FromUtf8(theirs)), "theirs");

    // A command that opens the folder settles what the dead one left.
    const CommandResult described = RunTrellion(host_, {u"describe", u"ws/pts.shp"});
    EXPECT_EQ(described.status, 0) << described;
    EXPECT_EQ(Leftovers(), 0);
    EXPECT_EQ(FilesOf("new"), theirs ? std::vector<std::string>{theirs} : std::vector<std::string>{});
    RemoveFilesOf("new");
    const CommandResult again = RunTrellion(host_, command);
    EXPECT_EQ(again.status, 0) << again;
    RemoveFilesOf("new");
  }
}

TEST_F(ShapefileFolder, AnAppendKilledBeforeItsFirstFileMovesLeavesTheOldRows) {
  const std::string reader = ToUtf8(Concat(u"ogrinfo -ro -q -al '", host_.Path(u"ws/pts.shp"), u"' >/dev/null 2>&1"));
  ASSERT_EQ(AppendKilledAt("readying files").status, 128 + SIGKILL);
  EXPECT_EQ(RunTrellion(host_, {u"describe", u"ws/pts.shp"}).status, 0);
  EXPECT_EQ(Leftovers(), 0);
  EXPECT_EQ(Count(), (Records{kPoints, kPoints}));
  EXPECT_EQ(std::system(reader.c_str()), 0) << "The old set opens whole.";
}

TEST_F(ShapefileFolder, AKillWhileTheFilesAreReplacedLeavesTheOldRowsOrTheNew) {
  const CommandResult killed = AppendKilledAt("replacing files");
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed;
  EXPECT_EQ(Leftovers(), 2) << "its scratch folder, and the file whose lock showed that it was alive";

  // Any command that opens the folder finishes what the dead one began, and sweeps its scratch folder.
  const CommandResult described = RunTrellion(host_, {u"describe", u"ws/pts.shp"});
  EXPECT_EQ(described.status, 0) << described;
  EXPECT_EQ(Leftovers(), 0);
  EXPECT_EQ(Count(), (Records{2 * kPoints, 2 * kPoints}));

  // Wherever a kill falls, the files agree, and what it leaves goes with the next command.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Copy(true).status, 0);
  const auto duration = std::chrono::steady_clock::now() - start;
  std::int64_t rows = 3 * kPoints;
  for (int tenths = 1; tenths < 10; ++tenths) {
    CommandProcess process(host_, AppendCommand());
    std::this_thread::sleep_for(duration * tenths / 10);
    process.Signal(SIGKILL);
    const CommandResult result = process.Wait();
    EXPECT_EQ(RunTrellion(host_, {u"describe", u"ws/pts.shp"}).status, 0);
    EXPECT_EQ(Leftovers(), 0);
    const Records records = Count();
    EXPECT_EQ(records.index, records.table) << tenths << " tenths";
    EXPECT_TRUE(records.table == rows || records.table == rows + kPoints) << records << "\n" << result;
    rows = records.table;
    EXPECT_EQ(Copy(true).status, 0);
    rows += kPoints;
  }
  EXPECT_EQ(Count(), (Records{rows, rows}));
}

}  // namespace
}  // namespace trellion
