/*
 * Turns a graph of objects into XML text and back by walking it recursively. WriteObject and
 * ReadObject each deal with one element. An object that answers IXMLSerialize is handed a
 * SerializeData over its element and can call back through it for its children, while arrays,
 * property sets and plain streams are dealt with here. ReadContents tries these forms in the same
 * order as WriteObject, and the two must stay in step, because the XML does not record which form
 * was used.
 */
#include "host/xml/serializer.h"

#include "host/xml/document.h"
#include "platform/activation.h"
#include "platform/collections.h"
#include "platform/stream.h"

namespace trellion {
namespace {

using xml::Element;

constexpr StringView kHexDigits = u"0123456789ABCDEF";

// Callers here pass the result up unchanged, so the message names the innermost element that could
// not be read.
HRESULT Malformed(const Element& element) {
  return Failure(E_FAIL,
                 Concat(u"The element ", element.name, u" in line ", ToString(element.line), u" is not valid."));
}

String ToHex(std::string_view bytes) {
  String text;
  // The byte must be unsigned: 0xF0 then gives the indexes 15 and 0, where a signed char would
  // shift to a negative index.
  for (const unsigned char byte : bytes) text.append({kHexDigits[byte >> 4], kHexDigits[byte & 15]});
  return text;
}

// Accepts just what ToHex writes, apart from white space at the ends. Lower-case digits, inner
// spaces and an odd length are refused before `bytes` is touched, and empty text gives no bytes.
HRESULT ReadHex(const Element& element, std::string* bytes) {
  const StringView text = Trim(element.text);
  if (text.size() % 2 || text.find_first_not_of(kHexDigits) != StringView::npos) return Malformed(element);
  bytes->clear();
  // The first digit of a pair is the high half: "4A" becomes 4 << 4 | 10, which is 74.
  for (std::size_t at = 0; at < text.size(); at += 2)
    *bytes += static_cast<char>(kHexDigits.find(text[at]) << 4 | kHexDigits.find(text[at + 1]));
  return S_OK;
}

// Declared ahead because SerializeData calls these two, and they in turn create a SerializeData.
HRESULT WriteObject(IUnknown* object, StringView document_namespace, StringView item_name, Element& element);
HRESULT ReadObject(Element& element, StringView document_namespace, ComPtr<IUnknown>* object);

// Holds a reference to the element but a copy of the namespace, so an object must not keep it
// beyond its Serialize or Deserialize call. The getters answer S_FALSE for a missing child and
// leave the output alone, which lets an object keep its own default.
class SerializeData final : public ComObject<IXMLSerializeData> {
 public:
  SerializeData(Element& element, StringView document_namespace) : element_(element), namespace_(document_namespace) {}

  String DocumentNamespace() const override { return namespace_; }
  void SetType(StringView name, StringView type_namespace) override {
    element_.Set(u"type", name).Set(u"typeNamespace", type_namespace);
  }

  void AddString(StringView name, StringView value) override { element_.AddChild(name, value); }
  void AddBoolean(StringView name, bool value) override { AddString(name, value ? u"true" : u"false"); }
  void AddInteger(StringView name, std::int32_t value) override { AddString(name, ToString(value)); }
  void AddBinary(StringView name, std::string_view bytes) override { AddString(name, ToHex(bytes)); }
  HRESULT AddObject(StringView name, IUnknown* object, StringView item_name) override {
    return WriteObject(object, namespace_, item_name, element_.AddChild(name));
  }

  HRESULT GetString(StringView name, String* value) const override {
    const Element* child = element_.FindChild(name);
    // The text is returned with its white space, unlike the numbers and booleans that Get trims
    // first.
    return child ? Return(value, child->text) : S_FALSE;
  }
  HRESULT GetBoolean(StringView name, bool* value) const override { return Get(name, &Variant::ToBool, value); }
  HRESULT GetInteger(StringView name, std::int32_t* value) const override {
    return Get(name, &Variant::ToInt32, value);
  }
  HRESULT GetBinary(StringView name, std::string* bytes) const override {
    const Element* child = element_.FindChild(name);
    return child ? ReadHex(*child, bytes) : S_FALSE;
  }
  HRESULT GetObject(StringView name, ComPtr<IUnknown>* object) const override {
    // Searches by hand because reading a nested object needs a child that can be changed. With
    // duplicate names the first one counts.
    for (Element& child : element_.children)
      if (child.name == name) return ReadObject(child, namespace_, object);
    return S_FALSE;
  }

 private:
  // Tells a missing child, S_FALSE, from one whose text does not convert, which is an error.
  // `convert` is the Variant method that makes the target type.
  template <class T>
  HRESULT Get(StringView name, std::optional<T> (Variant::*convert)() const, T* value) const {
    const Element* child = element_.FindChild(name);
    if (!child) return S_FALSE;
    const std::optional<T> converted = (Variant(Trim(child->text)).*convert)();
    return converted ? Return(value, *converted) : Malformed(*child);
  }

