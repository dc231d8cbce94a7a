#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "host/api/archive_library.h"
#include "platform/object.h"

namespace trellion::vumoSevenZip {

/// Follows the writing of an archive, and may stop it.
struct I7ZipProgressSink {
  virtual void SetTotal(std::uint32_t item_count, std::uint64_t bytes) = 0;
  /// May change the outcome.
  virtual void OnFinished(bool* success) = 0;
  virtual void SetCompleted(std::uint32_t item, StringView name, std::uint64_t bytes, bool* go_on) = 0;

 protected:
  ~I7ZipProgressSink() = default;
};

/// One file or folder to be archived.
struct CDirItem {
  String name;  ///< Inside the archive.
  String full_path;
  bool is_folder = false;
  std::int64_t size = 0;
  Date modified = {};  ///< In UTC.
};

/// Hands the items to the archive library. The items and the sink, which may be null, must outlast it.
class CArchiveCompressCallback final : public ComObject<IArchiveUpdateCallback2> {
 public:
  CArchiveCompressCallback(std::span<const CDirItem> items, I7ZipProgressSink* sink) : items_(items), sink_(sink) {}

  HRESULT SetTotal(std::uint64_t total) override;
  HRESULT SetCompleted(std::uint64_t completed) override;
  HRESULT GetProperty(std::uint32_t index, std::uint32_t property, Variant* value) override;
  HRESULT GetStream(std::uint32_t index, ComPtr<ISequentialInStream>* stream) override;

  bool WasStopped() const { return !go_on_; }
  /// The paths that could not be opened.
  const StringArray& FailedFiles() const { return failed_files_; }

 private:
  std::span<const CDirItem> items_;
  I7ZipProgressSink* sink_;
  std::uint32_t current_ = 0;
  std::atomic<bool> go_on_ = true;
  StringArray failed_files_;
};

}  // namespace trellion::vumoSevenZip
