#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/collections.h"

namespace trellion {

struct ITable;

/// A value inside a JSON document, which it keeps alive. `JsonValue` is the handy way to read one. Also stands for the
/// array {4ABE3BC0}.
struct IJSONValue : IUnknown {
  static constexpr Guid kIid = "9A4C62E7-1D3B-4F58-B0A9-C57E28D41F63"_guid;

  virtual bool IsObject() const = 0;
  virtual bool IsArray() const = 0;
  virtual ComPtr<IJSONValue> Member(StringView key) const = 0;
  virtual std::vector<ComPtr<IJSONValue>> Children() const = 0;
  virtual Variant Scalar() const = 0;
  virtual String ToJson() const = 0;
  virtual HRESULT ToRecordSet(ComPtr<ITable>* records) const = 0;
};

/// A JSON value, or none. Whatever is asked of none is none or empty again, so a whole path can be followed and tested
/// once: `reply[u"results"][0][u"value"].Text()`.
class JsonValue {
 public:
  JsonValue() = default;
  explicit JsonValue(ComPtr<IJSONValue> value) : value_(std::move(value)) {}

  /// None for a text that is not JSON.
  static JsonValue Parse(StringView text);
  /// An object of those members that have a value. The keys must need no escaping.
  static JsonValue Object(std::initializer_list<std::pair<StringView, JsonValue>> members);

  explicit operator bool() const { return value_ != nullptr; }
  bool IsObject() const { return value_ && value_->IsObject(); }
  bool IsArray() const { return value_ && value_->IsArray(); }
  bool IsText() const { return Scalar().IsText(); }

  JsonValue operator[](StringView key) const { return JsonValue(value_ ? value_->Member(key) : nullptr); }
  JsonValue operator[](std::size_t index) const;
  /// The items of an array.
  std::vector<JsonValue> Items() const;

  /// A text, a number or a boolean; null for anything else.
  Variant Scalar() const { return value_ ? value_->Scalar() : Variant::Null(); }
  /// Empty unless the value is a text.
  String Text() const { return Scalar().Text(); }
  /// Reads a record set in the form of docs/routing-services.md, whole or not at all.
  HRESULT ToRecordSet(ComPtr<ITable>* records) const;

 private:
  ComPtr<IJSONValue> value_;
};

struct IJSONObjectRead : IUnknown {
  static constexpr Guid kIid = "EE70EE15-4C2B-4D96-A7E1-38B5F09C62D4"_guid;

  /// The members of a JSON object, in its order. A nested object is an `IPropertySet` and an array an `IVariantArray`.
  /// E_INVALIDARG for a text that is no JSON object.
  virtual HRESULT Parse(StringView text, ComPtr<IPropertySet>* members) = 0;
  /// The other way round. Null stands for an object without members.
  virtual String ToText(IPropertySet* members) = 0;
  virtual HRESULT ParseValue(StringView text, ComPtr<IJSONValue>* value) = 0;
  /// A table as a record set that `JsonValue` can read. Stands for the converter {90C68873-1A9E-4562-A07F-8E9C6729AB11}
  /// with {F28D230E}, and for its writer {BEC303DC-37AE-4EB3-92F5-397E5B6E7509}.
  virtual HRESULT WriteRecordSet(ITable& records, String* json) = 0;
};

namespace clsid {
inline constexpr Guid kJSONObject = "DB25E387-8D9F-4D79-B1DF-8F65694465F0"_guid;
}

HRESULT RecordSetToJson(ITable& records, String* json);

}  // namespace trellion
