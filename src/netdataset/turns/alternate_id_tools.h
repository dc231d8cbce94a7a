#pragma once

#include "host/api/network_dataset.h"
#include "src/framework/tool_base.h"
#include "trellion/class_ids.h"

namespace trellion {

/// What a run of an alternate-ID tool works on.
struct AlternateIdRun {
  FieldDef field;                                   ///< As in the first edge source, but as long as in any.
  std::vector<ComPtr<IFeatureClass>> edge_sources;  ///< Those that have the field.
  std::vector<ComPtr<IFeatureClass>> turn_sources;  ///< At least one.
  ITrackCancel* cancel = nullptr;
  IGPMessages* messages = nullptr;
};

/// The base of the two tools that keep turns valid while their streets get new object IDs: one notes in each turn the
/// lasting IDs of its edges, and the other finds the edges again by them.
class AlternateIdTool : public GPTQFunctionBase {
 public:
  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 protected:
  AlternateIdTool(IUnknown* outer, const ClassIdentity& identity, StringView tool_name);

  virtual HRESULT Run(const AlternateIdRun& run) = 0;
};

class GPTQPopulateAlternateIDFields final : public AlternateIdTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQPopulateAlternateIDFields", clsid::kGPTQPopulateAlternateIDFields};
  explicit GPTQPopulateAlternateIDFields(IUnknown* outer = nullptr)
      : AlternateIdTool(outer, kClass, u"PopulateAlternateIDFields") {}

 private:
  HRESULT Run(const AlternateIdRun& run) override;
};

class GPTQUpdateByAlternateIDFields final : public AlternateIdTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQUpdateByAlternateIDFields", clsid::kGPTQUpdateByAlternateIDFields};
  explicit GPTQUpdateByAlternateIDFields(IUnknown* outer = nullptr)
      : AlternateIdTool(outer, kClass, u"UpdateByAlternateIDFields") {}

 private:
  HRESULT Run(const AlternateIdRun& run) override;
};

}  // namespace trellion
