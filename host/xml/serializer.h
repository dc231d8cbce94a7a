#pragma once

#include "host/api/xml_serialize.h"
#include "platform/object.h"

namespace trellion {

/// Each object is an element with its `class` identifier, and the `type` and `typeNamespace` that it gives itself. A
/// null object is an element without a class. An object without an XML form of its own holds its `Stream` in
/// hexadecimal.
class XmlSerializer final : public ComObject<IXMLSerializer> {
 public:
  HRESULT SaveToString(IUnknown& object, StringView document_namespace, String* xml) override;
  HRESULT LoadFromString(StringView xml, ComPtr<IUnknown>* object) override;
};

}  // namespace trellion
