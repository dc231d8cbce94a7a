/*
 * Writes values and objects to a byte stream and reads them back, with a stream in memory as
 * storage. A variant is a type tag followed by its payload, if it has one, and an object is its
 * class identifier followed by what it saves of itself, so a reader must take things in the order
 * its writer put them. Stored counts and nesting depth are checked on reading, and damage found
 * there is reported as STG_E_READFAULT.
 */
#include "platform/stream.h"

#include <algorithm>
#include <bit>

#include "platform/activation.h"
#include "platform/scope_exit.h"

namespace trellion {
namespace {

static_assert(std::endian::native == std::endian::little, "Streams hold values as they lie in memory.");

class MemoryStream final : public ComObject<IMemoryStream> {
 public:
  MemoryStream(std::string bytes, std::int32_t version) : bytes_(std::move(bytes)), version_(version) {}

  HRESULT Read(void* bytes, std::size_t size) override {
    // Checked before copying, so a read that asks for too much leaves the position where it was.
    // Writes append to the end and do not touch the position.
    if (size > Remaining()) return STG_E_READFAULT;
    position_ += bytes_.copy(static_cast<char*>(bytes), size, position_);
    return S_OK;
  }
  HRESULT Write(const void* bytes, std::size_t size) override {
    bytes_.append(static_cast<const char*>(bytes), size);
    return S_OK;
  }
  std::size_t Remaining() const override { return bytes_.size() - position_; }
  std::int32_t DocumentVersion() const override { return version_; }
  const std::string& Bytes() const override { return bytes_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  std::int32_t version_;
};

/// Runs a read that may come back here, refusing a depth that only a damaged stream reaches.
template <class Read>
HRESULT ReadNested(Read read) {
  constexpr int kDeepestNesting = 64;
  // One count per thread, shared by arrays and objects, so that alternating between them does not
  // escape the limit. With 64 reads under way, a further one is refused.
  thread_local int depth = 0;
  if (depth >= kDeepestNesting) return STG_E_READFAULT;
  ++depth;
  const ScopeExit leave([] { --depth; });
  return read();
}

template <class T>
HRESULT ReadAs(IStream& stream, Variant* value) {
  T held{};
  RETURN_IF_FAILED(KfStreamRead(stream, &held));
  return Return(value, std::move(held));
}

HRESULT ReadArray(IStream& stream, VARTYPE item_type, Variant* value) {
  SafeArray array{item_type, {}};
  RETURN_IF_FAILED(ReadNested([&] { return KfStreamRead(stream, &array.items); }));
  return Return(value, std::move(array));
}

}  // namespace

ComPtr<IMemoryStream> MakeMemoryStream(std::string bytes, std::int32_t document_version) {
  return MakeObject<MemoryStream>(std::move(bytes), document_version);
}

HRESULT SaveObject(IStream& stream, IUnknown* object) {
  // A null object is stored as the null identifier alone, which `LoadObject` turns back into null.
  if (!object) return KfStreamWrite(stream, kNullGuid);
  ComPtr<IPersistStream> persistent;
  RETURN_IF_FAILED(Query(object, &persistent));
  Guid clsid;
  RETURN_IF_FAILED(persistent->GetClassID(&clsid));
  RETURN_IF_FAILED(KfStreamWrite(stream, clsid));
  return persistent->Save(&stream, true);
}

HRESULT LoadObject(IStream& stream, ComPtr<IUnknown>* object) {
  Guid clsid;
  RETURN_IF_FAILED(KfStreamRead(stream, &clsid));
  if (clsid == kNullGuid) return Return(object, nullptr);
  ComPtr<IPersistStream> persistent;
  RETURN_IF_FAILED(Create(clsid, &persistent));
  RETURN_IF_FAILED(ReadNested([&] { return persistent->Load(&stream); }));
  return Query(persistent, object);
}

HRESULT SaveToBytes(IUnknown* object, std::string* bytes) {
  const ComPtr<IMemoryStream> stream = MakeMemoryStream();
  RETURN_IF_FAILED(SaveObject(*stream, object));
  return Return(bytes, stream->Bytes());
}

HRESULT LoadFromBytes(std::string bytes, ComPtr<IUnknown>* object) {
  return LoadObject(*MakeMemoryStream(std::move(bytes)), object);
}

std::int16_t KfStreamGetSaveVersion(std::int32_t document_version, std::span<const std::int16_t> versions) {
  // Negative document versions take the first entry and those past the end the last: with {1, 2,
  // 4}, -1 gives 1 and 7 gives 4. The list must not be empty.
  return versions[std::min(static_cast<std::size_t>(std::max(document_version, 0)), versions.size() - 1)];
}

HRESULT ReadCount(IStream& stream, std::size_t* count) {
  std::int32_t stored = 0;
  RETURN_IF_FAILED(KfStreamRead(stream, &stored));
  // Bounding the count by the bytes left keeps a damaged one, say a billion with ten bytes to go,
  // from making the string reader allocate that much.
  if (stored < 0 || static_cast<std::size_t>(stored) > stream.Remaining()) return STG_E_READFAULT;
  return Return(count, static_cast<std::size_t>(stored));
}

HRESULT KfStreamRead(IStream& stream, bool* value) {
  std::int16_t stored = 0;
  RETURN_IF_FAILED(KfStreamRead(stream, &stored));
  return Return(value, stored != 0);
}

HRESULT KfStreamWrite(IStream& stream, const String& value) {
  RETURN_IF_FAILED(KfStreamWrite(stream, static_cast<std::int32_t>(value.size())));
  return stream.Write(value.data(), value.size() * sizeof(char16_t));
}

HRESULT KfStreamRead(IStream& stream, String* value) {
  std::size_t length = 0;
  RETURN_IF_FAILED(ReadCount(stream, &length));
  value->resize(length);
  // The length counts 16-bit units, so one that passed can still ask for too much: 3 with 4 bytes
  // left needs 6, and the read fails.
  return stream.Read(value->data(), length * sizeof(char16_t));
}

HRESULT KfStreamWrite(IStream& stream, const Variant& value) {
  RETURN_IF_FAILED(KfStreamWrite(stream, value.Type()));
  if (value.IsArray()) return KfStreamWrite(stream, value.Array()->items);
  if (value.IsInteger()) return KfStreamWrite(stream, *value.ToInt64());
  if (value.IsReal() || value.Type() == VT_DATE) return KfStreamWrite(stream, *value.ToDouble());
  if (value.IsText()) return KfStreamWrite(stream, value.Text());
  if (value.Type() == VT_BOOL) return KfStreamWrite(stream, *value.ToBool());
  // Types without a payload, such as VT_EMPTY and VT_NULL, end here with the tag alone.
  return value.Type() == VT_UNKNOWN ? KfStreamWrite(stream, value.Object()) : S_OK;
}

HRESULT KfStreamRead(IStream& stream, Variant* value) {
  VARTYPE type = VT_EMPTY;
  RETURN_IF_FAILED(KfStreamRead(stream, &type));
  if (type & VT_ARRAY) return ReadArray(stream, type & ~VT_ARRAY, value);
  switch (type) {
    case VT_EMPTY:
      return Return(value, Variant());
    case VT_NULL:
      return Return(value, Variant::Null());
    case VT_BOOL:
      return ReadAs<bool>(stream, value);
    case VT_BSTR:
      return ReadAs<String>(stream, value);
    case VT_DATE:
      return ReadAs<Date>(stream, value);
    case VT_UNKNOWN:
      return ReadAs<ComPtr<IUnknown>>(stream, value);
    case VT_R4:
    case VT_R8:
      RETURN_IF_FAILED(ReadAs<double>(stream, value));
      break;
    default:
      RETURN_IF_FAILED(ReadAs<std::int64_t>(stream, value));
  }
  // Numbers are read at full width and brought to the stored type here: a VT_R4 arrives as a
  // double first. One that does not convert counts as damage.
  return FAILED(VariantChangeTypeEx(value, *value, Locale::English, type)) ? STG_E_READFAULT : S_OK;
}

}  // namespace trellion
