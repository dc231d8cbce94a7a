/*
 * Declares the value that holds field mappings and the data type that describes it; the two are
 * tied together by their class identifiers.
 */
#pragma once

#include "host/api/class_loader.h"
#include "host/api/value_bases.h"

namespace trellion {

class GPClassFieldMappings final : public ComObject<GPValue, IGPClassFieldMappings> {
 public:
  GPClassFieldMappings() { Identify(clsid::kGPClassFieldMappings, clsid::kGPClassFieldMappingsType); }

  // Gives the live list, not a copy, so a later edit shows through the reference.
  const std::vector<FieldMapping>& Entries() const override { return entries_; }
  const FieldMapping* Find(StringView field) const override;
  FieldMapping& Edit(StringView field) override;
  void Remove(StringView field) override;
  void Initialize(const ClassDefinition& target) override;
  void Refresh(const ClassDefinition& target, const FieldDefs& input) override;

  bool IsEmpty() const override { return entries_.empty(); }
  void Empty() override { entries_.clear(); }
  String GetAsText() const override;
  GPMessage SetAsText(StringView text) override;

  HRESULT Assign(IClone* source) override;
  HRESULT Save(IStream* stream, bool clear_dirty) override;
  HRESULT Load(IStream* stream) override;
  HRESULT Serialize(IXMLSerializeData& data) override;
  HRESULT Deserialize(IXMLSerializeData& data) override;

 private:
  // In the order in which fields were first added, which is also the order of the text. Lookups
  // scan it from the front.
  std::vector<FieldMapping> entries_;
};

// Its traits name the value class above and the interface that a value must offer.
class GPClassFieldMappingsType final : public ComObject<GPDataType> {
 public:
  GPClassFieldMappingsType() {
    SetTraits({u"GPClassFieldMappings",
               u"Field Mappings",
               clsid::kGPClassFieldMappingsType,
               clsid::kGPClassFieldMappings,
               {IGPClassFieldMappings::kIid}});
  }
};

}  // namespace trellion
