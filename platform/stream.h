#pragma once

#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/variant.h"

namespace trellion {

/// The version of the documents that this host writes.
inline constexpr std::int32_t kCurrentDocumentVersion = 10;

struct IStream : IUnknown {
  static constexpr Guid kIid = "0000000C-0000-0000-C000-000000000046"_guid;

  /// Reads all of `size` bytes or fails.
  virtual HRESULT Read(void* bytes, std::size_t size) = 0;
  virtual HRESULT Write(const void* bytes, std::size_t size) = 0;
  /// How much is left to read; no stored count is believed beyond it.
  virtual std::size_t Remaining() const = 0;
  virtual std::int32_t DocumentVersion() const = 0;
};

/// Reads from the start and writes at the end.
struct IMemoryStream : Extends<IStream> {
  static constexpr Guid kIid = "5B0E7C41-93A2-4D6F-8C15-2E7A90D4B638"_guid;

  virtual const std::string& Bytes() const = 0;
};

ComPtr<IMemoryStream> MakeMemoryStream(std::string bytes = {}, std::int32_t document_version = kCurrentDocumentVersion);

struct IPersist : IUnknown {
  static constexpr Guid kIid = "0000010C-0000-0000-C000-000000000046"_guid;

  virtual HRESULT GetClassID(Guid* clsid) = 0;
};

struct IPersistStream : Extends<IPersist> {
  static constexpr Guid kIid = "00000109-0000-0000-C000-000000000046"_guid;

  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, bool clear_dirty) = 0;
  virtual HRESULT IsDirty() { return S_FALSE; }
  virtual HRESULT GetSizeMax(std::uint64_t* /*size*/) { return E_NOTIMPL; }
};

/// The class identifier (the null one for no object), then what the object saves.
HRESULT SaveObject(IStream& stream, IUnknown* object);
HRESULT LoadObject(IStream& stream, ComPtr<IUnknown>* object);

HRESULT SaveToBytes(IUnknown* object, std::string* bytes);
HRESULT LoadFromBytes(std::string bytes, ComPtr<IUnknown>* object);

inline std::int32_t KfStreamGetDocumentVersion(const IStream& stream) { return stream.DocumentVersion(); }
/// The entry of `versions` for a document version; later documents take the last.
std::int16_t KfStreamGetSaveVersion(std::int32_t document_version, std::span<const std::int16_t> versions);

// Single values, little-endian. A boolean takes 16 bits; a text or list starts with a 32-bit count.

template <class T>
concept PlainStreamValue = (std::is_arithmetic_v<T> && !std::same_as<T, bool>) || std::is_enum_v<T> ||
                           std::same_as<T, Guid> || std::same_as<T, Date>;

template <PlainStreamValue T>
HRESULT KfStreamWrite(IStream& stream, const T& value) {
  return stream.Write(&value, sizeof value);
}
template <PlainStreamValue T>
HRESULT KfStreamRead(IStream& stream, T* value) {
  return stream.Read(value, sizeof *value);
}

template <std::same_as<bool> Bool>
HRESULT KfStreamWrite(IStream& stream, Bool value) {
  return KfStreamWrite(stream, static_cast<std::int16_t>(value ? -1 : 0));
}
HRESULT KfStreamRead(IStream& stream, bool* value);
HRESULT KfStreamWrite(IStream& stream, const String& value);
HRESULT KfStreamRead(IStream& stream, String* value);
HRESULT KfStreamWrite(IStream& stream, const Variant& value);
HRESULT KfStreamRead(IStream& stream, Variant* value);

/// Refuses a count that is negative or that the rest of the stream cannot hold.
HRESULT ReadCount(IStream& stream, std::size_t* count);

template <class T>
HRESULT KfStreamWrite(IStream& stream, const ComPtr<T>& object) {
  return SaveObject(stream, As<IUnknown>(object).Get());
}
template <class T>
HRESULT KfStreamRead(IStream& stream, ComPtr<T>* object) {
  ComPtr<IUnknown> loaded;
  RETURN_IF_FAILED(LoadObject(stream, &loaded));
  *object = As<T>(loaded);
  return loaded && !*object ? E_NOINTERFACE : S_OK;
}

/// A record streams itself by naming its members once, for reading and writing alike:
///
///     static auto Members(auto& self) { return std::tie(self.name, self.units); }
template <class T>
concept StreamRecord = requires(T record) {
  T::Members(record);
};

template <class... Values>
HRESULT WriteValues(IStream& stream, const Values&... values);
template <class... Values>
HRESULT ReadValues(IStream& stream, Values*... values);

template <class T>
HRESULT KfStreamWrite(IStream& stream, const std::optional<T>& value) {
  return value ? WriteValues(stream, true, *value) : WriteValues(stream, false);
}
template <class T>
HRESULT KfStreamRead(IStream& stream, std::optional<T>* value) {
  bool present = false;
  RETURN_IF_FAILED(KfStreamRead(stream, &present));
  value->reset();
  return present ? ReadValues(stream, &value->emplace()) : S_OK;
}

template <class T>
HRESULT KfStreamWrite(IStream& stream, const std::vector<T>& items) {
  RETURN_IF_FAILED(KfStreamWrite(stream, static_cast<std::int32_t>(items.size())));
  for (const T& item : items) RETURN_IF_FAILED(WriteValues(stream, item));
  return S_OK;
}
template <class T>
HRESULT KfStreamRead(IStream& stream, std::vector<T>* items) {
  std::size_t count = 0;
  RETURN_IF_FAILED(ReadCount(stream, &count));
  items->clear();
  while (items->size() < count) RETURN_IF_FAILED(ReadValues(stream, &items->emplace_back()));
  return S_OK;
}

template <StreamRecord T>
HRESULT KfStreamWrite(IStream& stream, const T& record) {
  return std::apply([&](const auto&... members) { return WriteValues(stream, members...); }, T::Members(record));
}
template <StreamRecord T>
HRESULT KfStreamRead(IStream& stream, T* record) {
  return std::apply([&](auto&... members) { return ReadValues(stream, &members...); }, T::Members(*record));
}

/// Writes the values in order, up to the first failure.
template <class... Values>
HRESULT WriteValues(IStream& stream, const Values&... values) {
  HRESULT result = S_OK;
  static_cast<void>((SUCCEEDED(result = KfStreamWrite(stream, values)) && ...));
  return result;
}

template <class... Values>
HRESULT ReadValues(IStream& stream, Values*... values) {
  HRESULT result = S_OK;
  static_cast<void>((SUCCEEDED(result = KfStreamRead(stream, values)) && ...));
  return result;
}

}  // namespace trellion
