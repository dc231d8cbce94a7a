/*
 * Keeps what solvers of every kind share, their identity, common settings and stream format, apart
 * from what one kind adds. SolverBase implements the shared part and declares the hook
 * SolveOwnKind; NetworkSolver overrides it by handing the request, its own settings and the
 * outcome to a free function Solve. A new kind therefore needs a settings type for which Solve,
 * WriteValues and ReadValues can be called.
 */
#pragma once

#include "host/analysis/solvers/solve.h"
#include "host/api/solvers.h"
#include "platform/object.h"
#include "platform/stream.h"

namespace trellion {

struct SolverIdentity {
  AnalysisKind kind;
  Guid class_id;
  // A view, so the text has to outlive every solver that holds a copy of this identity.
  StringView display_name;
};

/// All of a solver that does not depend on its kind.
class SolverBase : public ComObject<INetworkSolver, IPersistStream> {
 public:
  explicit SolverBase(const SolverIdentity& identity) : identity_(identity) {}

  AnalysisKind Kind() const override { return identity_.kind; }
  String Name() const override { return Concat(identity_.display_name, u" Solver"); }
  String DisplayName() const override { return String(identity_.display_name); }
  SolverSettings& Settings() override { return settings_; }
  HRESULT ApplyTravelMode(INetworkContext* context, const TravelMode& mode) override;
  HRESULT CreateContext(IDENetworkDataset& network, StringView name, ComPtr<INetworkContext>* context) override;
  HRESULT UpdateContext(INetworkContext& context) override;
  HRESULT Solve(INetworkContext& context, IGPMessages* messages, ITrackCancel* cancel, bool* partial) override;

  HRESULT GetClassID(Guid* clsid) override { return Return(clsid, identity_.class_id); }

 private:
  virtual HRESULT SolveOwnKind(const SolveRequest& request, SolveOutcome* outcome) = 0;

  void TakeNetworkDefaults(const NetworkDefinition& network);

  SolverIdentity identity_;
  SolverSettings settings_;
};

template <class KindSettings>
class NetworkSolver final : public Implements<SolverBase, IKindSettings<KindSettings>> {
 public:
  using Implements<SolverBase, IKindSettings<KindSettings>>::Implements;

  KindSettings& OwnSettings() override { return own_; }

  // Shared settings go first, then those of the kind. Load reads in the same order, so the two
  // must change together.
  HRESULT Save(IStream* stream, bool) override {
    return stream ? WriteValues(*stream, this->Settings(), own_) : E_POINTER;
  }
  HRESULT Load(IStream* stream) override { return stream ? ReadValues(*stream, &this->Settings(), &own_) : E_POINTER; }

 private:
  HRESULT SolveOwnKind(const SolveRequest& request, SolveOutcome* outcome) override {
    // Qualified because a plain Solve would find the member function of that name, which hides the
    // free one.
    return trellion::Solve(request, own_, outcome);
  }

  KindSettings own_;
};

}  // namespace trellion
