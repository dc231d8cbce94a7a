#include "host/archive/archive_object.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <span>
#include <system_error>
#include <utility>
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

/// A file that is written once, from its first byte on, and closed.
class NewFile {
 public:
  explicit NewFile(const String& path)
      : file_(open(ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)),
        error_(file_ < 0 ? errno : 0) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() { Close(); }

  bool Write(std::span<const char> bytes) {
    while (!bytes.empty() && error_ == 0) {
      const ssize_t count = write(file_, bytes.data(), bytes.size());
      if (count < 0 && errno != EINTR) error_ = errno;
      if (count > 0) bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return error_ == 0;
  }
  /// Some file systems tell of a full disk only as the file is closed.
  bool Close() {
    if (file_ >= 0 && close(std::exchange(file_, -1)) != 0 && error_ == 0) error_ = errno;
    return error_ == 0;
  }
  /// The system's error number of the first write that failed; 0 where none did.
  int Error() const { return error_; }

 private:
  int file_;
  int error_;
};

class Unpacker {
 public:
  Unpacker(StringView archive, StringView folder, const UnpackLimits& limits, ITrackCancel* cancel)
      : archive_(archive), folder_(folder), limits_(limits), cancel_(cancel) {}

  HRESULT Run() {
    // The unpack fills the disk where it finds no room, so what was free is told as it was before.
    free_as_begun_ = FreeBytesOnDisk(folder_);
    RETURN_IF_FAILED(LoadLibarchive(&library_));
    reader_ = {library_->archive_read_new(), library_->archive_read_free};
    if (!reader_) return E_OUTOFMEMORY;
    // Reading from the directory at the end tells a file that was cut short, and shows which entries are links.
    library_->archive_read_support_format_zip_seekable(reader_.get());
    if (library_->archive_read_open_filename(reader_.get(), ToUtf8(archive_).c_str(), kBlockSize) != ARCHIVE_OK)
      return Damaged();
    for (archive_entry* entry = nullptr;;) {
      if (IsCancelled(cancel_)) return E_ABORT;
      const int status = library_->archive_read_next_header(reader_.get(), &entry);
      if (status == ARCHIVE_EOF) return S_OK;
      RETURN_IF_FAILED(status == ARCHIVE_OK && library_->archive_entry_pathname(entry) ? Extract(entry) : Damaged());
    }
  }

 private:
  HRESULT Extract(archive_entry* entry) {
    const String name = ReplaceAll(FromUtf8(library_->archive_entry_pathname(entry)), u"\\", u"/");
    if (++entries_ > limits_.entries)
      return Refuse(name, Format(u"comes after %s entries, the most that it may hold", limits_.entries));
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
    NewFile file(path);
    std::vector<char> block(kBlockSize);
    std::int64_t written = 0;
    while (const la_ssize_t count = library_->archive_read_data(reader_.get(), block.data(), block.size())) {
      if (count < 0) return Damaged();
      if (IsCancelled(cancel_)) return E_ABORT;
      RETURN_IF_FAILED(CheckSize(name, written + count, count));
      if (!file.Write({block.data(), static_cast<std::size_t>(count)})) break;
      written += count;
      unpacked_ += count;
    }
    return file.Close() ? S_OK : Unwritten(path, file.Error());
  }

  /// That the folder's disk is full, in the words of other writes, naming the file that found no room within the
  /// folder, where that is why; else the file and the reason.
  HRESULT Unwritten(StringView path, int error) const {
    const StringView no_room = NoRoomReason(error);
    if (no_room.empty()) {
      return Failure(E_FAIL,
                     Format(u"%s cannot be written: %s.", path, FromUtf8(std::generic_category().message(error))));
    }
    // What the unpack wrote goes as it fails, giving back the room that it took, so what was free as it began is told.
    const String reason =
        no_room == NoRoomReason(ENOSPC) && free_as_begun_ >= 0 ? DiskFullBeyond(free_as_begun_) : String(no_room);
    const StringView file = path.substr(std::min(path.size(), folder_.size() + 1));
    return Failure(archive_error::kNoRoom, Format(u"Cannot write \"%s\" in \"%s\": %s.", file, folder_, reason));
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
  ITrackCancel* cancel_;
  std::int64_t free_as_begun_ = -1;
  std::int64_t unpacked_ = 0;
  std::int64_t entries_ = 0;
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

HRESULT Archive::Unpack(StringView archive, StringView folder, ITrackCancel* cancel) {
  return UnpackWithin(archive, folder, {}, cancel);
}

HRESULT UnpackWithin(StringView archive, StringView folder, const UnpackLimits& limits, ITrackCancel* cancel) {
  // In an empty folder there is no link for an entry to be written through.
  StringArray contents;
  const bool stood = PathExists(folder);
  RETURN_IF_FAILED(CreateFolders(folder));
  RETURN_IF_FAILED(ListFolder(folder, &contents));
  if (!contents.empty()) return Failure(E_INVALIDARG, Concat(folder, u" is not empty, so nothing is unpacked there."));
  const HRESULT unpacked = Unpacker(AbsolutePath(archive), AbsolutePath(folder), limits, cancel).Run();
  if (SUCCEEDED(unpacked)) return unpacked;
  // What was unpacked goes at once, so that an archive that failed does not hold the disk until the caller is done.
  const String reason = TakeErrorInfo(unpacked);
  if (!stood) {
    RemovePath(folder);
  } else if (SUCCEEDED(ListFolder(folder, &contents))) {
    for (const String& name : contents) RemovePath(JoinPath(folder, name));
  }
  ClearErrorInfo();
  return reason.empty() ? unpacked : Failure(unpacked, reason);
}

}  // namespace trellion
