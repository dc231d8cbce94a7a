#pragma once

#include "host/api/analysis_layer.h"
#include "src/solve/service/service_values.h"

namespace trellion {

/// A layer on a routing service, open for one solve.
struct ServiceLayer {
  ComPtr<IAnalysisContext> analysis;
  ComPtr<INetworkContext> context;
  TravelMode mode;  ///< With all that has been changed since it was applied.
  ModeUnits units;

  HRESULT Open(IAnalysisContext& layer);

  AnalysisKind Kind() const { return analysis->Kind(); }
  const SolverSettings& Settings() const { return context->Solver()->Settings(); }
  /// Those of the layer's own kind only.
  template <class KindSettings>
  const KindSettings& Own() const {
    return *SettingsOf<KindSettings>(*context->Solver());
  }

  /// The layer's field for its impedance, such as "Attr_Minutes".
  String ImpedanceField(StringView prefix) const { return Concat(prefix, mode.impedance); }
  /// Renames that field to the one of the service's two that suits the impedance.
  FieldRenameMap RenameCost(StringView prefix, StringView for_distance, StringView for_time) const;

  // The renames that several kinds of job share.
  FieldRenameMap OwnCosts() const { return RenameCost(u"Attr_", u"AdditionalDistance", u"AdditionalTime"); }
  FieldRenameMap DemandCutoffs() const { return RenameCost(u"Cutoff_", u"DistanceCutoff", u"TimeCutoff"); }
  FieldRenameMap AddedCosts() const { return RenameCost(u"Attr_", u"Additional_Distance", u"Additional_Time"); }
  FieldRenameMap ScaledCosts() const { return RenameCost(u"Attr_", u"ScaledDistanceFactor", u"ScaledTimeFactor"); }

  /// The rows of a class as a service takes them. S_FALSE, and null, when it has none.
  HRESULT ReadClass(StringView name, const FieldRenameMap& renames, ComPtr<ITable>* records) const;
};

}  // namespace trellion
