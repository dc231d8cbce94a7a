/*
 * Declares the objects that carry the outcome of a solve to the caller. SolveIntoResult fills one
 * through the put methods, and the caller then reads the flags and messages and saves the classes
 * it wants. The base keeps all the state; the service area class adds only the choice of a class
 * to save.
 */
#pragma once

#include "host/api/network_context.h"
#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/solver_objects.h"

namespace trellion {

/// What a solver object's solve came to. It keeps the solved classes alive.
class GPTQSolverResultBase : public Implements<Unknown, IGPTQSolverResult> {
 public:
  GPTQSolverResultBase(IUnknown* outer, const ClassIdentity& identity) : Implements(outer, identity) {}

  HRESULT get_Succeeded(bool* succeeded) override { return Return(succeeded, succeeded_); }
  HRESULT put_Succeeded(bool succeeded) override { return Return(&succeeded_, succeeded); }
  HRESULT get_IsPartial(bool* partial) override { return Return(partial, partial_); }
  HRESULT put_IsPartial(bool partial) override { return Return(&partial_, partial); }
  HRESULT put_ResultData(IUnknown* data) override;
  HRESULT get_Messages(ComPtr<IGPMessages>* messages) override { return Return(messages, messages_); }
  HRESULT putref_Messages(IGPMessages* messages) override { return Return(&messages_, messages); }

 protected:
  HRESULT SaveClass(StringView class_name, StringView catalog_path) const;

 private:
  // The solver object's own context and no copy; null until put_ResultData succeeds.
  ComPtr<INetworkContext> data_;
  // False until a solve is recorded, so a result that was handed out but never filled does not
  // pass for a success.
  bool succeeded_ = false;
  bool partial_ = false;
  ComPtr<IGPMessages> messages_;
};

class GPTQServiceAreaSolverResult final : public Implements<GPTQSolverResultBase, IGPTQServiceAreaSolverResult> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQServiceAreaSolverResult", clsid::kGPTQServiceAreaSolverResult,
                                        u"\"vumoTrellion.GPTQServiceAreaSolverResult\""};
  explicit GPTQServiceAreaSolverResult(IUnknown* outer = nullptr) : Implements(outer, kClass) {}

  HRESULT SaveOutputClass(ServiceAreaOutput output, StringView catalog_path) override;
};

}  // namespace trellion
