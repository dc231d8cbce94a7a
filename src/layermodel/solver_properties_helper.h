/*
 * Declares the helper that exposes a solver's settings under text keys and its attribute
 * parameters under a group, an attribute and a name. Initialize sets up the state that both halves
 * share: the solver, the context it may belong to, and the records of its parameters. The base
 * class contributes the reporting of changes and asks IsBound whether there is a solver.
 */
#pragma once

#include <vector>

#include "host/api/analysis_layer.h"
#include "src/layermodel/properties_helper.h"
#include "trellion/class_ids.h"

namespace trellion {

/// The settings of one solver, by key.
class TQSolverPropertiesHelper final : public PropertiesHelper {
 public:
  static constexpr ClassIdentity kClass{u"TQSolverPropertiesHelper", clsid::kTQSolverPropertiesHelper,
                                        u"\"vumoTrellion.TQSolverPropertiesHelper\""};
  explicit TQSolverPropertiesHelper(IUnknown* outer = nullptr)
      : PropertiesHelper(outer, kClass, PropertyChange::Subject::Solver) {}

  // May be called again to bind another object. Pointers from GetParameterRecord do not outlive
  // such a call.
  HRESULT Initialize(IUnknown* object) override;
  HRESULT SetProperty(StringView key, const Variant& value) override;
  HRESULT GetProperty(StringView key, Variant* value) override;
  HRESULT GetAllowedValues(StringView key, ComPtr<IStringArray>* keywords) override;
  HRESULT GetPropertyNames(bool writable, ComPtr<IStringArray>* keys) override;

  // solver_parameters_group.cpp
  HRESULT GetAttributeNames(StringView group, ComPtr<IStringArray>* names) override;
  HRESULT GetParameterNames(StringView group, StringView attribute, ComPtr<IStringArray>* names) override;
  HRESULT GetParameterType(StringView group, StringView attribute, StringView parameter, VARTYPE* type) override;
  HRESULT GetParameterAllowedValues(StringView group, StringView attribute, StringView parameter,
                                    ComPtr<IStringArray>* keywords) override;
  HRESULT SetParameterValue(StringView group, StringView attribute, StringView parameter,
                            const Variant& value) override;
  HRESULT GetParameterValue(StringView group, StringView attribute, StringView parameter, Variant* value) override;

 private:
  // Pairs a parameter with the attribute it belongs to, since a parameter's name need not be
  // unique across attributes.
  struct ParameterRecord {
    String attribute;
    // Describes type and usage. Its default value is not the current one, which is looked up in
    // the solver's settings.
    AttributeParameter parameter;
  };

  bool IsBound() const override { return solver_ != nullptr; }
  // Requires context_, which GetProperty checks beforehand.
  HRESULT GetDirectionsProperties(Variant* value);

  // Requires solver_ and an empty parameters_, and uses the context's network where there is one.
  void BuildPropertyGroups();
  /// Null when there is none.
  const AttributeParameter* GetParameterRecord(StringView group, StringView attribute, StringView parameter) const;

  // Belongs to context_ whenever that is set, and otherwise is the object given to Initialize.
  ComPtr<INetworkSolver> solver_;
  // Both are null for a bare solver.
  ComPtr<IAnalysisContext> analysis_;
  // Opened from analysis_ by Initialize, and passed to the solver after each accepted SetProperty
  // so that the two stay in step.
  ComPtr<INetworkContext> context_;
  /// The parameters that the solver had a value for when the helper was bound.
  std::vector<ParameterRecord> parameters_;
};

}  // namespace trellion
