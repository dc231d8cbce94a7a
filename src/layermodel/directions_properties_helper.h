/*
 * Declares the properties helper for directions, which serves plain keys and answers the calls
 * about attributes and parameters with empty results. Initialize must succeed with S_OK before
 * properties can be read or written, since they go through the agent it stores. Calling it again
 * binds the helper to another analysis.
 */
#pragma once

#include "host/api/network_context.h"
#include "src/layermodel/properties_helper.h"
#include "trellion/class_ids.h"

namespace trellion {

/// The settings of an analysis's directions, by key. It has no groups of parameters.
class TQDirectionsAgentPropertiesHelper final : public PropertiesHelper {
 public:
  static constexpr ClassIdentity kClass{u"TQDirectionsAgentPropertiesHelper", clsid::kTQDirectionsAgentPropertiesHelper,
                                        u"\"vumoTrellion.TQDirectionsAgentPropertiesHelper\""};
  explicit TQDirectionsAgentPropertiesHelper(IUnknown* outer = nullptr)
      : PropertiesHelper(outer, kClass, PropertyChange::Subject::Directions) {}

  /// S_FALSE, and not bound, for an analysis that finds no routes.
  HRESULT Initialize(IUnknown* object) override;
  HRESULT SetProperty(StringView key, const Variant& value) override;
  HRESULT GetProperty(StringView key, Variant* value) override;
  HRESULT GetAllowedValues(StringView key, ComPtr<IStringArray>* keywords) override;
  HRESULT GetPropertyNames(bool writable, ComPtr<IStringArray>* keys) override;

  // Directions have no attributes, so the list is null and the answer is S_FALSE, which is a
  // success code: callers that test only FAILED must expect a null list.
  HRESULT GetAttributeNames(StringView, ComPtr<IStringArray>* names) override { return Nothing(names, nullptr); }
  HRESULT GetParameterNames(StringView, StringView attribute, ComPtr<IStringArray>* names) override {
    RETURN_IF_FAILED(Return(names, nullptr));
    // An empty attribute name is an error, as opposed to one that merely has no parameters.
    return attribute.empty() ? E_INVALIDARG : S_FALSE;
  }
  HRESULT GetParameterType(StringView, StringView, StringView, VARTYPE* type) override {
    return Nothing(type, VT_NULL);
  }
  HRESULT GetParameterAllowedValues(StringView, StringView, StringView, ComPtr<IStringArray>* keywords) override {
    return Nothing(keywords, nullptr);
  }
  // Accepted and ignored, without a report of a change.
  HRESULT SetParameterValue(StringView, StringView, StringView, const Variant&) override { return S_OK; }
  HRESULT GetParameterValue(StringView, StringView, StringView, Variant* value) override {
    return Nothing(value, Variant::Null());
  }

 private:
  // The shared answer of the parameter calls: the output is cleared, and S_FALSE says that there
  // was nothing to give.
  template <class T, class Value>
  static HRESULT Nothing(T* out, const Value& cleared) {
    RETURN_IF_FAILED(Return(out, cleared));
    return S_FALSE;
  }

  // Tests the agent and not the context, since a context can be held without an agent.
  bool IsBound() const override { return agent_ != nullptr; }

  // Held next to the agent because SetProperty needs its network definition and its solver.
  ComPtr<INetworkContext> context_;
  ComPtr<IDirectionsAgent> agent_;
};

}  // namespace trellion
