#pragma once

#include <cstdint>

#include "host/api/archive.h"
#include "platform/object.h"

namespace trellion {

/// What one archive may unpack to, so that a small file cannot fill the disk.
struct UnpackLimits {
  std::int64_t entry_bytes = std::int64_t{1} << 30;
  std::int64_t total_bytes = std::int64_t{2} << 30;
  /// Each entry is a file or folder to make, and to remove again if the unpack stops, which no limit of bytes bounds.
  std::int64_t entries = 10'000;
};

/// `IArchive::Unpack`, within other limits than the usual ones.
HRESULT UnpackWithin(StringView archive, StringView folder, const UnpackLimits& limits, ITrackCancel* cancel = nullptr);

class Archive final : public ComObject<IArchive> {
 public:
  HRESULT Pack(StringView folder, StringView archive) override;
  HRESULT Unpack(StringView archive, StringView folder, ITrackCancel* cancel) override;
};

}  // namespace trellion
