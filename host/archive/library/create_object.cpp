/*
 * Makes zip and 7z writers behind a C entry point that picks the format by class ID. UpdateItems
 * reads every item's properties from the callback, announces their total size, then streams the
 * items in index order through an ArchiveWriter to the output. SetProperties affects only the
 * updates that come after it.
 */
#include <new>

#include "host/api/archive_library.h"
#include "host/archive/archive_writer.h"
#include "platform/object.h"

namespace trellion {
namespace {

// A property that cannot be read comes back empty, so that EntryOf's defaults apply.
Variant PropertyOf(IArchiveUpdateCallback2& items, std::uint32_t index, ArchiveItemProperty property) {
  Variant value;
  return SUCCEEDED(items.GetProperty(index, property, &value)) ? value : Variant();
}

ArchiveEntry EntryOf(IArchiveUpdateCallback2& items, std::uint32_t index) {
  const auto property = [&](ArchiveItemProperty which) { return PropertyOf(items, index, which); };
  const bool is_folder = property(kpidIsDir).ToBool().value_or(false);
  // An item without a size counts as 0 bytes, so Add fails if its stream then yields some. A
  // folder's reported size is ignored.
  return {.name = property(kpidPath).Text(),
          .is_folder = is_folder,
          .size = is_folder ? 0 : property(kpidSize).ToInt64().value_or(0),
          .modified = property(kpidMTime).ToDate().value_or(UtcNow())};
}

// Only S_FALSE from GetVolumeSize means a single volume; a failure counts as wanting volumes, just
// as a failed password query counts as wanting a password.
bool WantsVolumesOrPassword(IArchiveUpdateCallback2& items) {
  std::uint64_t size = 0;
  bool encrypted = false;
  String password;
  const auto secrets = As<ICryptoGetTextPassword2>(&items);
  return items.GetVolumeSize(0, &size) != S_FALSE ||
         (secrets && (FAILED(secrets->CryptoGetTextPassword2(&encrypted, &password)) || encrypted));
}

class OutArchive final : public ComObject<IOutArchive, ISetProperties> {
 public:
  explicit OutArchive(ArchiveFormat format) : format_(format) {}

  HRESULT SetProperties(std::span<const ArchiveProperty> properties) override {
    HRESULT result = S_OK;
    for (const auto& [name, value] : properties) {
      if (name == u"x") {
        level_ = value.ToInt32().value_or(level_);
      } else if (name != u"cu") {
        // An unknown name does not stop the loop, so the properties after it still apply.
        result = S_FALSE;
      }
    }
    return result;
  }

  HRESULT UpdateItems(ISequentialOutStream& output, std::uint32_t count, IArchiveUpdateCallback2& items) override {
    if (WantsVolumesOrPassword(items)) return E_NOTIMPL;
    std::vector<ArchiveEntry> entries;
    std::uint64_t total = 0;
    for (std::uint32_t index = 0; index < count; ++index)
      total += static_cast<std::uint64_t>(entries.emplace_back(EntryOf(items, index)).size);
    RETURN_IF_FAILED(items.SetTotal(total));

    ArchiveWriter writer([&output](std::span<const char> bytes) { return output.Write(bytes); });
    RETURN_IF_FAILED(writer.Open(format_, level_));
    std::uint64_t completed = 0;
    for (std::uint32_t index = 0; index < count; ++index) {
      ComPtr<ISequentialInStream> stream;
      const HRESULT opened = items.GetStream(index, &stream);
      RETURN_IF_FAILED(opened);
      // S_FALSE is a success code, so it passes the check above; the item is left out of the
      // archive.
      if (opened == S_FALSE) continue;
      RETURN_IF_FAILED(writer.Add(entries[index], [&](std::span<char> buffer, std::size_t* read) {
        // An item without a stream, such as a folder, ends at its first read.
        RETURN_IF_FAILED(stream ? stream->Read(buffer, read) : Return(read, std::size_t{0}));
        // A failure here stops the packing. Reads of 65536 and 100 bytes report 65536, then 65636,
        // and the empty last read reports 65636 again.
        return items.SetCompleted(completed += *read);
      }));
      RETURN_IF_FAILED(items.SetOperationResult(0));
    }
    return writer.Close();
  }

 private:
  ArchiveFormat format_;
  std::int32_t level_ = kUsualCompression;
};

}  // namespace

extern "C" HRESULT CreateObject(const Guid* class_id, const Guid* iid, void** object) try {
  if (!class_id || !iid || !object) return E_POINTER;
  *object = nullptr;
  if (*class_id != clsid::kZipFormat && *class_id != clsid::k7zFormat) return CLASS_E_CLASSNOTAVAILABLE;
  const ArchiveFormat format = *class_id == clsid::kZipFormat ? ArchiveFormat::Zip : ArchiveFormat::SevenZ;
  return MakeObject<OutArchive>(format)->QueryInterface(*iid, object);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

}  // namespace trellion
