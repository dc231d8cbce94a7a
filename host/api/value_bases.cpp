/*
 * Implements the shared behaviour of geoprocessing values, data elements, layers and data types,
 * in layers of base classes. Each level handles its own state and leaves the rest to the level
 * below. Save and Load go to the base first, so the order of the values in a stream follows the
 * inheritance chain and both sides must change together. Cloning creates an object from a stored
 * class ID and then calls its virtual Assign, which reads the source through interfaces. IsEqual
 * also starts at the base, whose class check lets the overrides query the other object without
 * testing for null.
 */
#include "host/api/value_bases.h"

#include <algorithm>

#include "host/api/gp_parameters.h"
#include "platform/collections.h"
#include "platform/files.h"

namespace trellion {
namespace {

// Creating by class ID gives the most derived class, though the call comes from a base that does
// not know it. The pointer is set before Assign runs, so callers must go by the result.
HRESULT CloneThroughClass(const Guid& clsid, IClone* original, ComPtr<IClone>* clone) {
  if (!clone) return E_POINTER;
  RETURN_IF_FAILED(Create(clsid, clone));
  return (*clone)->Assign(original);
}

ComPtr<IArray> ArrayOf(const std::vector<ComPtr<IGPLayer>>& layers) {
  return MakeArray({layers.begin(), layers.end()});
}

}  // namespace

// To be called when a derived object is constructed: until then both IDs are zero, and DataType,
// Clone, GetClassID and IsEqual all depend on them.
void GPValue::Identify(const Guid& value_class, const Guid& type_class) {
  value_class_ = value_class;
  type_class_ = type_class;
}

ComPtr<IGPDataType> GPValue::DataType() const { return Create<IGPDataType>(type_class_); }

// S_FALSE says that the name is unknown or the type could not be created. It passes as success in
// SUCCEEDED, so callers have to compare with S_OK. Overrides try their own names first and end
// here.
HRESULT GPValue::Describe(StringView name, Variant* property) {
  const auto type = EqualsIgnoringCase(name, u"DataType") ? DataType() : nullptr;
  return type ? Return(property, type->Name()) : S_FALSE;
}

HRESULT GPValue::Clone(ComPtr<IClone>* clone) { return CloneThroughClass(value_class_, this, clone); }

HRESULT GPValue::Assign(IClone* source) {
  const auto value = As<IGPValue>(source);
  if (!value) return E_INVALIDARG;
  // Asked through the interface, because derived classes may work out emptiness from their own
  // fields and not use the flag.
  empty_ = value->IsEmpty();
  modified_ = true;
  return S_OK;
}

// An object that is no value, or is of another class, makes the answer false, not an error. The
// tests run from left to right, so `value` and `persist` are known to be set before they are used.
HRESULT GPValue::IsEqual(IClone* other, bool* equal) {
  const auto value = As<IGPValue>(other);
  const auto persist = As<IPersist>(other);
  Guid other_class{};
  return Return(equal, value && persist && SUCCEEDED(persist->GetClassID(&other_class)) &&
                           other_class == value_class_ && value->IsEmpty() == IsEmpty() &&
                           value->GetAsText() == GetAsText());
}

HRESULT GPValue::Save(IStream* stream, bool clear_dirty) {
  if (!stream) return E_POINTER;
  if (clear_dirty) modified_ = false;
  // IsEmpty is virtual, so what is written is the derived class's answer and not necessarily
  // `empty_`. It is the first value in the stream, and Load reads it first.
  return WriteValues(*stream, IsEmpty());
}

HRESULT GPValue::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  modified_ = false;
  return ReadValues(*stream, &empty_);
}

HRESULT GPValue::Serialize(IXMLSerializeData& data) {
  if (IsEmpty()) data.AddBoolean(u"Empty", true);
  return S_OK;
}

HRESULT GPValue::Deserialize(IXMLSerializeData& data) {
  // Serialize writes the entry only for an empty value, so a missing entry has to mean "not
  // empty".
  empty_ = false;
  RETURN_IF_FAILED(data.GetBoolean(u"Empty", &empty_));
  return S_OK;
}

