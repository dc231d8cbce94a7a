/*
 * Packs small folders through the 7-Zip wrapper and checks the archives, the progress calls and
 * the failures. Compress gives each run a new writer, which reports to a Sink that can stop the
 * run or delete a file midway. Two tests go past the writer, to the volume streams and to the
 * search for the library.
 */
#include "src/services/archive/archive_writer.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "host/api/archive.h"
#include "platform/scope_exit.h"
#include "tests/support/town.h"

namespace trellion::vumoSevenZip {
namespace {

using testing::ElementsAre;

struct Sink final : I7ZipProgressSink {
  void SetTotal(std::uint32_t item_count, std::uint64_t) override {
    items = item_count;
    // The total is announced after the files are counted and before they are opened, so the file
    // removed here is already listed when it goes missing.
    if (!vanishing.empty()) RemovePath(vanishing);
  }
  void OnFinished(bool* success) override { succeeded = *success; }
  void SetCompleted(std::uint32_t, StringView, std::uint64_t, bool* go_on) override { *go_on = !stops; }

  bool stops = false;
  String vanishing;
  std::uint32_t items = 0;
  bool succeeded = false;
};

class ArchiveWriter : public testing::Test {
 protected:
  ArchiveWriter() {
    Must(CreateFolders(host_.Path(u"x.gdb/inner")));
    for (const StringView name : {u"x.gdb/inner/Straße", u"x.gdb/a.lock", u"x.gdb/timestamps"})
      host_.Write(name, contents_);
  }

  HRESULT Compress(Sink& sink, bool use_7z = false, bool maximum_level = false) {
    C7ZipWriter writer;
    RETURN_IF_FAILED(writer.LoadLibrary(&sink));
    RETURN_IF_FAILED(writer.Open(archive_));
    // The third path does not exist; it is skipped, which is why two items are counted.
    return writer.CompressFiles({host_.Path(u"x.gdb/inner"), host_.Path(u"x.gdb/a.lock"), host_.Path(u"x.gdb/none")},
                                host_.Folder(), use_7z, maximum_level);
  }
  static std::string Bytes(const String& path) {
    std::string bytes;
    Must(ReadFile(path, &bytes));
    return bytes;
  }

  TestHost host_;
  const std::string contents_ = std::string(200'000, 'x');
  // Must stay below host_, since members are initialised in the order they are declared.
  const String archive_ = host_.Path(u"x.zip");
};

TEST_F(ArchiveWriter, PacksAWholeFolderOrFails) {
  Must(PackFolderToZip(archive_, host_.Path(u"x.gdb")));
  Must(Create<IArchive>(clsid::kArchive)->Unpack(archive_, host_.Path(u"out"), nullptr));
  StringArray names;
  Must(ListFolder(host_.Path(u"out/x.gdb"), &names));
  // The lock file and timestamps are left out.
  EXPECT_THAT(names, ElementsAre(u"inner"));
  EXPECT_EQ(Bytes(host_.Path(u"out/x.gdb/inner/Straße")), contents_);

  EXPECT_TRUE(FAILED(PackFolderToZip(archive_, host_.Path(u"none.gdb"))));
  // A link to nowhere is listed in the folder but cannot be opened.
  std::filesystem::create_symlink("nowhere", ToUtf8(host_.Path(u"x.gdb/gone")));
  EXPECT_EQ(PackFolderToZip(archive_, host_.Path(u"x.gdb")), E_FAIL);
}

TEST_F(ArchiveWriter, WritesEachFormatAndSkipsWhatIsNotThere) {
  Sink sink;
  Must(Compress(sink));
  EXPECT_TRUE(sink.items == 2 && sink.succeeded);
  // The default level stores the bytes as they are; the maximum level shrinks the repeated letter
  // to under 2000 bytes.
  EXPECT_GT(Bytes(archive_).size(), contents_.size());
  Must(Compress(sink, false, true));
  EXPECT_LT(Bytes(archive_).size(), 2000u);
  Must(Compress(sink, true));
  EXPECT_TRUE(Bytes(archive_).starts_with("7z"));
}

TEST_F(ArchiveWriter, FailsWhenStoppedOrAFileCannotBeOpened) {
  Sink stopping, losing;
  stopping.stops = true;
  losing.vanishing = host_.Path(u"x.gdb/a.lock");
  EXPECT_EQ(Compress(stopping), E_FAIL);
  EXPECT_EQ(Compress(losing), E_FAIL);
  EXPECT_FALSE(stopping.succeeded || losing.succeeded);
}

TEST_F(ArchiveWriter, NumbersVolumesAndReplacesNone) {
  const auto callback = MakeObject<CArchiveCompressCallback>(std::span<const CDirItem>(), nullptr);
  callback->volume_name = host_.Path(u"x");
  callback->volume_extension = u".zip";
  ComPtr<ISequentialOutStream> volume;
  Must(callback->GetVolumeStream(0, &volume));
  EXPECT_TRUE(PathExists(host_.Path(u"x.01.zip")));
  // Index 0 is numbered 01, and asking again meets the existing file and fails.
  EXPECT_EQ(callback->GetVolumeStream(0, &volume), E_FAIL);
}

TEST(SevenZipLibrary, IsNeverTakenFromTheWorkingFolder) {
  const TestHost host;
  Must(CreateFolders(host.Path(u"bin")));
  const String library = host.Write(u"bin/lib.so", "code");
  // Declared after host, so the working folder is restored before host is destroyed.
  const ScopeExit go_back([was = std::filesystem::current_path()] { std::filesystem::current_path(was); });
  std::filesystem::current_path(ToUtf8(host.Folder()));
  // Both relative paths exist from here, yet only the absolute one is accepted.
  EXPECT_EQ(FindSevenZipLibrary({u"bin/lib.so", u"./bin/lib.so", library}), library);
  EXPECT_EQ(FindSevenZipLibrary({u"bin/lib.so", host.Path(u"none.so")}), u"");
}

}  // namespace
}  // namespace trellion::vumoSevenZip
