/*
 * Carries one run from source classes to chains and override points. Prepare must come first,
 * since the steps after it work through the query object that it opens last. BuildChains sets the
 * junction marks that WriteMarkedElements later turns into points.
 */
#include "src/dissolve/chains/dissolve_engine.h"

#include "src/dissolve/chains/chain_tracer.h"

namespace trellion::dissolve {

HRESULT DissolveNetworkEngine::Prepare(const ScratchSources& sources) {
  RETURN_IF_FAILED(BuildScratchNetwork(sources, &network_));
  edge_source_ = network_->Definition().FindSource(sources.edges->Name())->id;
  return network_->OpenQuery(&elements_);
}

HRESULT DissolveNetworkEngine::BuildChains(ObjectId highest_id) {
  if (!elements_) return E_UNEXPECTED;
  if (highest_id < 1) return E_INVALIDARG;
  RETURN_IF_FAILED(chains_.Create());
  ChainTracer tracer(*elements_, network_->Definition().SystemJunctionSource()->id, marked_junctions_);
  return tracer.WriteChains(highest_id, chains_);
}

HRESULT DissolveNetworkEngine::QueryElementInfo(ObjectId feature, EndJunctions* ends) const {
  if (!elements_) return E_UNEXPECTED;
  EdgeElement first;
  EdgeElement last;
  // Failing to find an edge at the feature's start is taken to mean that it has no length, so the
  // caller gets success with kNoJunction at both ends.
  if (FAILED(elements_->FindEdge(edge_source_, feature, 0, &first))) return Return(ends, EndJunctions());
  RETURN_IF_FAILED(elements_->FindEdge(edge_source_, feature, 1, &last));
  // A feature may be split into several edges. With pieces 0 to 0.4 and 0.4 to 1, the first must
  // start at 0 and the last must end at 1.
  if (first.from_position != 0 || last.to_position != 1) return E_UNEXPECTED;
  return Return(ends, EndJunctions{first.from_junction, last.to_junction});
}

HRESULT DissolveNetworkEngine::WriteMarkedElements(IFeatureClass& points) const {
  if (!elements_) return E_UNEXPECTED;
  if (points.ShapeType() != GeometryType::Point) return E_INVALIDARG;
  ComPtr<IInsertCursor> cursor;
  RETURN_IF_FAILED(points.OpenInsertCursor(&cursor));
  // One row buffer serves all the inserts; just its shape changes between them.
  const ComPtr<IRowBuffer> row = points.CreateRowBuffer();

  const ElementId count = elements_->ElementCount(ElementType::Junction);
  for (ElementId id = 1; id <= count; ++id) {
    if (!marked_junctions_.Get(id)) continue;
    JunctionElement junction;
    RETURN_IF_FAILED(elements_->QueryJunction(id, &junction));
    RETURN_IF_FAILED(row->SetShape(PointShape(junction.point)));
    RETURN_IF_FAILED(cursor->Insert(*row));
  }
  return cursor->Flush();
}

}  // namespace trellion::dissolve
