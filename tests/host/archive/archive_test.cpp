#include "host/api/archive.h"

#include <gmock/gmock.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "host/archive/archive_object.h"
#include "platform/format.h"
#include "tests/support/town.h"

namespace trellion {
namespace {

/// A zip with an empty entry of each name. One with a target is a link.
void WriteZip(const String& path, const std::vector<std::pair<const char*, const char*>>& entries) {
  ::archive* const zip = archive_write_new();
  archive_write_set_format_zip(zip);
  archive_write_open_filename(zip, ToUtf8(path).c_str());
  for (const auto& [name, target] : entries) {
    archive_entry* const entry = archive_entry_new();
    archive_entry_set_pathname(entry, name);
    archive_entry_set_mode(entry, (target ? AE_IFLNK : AE_IFREG) | 0644);
    archive_entry_set_symlink(entry, target);
    archive_write_header(zip, entry);
    archive_entry_free(entry);
  }
  archive_write_free(zip);
}

TEST(Archive, UnpacksWhatItPacked) {
  TestHost host;
  Must(CreateFolders(host.Path(u"x.gdb/inner")));
  const std::string contents(200'000, 'x');
  host.Write(u"x.gdb/inner/Straße", contents);
  const auto archive = Create<IArchive>(clsid::kArchive);
  Must(archive->Pack(host.Path(u"x.gdb"), host.Path(u"x.zip")));
  Must(archive->Unpack(host.Path(u"x.zip"), host.Path(u"out"), nullptr));

  std::string bytes;
  Must(ReadFile(host.Path(u"out/x.gdb/inner/Straße"), &bytes));
  EXPECT_EQ(bytes, contents);
  EXPECT_EQ(archive->Unpack(host.Path(u"x.zip"), host.Path(u"x.gdb"), nullptr), E_INVALIDARG)
      << "The folder is in use.";
  Must(ReadFile(host.Path(u"x.zip"), &bytes));
  EXPECT_EQ(archive->Unpack(host.Write(u"cut.zip", bytes.substr(0, bytes.size() - 30)), host.Path(u"cut"), nullptr),
            E_INVALIDARG);
  EXPECT_FALSE(PathExists(host.Path(u"cut"))) << "The folder that it made goes with what it unpacked.";
}

/// Bytes on disk, which a sparse file hardly takes.
std::int64_t FolderBytes(const String& folder) {
  std::int64_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ToUtf8(folder)))
    if (entry.is_regular_file()) bytes += static_cast<std::int64_t>(entry.file_size());
  return bytes;
}

/// Lets the work go on for a number of polls.
struct Countdown final : ComObject<ITrackCancel> {
  explicit Countdown(int polls) : polls_left(polls) {}
  bool Continue() override { return polls_left-- > 0; }
  void Cancel() override { polls_left = 0; }
  ComPtr<IStepProgressor> Progressor() override { return nullptr; }
  int polls_left;
};

constexpr std::int64_t kMegabyte = 1 << 20;

/// Two entries of 48 MB of zeros, in a zip of less than a megabyte.
String WriteHugeZip(const TestHost& host) {
  Must(CreateFolders(host.Path(u"huge")));
  for (const StringView name : {u"huge/one", u"huge/two"})
    std::filesystem::resize_file(ToUtf8(host.Write(name, "")), 48 * kMegabyte);
  Must(Create<IArchive>(clsid::kArchive)->Pack(host.Path(u"huge"), host.Path(u"huge.zip")));
  EXPECT_LT(std::filesystem::file_size(ToUtf8(host.Path(u"huge.zip"))), 1 << 20);
  return host.Path(u"huge.zip");
}

// An unpack that stops, at a limit or at a cancel within an entry, leaves its folder as empty as it found it.
TEST(Archive, StopsAtItsLimitsOrACancelAndLeavesItsFolderEmpty) {
  TestHost host;
  const String huge = WriteHugeZip(host);
  const struct {
    UnpackLimits limits;
    int polls;
    HRESULT result;
    std::string complaint;
  } cases[] = {
      {{.entry_bytes = 16 * kMegabyte}, -1, E_INVALIDARG, "holds more than 16 MB, the most that one entry may hold"},
      {{.total_bytes = 64 * kMegabyte},
       -1,
       E_INVALIDARG,
       "takes the archive beyond 64 MB, the most that it may unpack to in all"},
      {{.entries = 1}, -1, E_INVALIDARG, "\" comes after 1 entries, the most that it may hold"},
      {{}, 100, E_ABORT, ""},
  };
  for (const auto& [limits, polls, expected, complaint] : cases) {
    const ScratchFolder folder(host.Folder());
    const ComPtr<ITrackCancel> cancel = polls < 0 ? nullptr : MakeObject<Countdown>(polls);
    const HRESULT result = UnpackWithin(huge, folder.Path(), limits, cancel.Get());
    EXPECT_EQ(result, expected) << complaint;
    EXPECT_THAT(ToUtf8(DescribeFailure(result)), testing::HasSubstr(complaint));
    EXPECT_TRUE(IsEmptyFolder(folder.Path())) << complaint;
  }
  const ScratchFolder folder(host.Folder());
  Must(UnpackWithin(huge, folder.Path(), {}, MakeCancelTracker().Get()));
  EXPECT_EQ(FolderBytes(folder.Path()), 96 * kMegabyte);
}

/// Runs `work` in a process of its own, in which `folder` is a file system of its own of `size`, and gives its exit
/// status: 77 where no such file system can be made.
int OnSmallDisk(const String& folder, const std::string& size, const std::function<int()>& work) {
  const uid_t user = geteuid();
  const gid_t group = getegid();
  const pid_t child = fork();
  if (child == 0) {
    const auto put = [](const char* file, const std::string& text) { return bool(std::ofstream(file) << text); };
    const bool mounted = unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && put("/proc/self/setgroups", "deny") &&
                         put("/proc/self/uid_map", "0 " + std::to_string(user) + " 1") &&
                         put("/proc/self/gid_map", "0 " + std::to_string(group) + " 1") &&
                         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount("tmpfs", ToUtf8(folder).c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    _exit(mounted ? work() : 77);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A disk that has no room for what is unpacked is told of as a full disk, in the words of other writes, naming the file
// that found none, with what was free as the unpack began; what was unpacked goes, so that the room is free again.
TEST(Archive, ThatFindsNoRoomSaysTheDiskIsFullAndWhatWasFree) {
  TestHost host;
  const String huge = WriteHugeZip(host);
  const String disk = host.Path(u"full");
  const String folder = JoinPath(disk, u"out");
  Must(CreateFolders(disk));
  const int status = OnSmallDisk(disk, "512k", [&] {
    const std::int64_t free = FreeBytesOnDisk(disk);
    const HRESULT result = UnpackWithin(huge, folder, {});
    const std::int64_t free_after = FreeBytesOnDisk(disk);
    std::ofstream(ToUtf8(host.Path(u"said")))
        << ToUtf8(Format(u"%d KB\n%s\n%s\n", free / 1024, DescribeFailure(result),
                         PathExists(folder) ? u"left" : u"removed"))
        << (result == archive_error::kNoRoom && free_after == free ? "room given back" : "room kept") << "\n";
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "No file system could be made to fill.";
  ASSERT_EQ(status, 0);
  std::string said;
  Must(ReadFile(host.Path(u"said"), &said));
  const std::string free = said.substr(0, said.find('\n'));
  EXPECT_EQ(said, ToUtf8(Format(u"%s\nCannot write \"huge/one\" in \"%s\": the disk is full, as the write needed more than "
                                u"the %s that were free as it began, how much more is not known.\nremoved\nroom given "
                                u"back\n",
                                FromUtf8(free), folder, FromUtf8(free))));
}

TEST(Archive, WritesNothingOutsideItsFolder) {
  TestHost host;
  const std::string outside = ToUtf8(host.Path(u"escaped"));
  const std::vector<std::pair<const char*, const char*>> cases[] = {
      {{"../escaped", nullptr}},
      {{"a\\..\\..\\escaped", nullptr}},
      {{outside.c_str(), nullptr}},
      {{"link", ".."}, {"link/escaped", nullptr}},
      {{"twice", nullptr}, {"twice", nullptr}},
  };
  for (const auto& entries : cases) {
    WriteZip(host.Path(u"bad.zip"), entries);
    const ScratchFolder folder(host.Folder());
    EXPECT_EQ(Create<IArchive>(clsid::kArchive)->Unpack(host.Path(u"bad.zip"), folder.Path(), nullptr), E_INVALIDARG)
        << entries[0].first;
    EXPECT_FALSE(PathExists(FromUtf8(outside))) << entries[0].first;
  }
}

}  // namespace
}  // namespace trellion
