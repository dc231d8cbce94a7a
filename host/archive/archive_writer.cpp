/*
 * Streams entries through libarchive into a caller's sink as a zip or 7z archive. Open points
 * libarchive's output at a callback that hands each block to the sink; Add writes a header, then
 * pulls the entry's bytes from its source. Check turns libarchive's statuses into results, and
 * sink_result_ carries a sink's failure past libarchive to it.
 */
#include "host/archive/archive_writer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/archive/libarchive.h"
#include "platform/com.h"

namespace trellion {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;

}  // namespace

// The names_ member switches the locale of the constructing thread until the writer is destroyed,
// so one thread must make, use and destroy it.
ArchiveWriter::ArchiveWriter(Sink sink) : sink_(std::move(sink)) {}

ArchiveWriter::~ArchiveWriter() {
  // Freeing finishes an archive that was not closed, and one that lacks entries must not look whole.
  sink_ = [](std::span<const char>) { return S_OK; };
  if (archive_) library_->archive_write_free(archive_);
}

HRESULT ArchiveWriter::Open(ArchiveFormat format, std::int32_t level) {
  // A handle left by a failed Open also counts, so such a writer cannot be opened again.
  if (archive_) return E_UNEXPECTED;
  RETURN_IF_FAILED(LoadLibarchive(&library_));
  if (!(archive_ = library_->archive_write_new())) return E_OUTOFMEMORY;
  const bool is_zip = format == ArchiveFormat::Zip;
  RETURN_IF_FAILED(Check(is_zip ? library_->archive_write_set_format_zip(archive_)
                                : library_->archive_write_set_format_7zip(archive_)));
  RETURN_IF_FAILED(Check(library_->archive_write_set_format_option(archive_, nullptr, "compression-level",
                                                                   std::to_string(level).c_str())));
  RETURN_IF_FAILED(Check(library_->archive_write_set_bytes_in_last_block(archive_, 1)));

  const auto write = [](::archive*, void* writer, const void* bytes, std::size_t size) -> la_ssize_t {
    ArchiveWriter& self = *static_cast<ArchiveWriter*>(writer);
    // Kept because the callback can tell libarchive only that it failed, not why.
    self.sink_result_ = self.sink_({static_cast<const char*>(bytes), size});
    return FAILED(self.sink_result_) ? -1 : static_cast<la_ssize_t>(size);
  };
  return Check(library_->archive_write_open(archive_, this, nullptr, write, nullptr));
}

HRESULT ArchiveWriter::Add(const ArchiveEntry& entry, const Source& source) {
  if (!archive_) return E_UNEXPECTED;
  const std::unique_ptr<archive_entry, decltype(library_->archive_entry_free)> header(library_->archive_entry_new(),
                                                                                      library_->archive_entry_free);
  if (!header) return E_OUTOFMEMORY;
  library_->archive_entry_set_pathname(header.get(), ToUtf8(entry.name).c_str());
  library_->archive_entry_set_mode(header.get(), entry.is_folder ? AE_IFDIR | 0755 : AE_IFREG | 0644);
  library_->archive_entry_set_size(header.get(), entry.size);
  library_->archive_entry_set_mtime(header.get(), ToUnixMilliseconds(entry.modified) / 1000, 0);
  RETURN_IF_FAILED(Check(library_->archive_write_header(archive_, header.get())));

  std::vector<char> block(kBlockSize);
  std::int64_t size = 0;
  for (std::size_t count = 0;; size += static_cast<std::int64_t>(count)) {
    RETURN_IF_FAILED(source(block, &count));
    if (count == 0) break;
    RETURN_IF_FAILED(Check(library_->archive_write_data(archive_, block.data(), count)));
  }
  // Check passes a short write, so a source that outgrew its entry shows only here: 12 bytes for a
  // size of 10 fail, though the header is already written.
  return size == entry.size ? S_OK : Failure(E_FAIL, entry.name + u" changed while it was being packed.");
}

HRESULT ArchiveWriter::Close() { return archive_ ? Check(library_->archive_write_close(archive_)) : E_UNEXPECTED; }

HRESULT ArchiveWriter::Check(std::int64_t status) const {
  RETURN_IF_FAILED(sink_result_);
  // ARCHIVE_OK is 0, so byte counts from archive_write_data pass as well, while warnings, which
  // are negative, fail.
  if (status >= ARCHIVE_OK) return S_OK;
  const char* reason = library_->archive_error_string(archive_);
  return Failure(E_FAIL, Concat(u"The archive cannot be written. ", FromUtf8(reason ? reason : "")));
}

}  // namespace trellion