// Clearing the name lets it follow the new path again. Empty() comes through here with no text,
// which clears both and so makes IsEmpty true.
GPMessage DataElement::SetAsText(StringView text) {
  path_ = Trim(text);
  name_.clear();
  return {};
}

String DataElement::Name() const { return name_.empty() ? String(FileName(path_)) : name_; }

HRESULT DataElement::Describe(StringView name, Variant* property) {
  if (EqualsIgnoringCase(name, u"Name")) return Return(property, Name());
  if (EqualsIgnoringCase(name, u"CatalogPath")) return Return(property, path_);
  return GPValue::Describe(name, property);
}

// Any object with the IDataElement face will do as a source, whatever its class.
HRESULT DataElement::Assign(IClone* source) {
  const auto element = As<IDataElement>(source);
  if (!element) return E_INVALIDARG;
  path_ = element->CatalogPath();
  // A name that merely follows the path goes on following it.
  name_ = element->Name() == FileName(path_) ? String() : element->Name();
  return GPValue::Assign(source);
}

HRESULT DataElement::Save(IStream* stream, bool clear_dirty) {
  RETURN_IF_FAILED(GPValue::Save(stream, clear_dirty));
  // The raw `name_` is stored, not Name(), so a name taken from the path is still taken from it
  // after loading.
  return WriteValues(*stream, path_, name_);
}

HRESULT DataElement::Load(IStream* stream) {
  RETURN_IF_FAILED(GPValue::Load(stream));
  return ReadValues(*stream, &path_, &name_);
}

HRESULT DataElement::Serialize(IXMLSerializeData& data) {
  data.AddString(u"CatalogPath", path_);
  if (!name_.empty()) data.AddString(u"Name", name_);
  return S_OK;
}

HRESULT DataElement::Deserialize(IXMLSerializeData& data) {
  data.GetString(u"CatalogPath", &path_);
  data.GetString(u"Name", &name_);
  return S_OK;
}

HRESULT DEGeoDataset::Assign(IClone* source) {
  const auto dataset = As<IDEGeoDataset>(source);
  if (!dataset) return E_INVALIDARG;
  // This copies the pointer, not the object behind it, so source and copy share one spatial
  // reference.
  reference_ = dataset->SpatialReference();
  return DataElement::Assign(source);
}

HRESULT DEGeoDataset::IsEqual(IClone* other, bool* equal) {
  // The base must answer first. When it says true, `other` is of the same class and so has the
  // IDEGeoDataset face; when it says false, the && below skips the query.
  RETURN_IF_FAILED(DataElement::IsEqual(other, equal));
  *equal = *equal && SameSpatialReference(reference_.Get(), As<IDEGeoDataset>(other)->SpatialReference().Get());
  return S_OK;
}

HRESULT DEGeoDataset::Save(IStream* stream, bool clear_dirty) {
  RETURN_IF_FAILED(DataElement::Save(stream, clear_dirty));
  // A dataset without a reference writes an empty text, so the stream has the same number of
  // values either way.
  return WriteValues(*stream, ReferenceText());
}

HRESULT DEGeoDataset::Load(IStream* stream) {
  RETURN_IF_FAILED(DataElement::Load(stream));
  String reference;
  RETURN_IF_FAILED(ReadValues(*stream, &reference));
  return ParseSpatialReference(reference, &reference_);
}

HRESULT DEGeoDataset::Serialize(IXMLSerializeData& data) {
  RETURN_IF_FAILED(DataElement::Serialize(data));
  data.AddString(u"SpatialReference", ReferenceText());
  return S_OK;
}

HRESULT DEGeoDataset::Deserialize(IXMLSerializeData& data) {
  RETURN_IF_FAILED(DataElement::Deserialize(data));
  String reference;
  data.GetString(u"SpatialReference", &reference);
  return ParseSpatialReference(reference, &reference_);
}

// The display name and the element belonged to the old name, so neither may outlive it.
GPMessage GPLayerBase::SetAsText(StringView text) {
  name_ = text;
  display_name_.clear();
  element_ = nullptr;
  return {};
}

