#pragma once

#include <vector>

#include "host/api/analysis_classes.h"
#include "host/api/directions.h"
#include "host/api/locator.h"
#include "host/api/network_dataset.h"
#include "host/api/solvers.h"
#include "host/api/tables.h"

namespace trellion {

/// What a solve leaves behind beside its rows. It is never saved, and holds no reference to its context. Directions,
/// traversed elements and the routes of a fleet are reached through its other faces.
struct IAnalysisResult : IUnknown {
  static constexpr Guid kIid = "0718BD10-4E9A-4C63-B1F5-82D7A3C05E96"_guid;

  virtual bool IsValid() const = 0;
};

/// The classes, solver and latest result of one analysis. Also stands for its editing faces {83FB4CBE} and
/// {035682EC-2EF1-4835-9086-C8670BB1854F}, and for `TableUtility` {5F2D467A-653F-499C-9098-4A70B67081AB}.
struct INetworkContext : IUnknown {
  static constexpr Guid kIid = "C719FA92-CD10-4FCD-AA0B-38921F1D40E9"_guid;

  virtual String Name() const = 0;
  virtual ComPtr<INetworkSolver> Solver() const = 0;
  virtual ComPtr<IDENetworkDataset> NetworkElement() const = 0;
  /// Null until it is bound, and for an analysis on a routing service.
  virtual ComPtr<INetworkDataset> Network() const = 0;
  virtual void Bind(INetworkDataset& network) = 0;

  /// In the order in which a layer shows them, with the fields that users have added. Reads no rows.
  virtual std::vector<ClassDefinition> ClassDefinitions() = 0;
  /// These two fail with a text that lists the classes. Names are compared without regard to case.
  virtual HRESULT FindClassDefinition(StringView name, ClassDefinition* definition) = 0;
  /// A table's fields need not stand in the order of its definition.
  virtual HRESULT OpenClass(StringView name, ComPtr<ITable>* table) = 0;
  /// The catalog path of a class; empty for one in memory.
  virtual String ClassPath(StringView name) const = 0;

  /// Changed in place, and saved with the layer.
  virtual LocatorSettings& Locator() = 0;
  /// Its settings are saved with the layer. Null unless the analysis finds routes.
  virtual ComPtr<IDirectionsAgent> DirectionsAgent() = 0;

  /// Null before the first solve in this process.
  virtual ComPtr<IAnalysisResult> Result() const = 0;
  virtual void SetResult(ComPtr<IAnalysisResult> result) = 0;

  /// To be called when the rows or the settings have changed, or a solve was cancelled.
  void DiscardResult() { SetResult(nullptr); }
};

}  // namespace trellion
