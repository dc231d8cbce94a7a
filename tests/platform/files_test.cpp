#include "platform/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/activation.h"
#include "platform/kill_points.h"
#include "platform/localized_texts.h"
#include "platform/registry.h"
#include "platform/scope_exit.h"

namespace trellion {
namespace {

TEST(Files, PlainNamesCannotLeaveTheirFolder) {
  EXPECT_TRUE(IsPlainName(u"stops.shp"));
  for (const char16_t* name : {u"", u".", u"..", u"a/b", u"a\\b", u"a..b"}) EXPECT_FALSE(IsPlainName(name));
  EXPECT_EQ(ParentPath(GetTempName(u"../../x", u"fid")), TempFolder());
}

TEST(Files, ATemporaryNameFitsItsFolderWhateverItsPrefix) {
  // Two bytes a letter, and a letter of four bytes at the place where a cut would split it.
  for (const String& prefix : {String(300, u'\u00e9'), String(121, u'\u00e9') + u"\U0001F6A6" + String(50, u'x')}) {
    const String path = GetTempName(prefix, u"fid");
    const std::string name = ToUtf8(FileName(path));
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(FromUtf8(name), FileName(path));  // nothing was cut in two
    EXPECT_EQ(name.substr(0, 4), ToUtf8(prefix.substr(0, 2)));
    std::FILE* file = std::fopen(ToUtf8(path).c_str(), "wx");
    ASSERT_NE(file, nullptr) << name;
    std::fclose(file);
    std::remove(ToUtf8(path).c_str());
  }
}

TEST(Files, TheTemporaryFolderIsPrivate) {
  struct stat status {};
  ASSERT_EQ(stat(ToUtf8(TempFolder()).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST(Files, AFailedWriteSaysWhyAndLeavesNothing) {
  const ScratchFolder folder;
  ASSERT_EQ(CreateFolders(JoinPath(folder.Path(), u"taken")), S_OK);
  const HRESULT result = WriteFile(JoinPath(folder.Path(), u"taken"), "text");
  EXPECT_NE(DescribeFailure(result).find(u"taken"), String::npos);

  // A limit on the size of files stands for a full disk, told of in the words of every other write that finds no room.
  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit limit{1000, usual.rlim_max};
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  const HRESULT cut_short = WriteFile(JoinPath(folder.Path(), u"long"), std::string(5000, 'x'));
  setrlimit(RLIMIT_FSIZE, &usual);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(DescribeFailure(cut_short), Concat(u"Cannot write \"", JoinPath(folder.Path(), u"long"),
                                               u"\": the file would grow past the largest size allowed."));

  StringArray names;
  ASSERT_EQ(ListFolder(folder.Path(), &names), S_OK);
  EXPECT_EQ(names, StringArray{u"taken"});
}

// Each figure of a full disk is in KB below a megabyte and in tenths of one above, what is needed rounded up and what
// is free rounded down, so that a little room does not read as none and the two never read as fitting.
TEST(Files, AFullDiskTellsEachFigureInItsOwnUnit) {
  constexpr std::int64_t kKb = 1024, kMb = 1024 * kKb;
  const struct {
    std::int64_t needed, free;
    const char16_t* said;
  } cases[] = {
      {-1, 0, u"0 KB free and more needed, how much is not known"},
      {-1, 300 * kKb + 1023, u"300 KB free and more needed, how much is not known"},
      {-1, kMb - 1, u"1023 KB free and more needed, how much is not known"},
      {-1, 2 * kMb - 1, u"1.9 MB free and more needed, how much is not known"},
      {1, 0, u"1 KB more needed and 0 KB free"},
      {kKb + 1, kKb, u"2 KB more needed and 1 KB free"},
      {2 * 1433 * kKb, 300 * kKb, u"2.8 MB more needed and 300 KB free"},
      {kMb - 1, kMb - 2, u"1.0 MB more needed and 1023 KB free"},
      {kMb, 100 * kKb, u"1.0 MB more needed and 100 KB free"},
      {kMb + 1, kMb, u"1.1 MB more needed and 1.0 MB free"},
      {25 * kMb, 25 * kMb - 1, u"25.0 MB more needed and 24.9 MB free"},
  };
  for (const auto& [needed, free, said] : cases)
    EXPECT_EQ(DiskFullWith(needed, free), Concat(u"the disk is full, with ", said)) << needed << " " << free;
}

TEST(Files, ASweepTakesOnlyWhatNoLivingMakerCanStillOwn) {
  const ScratchFolder parent;
  const ScratchFolder alive(parent.Path());
  // Made a moment ago by a program that keeps no owner file.
  const String fresh = JoinPath(parent.Path(), u"scratch_fresh");
  const String stale = JoinPath(parent.Path(), u"scratch_stale");  // left by a maker that died long ago
  for (const String& folder : {fresh, stale}) ASSERT_EQ(CreateFolders(folder), S_OK);
  const struct timespec long_ago[2] = {{.tv_sec = 1, .tv_nsec = 0}, {.tv_sec = 1, .tv_nsec = 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, ToUtf8(stale).c_str(), long_ago, 0), 0);

  // A user's folder beside a file that is named as an owner file but is not one, and such files alone.
  const String users = JoinPath(parent.Path(), u"scratch_12345678");
  ASSERT_EQ(CreateFolders(users), S_OK);
  ASSERT_EQ(WriteFile(JoinPath(users, u"a.txt"), "mine"), S_OK);
  ASSERT_EQ(WriteFile(Concat(users, u".owner"), ""), S_OK);
  const String note = JoinPath(parent.Path(), u"scratch_note.owner");
  ASSERT_EQ(WriteFile(note, "my note"), S_OK);
  // What a maker killed before its folder was made leaves.
  const String orphan = JoinPath(parent.Path(), u"scratch_orphan.owner");
  std::string owner;
  ASSERT_EQ(ReadFile(Concat(alive.Path(), u".owner"), &owner), S_OK);
  ASSERT_EQ(WriteFile(orphan, owner), S_OK);

  SweepScratchFolders(parent.Path());
  EXPECT_TRUE(IsFolder(alive.Path()));
  EXPECT_TRUE(IsFolder(fresh));
  EXPECT_FALSE(PathExists(stale));
  EXPECT_TRUE(PathExists(JoinPath(users, u"a.txt")) && PathExists(Concat(users, u".owner")));
  EXPECT_TRUE(PathExists(note));
  EXPECT_FALSE(PathExists(orphan));
}

TEST(Files, ASweepOfTheTemporaryFolderNeverMakesItNorReachesThroughALink) {
  const ScratchFolder outer;  // stands for the system's temporary folder
  const std::string usual = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", ToUtf8(outer.Path()).c_str(), 1);
  const ScopeExit restore([&] { usual.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", usual.c_str(), 1); });
  const String folder = JoinPath(outer.Path(), FromUtf8("trellion-" + std::to_string(geteuid())));
  SweepTempFolder();
  EXPECT_FALSE(PathExists(folder));

  ASSERT_EQ(TempFolder(), folder);
  const ScratchFolder alive;
  std::string owner;
  ASSERT_EQ(ReadFile(Concat(alive.Path(), u".owner"), &owner), S_OK);
  // A user's files outside, which links in the folder lead to.
  const String mine = JoinPath(outer.Path(), u"mine");
  ASSERT_EQ(CreateFolders(JoinPath(mine, u".replaced")), S_OK);
  ASSERT_EQ(WriteFile(JoinPath(mine, u"a.txt"), "mine"), S_OK);
  ASSERT_EQ(WriteFile(JoinPath(mine, u".replaced/b.txt"), "mine"), S_OK);
  const String linked = JoinPath(folder, u"scratch_linked");  // a link that takes a scratch folder's name
  const String dead = JoinPath(folder, u"scratch_dead");      // its own, with a link where old files are set aside
  ASSERT_EQ(symlink(ToUtf8(mine).c_str(), ToUtf8(linked).c_str()), 0);
  ASSERT_EQ(CreateFolders(JoinPath(dead, u"scratch.gdb")), S_OK);
  ASSERT_EQ(symlink(ToUtf8(mine).c_str(), ToUtf8(JoinPath(dead, u".replaced")).c_str()), 0);
  for (const String& left : {linked, dead}) ASSERT_EQ(WriteFile(Concat(left, u".owner"), owner), S_OK);

  SweepTempFolder();
  EXPECT_TRUE(IsFolder(alive.Path()));
  EXPECT_FALSE(PathExists(dead) || PathExists(Concat(dead, u".owner")));
  EXPECT_TRUE(IsFolder(linked));
  for (const char16_t* name : {u"a.txt", u".replaced/b.txt"})
    EXPECT_TRUE(PathExists(JoinPath(mine, name))) << ToUtf8(name);
}

TEST(Files, ANewFileNeverReplacesOneMadeMeanwhileNorDoesASweepOfItsDeadWriter) {
  const ScratchFolder parent;
  const auto read = [&](const char16_t* name) {
    std::string bytes;
    return SUCCEEDED(ReadFile(JoinPath(parent.Path(), name), &bytes)) ? bytes : "none";
  };
  ASSERT_EQ(WriteFile(JoinPath(parent.Path(), u"x.tab"), "theirs"), S_OK);
  for (const bool dies : {false, true}) {
    auto staging = std::make_unique<ScratchFolder>(parent.Path());
    ASSERT_EQ(WriteFile(JoinPath(staging->Path(), u"x.tab"), "ours"), S_OK);
    ASSERT_EQ(WriteFile(JoinPath(staging->Path(), u"x.dat"), "ours"), S_OK);
    if (dies) {
      // As a writer killed as it began to move its files leaves them, for a sweep to settle.
      ASSERT_EQ(WriteFile(JoinPath(staging->Path(), u".replacing"),
                          "Trellion replacement, 1\nlead x.tab\nfile 0 0 0 0 0\nclaims\n"),
                S_OK);
      const String dead = JoinPath(parent.Path(), u"scratch_dead");
      std::string owner;
      ASSERT_EQ(ReadFile(Concat(staging->Path(), u".owner"), &owner), S_OK);
      ASSERT_EQ(RenamePath(staging->Path(), dead), S_OK);
      ASSERT_EQ(WriteFile(Concat(dead, u".owner"), owner), S_OK);
      staging.reset();
      SweepScratchFolders(parent.Path());
      EXPECT_FALSE(PathExists(dead));
    } else {
      EXPECT_EQ(staging->ReplaceInParent({}, u"x.tab"), S_FALSE);
    }
    EXPECT_EQ(read(u"x.tab"), "theirs") << dies;
    EXPECT_EQ(read(u"x.dat"), "none") << dies;
  }

  ASSERT_EQ(RemovePath(JoinPath(parent.Path(), u"x.tab")), S_OK);
  ASSERT_EQ(WriteFile(JoinPath(parent.Path(), u"x.id"), "stale"), S_OK);
  ScratchFolder staging(parent.Path());
  ASSERT_EQ(WriteFile(JoinPath(staging.Path(), u"x.tab"), "ours"), S_OK);
  ASSERT_EQ(WriteFile(JoinPath(staging.Path(), u"x.dat"), "ours"), S_OK);
  EXPECT_EQ(staging.ReplaceInParent({u"x.id"}, u"x.tab"), S_OK);
  EXPECT_EQ(read(u"x.tab"), "ours");
  EXPECT_EQ(read(u"x.dat"), "ours");
  EXPECT_EQ(read(u"x.id"), "none");
}

// A set whose files fail to move once the first has moved is put back as it stood, so that a failure told is one that
// changed nothing. Where it cannot be, the message says what is where, and the sweep after puts the old set back once
// it can, as it does for a run killed as it put it back: it never finishes the version that the run called failed.
TEST(Files, ASetThatFailsToMovePartWayIsPutBackAsItStood) {
  struct Case {
    const char* what;
    int moved;              ///< How many files have moved as a folder takes the name of the next to move.
    const char16_t* taken;  ///< That name.
    bool killed;            ///< Whether the run is killed as it begins to put the old set back.
    bool is_put_back;       ///< Whether the run itself puts the old set back.
    bool renames_fail = false;  ///< Whether the marker cannot be renamed, as where every rename fails from then on.
  };
  const Case cases[] = {
      {"a name that the new set adds", 1, u"x.cpg", false, true},
      {"the keystone's, which then cannot come back", 3, u"x.shx", false, false},
      {"killed as it puts the old set back", 1, u"x.cpg", true, false},
      {"killed as it puts the old set back, its marker not renamed", 1, u"x.cpg", true, false, true},
  };
  const StringArray old_set = {u"x.dbf", u"x.prj", u"x.shp", u"x.shx"};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const ScratchFolder parent;
    const auto contents = [&] {
      StringArray names;
      EXPECT_EQ(ListFolder(parent.Path(), &names), S_OK);
      String held;
      for (const String& name : names) {
        std::string bytes;
        held += Concat(name, u"=", SUCCEEDED(ReadFile(JoinPath(parent.Path(), name), &bytes)) ? FromUtf8(bytes) : u"?",
                       u" ");
        ClearErrorInfo();
      }
      return held;
    };
    for (const String& name : old_set) ASSERT_EQ(WriteFile(JoinPath(parent.Path(), name), "old"), S_OK);
    const String as_it_stood = contents();

    const auto replace = [&] {
      ScratchFolder staging(parent.Path());
      for (const char16_t* name : {u"x.shp", u"x.shx", u"x.dbf", u"x.cpg"})
        EXPECT_EQ(WriteFile(JoinPath(staging.Path(), name), "new"), S_OK);
      int moved = 0;
      SetPointAction([&](std::string_view point) {
        if (point == "replacing files" && ++moved == test.moved) {
          EXPECT_EQ(CreateFolders(JoinPath(parent.Path(), Concat(test.taken, u"/held"))), S_OK);
          if (test.renames_fail) {
            EXPECT_EQ(CreateFolders(JoinPath(staging.Path(), u".restoring/held")), S_OK);
          }
        }
        if (point == "restoring files" && test.killed) std::raise(SIGKILL);
      });
      const HRESULT replaced = staging.ReplaceInParent({u"x.prj"}, {}, {.lead = u"x.shp", .keystone = u"x.shx"});
      SetPointAction({});
      return replaced;
    };
    if (test.killed) {
      const pid_t child = fork();
      if (child == 0) {
        replace();
        _exit(0);
      }
      int status = -1;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
    } else {
      const String said = DescribeFailure(replace());
      EXPECT_NE(said.find(Concat(u"Cannot write \"", JoinPath(parent.Path(), test.taken), u"\"")), String::npos)
          << ToUtf8(said);
      if (test.is_put_back) {
        EXPECT_NE(said.find(u"Nothing was changed."), String::npos) << ToUtf8(said);
        EXPECT_EQ(RemovePath(JoinPath(parent.Path(), test.taken)), S_OK);
        EXPECT_EQ(ToUtf8(contents()), ToUtf8(as_it_stood));
      } else {
        for (const char16_t* told : {u"the old \"x.shx\" is kept in \"",
                                     u"/.replaced\", for the next command that "
                                     u"opens the folder to put back."})
          EXPECT_NE(said.find(told), String::npos) << ToUtf8(said);
      }
    }

    // Swept while the name is still taken, it keeps what it could not put back; once the name is free, it is back.
    SweepScratchFolders(parent.Path());
    EXPECT_EQ(RemovePath(JoinPath(parent.Path(), test.taken)), S_OK);
    SweepScratchFolders(parent.Path());
    EXPECT_EQ(ToUtf8(contents()), ToUtf8(as_it_stood));
  }
}

// A file that replaces another is left as a write in place would leave it: with the old one's mode and owner, and not
// at all where the old one may not be written.
TEST(Files, ASetReplacedKeepsEachFilesModeAndOwnerAndNeverReplacesOneThatMayNotBeWritten) {
  const ScratchFolder parent;
  const auto status_of = [&](const char16_t* name) {
    struct stat status {};
    EXPECT_EQ(stat(ToUtf8(JoinPath(parent.Path(), name)).c_str(), &status), 0) << ToUtf8(name);
    return status;
  };
  const auto read = [&](const char16_t* name) {
    std::string bytes;
    return SUCCEEDED(ReadFile(JoinPath(parent.Path(), name), &bytes)) ? bytes : "none";
  };
  const auto stage = [](const ScratchFolder& staging) {
    for (const char16_t* name : {u"x.shp", u"x.shx", u"x.dbf", u"x.cpg"})
      EXPECT_EQ(WriteFile(JoinPath(staging.Path(), name), "new"), S_OK);
  };
  const SetOrder order = {.lead = u"x.shp", .keystone = u"x.shx"};
  for (const auto& [name, mode] : {std::pair(u"x.shp", 0640), std::pair(u"x.shx", 0600), std::pair(u"x.dbf", 0604)}) {
    ASSERT_EQ(WriteFile(JoinPath(parent.Path(), name), "old"), S_OK);
    ASSERT_EQ(chmod(ToUtf8(JoinPath(parent.Path(), name)).c_str(), mode), 0);
  }
  const bool gives_away = geteuid() == 0;
  constexpr uid_t kOther = 65534;
  if (gives_away) {
    ASSERT_EQ(chown(ToUtf8(JoinPath(parent.Path(), u"x.dbf")).c_str(), kOther, kOther), 0);
  }
  {
    ScratchFolder staging(parent.Path());
    stage(staging);
    ASSERT_EQ(staging.ReplaceInParent({}, {}, order), S_OK);
  }
  EXPECT_EQ(read(u"x.dbf"), "new");
  EXPECT_EQ(status_of(u"x.shp").st_mode & 07777, 0640u);
  EXPECT_EQ(status_of(u"x.shx").st_mode & 07777, 0600u);
  EXPECT_EQ(status_of(u"x.dbf").st_mode & 07777, 0604u);
  if (gives_away) {
    EXPECT_EQ(status_of(u"x.dbf").st_uid, kOther);
  }
  ASSERT_EQ(WriteFile(JoinPath(parent.Path(), u"usual"), ""), S_OK);
  EXPECT_EQ(status_of(u"x.cpg").st_mode, status_of(u"usual").st_mode) << "A new file gets the usual mode.";
  EXPECT_EQ(status_of(u"x.cpg").st_uid, geteuid());

  // A process that may write anything is made one that may not, in a folder that stands for the parent alone.
  for (const char16_t* name : {u"x.shp", u"x.shx", u"x.dbf", u"x.cpg"}) {
    ASSERT_EQ(WriteFile(JoinPath(parent.Path(), name), "old"), S_OK);
    ASSERT_EQ(chmod(ToUtf8(JoinPath(parent.Path(), name)).c_str(), 0666), 0);
  }
  ASSERT_EQ(chmod(ToUtf8(JoinPath(parent.Path(), u"x.dbf")).c_str(), 0444), 0);
  if (gives_away) {
    ASSERT_EQ(chown(ToUtf8(JoinPath(parent.Path(), u"x.dbf")).c_str(), 0, 0), 0);
  }
  ASSERT_EQ(chmod(ToUtf8(parent.Path()).c_str(), 0755), 0);
  const auto replace = [&](StringView folder) {
    ScratchFolder staging(folder);
    stage(staging);
    const String said = DescribeFailure(staging.ReplaceInParent({}, {}, order));
    return said.find(Concat(u"\"", JoinPath(folder, u"x.dbf"), u"\": it is read-only.")) != String::npos;
  };
  if (gives_away) {
    const pid_t child = fork();
    if (child == 0) {
      // Access is judged by the real user, which is then another.
      const bool refused = chroot(ToUtf8(parent.Path()).c_str()) == 0 && chdir("/") == 0 &&
                           setresuid(kOther, 0, 0) == 0 && replace(u"/");
      _exit(refused ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  } else {
    EXPECT_TRUE(replace(parent.Path()));
  }
  for (const char16_t* name : {u"x.shp", u"x.shx", u"x.dbf", u"x.cpg"}) EXPECT_EQ(read(name), "old") << ToUtf8(name);
  StringArray left;
  ASSERT_EQ(ListFolder(parent.Path(), &left), S_OK);
  EXPECT_EQ(ToUtf8(Join(left, u" ")), "usual x.cpg x.dbf x.shp x.shx");
}

// A set whose old files cannot be set aside is left as it stood, and the failure says which file and why.
TEST(Files, ASetWhoseOldFilesCannotBeSetAsideStaysAndTheFailureNamesTheFile) {
  const ScratchFolder parent;
  for (const char16_t* name : {u"x.shp", u"x.shx", u"x.dbf"})
    ASSERT_EQ(WriteFile(JoinPath(parent.Path(), name), "old"), S_OK);
  ScratchFolder staging(parent.Path());
  for (const char16_t* name : {u"x.shp", u"x.shx", u"x.dbf"})
    ASSERT_EQ(WriteFile(JoinPath(staging.Path(), name), "new"), S_OK);
  // The second name of the .dbf is taken, as a link fails that finds its folder full or its disk failing.
  SetPointAction([&](std::string_view point) {
    if (point == "setting files aside") {
      EXPECT_EQ(WriteFile(JoinPath(staging.Path(), u".replaced/x.dbf"), "in the way"), S_OK);
    }
  });
  const String said = DescribeFailure(staging.ReplaceInParent({}, {}, {.lead = u"x.shp", .keystone = u"x.shx"}));
  SetPointAction({});
  EXPECT_NE(said.find(Concat(u"Cannot write \"", JoinPath(parent.Path(), u"x.dbf"), u"\": File exists.")),
            String::npos)
      << ToUtf8(said);
  for (const char16_t* name : {u"x.shp", u"x.shx", u"x.dbf"}) {
    std::string bytes;
    EXPECT_EQ(ReadFile(JoinPath(parent.Path(), name), &bytes), S_OK);
    EXPECT_EQ(bytes, "old") << ToUtf8(name);
  }
}

// A run that made a workspace and wrote nothing there removes it, and never what another wrote beside it.
TEST(Files, UnfinishedFoldersHoldNothingButTheWayToTheWorkspaceOnlyWhenNothingElseWasWritten) {
  struct Case {
    std::vector<const char*> written;
    bool holds_nothing_else;
  };
  for (const auto& [written, holds_nothing_else] : std::vector<Case>{
           {{"a/b.gdb/data.gpkg", "a/b.gdb/data.gpkg-wal"}, true},
           {{"a/b.gdb/data.gpkg", "a/notes.txt"}, false},
           {{"a/b.gdb/data.gpkg", "a/b.gdb/network-1.graph"}, false},
           {{"a/b.gdb/data.gpkg", "a/c/data.gpkg"}, false},
       }) {
    SCOPED_TRACE(written.back());
    const ScratchFolder folder;
    const String workspace = JoinPath(folder.Path(), u"a/b.gdb"), mark = JoinPath(folder.Path(), u"a.unfinished");
    {
      const UnfinishedFolders made(workspace, u"data.gpkg");
      EXPECT_TRUE(PathExists(mark));
      for (const char* name : written) {
        ASSERT_EQ(CreateFolders(ParentPath(JoinPath(folder.Path(), FromUtf8(name)))), S_OK);
        ASSERT_EQ(WriteFile(JoinPath(folder.Path(), FromUtf8(name)), "x"), S_OK);
      }
      EXPECT_EQ(made.HoldsNothingElse(), holds_nothing_else);
      // Its maker lives, so nothing is swept.
      SweepUnfinishedFolders(workspace, [](StringView) { return true; });
      EXPECT_TRUE(PathExists(workspace));
    }
    // A run that ended without removing what it made leaves it standing, unmarked.
    EXPECT_TRUE(PathExists(workspace));
    EXPECT_FALSE(PathExists(mark));
  }
}

// Leaves a geodatabase made on the way to `workspace` marked, as a run that is killed there does.
void MakeAsAKilledRun(const String& workspace) {
  const pid_t child = fork();
  if (child == 0) {
    const UnfinishedFolders made(workspace, u"data.gpkg");
    const bool is_made = SUCCEEDED(CreateFolders(workspace)) &&
                         SUCCEEDED(WriteFile(JoinPath(workspace, u"data.gpkg"), "tables"));
    _exit(is_made ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
}

// Leaves a scratch folder in `folder` holding `file`, as a run that is killed while it stages that file there does.
void StageAsAKilledRun(const String& folder, StringView file) {
  const pid_t child = fork();
  if (child == 0) {
    const ScratchFolder scratch(folder);
    const String path = JoinPath(scratch.Path(), file);
    _exit(SUCCEEDED(CreateFolders(ParentPath(path))) && SUCCEEDED(WriteFile(path, "tables")) ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
}

// The next command removes what a killed run made only while it is still nothing but that, with the scratch folder in
// which it was staging its workspace, and never a file of the mark's name that no run wrote.
TEST(Files, UnfinishedFoldersAreSweptOnlyWhileTheyHoldNothingButWhatTheRunMade) {
  struct Case {
    const char* name;
    std::function<void(const ScratchFolder&)> meanwhile;
    bool is_unwritten;
    bool is_removed;
  };
  const auto write = [](const ScratchFolder& folder, const char* name, std::string_view bytes) {
    const String path = JoinPath(folder.Path(), FromUtf8(name));
    ASSERT_EQ(CreateFolders(ParentPath(path)), S_OK);
    ASSERT_EQ(WriteFile(path, bytes), S_OK);
  };
  const std::vector<Case> cases = {
      {"as the run left it", [](const ScratchFolder&) {}, true, true},
      {"with its log", [&](const ScratchFolder& f) { write(f, "a/b.gdb/data.gpkg-wal", ""); }, true, true},
      {"as the run staged it",
       [](const ScratchFolder& f) {
         ASSERT_EQ(RemovePath(JoinPath(f.Path(), u"a/b.gdb")), S_OK);
         StageAsAKilledRun(JoinPath(f.Path(), u"a"), u"b.gdb/data.gpkg");
       },
       true, true},
      {"a file of the user's", [&](const ScratchFolder& f) { write(f, "a/notes/a.txt", "draft"); }, true, false},
      {"a file beside the way", [&](const ScratchFolder& f) { write(f, "a/stops.geojson", "{}"); }, true, false},
      {"a network built", [&](const ScratchFolder& f) { write(f, "a/b.gdb/network-1.graph", "x"); }, true, false},
      {"tables in the geodatabase", [](const ScratchFolder&) {}, false, false},
      {"the mark rewritten by the user", [&](const ScratchFolder& f) { write(f, "a.unfinished", "draft"); }, true,
       false},
  };
  for (const auto& [name, meanwhile, is_unwritten, is_removed] : cases) {
    SCOPED_TRACE(name);
    const ScratchFolder folder;
    const String workspace = JoinPath(folder.Path(), u"a/b.gdb"), mark = JoinPath(folder.Path(), u"a.unfinished");
    MakeAsAKilledRun(workspace);
    ASSERT_TRUE(PathExists(mark));
    meanwhile(folder);
    int asked = 0;
    SweepUnfinishedFolders(JoinPath(workspace, u"Stops"), [&](StringView path) {
      EXPECT_EQ(path, workspace);
      ++asked;
      return is_unwritten;
    });
    EXPECT_EQ(PathExists(JoinPath(folder.Path(), u"a")), !is_removed);
    EXPECT_EQ(PathExists(JoinPath(workspace, u"data.gpkg")), !is_removed);
    // Its own mark goes either way; one that it did not write stays as it is.
    std::string left;
    EXPECT_EQ(SUCCEEDED(ReadFile(mark, &left)) ? left : "", std::string_view(name).starts_with("the mark") ? "draft" : "");
    ClearErrorInfo();
    EXPECT_LE(asked, 1);
  }

  // Nor is a file of the mark's name taken over by a run, or taken away once another command has written there.
  const ScratchFolder folder;
  write(folder, "c.unfinished", "mine");
  const String workspace = JoinPath(folder.Path(), u"c/d.gdb");
  {
    const UnfinishedFolders made(workspace, u"data.gpkg");
    ASSERT_EQ(CreateFolders(workspace), S_OK);
    EXPECT_FALSE(made.HoldsNothingElse());
    FinishFolders(workspace);
  }
  std::string left;
  EXPECT_EQ(ReadFile(JoinPath(folder.Path(), u"c.unfinished"), &left), S_OK);
  EXPECT_EQ(left, "mine");
  EXPECT_TRUE(PathExists(workspace));
}

TEST(Libraries, LoadOnlyFromAbsolutePaths) { EXPECT_EQ(CallServerEntry(u"libc.so.6", "getpid"), CO_E_DLLNOTFOUND); }

TEST(Libraries, FindTheirTranslationByLanguage) {
  const ScratchFolder folder;
  ASSERT_EQ(WriteFile(JoinPath(folder.Path(), u"x.de.json"), R"({"12": "Halt"})"), S_OK);
  setenv("LC_ALL", "de_AT.UTF-8", true);
  EXPECT_EQ(LoadLocalizedRes(JoinPath(folder.Path(), u"x.so")), (LocalizedTexts{{12, u"Halt"}}));
  unsetenv("LC_ALL");
}

TEST(Registry, KeepsValuesInItsFileAndNeverOverwritesADamagedOne) {
  constexpr auto kUser = registry::Root::CurrentUser;
  const ScratchFolder home;
  setenv("TRELLION_HOME", ToUtf8(home.Path()).c_str(), true);
  ASSERT_EQ(registry::Reload(), S_OK);
  registry::SetValue(kUser, u"Software\\Test", u"Size", u"5");
  ASSERT_EQ(registry::Flush(), S_OK);
  ASSERT_EQ(registry::Reload(), S_OK);
  EXPECT_EQ(registry::GetValue(kUser, u"SOFTWARE\\test", u"size"), u"5");
  EXPECT_FALSE(registry::DeleteKey(kUser, u"Software"));

  ASSERT_EQ(WriteFile(JoinPath(home.Path(), u"registry.json"), "{oops"), S_OK);
  EXPECT_EQ(registry::Reload(), E_FAIL);
  registry::SetValue(kUser, u"Software", u"", u"x");
  EXPECT_EQ(registry::Flush(), E_FAIL);
}

// Keys are looked for from those of the last key made, so each must still be found as made, whatever was made, removed
// or read again before it.
TEST(Registry, FindsEachKeyWhateverWasMadeOrRemovedBefore) {
  constexpr auto kUser = registry::Root::CurrentUser;
  const ScratchFolder home;
  setenv("TRELLION_HOME", ToUtf8(home.Path()).c_str(), true);
  ASSERT_EQ(registry::Reload(), S_OK);
  struct Set {
    const char16_t* key;
    const char16_t* name;
    const char16_t* value;
  };
  for (const Set& set : {Set{u"A\\B\\C", u"v", u"1"},
                         {u"A\\B\\D", u"v", u"2"},
                         {u"A\\BC", u"v", u"5"},
                         {u"a\\b\\c", u"w", u"3"},
                         {u"A \\B\\E", u"v", u"4"},
                         {u"A\\B\\\\C\\X", u"v", u"6"},
                         {u"A\\B\\F", u"v", u"7"}})
    registry::SetValue(kUser, set.key, set.name, set.value);
  ASSERT_TRUE(registry::DeleteKey(kUser, u"A\\B\\F"));
  registry::SetValue(kUser, u"A\\B\\F\\G", u"v", u"8");

  for (const Set& found : {Set{u"A\\B\\C", u"v", u"1"},
                           {u"A\\B\\C", u"w", u"3"},
                           {u"A\\B\\D", u"v", u"2"},
                           {u"A\\B\\E", u"v", u"4"},
                           {u"A\\BC", u"v", u"5"},
                           {u"A\\B\\C\\X", u"v", u"6"},
                           {u"A\\B\\F\\G", u"v", u"8"}})
    EXPECT_EQ(registry::GetValue(kUser, found.key, found.name), found.value) << ToUtf8(found.key);
  EXPECT_EQ(registry::GetValue(kUser, u"A\\B\\F", u"v"), std::nullopt);
  EXPECT_EQ(registry::SubKeys(kUser, u"A\\B"), (StringArray{u"C", u"D", u"E", u"F"}));

  ASSERT_EQ(registry::Reload(), S_OK);
  registry::SetValue(kUser, u"A\\B\\C", u"v", u"9");
  EXPECT_EQ(registry::GetValue(kUser, u"A\\B\\C", u"v"), u"9");
  EXPECT_EQ(registry::SubKeys(kUser, u"A\\B"), (StringArray{u"C"})) << "the keys that were never saved came back";
}

}  // namespace
}  // namespace trellion
