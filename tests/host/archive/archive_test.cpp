#include "host/api/archive.h"

#include <archive.h>
#include <archive_entry.h>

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
