/*
 * Reads the chains found by the engine and writes them out as merged edges. Chains come in
 * batches, whose rows are loaded together before the chains are walked one by one. Within a chain
 * a current edge grows link by link until the rules refuse the next one; it is then written, and
 * the refused edge starts a new run.
 */
#include "src/dissolve/run/chain_dissolver.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "src/resources/dissolve_texts.h"

namespace trellion::dissolve {
namespace {

// Limits how many rows are held at once, because the row table is emptied for each batch.
constexpr std::int32_t kChainsPerBatch = 100;
constexpr double kToleranceOfUnknownUnits = 0.001;
/// Two ends at one junction may each be off by the tolerance, in both x and y.
constexpr double kCoincidenceFactor = 2.8284271;

}  // namespace

// `rules_` reads `reference_`, so the class must keep declaring `reference_` before it. With a
// tolerance of 0.001, ends up to about 0.0028 apart count as coincident.
ChainDissolver::ChainDissolver(const ScratchCopy& scratch, DissolveNetworkEngine& engine,
                               const LW::Bitmap& undissolvable_edges, ComparatorList& comparators,
                               AttributeCheck& attributes, EdgeWriter& writer)
    : scratch_(scratch),
      engine_(engine),
      undissolvable_edges_(undissolvable_edges),
      writer_(writer),
      rows_(scratch.Sources().edges->Fields()),
      reference_(scratch.Sources().edges->SpatialReference()),
      rules_{comparators, attributes, scratch.Sources().edges->FindField(scratch.Sources().edges->LengthFieldName()),
             kCoincidenceFactor * (reference_ ? reference_->XYTolerance() : kToleranceOfUnknownUnits)} {}

HRESULT ChainDissolver::DissolveChains(RunProgress& progress) {
  const std::int32_t count = engine_.Chains().Count();
  // `index` advances in the reading loop below. For 250 chains the batches hold 100, 100 and 50,
  // and cancelling takes effect between batches.
  for (std::int32_t index = 0; index < count;) {
    if (progress.IsCancelled()) return E_ABORT;
    progress.Show(FormatMessage(text::kChainsProcessed, index, count));

    std::vector<Chain> batch(static_cast<std::size_t>(std::min(kChainsPerBatch, count - index)));
    for (Chain& chain : batch) RETURN_IF_FAILED(engine_.Chains().ReadChainRecord(index++, &chain));
    RETURN_IF_FAILED(LoadChainRows(batch));
    for (const Chain& chain : batch) RETURN_IF_FAILED(DissolveChain(chain));
  }
  // The writer may still hold rows, so this must follow the last chain.
  return writer_.Flush();
}

HRESULT ChainDissolver::LoadChainRows(std::span<const Chain> chains) {
  std::vector<ObjectId> ids;
  for (const Chain& chain : chains) {
    for (const ChainLink& link : chain) ids.push_back(link.feature);
  }
  rows_.RemoveAllRows();
  // Rows are stored under their object ID, so `ReadEdge` can fetch them in chain order whatever
  // order the query returns.
  return ForEachRow(*scratch_.Sources().edges, {.object_ids = std::move(ids)},
                    [&](const IRow& row) { return rows_.AddRow(row, row.Id()); });
}

HRESULT ChainDissolver::DissolveChain(const Chain& chain) {
  // The bitmap holds IDs of the input, while links carry those of the scratch copy, hence the
  // lookup.
  const bool may_merge = std::ranges::none_of(
      chain, [&](const ChainLink& link) { return undissolvable_edges_.Get(scratch_.LookupInputOID(link.feature)); });

  std::optional<MergedEdge> merged;
  for (const ChainLink& link : chain) {
    ChainEdge edge;
    RETURN_IF_FAILED(ReadEdge(link, &edge));
    // `S_FALSE` means "start a new run", which also covers the first link and chains that may not
    // merge. If B joins A but C is refused, AB is written here and C on leaving the loop.
    const HRESULT extended = merged && may_merge ? merged->Extend(edge, rules_) : S_FALSE;
    RETURN_IF_FAILED(extended);
    if (extended == S_OK) continue;
    if (merged) RETURN_IF_FAILED(merged->WriteTo(writer_));
    merged.emplace(std::move(edge));
  }
  return merged ? merged->WriteTo(writer_) : S_OK;
}

HRESULT ChainDissolver::ReadEdge(ChainLink link, ChainEdge* edge) {
  // The row must come from the batch loaded last.
  RETURN_IF_FAILED(rows_.GetRow(link.feature, &edge->row));
  edge->line = edge->row->Geometry();
  edge->original = scratch_.LookupInputOID(link.feature);
  edge->along = link.along;
  // A row without geometry counts as zero meters long.
  edge->meters = edge->line ? LengthInMeters(edge->line->Coordinates(), reference_.Get()) : 0;
  return engine_.QueryElementInfo(link.feature, &edge->ends);
}

}  // namespace trellion::dissolve
