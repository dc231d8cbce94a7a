#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "host/archive/utf8_names.h"
#include "platform/date.h"
#include "platform/result.h"
#include "platform/text.h"

struct archive;

namespace trellion {

struct Libarchive;

enum class ArchiveFormat { Zip, SevenZ };

inline constexpr std::int32_t kUsualCompression = 6;

struct ArchiveEntry {
  String name;
  bool is_folder = false;
  std::int64_t size = 0;
  Date modified;  ///< In UTC.
};

/// Writes one archive: `Open`, `Add` for each entry, `Close`.
class ArchiveWriter {
 public:
  using Sink = std::function<HRESULT(std::span<const char> bytes)>;
  /// Fills some of the buffer; a count of 0 is the end.
  using Source = std::function<HRESULT(std::span<char> buffer, std::size_t* count)>;

  explicit ArchiveWriter(Sink sink);
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;
  ~ArchiveWriter();

  /// The level runs from 0, for no compression, to 9.
  HRESULT Open(ArchiveFormat format, std::int32_t level);
  /// Fails unless the source holds just as many bytes as the entry says.
  HRESULT Add(const ArchiveEntry& entry, const Source& source);
  HRESULT Close();

 private:
  HRESULT Check(std::int64_t status) const;

  Utf8Names names_;
  Sink sink_;
  HRESULT sink_result_ = S_OK;
  const Libarchive* library_ = nullptr;
  ::archive* archive_ = nullptr;
};

}  // namespace trellion