  Element& element_;
  String namespace_;
};

/// Texts, numbers and booleans are written to be read; any other value as its stream form.
HRESULT WriteProperty(const IPropertySet::Property& property, Element& element) {
  const Variant& value = property.value;
  element.Set(u"name", property.name);
  if (value.IsText() || value.IsNumeric() || value.Type() == VT_BOOL) {
    // The attribute does two jobs: it holds the type's number, as 3 for VT_I4, and its presence
    // tells ReadProperty that the text is not hexadecimal.
    element.Set(u"variantType", ToString(value.Type())).text = value.ToText();
    return S_OK;
  }
  const auto stream = MakeMemoryStream();
  RETURN_IF_FAILED(WriteValues(*stream, value));
  element.text = ToHex(stream->Bytes());
  return S_OK;
}

HRESULT ReadProperty(const Element& element, IPropertySet& properties) {
  const String* name = element.FindAttribute(u"name");
  if (!name) return Malformed(element);
  Variant value;
  if (const String* type = element.FindAttribute(u"variantType")) {
    const auto code = static_cast<VARTYPE>(ParseInteger(*type).value_or(VT_NULL));
    // The locale is fixed, so the text reads the same whatever the user's settings are.
    if (FAILED(VariantChangeTypeEx(&value, element.text, Locale::English, code))) return Malformed(element);
  } else {
    std::string bytes;
    RETURN_IF_FAILED(ReadHex(element, &bytes));
    RETURN_IF_FAILED(ReadValues(*MakeMemoryStream(std::move(bytes)), &value));
  }
  properties.SetProperty(*name, std::move(value));
  return S_OK;
}

// Fills an element that the caller has already added. Whatever form the object takes, it must
// answer IPersistStream, since that is where its class identifier comes from.
HRESULT WriteObject(IUnknown* object, StringView document_namespace, StringView item_name, Element& element) {
  // Leaving before the class is set is what marks a null, so an array keeps its empty places and
  // the items after them keep their positions.
  if (!object) return S_OK;
  ComPtr<IPersistStream> persistent;
  RETURN_IF_FAILED(Query(object, &persistent));
  Guid clsid;
  RETURN_IF_FAILED(persistent->GetClassID(&clsid));
  element.Set(u"class", ToString(clsid));

  if (const auto own_form = As<IXMLSerialize>(object))
    return own_form->Serialize(*MakeObject<SerializeData>(element, document_namespace));
  if (const auto array = As<IArray>(object)) {
    // The caller's item name applies to this array's own children; arrays nested in it fall back
    // to "Item".
    for (const auto& item : array->Items())
      RETURN_IF_FAILED(WriteObject(item.Get(), document_namespace, u"Item", element.AddChild(item_name)));
    return S_OK;
  }
  if (const auto properties = As<IPropertySet>(object)) {
    for (const auto& property : properties->Properties())
      RETURN_IF_FAILED(WriteProperty(property, element.AddChild(u"Property")));
    return S_OK;
  }
  const auto stream = MakeMemoryStream();
  RETURN_IF_FAILED(persistent->Save(stream.Get(), false));
  element.AddChild(u"Stream", ToHex(stream->Bytes()));
  return S_OK;
}

// Fills an object that has just been created from its class identifier. The order of the tests
// mirrors WriteObject.
HRESULT ReadContents(Element& element, StringView document_namespace, const ComPtr<IUnknown>& object) {
  if (const auto own_form = As<IXMLSerialize>(object))
    return own_form->Deserialize(*MakeObject<SerializeData>(element, document_namespace));
  if (const auto array = As<IArray>(object)) {
    // Each child fills its own new place, whatever its name, so the array's item name need not be
    // known here.
    for (Element& child : element.children)
      RETURN_IF_FAILED(ReadObject(child, document_namespace, &array->Items().emplace_back()));
    return S_OK;
  }
  if (const auto properties = As<IPropertySet>(object)) {
    for (const Element& child : element.children) RETURN_IF_FAILED(ReadProperty(child, *properties));
    return S_OK;
  }
  const auto persistent = As<IPersistStream>(object);
  const Element* stream = element.FindChild(u"Stream");
  if (!persistent || !stream) return Malformed(element);
  std::string bytes;
  RETURN_IF_FAILED(ReadHex(*stream, &bytes));
  return persistent->Load(MakeMemoryStream(std::move(bytes)).Get());
}

// A missing class is a valid null, but a class that cannot be parsed or created is an error. The
// object is handed out once its contents have been read, so a failure does not expose a
// half-filled one.
HRESULT ReadObject(Element& element, StringView document_namespace, ComPtr<IUnknown>* object) {
  const String* class_text = element.FindAttribute(u"class");
  if (!class_text) return Return(object, nullptr);
  const std::optional<Guid> clsid = ParseGuid(StringView(*class_text));
  const auto created = clsid ? Create<IUnknown>(*clsid) : nullptr;
  if (!created) return Malformed(element);
  RETURN_IF_FAILED(ReadContents(element, document_namespace, created));
  return Return(object, created);
}

}  // namespace

HRESULT XmlSerializer::SaveToString(IUnknown& object, StringView document_namespace, String* xml) {
  Element root{u"Object"};
  root.Set(u"xmlns", document_namespace);
  RETURN_IF_FAILED(WriteObject(&object, document_namespace, u"Item", root));
  std::string bytes;
  RETURN_IF_FAILED(xml::Write(root, &bytes));
  return Return(xml, FromUtf8(bytes));
}

HRESULT XmlSerializer::LoadFromString(StringView xml, ComPtr<IUnknown>* object) {
  Element root;
  RETURN_IF_FAILED(xml::Parse(ToUtf8(xml), &root));
  const String* document_namespace = root.FindAttribute(u"xmlns");
  RETURN_IF_FAILED(ReadObject(root, document_namespace ? StringView(*document_namespace) : c_xml_ns_vumo, object));
  // ReadObject accepts a null, which is fine for a child but leaves nothing to return for a whole
  // document.
  return *object ? S_OK : Malformed(root);
}

}  // namespace trellion
