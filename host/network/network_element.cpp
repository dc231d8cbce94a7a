/*
 * Keeps the definition of a network dataset in a data element and carries it in and out as an XML
 * template. The same template text serves ReadTemplate and WriteTemplate directly, and streams and
 * serialized XML through SaveDefinition and LoadDefinition. The base class handles its own part of
 * the state first, and the definition follows it, so writing and reading must keep that order.
 */
#include "host/network/network_element.h"

#include "host/network/definition_check.h"
#include "host/network/network_template.h"
#include "host/xml/document.h"

namespace trellion {
namespace {

constexpr StringView kDefinitionElement = u"Definition";

HRESULT Parse(std::string_view xml, NetworkTemplate* contents) {
  xml::Element root;
  RETURN_IF_FAILED(xml::Parse(xml, &root));
  return ReadNetworkTemplate(root, contents);
}

// Takes its contents by value because the mapping behind WriteNetworkTemplate changes what it
// writes.
HRESULT Write(NetworkTemplate contents, std::string* xml) {
  xml::Element root;
  RETURN_IF_FAILED(WriteNetworkTemplate(std::move(contents), &root));
  return xml::Write(root, xml);
}

}  // namespace

GPMessage DENetworkDataset::SetAsText(StringView text) {
  definition_ = {};
  return DEGeoDataset::SetAsText(text);
}

HRESULT DENetworkDataset::ReadTemplate(std::string_view xml) {
  NetworkTemplate contents;
  ComPtr<ISpatialReference> reference;
  RETURN_IF_FAILED(Parse(xml, &contents));
  // All that can be refused is parsed and checked before the first setter runs, so a bad template
  // leaves the element as it was.
  RETURN_IF_FAILED(CheckDefinition(contents.name, contents.definition));
  RETURN_IF_FAILED(ParseSpatialReference(contents.spatial_reference, &reference));

  SetCatalogPath(contents.catalog_path);
  SetName(contents.name);
  SetSpatialReference(std::move(reference));
  // Coming last, the definition cannot be cleared by a setter before it.
  return SetDefinition(std::move(contents.definition));
}

HRESULT DENetworkDataset::WriteTemplate(std::string* xml) const {
  const ComPtr<ISpatialReference> reference = SpatialReference();
  return Write({Name(), definition_, CatalogPath(), reference ? reference->Text() : String()}, xml);
}

HRESULT DENetworkDataset::Assign(IClone* source) {
  const auto other = As<IDENetworkDataset>(source);
  if (!other) return E_INVALIDARG;
  definition_ = other->Definition();
  return DEGeoDataset::Assign(source);
}

HRESULT DENetworkDataset::IsEqual(IClone* other, bool* equal) {
  // The base comparison has to turn down an object of another class, since the cast below is
  // dereferenced once it has said equal.
  RETURN_IF_FAILED(DEGeoDataset::IsEqual(other, equal));
  *equal = *equal && definition_ == As<IDENetworkDataset>(other)->Definition();
  return S_OK;
}

HRESULT DENetworkDataset::Save(IStream* stream, bool clear_dirty) {
  String text;
  // The definition becomes text before the stream is touched, so an evaluator that cannot be saved
  // fails the call with nothing written.
  RETURN_IF_FAILED(SaveDefinition(&text));
  RETURN_IF_FAILED(DEGeoDataset::Save(stream, clear_dirty));
  return WriteValues(*stream, text);
}

HRESULT DENetworkDataset::Load(IStream* stream) {
  String text;
  RETURN_IF_FAILED(DEGeoDataset::Load(stream));
  RETURN_IF_FAILED(ReadValues(*stream, &text));
  return LoadDefinition(text);
}

HRESULT DENetworkDataset::Serialize(IXMLSerializeData& data) {
  String text;
  RETURN_IF_FAILED(SaveDefinition(&text));
  RETURN_IF_FAILED(DEGeoDataset::Serialize(data));
  data.AddString(kDefinitionElement, text);
  return S_OK;
}

HRESULT DENetworkDataset::Deserialize(IXMLSerializeData& data) {
  String text;
  RETURN_IF_FAILED(DEGeoDataset::Deserialize(data));
  RETURN_IF_FAILED(data.GetString(kDefinitionElement, &text));
  return LoadDefinition(text);
}

HRESULT DENetworkDataset::SaveDefinition(String* text) const {
  std::string xml;
  // Only the definition is taken back by LoadDefinition; the name is there because the template
  // requires one.
  RETURN_IF_FAILED(Write({Name(), definition_}, &xml));
  return Return(text, FromUtf8(xml));
}

HRESULT DENetworkDataset::LoadDefinition(const String& text) {
  NetworkTemplate contents;
  RETURN_IF_FAILED(Parse(ToUtf8(text), &contents));
  return SetDefinition(std::move(contents.definition));
}

}  // namespace trellion
