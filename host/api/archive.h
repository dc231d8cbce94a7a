#pragma once

#include "platform/cancel.h"
#include "platform/com.h"
#include "platform/text.h"

namespace trellion {

/// Packs and unpacks zip files.
struct IArchive : IUnknown {
  static constexpr Guid kIid = "F7000395-6A2D-4C81-9E37-B40D5C18F2A6"_guid;

  /// Writes the files below `folder` as "<its name>/...". Fails when any of them cannot be read.
  virtual HRESULT Pack(StringView folder, StringView archive) = 0;
  /// Into a folder that is empty, or is then made. E_INVALIDARG for a file that is no zip, and at the first entry that
  /// is a link or would lead out of the folder; archive_error::kNoRoom where the folder's disk has no room for it;
  /// E_ABORT once `cancel` is cancelled. A failure leaves the folder as it found it, with nothing unpacked in it.
  virtual HRESULT Unpack(StringView archive, StringView folder, ITrackCancel* cancel) = 0;
};

namespace archive_error {
/// The disk of the folder that an archive is unpacked in has no room for it.
inline constexpr HRESULT kNoRoom = ResultCode(0x80070027);
}  // namespace archive_error

namespace clsid {
inline constexpr Guid kArchive = "3C1841DB-95E0-4B7A-8D26-1F6C0A73E4B9"_guid;
}

}  // namespace trellion
