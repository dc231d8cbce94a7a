#pragma once

#include <vector>

#include "host/api/data_elements.h"
#include "host/api/gp_layers.h"
#include "host/api/gp_values.h"
#include "host/api/xml_serialize.h"
#include "platform/clone.h"
#include "platform/object.h"
#include "platform/stream.h"

// Mix-ins for value and data type classes. A class that adds state overrides Assign, IsEqual, Save and Load (and the
// XML pair), and calls its base for the rest:
//
//     class Colour final : public ComObject<GPValue, IColour> {
//      public:
//       Colour() { Identify(clsid::kColour, clsid::kColourType); }

namespace trellion {

/// A value with an empty flag, which starts set, and a modified flag. The text form is left to the derived class.
class GPValue : public Faces<IGPValue, IGPDescribe, IClone, IPersistStream, IXMLSerialize> {
 public:
  ComPtr<IGPDataType> DataType() const override;
  bool IsEmpty() const override { return empty_; }
  void Empty() override { empty_ = true; }

  /// Knows "DataType".
  HRESULT Describe(StringView name, Variant* property) override;

  /// Makes a new object of the value's class and has it assign itself from this one.
  HRESULT Clone(ComPtr<IClone>* clone) override;
  HRESULT Assign(IClone* source) override;
  /// Equal values are of one class and have the same text form.
  HRESULT IsEqual(IClone* other, bool* equal) override;

  HRESULT GetClassID(Guid* clsid) override { return Return(clsid, value_class_); }
  HRESULT IsDirty() override { return modified_ ? S_OK : S_FALSE; }
  HRESULT Save(IStream* stream, bool clear_dirty) override;
  HRESULT Load(IStream* stream) override;

  HRESULT Serialize(IXMLSerializeData& data) override;
  HRESULT Deserialize(IXMLSerializeData& data) override;

 protected:
  void Identify(const Guid& value_class, const Guid& type_class);
  void SetEmpty(bool empty) { empty_ = empty; }
  void SetModified(bool modified = true) { modified_ = modified; }

 private:
  Guid value_class_{};
  Guid type_class_{};
  bool empty_ = true;
  bool modified_ = false;
};

/// Empty while it has neither a path nor a name.
class DataElement : public Faces<GPValue, IDataElement> {
 public:
  bool IsEmpty() const override { return path_.empty() && name_.empty(); }
  void Empty() override { SetAsText({}); }
  String GetAsText() const override { return path_; }
  GPMessage SetAsText(StringView text) override;

  String Name() const override;
  void SetName(StringView name) override { name_ = name; }
  String CatalogPath() const override { return path_; }
  void SetCatalogPath(StringView path) override { path_ = path; }

  /// Knows "Name" and "CatalogPath".
  HRESULT Describe(StringView name, Variant* property) override;
  HRESULT Assign(IClone* source) override;
  HRESULT Save(IStream* stream, bool clear_dirty) override;
  HRESULT Load(IStream* stream) override;
  HRESULT Serialize(IXMLSerializeData& data) override;
  HRESULT Deserialize(IXMLSerializeData& data) override;

 private:
  String path_;
  String name_;
};

/// A dataset with a spatial reference. The derived class says its `Type`.
class DEGeoDataset : public Faces<DataElement, IDEDataset, IDEGeoDataset> {
 public:
  ComPtr<ISpatialReference> SpatialReference() const override { return reference_; }
  void SetSpatialReference(ComPtr<ISpatialReference> reference) override { reference_ = std::move(reference); }

  HRESULT Assign(IClone* source) override;
  HRESULT IsEqual(IClone* other, bool* equal) override;
  HRESULT Save(IStream* stream, bool clear_dirty) override;
  HRESULT Load(IStream* stream) override;
  HRESULT Serialize(IXMLSerializeData& data) override;
  HRESULT Deserialize(IXMLSerializeData& data) override;

 private:
  String ReferenceText() const { return reference_ ? reference_->Text() : String(); }

  ComPtr<ISpatialReference> reference_;
};

/// Empty while it has no name. A new text form drops the data element.
class GPLayerBase : public Faces<GPValue, IGPLayer> {
 public:
  bool IsEmpty() const override { return name_.empty(); }
  void Empty() override { SetAsText({}); }
  String GetAsText() const override { return name_; }
  GPMessage SetAsText(StringView text) override;

  String NameString() const override { return name_; }
  void SetNameString(StringView name) override { name_ = name; }
  String DisplayName() const override { return display_name_; }
  void SetDisplayName(StringView name) override { display_name_ = name; }
  ComPtr<IDataElement> Element() const override { return element_; }
  void SetElement(ComPtr<IDataElement> element) override { element_ = std::move(element); }

  /// Knows "NameString" and "DataElement".
  HRESULT Describe(StringView name, Variant* property) override;
  HRESULT Assign(IClone* source) override;
  HRESULT IsEqual(IClone* other, bool* equal) override;
  HRESULT Save(IStream* stream, bool clear_dirty) override;
  HRESULT Load(IStream* stream) override;
  HRESULT Serialize(IXMLSerializeData& data) override;
  HRESULT Deserialize(IXMLSerializeData& data) override;

 private:
  String name_;
  String display_name_;
  ComPtr<IDataElement> element_;
};

/// Counts as decoded once it has children.
class GPCompositeLayerBase : public Faces<GPLayerBase, IGPCompositeLayer> {
 public:
  GPMessage SetAsText(StringView text) override;

  const std::vector<ComPtr<IGPLayer>>& Children() const override { return children_; }
  void Add(ComPtr<IGPLayer> child) override;
  HRESULT Remove(std::int32_t index) override;
  void Clear() override { children_.clear(); }

  /// Knows "Children", an IArray.
  HRESULT Describe(StringView name, Variant* property) override;
  HRESULT Assign(IClone* source) override;
  HRESULT IsEqual(IClone* other, bool* equal) override;
  HRESULT Save(IStream* stream, bool clear_dirty) override;
  HRESULT Load(IStream* stream) override;
  HRESULT Serialize(IXMLSerializeData& data) override;
  HRESULT Deserialize(IXMLSerializeData& data) override;

 private:
  std::vector<ComPtr<IGPLayer>> children_;
};

/// A data type, set up from a few facts. It serves layer and data element types too, so it also stands for
/// `GPLayerTypeBase`, `GPCompositeLayerTypeBase` and `DEGeoDatasetType`.
class GPDataType : public Faces<IGPDataType, IClone> {
 public:
  struct Traits {
    String name;
    String display_name;
    Guid type_class;
    Guid value_class;
    std::vector<Guid> value_faces;  ///< A valid value answers one of these.
  };

  String Name() const override { return traits_.name; }
  String DisplayName() const override { return traits_.display_name; }
  ComPtr<IGPValue> CreateValue(StringView text = {}, GPMessage* problem = nullptr) const override;
  /// Only a type of the same name is compatible.
  GPMessage ValidateDataType(IGPDataType& other) const override;
  GPMessage ValidateValue(IGPValue& value, const GPDomain* domain) const override;

  HRESULT Clone(ComPtr<IClone>* clone) override;
  HRESULT Assign(IClone* source) override { return source ? S_OK : E_POINTER; }
  HRESULT IsEqual(IClone* other, bool* equal) override;

 protected:
  void SetTraits(Traits traits) { traits_ = std::move(traits); }
  /// An empty message when `valid`, otherwise the error that says so.
  GPMessage MakeDataTypeErrorMessage(bool valid, IGPDataType& other) const;
  GPMessage MakeValueErrorMessage(bool valid, IGPValue& value) const;

 private:
  Traits traits_;
};

}  // namespace trellion
