#include "host/archive/archive_object.h"

#include <fstream>
#include <memory>
#include <vector>

#include "host/archive/archive_writer.h"
#include "host/archive/libarchive.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;

HRESULT CannotWrite(StringView path) { return Failure(E_FAIL, Concat(path, u" cannot be written.")); }

HRESULT Finish(std::ofstream& file, StringView path) {
  file.close();
  return file ? S_OK : CannotWrite(path);
}

HRESULT AddFile(const String& path, const String& name, ArchiveWriter& writer) {
  const auto unreadable = [&path] { return Failure(E_FAIL, path + u" cannot be read."); };
  std::ifstream file(ToUtf8(path), std::ios::binary | std::ios::ate);
  const std::int64_t size = file.tellg();
  if (!file.seekg(0)) return unreadable();
  return writer.Add({.name = name, .size = size, .modified = UtcNow()}, [&](std::span<char> block, std::size_t* count) {
    *count = static_cast<std::size_t>(file.read(block.data(), std::ssize(block)).gcount());
    return file.bad() ? unreadable() : S_OK;
  });
}

HRESULT AddFolder(const String& folder, const String& entry_name, ArchiveWriter& writer) {
  StringArray names;
  RETURN_IF_FAILED(ListFolder(folder, &names));
  for (const String& name : names) {
    const String path = JoinPath(folder, name);
    RETURN_IF_FAILED((IsFolder(path) ? AddFolder : AddFile)(path, Concat(entry_name, u"/", name), writer));
  }
  return S_OK;
}

class Unpacker {
 public:
  Unpacker(StringView archive, StringView folder, const UnpackLimits& limits)
      : archive_(archive), folder_(folder), limits_(limits) {}

  HRESULT Run() {
    RETURN_IF_FAILED(LoadLibarchive(&library_));
    reader_ = {library_->archive_read_new(), library_->archive_read_free};
    if (!reader_) return E_OUTOFMEMORY;
    // Reading from the directory at the end tells a file that was cut short, and shows which entries are links.
    library_->archive_read_support_format_zip_seekable(reader_.get());
    if (library_->archive_read_open_filename(reader_.get(), ToUtf8(archive_).c_str(), kBlockSize) != ARCHIVE_OK)
      return Damaged();
    for (archive_entry* entry = nullptr;;) {
      const int status = library_->archive_read_next_header(reader_.get(), &entry);
      if (status == ARCHIVE_EOF) return S_OK;
      RETURN_IF_FAILED(status == ARCHIVE_OK && library_->archive_entry_pathname(entry) ? Extract(entry) : Damaged());
    }
  }

 private:
  HRESULT Extract(archive_entry* entry) {
    const String name = ReplaceAll(FromUtf8(library_->archive_entry_pathname(entry)), u"\\", u"/");
    const auto type = library_->archive_entry_filetype(entry);
    if ((type != AE_IFREG && type != AE_IFDIR) || library_->archive_entry_hardlink(entry))
      return Refuse(name, u"is neither a file nor a folder");

    String path(folder_);
    for (const String& step : Split(name, u'/')) {
      if (step == u".." || name.starts_with(u'/')) return Refuse(name, u"leads out of its folder");
      if (!step.empty() && step != u".") path = JoinPath(path, step);
    }
    if (type == AE_IFDIR) return CreateFolders(path);
    RETURN_IF_FAILED(CreateFolders(ParentPath(path)));
    if (PathExists(path)) return Refuse(name, u"is there twice");
    // The size that an entry declares is checked first, and the bytes that come are counted, since it may lie.
    if (library_->archive_entry_size_is_set(entry))
      RETURN_IF_FAILED(CheckSize(name, library_->archive_entry_size(entry), 0));
    return WriteContents(name, path);
  }

  HRESULT WriteContents(const String& name, const String& path) {
    std::ofstream file(ToUtf8(path), std::ios::binary);
    std::vector<char> block(kBlockSize);
    std::int64_t written = 0;
    while (const la_ssize_t count = library_->archive_read_data(reader_.get(), block.data(), block.size())) {
      if (count < 0) return Damaged();
      RETURN_IF_FAILED(CheckSize(name, written + count, count));
      if (!file.write(block.data(), count)) break;
      written += count;
      unpacked_ += count;
    }
    return Finish(file, path);
  }

  /// Whether an entry of `size` bytes, of which `more` are still to be written, stays within the limits.
  HRESULT CheckSize(StringView name, std::int64_t size, std::int64_t more) const {
    if (size > limits_.entry_bytes)
      return Refuse(name,
                    Format(u"holds more than %s MB, the most that one entry may hold", limits_.entry_bytes >> 20));
    if (unpacked_ + (more > 0 ? more : size) > limits_.total_bytes)
      return Refuse(name, Format(u"takes the archive beyond %s MB, the most that it may unpack to in all",
                                 limits_.total_bytes >> 20));
    return S_OK;
  }

  HRESULT Refuse(StringView name, StringView complaint) const {
    return Failure(E_INVALIDARG, Concat(archive_, u" is not unpacked: \"", name, u"\" ", complaint, u"."));
  }

  HRESULT Damaged() const {
    const char* reason = library_->archive_error_string(reader_.get());
    return Failure(E_INVALIDARG, Concat(archive_, u" cannot be read as a zip file. ", FromUtf8(reason ? reason : "")));
  }

  StringView archive_;
  StringView folder_;
  const UnpackLimits& limits_;
  std::int64_t unpacked_ = 0;
  Utf8Names names_;
  const Libarchive* library_ = nullptr;
  std::unique_ptr<::archive, int (*)(::archive*)> reader_{nullptr, nullptr};
};

}  // namespace

HRESULT Archive::Pack(StringView folder, StringView archive) {
  std::ofstream file(ToUtf8(AbsolutePath(archive)), std::ios::binary);
  ArchiveWriter writer([&](std::span<const char> bytes) {
    return file.write(bytes.data(), std::ssize(bytes)) ? S_OK : CannotWrite(archive);
  });
  RETURN_IF_FAILED(writer.Open(ArchiveFormat::Zip, kUsualCompression));
  const String root = AbsolutePath(folder);
  RETURN_IF_FAILED(AddFolder(root, String(FileName(root)), writer));
  RETURN_IF_FAILED(writer.Close());
  return Finish(file, archive);
}

HRESULT Archive::Unpack(StringView archive, StringView folder) { return UnpackWithin(archive, folder, {}); }

HRESULT UnpackWithin(StringView archive, StringView folder, const UnpackLimits& limits) {
  // In an empty folder there is no link for an entry to be written through.
  StringArray contents;
  RETURN_IF_FAILED(CreateFolders(folder));
  RETURN_IF_FAILED(ListFolder(folder, &contents));
  if (!contents.empty()) return Failure(E_INVALIDARG, Concat(folder, u" is not empty, so nothing is unpacked there."));
  return Unpacker(AbsolutePath(archive), AbsolutePath(folder), limits).Run();
}

}  // namespace trellion