HRESULT GPLayerBase::Describe(StringView name, Variant* property) {
  if (EqualsIgnoringCase(name, u"NameString")) return Return(property, name_);
  if (EqualsIgnoringCase(name, u"DataElement")) return Return(property, element_);
  return GPValue::Describe(name, property);
}

HRESULT GPLayerBase::Assign(IClone* source) {
  const auto layer = As<IGPLayer>(source);
  if (!layer) return E_INVALIDARG;
  name_ = layer->NameString();
  display_name_ = layer->DisplayName();
  // Unlike a dataset's spatial reference, the element is copied in depth, so changes to the copy's
  // element do not reach the source.
  RETURN_IF_FAILED(DeepCopy(layer->Element(), &element_));
  return GPValue::Assign(source);
}

HRESULT GPLayerBase::IsEqual(IClone* other, bool* equal) {
  // The base compares the text form, which is the name here. The elements are then compared by
  // content, and display names take no part.
  RETURN_IF_FAILED(GPValue::IsEqual(other, equal));
  *equal = *equal && DeepEquals(ComPtr<IUnknown>(element_), ComPtr<IUnknown>(As<IGPLayer>(other)->Element()));
  return S_OK;
}

HRESULT GPLayerBase::Save(IStream* stream, bool clear_dirty) {
  RETURN_IF_FAILED(GPValue::Save(stream, clear_dirty));
  return WriteValues(*stream, name_, display_name_, element_);
}

HRESULT GPLayerBase::Load(IStream* stream) {
  RETURN_IF_FAILED(GPValue::Load(stream));
  return ReadValues(*stream, &name_, &display_name_, &element_);
}

HRESULT GPLayerBase::Serialize(IXMLSerializeData& data) {
  data.AddString(u"NameString", name_);
  if (!display_name_.empty()) data.AddString(u"DisplayName", display_name_);
  return element_ ? data.AddObject(u"DataElement", element_.Get()) : S_OK;
}

HRESULT GPLayerBase::Deserialize(IXMLSerializeData& data) {
  data.GetString(u"NameString", &name_);
  data.GetString(u"DisplayName", &display_name_);
  ComPtr<IUnknown> element;
  RETURN_IF_FAILED(data.GetObject(u"DataElement", &element));
  // An object that is not a data element leaves the layer without one and is not an error.
  element_ = As<IDataElement>(element);
  return S_OK;
}

// Children were decoded from the former text. Were they kept, the layer would still count as
// decoded under its new name.
GPMessage GPCompositeLayerBase::SetAsText(StringView text) {
  Clear();
  return GPLayerBase::SetAsText(text);
}

void GPCompositeLayerBase::Add(ComPtr<IGPLayer> child) {
  children_.push_back(std::move(child));
  SetModified();
}

HRESULT GPCompositeLayerBase::Remove(std::int32_t index) {
  // With 3 children, indexes 0 to 2 are accepted. Later children move down by one, so remove
  // several from the back.
  if (index < 0 || index >= std::ssize(children_)) return E_INVALIDARG;
  children_.erase(children_.begin() + index);
  return S_OK;
}

HRESULT GPCompositeLayerBase::Describe(StringView name, Variant* property) {
  if (EqualsIgnoringCase(name, u"Children")) return Return(property, ArrayOf(children_));
  return GPLayerBase::Describe(name, property);
}

HRESULT GPCompositeLayerBase::Assign(IClone* source) {
  const auto composite = As<IGPCompositeLayer>(source);
  if (!composite) return E_INVALIDARG;
  // The copies gather in a local list, so a child that cannot be copied leaves the present
  // children in place.
  std::vector<ComPtr<IGPLayer>> copies;
  for (const auto& child : composite->Children()) RETURN_IF_FAILED(DeepCopy(child, &copies.emplace_back()));
  children_ = std::move(copies);
  return GPLayerBase::Assign(source);
}

// Children are compared pairwise in order: the same children in another order, or a different
// number of them, are unequal.
HRESULT GPCompositeLayerBase::IsEqual(IClone* other, bool* equal) {
  RETURN_IF_FAILED(GPLayerBase::IsEqual(other, equal));
  *equal = *equal && std::ranges::equal(children_, As<IGPCompositeLayer>(other)->Children(),
                                        [](ComPtr<IUnknown> a, ComPtr<IUnknown> b) { return DeepEquals(a, b); });
  return S_OK;
}

