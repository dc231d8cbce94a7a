#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com.h"
#include "platform/variant.h"

namespace trellion {

/// The current schema namespace, and the two older ones that documents can still be written for.
inline constexpr StringView c_xml_ns_vumo = u"urn:vumo:schemas:current";
inline constexpr StringView c_xml_ns_vumo_92 = u"urn:vumo:schemas:9.2";
inline constexpr StringView c_xml_ns_vumo_90 = u"urn:vumo:schemas:9.0";

/// The element that one object is written to or read from. The readers answer S_FALSE, and leave their out-argument
/// alone, when there is no child of that name.
struct IXMLSerializeData : IUnknown {
  static constexpr Guid kIid = "5B0F6C1E-92A4-4D37-8E55-0C7A1D3B9F30"_guid;

  virtual String DocumentNamespace() const = 0;
  virtual void SetType(StringView name, StringView type_namespace) = 0;

  virtual void AddString(StringView name, StringView value) = 0;
  virtual void AddBoolean(StringView name, bool value) = 0;
  virtual void AddInteger(StringView name, std::int32_t value) = 0;
  virtual void AddBinary(StringView name, std::string_view bytes) = 0;
  /// `object` may be null, an IArray (whose items are written as `item_name`), an IPropertySet, an IXMLSerialize or,
  /// failing those, an IPersistStream.
  virtual HRESULT AddObject(StringView name, IUnknown* object, StringView item_name = u"Item") = 0;

  virtual HRESULT GetString(StringView name, String* value) const = 0;
  virtual HRESULT GetBoolean(StringView name, bool* value) const = 0;
  virtual HRESULT GetInteger(StringView name, std::int32_t* value) const = 0;
  virtual HRESULT GetBinary(StringView name, std::string* bytes) const = 0;
  virtual HRESULT GetObject(StringView name, ComPtr<IUnknown>* object) const = 0;
};

/// An object with an XML form. It is made again by the class identifier that its IPersist gives.
struct IXMLSerialize : IUnknown {
  static constexpr Guid kIid = "C8545045-6615-48E3-AF27-52A0E5FC35E2"_guid;

  virtual HRESULT Serialize(IXMLSerializeData& data) = 0;
  virtual HRESULT Deserialize(IXMLSerializeData& data) = 0;
};

/// Objects to XML text and back. Also stands for the XML writer {105A5345-85F8-4B27-A1D2-5D2262C6D27E}, the XML
/// reader {B853965E-FD52-4ED2-80C2-F0E27A2C6E8A} and their text stream {DB2CDE6F-A264-4129-A4CE-99F9A47F1830}.
struct IXMLSerializer : IUnknown {
  static constexpr Guid kIid = "DEA199D0-371C-4955-844C-B67705E1EDB2"_guid;

  virtual HRESULT SaveToString(IUnknown& object, StringView document_namespace, String* xml) = 0;
  virtual HRESULT LoadFromString(StringView xml, ComPtr<IUnknown>* object) = 0;
};

namespace clsid {
inline constexpr Guid kXMLSerializer = "4FE5C28E-35E6-403F-8431-E16B1F99AE4E"_guid;
}

}  // namespace trellion
