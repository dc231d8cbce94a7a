#pragma once

#include "src/framework/tool_base.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Adds a field to one class of an analysis layer.
class GPTQAddFieldToAnalysisLayer final : public GPTQFunctionBase {
 public:
  static constexpr ClassIdentity kClass{u"GPTQAddFieldToAnalysisLayer", clsid::kGPTQAddFieldToAnalysisLayer};
  explicit GPTQAddFieldToAnalysisLayer(IUnknown* outer = nullptr);

  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 private:
  /// Says itself why it fails. A field that is there already is only warned of.
  HRESULT AddFieldToTable(ITable& table, const FieldDef& field, ITrackCancel* cancel, IGPMessages& messages);
};

}  // namespace trellion
