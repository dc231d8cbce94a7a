#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/com.h"
#include "platform/text.h"
#include "platform/variant.h"

// What the archive library, which is loaded at run time, and its callers say to each other. Ours writes new archives of
// one volume and without passwords, and refuses a caller that wants more.
namespace trellion {

inline constexpr StringView kArchiveLibraryName = u"libtrellion_archive.so";

/// The library's one export, "CreateObject".
using CreateObjectEntry = HRESULT (*)(const Guid* clsid, const Guid* iid, void** object);

struct ISequentialInStream : IUnknown {
  static constexpr Guid kIid = "23170F69-40C1-278A-0000-000300010000"_guid;

  /// A count of 0 is the end.
  virtual HRESULT Read(std::span<char> buffer, std::size_t* count) = 0;
};

struct ISequentialOutStream : IUnknown {
  static constexpr Guid kIid = "23170F69-40C1-278A-0000-000300020000"_guid;

  virtual HRESULT Write(std::span<const char> bytes) = 0;
};

enum ArchiveItemProperty : std::uint32_t {
  kpidPath = 3,
  kpidIsDir = 6,
  kpidSize = 7,
  kpidAttrib = 9,
  kpidMTime = 12,  ///< A date, in UTC.
  kpidIsAnti = 21,
};

/// Describes the items to be written, and follows the work. A failure from any of its methods ends that.
struct IArchiveUpdateCallback2 : IUnknown {
  static constexpr Guid kIid = "23170F69-40C1-278A-0000-000600820000"_guid;

  // In bytes of the items.
  virtual HRESULT SetTotal(std::uint64_t total) = 0;
  virtual HRESULT SetCompleted(std::uint64_t completed) = 0;

  /// Whether an item's contents and properties are new, or else those of an entry of an older archive. Any may be null.
  virtual HRESULT GetUpdateItemInfo(std::uint32_t index, bool* new_data, bool* new_properties,
                                    std::uint32_t* index_in_archive) = 0;
  /// An empty value for a property that the item lacks.
  virtual HRESULT GetProperty(std::uint32_t index, std::uint32_t property, Variant* value) = 0;
  /// No stream for a folder. S_FALSE leaves the item out.
  virtual HRESULT GetStream(std::uint32_t index, ComPtr<ISequentialInStream>* stream) = 0;
  /// After each item; 0 when it was written.
  virtual HRESULT SetOperationResult(std::int32_t result) = 0;

  /// S_FALSE when the archive is not to be split.
  virtual HRESULT GetVolumeSize(std::uint32_t index, std::uint64_t* size) = 0;
  virtual HRESULT GetVolumeStream(std::uint32_t index, ComPtr<ISequentialOutStream>* stream) = 0;
};

struct ICryptoGetTextPassword2 : IUnknown {
  static constexpr Guid kIid = "23170F69-40C1-278A-0000-000500110000"_guid;

  virtual HRESULT CryptoGetTextPassword2(bool* is_defined, String* password) = 0;
};

struct IOutArchive : IUnknown {
  static constexpr Guid kIid = "23170F69-40C1-278A-0000-000600A00000"_guid;

  virtual HRESULT UpdateItems(ISequentialOutStream& output, std::uint32_t count, IArchiveUpdateCallback2& items) = 0;
};

struct ArchiveProperty {
  StringView name;
  Variant value;
};

struct ISetProperties : IUnknown {
  static constexpr Guid kIid = "23170F69-40C1-278A-0000-000600030000"_guid;

  /// "x" is the level of compression, from 0 (stored) to 9. Names are always written in UTF-8 ("cu"). S_FALSE tells
  /// that there were others, such as the solid blocks ("s") and dictionary ("D") of 7z, which cannot be chosen.
  virtual HRESULT SetProperties(std::span<const ArchiveProperty> properties) = 0;
};

namespace clsid {
inline constexpr Guid kZipFormat = "23170F69-40C1-278A-1000-000110010000"_guid;
inline constexpr Guid k7zFormat = "23170F69-40C1-278A-1000-000110070000"_guid;
}  // namespace clsid

}  // namespace trellion
