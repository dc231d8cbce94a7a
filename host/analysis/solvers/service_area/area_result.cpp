/*
 * Lists the streets and junctions that facilities reach, by running their searches when the
 * traversal is asked for. With overlap, each facility is searched and listed in turn, so one reach
 * is held at a time. Without it, every reach goes through one `SharedReach` before the first
 * facility is listed, since any later facility could still take a street.
 */
#include "host/analysis/solvers/service_area/area_result.h"

#include <algorithm>
#include <set>
#include <utility>

#include "host/analysis/solvers/cancellable.h"
#include "host/analysis/solvers/traversal_tables.h"

namespace trellion::service_area {
namespace {

class AreaResult final : public TraversableResult {
 public:
  // The base is initialized before `facilities_`, so it reads `network` before the move empties
  // the parameter.
  AreaResult(Facilities facilities, bool overlap)
      : TraversableResult(facilities.network), facilities_(std::move(facilities)), overlap_(overlap) {}

  bool HasElements() const override { return true; }

 private:
  HRESULT Traverse(TraversalTables& tables, ITrackCancel* cancel) const override {
    return RunCancellable(cancel, [&](const engine::CancelCheck& cancelled) {
      const std::size_t count = facilities_.list.size();
      const engine::SearchSpace space = facilities_.MakeSpace();
      engine::Search search(space, cancelled);
      SharedReach shared;
      for (std::size_t facility = 0; facility < count && !overlap_; ++facility)
        shared.Add(facilities_.FindReach(search, facility));
      // With overlap nothing was added, so this splits an empty reach and the shares go unread.
      std::vector<Reach> shares = ByFacility(shared.Take(), count);

      for (std::size_t facility = 0; facility < count; ++facility) {
        Reach reach = overlap_ ? facilities_.FindReach(search, facility) : std::move(shares[facility]);
        RETURN_IF_FAILED(List(facilities_.list[facility].site, std::move(reach), space, tables));
      }
      return S_OK;
    });
  }

  /// Lists the facility, and then its streets by rising cost, with each junction where it is first reached.
  HRESULT List(const Site& facility, Reach reach, const engine::SearchSpace& space, TraversalTables& tables) const {
    const engine::CostModel& model = SolvedOn().Model();
    const engine::Totals own = SolvedOn().Select(facility.amounts, SolvedOn().CostAttributes());
    tables.StartRoute(facility.id);
    RETURN_IF_FAILED(tables.Add(facility, own, own));

    std::set<engine::JunctionId> listed;
    // Entered beforehand, so that a street leading back to the facility's own junction does not
    // list it again.
    if (facility.location.junction) listed.insert(*facility.location.junction);
    // The order makes the first arrival at a junction the cheapest: of streets ending there at 4
    // and 7, the one at 4 gives its totals.
    std::ranges::stable_sort(reach, {}, [](const engine::ReachedStretch& reached) { return reached.at_end.front(); });
    for (const engine::ReachedStretch& reached : reach) {
      const engine::Stretch travelled = space.Travelled(reached.stretch);
      RETURN_IF_FAILED(tables.Add({travelled, model.Amounts(travelled)}, reached.at_end));
      const engine::JunctionId head = model.Network().Head(reached.stretch.arc);
      // A stretch that ends partway along its arc reaches no junction. This is tested before the
      // insertion, which would otherwise hide the junction from a later stretch that does arrive.
      if (reached.stretch.to != engine::Stretch::Whole(reached.stretch.arc).to || !listed.insert(head).second) continue;
      RETURN_IF_FAILED(tables.Add({head, engine::Totals(own.size())}, reached.at_end));
    }
    return S_OK;
  }

  const Facilities facilities_;
  const bool overlap_;
};

}  // namespace

ComPtr<IAnalysisResult> MakeAreaResult(Facilities facilities, bool overlap) {
  return MakeObject<AreaResult>(std::move(facilities), overlap);
}

}  // namespace trellion::service_area