HRESULT GPCompositeLayerBase::Save(IStream* stream, bool clear_dirty) {
  RETURN_IF_FAILED(GPLayerBase::Save(stream, clear_dirty));
  // The whole stream is the empty flag, name, display name, element and then children. A value put
  // in between would make streams saved earlier unreadable.
  return WriteValues(*stream, children_);
}

HRESULT GPCompositeLayerBase::Load(IStream* stream) {
  RETURN_IF_FAILED(GPLayerBase::Load(stream));
  return ReadValues(*stream, &children_);
}

HRESULT GPCompositeLayerBase::Serialize(IXMLSerializeData& data) {
  RETURN_IF_FAILED(GPLayerBase::Serialize(data));
  return children_.empty() ? S_OK : data.AddObject(u"Layers", ArrayOf(children_).Get(), u"Layer");
}

HRESULT GPCompositeLayerBase::Deserialize(IXMLSerializeData& data) {
  RETURN_IF_FAILED(GPLayerBase::Deserialize(data));
  ComPtr<IUnknown> layers;
  RETURN_IF_FAILED(data.GetObject(u"Layers", &layers));
  // Without this, reading into an object that already has children would add to them. When there
  // is no "Layers" entry the list stays empty, which matches what Serialize leaves out.
  children_.clear();
  if (const auto list = As<IArray>(layers))
    for (const auto& item : list->Items()) RETURN_IF_FAILED(Query(item, &children_.emplace_back()));
  return S_OK;
}

// There are two separate outcomes to check. A class that cannot be created gives null with an
// empty message, while text that is refused gives a message together with the value. Empty text is
// not parsed, so the value stays as its class made it.
ComPtr<IGPValue> GPDataType::CreateValue(StringView text, GPMessage* problem) const {
  auto value = Create<IGPValue>(traits_.value_class);
  GPMessage outcome = value && !text.empty() ? value->SetAsText(text) : GPMessage();
  if (problem) *problem = std::move(outcome);
  return value;
}

GPMessage GPDataType::ValidateDataType(IGPDataType& other) const {
  return MakeDataTypeErrorMessage(other.Name() == Name(), other);
}

// One matching face is enough, and a type that lists no faces accepts no value. The domain is
// asked only about a value of the right type; without a domain, a valid value gets the empty
// message.
GPMessage GPDataType::ValidateValue(IGPValue& value, const GPDomain* domain) const {
  const bool valid = std::ranges::any_of(traits_.value_faces, [&](const Guid& iid) {
    void* face = nullptr;
    // QueryInterface hands over a counted reference. Adopt takes it without counting again, and
    // the temporary releases it, so the test leaves the count unchanged.
    return SUCCEEDED(value.QueryInterface(iid, &face)) && ComPtr<IUnknown>::Adopt(static_cast<IUnknown*>(face));
  });
  return valid && domain ? domain->MemberOf(value) : MakeValueErrorMessage(valid, value);
}

// Assign copies nothing for a data type, so the new object's traits have to come from its own
// construction.
HRESULT GPDataType::Clone(ComPtr<IClone>* clone) { return CloneThroughClass(traits_.type_class, this, clone); }

HRESULT GPDataType::IsEqual(IClone* other, bool* equal) {
  const auto type = As<IGPDataType>(other);
  return Return(equal, type && type->Name() == Name() && type->DisplayName() == DisplayName());
}

GPMessage GPDataType::MakeDataTypeErrorMessage(bool valid, IGPDataType& other) const {
  // The offending type comes first and the expected one second; the value message below keeps the
  // same order.
  return valid ? GPMessage() : GPMessage::Error(message::kWrongDataType, {other.DisplayName(), DisplayName()});
}

GPMessage GPDataType::MakeValueErrorMessage(bool valid, IGPValue& value) const {
  return valid ? GPMessage() : GPMessage::Error(message::kWrongValueType, {value.GetAsText(), DisplayName()});
}

}  // namespace trellion
