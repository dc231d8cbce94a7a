/*
 * Declares the object that both derives the merge rules of a network and describes the dissolved
 * network that results. The two tasks share no state: each has a member of its own.
 */
#pragma once

#include <functional>
#include <map>

#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/dissolve.h"

namespace trellion {

class DissolveNetworkRuleGenerator final : public Implements<Unknown, IDissolveNetworkRuleGenerator> {
 public:
  static constexpr ClassIdentity kClass{u"DissolveNetworkRuleGenerator", clsid::kDissolveNetworkRuleGenerator};
  explicit DissolveNetworkRuleGenerator(IUnknown* outer = nullptr) : Implements(outer, kClass) {}

  HRESULT GenerateRules(IDENetworkDataset* network, ComPtr<IArray>* rules, IGPMessages* messages) override;
  HRESULT CreateDissolvedDefinition(IDENetworkDataset* network, IWorkspace* workspace, std::int32_t edge_class_id,
                                    StringView old_field, StringView new_field,
                                    ComPtr<IDENetworkDataset>* definition) override;
  // Call this before `CreateDissolvedDefinition`, which reads the pairs.
  HRESULT AddElementPair(StringView name, std::int32_t class_id) override;

 private:
  // Filled by the rule book during `GenerateRules`.
  StringArray used_field_names_;
  // Class IDs for the output, keyed by source name.
  std::map<String, std::int32_t> class_ids_;
};

}  // namespace trellion
