#include "host/api/record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/format.h"
#include "platform/kill_points.h"

namespace trellion {

HRESULT VFile::Create(StringView prefix) {
  // A file that never has a name cannot be left behind by a kill. Where the file system makes none such, or /proc is
  // not there to open it by, the file has its name only until it is open.
  if (const int unnamed = open(ToUtf8(TempFolder()).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); unnamed >= 0) {
    file_.open("/proc/self/fd/" + std::to_string(unnamed), std::ios::in | std::ios::out | std::ios::binary);
    close(unnamed);
    KillPointReached("opening a temporary file");
    if (file_.is_open()) return Status(E_UNEXPECTED);
    file_.clear();
  }
  const String path = GetTempName(Format(u"%s_%x_%x", prefix, getpid(), gettid()), u"tmp");
  file_.open(ToUtf8(path), std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
  KillPointReached("opening a temporary file");
  RETURN_IF_FAILED(Status(E_UNEXPECTED));
  return RemovePath(path);
}

HRESULT VFile::AppendRecord(std::string_view bytes) {
  if (std::exchange(read_position_, kWriting) != kWriting) file_.seekp(offsets_.back());
  file_.write(bytes.data(), std::ssize(bytes));
  RETURN_IF_FAILED(Status(E_OUTOFMEMORY));
  offsets_.push_back(offsets_.back() + std::ssize(bytes));
  return S_OK;
}

HRESULT VFile::ReadRecord(std::int32_t index, std::string* bytes) {
  if (index < 0 || index >= RecordCount()) return E_INVALIDARG;
  const std::streamoff start = offsets_[static_cast<std::size_t>(index)];
  const std::streamoff end = offsets_[static_cast<std::size_t>(index) + 1];
  if (std::exchange(read_position_, end) != start) file_.seekg(start);
  bytes->resize(static_cast<std::size_t>(end - start));
  file_.read(bytes->data(), end - start);
  return Status(E_UNEXPECTED);
}

HRESULT VFile::Flush() {
  file_.flush();
  return Status(E_OUTOFMEMORY);
}

HRESULT VFile::Status(HRESULT failure) const {
  if (file_) return S_OK;
  return Failure(failure, Format(u"A temporary file in %s cannot be written or read. Is the disk full?", TempFolder()));
}

}  // namespace trellion
