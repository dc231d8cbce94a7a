#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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
class CArchiveCompressCallback final : public ComObject<IArchiveUpdateCallback2, ICryptoGetTextPassword2> {
 public:
  CArchiveCompressCallback(std::span<const CDirItem> items, I7ZipProgressSink* sink) : items_(items), sink_(sink) {}

  HRESULT SetTotal(std::uint64_t total) override;
  HRESULT SetCompleted(std::uint64_t completed) override;
  HRESULT GetUpdateItemInfo(std::uint32_t index, bool* new_data, bool* new_properties,
                            std::uint32_t* index_in_archive) override;
  HRESULT GetProperty(std::uint32_t index, std::uint32_t property, Variant* value) override;
  HRESULT GetStream(std::uint32_t index, ComPtr<ISequentialInStream>* stream) override;
  HRESULT SetOperationResult(std::int32_t) override { return S_OK; }
  HRESULT GetVolumeSize(std::uint32_t index, std::uint64_t* size) override;
  /// Makes "<name>.01<extension>" and so on, and never replaces a file.
  HRESULT GetVolumeStream(std::uint32_t index, ComPtr<ISequentialOutStream>* stream) override;
  HRESULT CryptoGetTextPassword2(bool* is_defined, String* text) override;

  bool WasStopped() const { return !go_on_; }
  /// The paths that could not be opened.
  const StringArray& FailedFiles() const { return failed_files_; }

  // The writer leaves these alone: it makes one volume, without a password.
  std::vector<std::uint64_t> volume_sizes;  ///< The last holds for all further volumes.
  String volume_name;
  String volume_extension;
  std::optional<String> password;
  bool ask_password = false;

 private:
  std::span<const CDirItem> items_;
  I7ZipProgressSink* sink_;
  std::uint32_t current_ = 0;
  std::atomic<bool> go_on_ = true;
  StringArray failed_files_;
};

}  // namespace trellion::vumoSevenZip
