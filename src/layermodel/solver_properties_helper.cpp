/*
 * Reads and writes the settings of a solver by key. Initialize binds the helper either to an
 * analysis, whose context supplies the solver, or to a bare solver, and must succeed before the
 * other methods are of use. Each key is looked up in a table of properties that supplies the
 * functions to read and write it. A write then updates the context, if there is one, and is
 * reported last.
 */
#include "src/layermodel/solver_properties_helper.h"

#include "src/framework/solver_properties.h"

namespace trellion {

HRESULT TQSolverPropertiesHelper::Initialize(IUnknown* object) {
  // Lets go of the former binding first, so after a failure IsBound is false and no record of an
  // earlier solver remains.
  solver_.Reset();
  context_.Reset();
  parameters_.clear();
  analysis_ = As<IAnalysisContext>(object);
  if (const HRESULT opened = analysis_ ? analysis_->OpenContext(&context_) : S_OK; FAILED(opened))
    return Failure(E_INVALIDARG, DescribeFailure(opened));
  // The context's own solver is preferred; without a context the object itself has to be the
  // solver.
  solver_ = context_ ? context_->Solver() : As<INetworkSolver>(object);
  if (!solver_) return E_INVALIDARG;
  BuildPropertyGroups();
  return S_OK;
}

HRESULT TQSolverPropertiesHelper::SetProperty(StringView key, const Variant& value) {
  if (!IsBound()) return E_FAIL;
  if (key.empty()) return E_INVALIDARG;
  if (const SolverProperty* property = FindSolverProperty(*solver_, key)) {
    BoundSolver bound{*solver_, context_.Get()};
    // A property without a write function is read-only, and setting it gives E_NOTIMPL.
    RETURN_IF_FAILED(property->access.write ? property->access.write(value, bound) : E_NOTIMPL);
  } else if (!IsOfKnownKind(*solver_)) {
    return S_FALSE;
  }
  // The context is brought up to date before the change is reported. If that fails nothing is
  // reported, although the solver may already hold the new value.
  if (context_) RETURN_IF_FAILED(solver_->UpdateContext(*context_));
  return ReportChange(key, value);
}

HRESULT TQSolverPropertiesHelper::GetProperty(StringView key, Variant* value) {
  RETURN_IF_FAILED(Return(value, Variant::Null()));
  if (!IsBound()) return E_FAIL;
  if (key.empty()) return E_INVALIDARG;
  // A property that cannot be read gives null with S_OK.
  if (const SolverProperty* property = FindSolverProperty(*solver_, key))
    return property->access.read ? Return(value, property->access.read({*solver_, context_.Get()})) : S_OK;
  // Directions are not in the table of properties. They need a context, and a network that has
  // directions.
  if (key == kDirectionsPropertiesKey && context_ && context_->NetworkElement()->Definition().directions)
    return GetDirectionsProperties(value);
  return IsOfKnownKind(*solver_) ? S_OK : S_FALSE;
}

HRESULT TQSolverPropertiesHelper::GetAllowedValues(StringView key, ComPtr<IStringArray>* keywords) {
  RETURN_IF_FAILED(Return(keywords, nullptr));
  if (!solver_ || key.empty()) return E_INVALIDARG;
  const SolverProperty* property = FindSolverProperty(*solver_, key);
  // S_FALSE covers both an unknown key and a property that takes free values.
  if (!property || property->access.keywords.empty()) return S_FALSE;
  return Return(keywords, MakeStringArray(property->access.keywords));
}

HRESULT TQSolverPropertiesHelper::GetPropertyNames(bool writable, ComPtr<IStringArray>* keys) {
  RETURN_IF_FAILED(Return(keys, nullptr));
  if (!IsBound()) return E_FAIL;
  return Return(keys, MakeStringArray(SolverPropertyKeys(*solver_, writable)));
}

// The caller must have checked that there is a context and must have set the value to null, which
// is what remains when there is no directions agent.
HRESULT TQSolverPropertiesHelper::GetDirectionsProperties(Variant* value) {
  if (!context_->DirectionsAgent()) return S_FALSE;
  const auto directions = Create<ITQSolverPropertiesHelperImpl>(clsid::kTQDirectionsAgentPropertiesHelper);
  if (!directions) return E_FAIL;
  // Binds the new helper to the same analysis, so that changes made through it are reported in the
  // same way.
  RETURN_IF_FAILED(BindAlike(*directions, analysis_.Get()));
  return Return(value, directions);
}

}  // namespace trellion
