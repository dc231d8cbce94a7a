#include "host/api/archive.h"

#include <gmock/gmock.h>

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>

#include "host/archive/archive_object.h"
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
  Must(archive->Unpack(host.Path(u"x.zip"), host.Path(u"out")));

  std::string bytes;
  Must(ReadFile(host.Path(u"out/x.gdb/inner/Straße"), &bytes));
  EXPECT_EQ(bytes, contents);
  EXPECT_EQ(archive->Unpack(host.Path(u"x.zip"), host.Path(u"x.gdb")), E_INVALIDARG) << "The folder is in use.";
  Must(ReadFile(host.Path(u"x.zip"), &bytes));
  EXPECT_EQ(archive->Unpack(host.Write(u"cut.zip", bytes.substr(0, bytes.size() - 30)), host.Path(u"cut")),
            E_INVALIDARG);
}

/// Bytes on disk, which a sparse file hardly takes.
std::int64_t FolderBytes(const String& folder) {
  std::int64_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ToUtf8(folder)))
    if (entry.is_regular_file()) bytes += static_cast<std::int64_t>(entry.file_size());
  return bytes;
}

TEST(Archive, UnpacksNoMoreThanItsLimitsEntryByEntryAndInAll) {
  TestHost host;
  constexpr std::int64_t kMegabyte = 1 << 20;
  Must(CreateFolders(host.Path(u"huge")));
  for (const StringView name : {u"huge/one", u"huge/two"}) std::filesystem::resize_file(ToUtf8(host.Write(name, "")), 48 * kMegabyte);
  Must(Create<IArchive>(clsid::kArchive)->Pack(host.Path(u"huge"), host.Path(u"huge.zip")));
  ASSERT_LT(std::filesystem::file_size(ToUtf8(host.Path(u"huge.zip"))), 1 << 20);

  const struct {
    UnpackLimits limits;
    std::string complaint;
  } cases[] = {
      {{.entry_bytes = 16 * kMegabyte}, "holds more than 16 MB, the most that one entry may hold"},
      {{.total_bytes = 64 * kMegabyte}, "takes the archive beyond 64 MB, the most that it may unpack to in all"},
  };
  for (const auto& [limits, complaint] : cases) {
    const ScratchFolder folder(host.Folder());
    const HRESULT result = UnpackWithin(host.Path(u"huge.zip"), folder.Path(), limits);
    EXPECT_EQ(result, E_INVALIDARG);
    EXPECT_THAT(ToUtf8(DescribeFailure(result)), testing::HasSubstr(complaint));
    EXPECT_LE(FolderBytes(folder.Path()), 64 * kMegabyte);
  }
  const ScratchFolder folder(host.Folder());
  Must(UnpackWithin(host.Path(u"huge.zip"), folder.Path(), {}));
  EXPECT_EQ(FolderBytes(folder.Path()), 96 * kMegabyte);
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
    EXPECT_EQ(Create<IArchive>(clsid::kArchive)->Unpack(host.Path(u"bad.zip"), folder.Path()), E_INVALIDARG)
        << entries[0].first;
    EXPECT_FALSE(PathExists(FromUtf8(outside))) << entries[0].first;
  }
}

}  // namespace
}  // namespace trellion
