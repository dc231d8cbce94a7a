/*
 * Declares a value that holds two integer cutoffs, and the data type that checks values and other
 * types against it. The value can be copied and compared through IClone, stored in a stream or as
 * XML, and turned to and from text. The type object adds no fields of its own.
 */
#pragma once

#include <array>

#include "host/api/value_bases.h"
#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/layer_value.h"

namespace trellion {

/// Its text form is the two cutoffs, "1 2".
class GPTQHierarchySettings final : public Implements<Unknown, GPValue, IGPTQHierarchySettings> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQHierarchySettings", clsid::kGPTQHierarchySettings};
  explicit GPTQHierarchySettings(IUnknown* outer = nullptr);

  HRESULT put_Cutoff(std::int32_t index, std::int32_t cutoff) override;
  HRESULT get_Cutoff(std::int32_t index, std::int32_t* cutoff) override;
  /// The value stays empty, since the user has not chosen these cutoffs.
  HRESULT InitializeFromNetworkDataset(IDENetworkDataset* network, GPMessage* problem) override;

  void Empty() override;
  String GetAsText() const override;
  /// Keeps what can be read, and is never empty afterwards.
  GPMessage SetAsText(StringView text) override;

  HRESULT Assign(IClone* source) override;
  HRESULT IsEqual(IClone* other, bool* equal) override;
  HRESULT Save(IStream* stream, bool clear_dirty) override;
  HRESULT Load(IStream* stream) override;
  HRESULT Serialize(IXMLSerializeData& data) override;
  HRESULT Deserialize(IXMLSerializeData& data) override;

  using Cutoffs = std::array<std::int32_t, 2>;

 private:
  // An array of two, so the positions are 0 and 1. A new value holds 1 at position 0 and 2 at
  // position 1.
  static constexpr Cutoffs kDefaultCutoffs = {1, 2};

  message::Code ReadCutoffs(const StringArray& words);

  // Holds numbers even while the value counts as empty, so emptiness cannot be read from this
  // array.
  Cutoffs cutoffs_ = kDefaultCutoffs;
};

class GPTQHierarchySettingsType final : public Implements<Unknown, GPDataType, IGPTQHierarchySettingsType> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQHierarchySettingsType", clsid::kGPTQHierarchySettingsType};
  explicit GPTQHierarchySettingsType(IUnknown* outer = nullptr);

  GPMessage ValidateDataType(IGPDataType& other) const override;
  GPMessage ValidateValue(IGPValue& value, const GPDomain* domain) const override;
};

}  // namespace trellion
