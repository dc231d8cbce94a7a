#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/search/cost_model.h"
#include "host/analysis/solvers/row_editor.h"
#include "host/analysis/solvers/sites.h"
#include "host/api/network_context.h"
#include "host/api/traversal.h"
#include "platform/object.h"

namespace trellion {

/// Fills the three tables of traversed elements. `cumulative` holds the totals up to and including the element.
class TraversalTables {
 public:
  explicit TraversalTables(const SolveNetwork& network) : network_(network) {}

  HRESULT Create();
  /// The elements added from now on belong to this route, or to this facility's service area.
  void StartRoute(ObjectId id);
  HRESULT Add(const engine::PathStep& step, const engine::Totals& cumulative);
  /// A site is listed among the junctions.
  HRESULT Add(const Site& site, const engine::Totals& amounts, const engine::Totals& cumulative);
  HRESULT Flush();

  ComPtr<ITable> Table(ElementType type) const { return tables_[Slot(type)]; }

 private:
  static std::size_t Slot(ElementType type) { return static_cast<std::size_t>(type) - 1; }

  OutputRows& Describe(const engine::Stretch& stretch);
  OutputRows& Describe(engine::JunctionId junction);
  OutputRows& Describe(engine::TurnId turn);
  OutputRows& Identify(ElementType type, engine::FeatureRef feature, std::optional<std::size_t> index);
  HRESULT Insert(OutputRows& rows, const engine::Totals& amounts, const engine::Totals& cumulative);

  const SolveNetwork& network_;
  std::array<ComPtr<ITable>, 3> tables_;
  std::array<OutputRows, 3> rows_;
  ObjectId route_id_ = 0;
  std::int32_t sequence_ = 0;
};

/// The base of the results that can list what they travel.
class TraversableResult : public ComObject<IAnalysisResult, ITraversalResult> {
 public:
  explicit TraversableResult(std::shared_ptr<const SolveNetwork> network) : network_(std::move(network)) {}

  bool IsValid() const override { return true; }
  HRESULT Elements(ElementType type, ITrackCancel* cancel, ComPtr<ITable>* table) override;
  HRESULT FindSource(std::int32_t source_id, TraversalSource* source) const override;

 protected:
  const SolveNetwork& SolvedOn() const { return *network_; }
  /// Called once, when the elements are first asked for.
  virtual HRESULT Traverse(TraversalTables& tables, ITrackCancel* cancel) const = 0;

 private:
  std::shared_ptr<const SolveNetwork> network_;
  std::unique_ptr<TraversalTables> tables_;
};

}  // namespace trellion
