/*
 * Runs one dissolve from the checks on the input to the finished output network. Execute fixes the
 * order: the checks fill input_, the field sets fill dissolved_fields_, both together shape
 * output_, and the later steps fill its tables. DissolveEdges does the central work, taking the
 * edges through a scratch copy, a graph and chains into an EdgeWriter. A step that fails ends the
 * run at once, so a later step can rely on what the earlier ones stored.
 */
#include "src/dissolve/run/dissolve_run.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "src/dissolve/messages.h"
#include "src/dissolve/rules/rule_generator.h"
#include "src/dissolve/run/chain_dissolver.h"
#include "src/dissolve/run/remap_references.h"
#include "src/dissolve/run/undissolvable.h"

namespace trellion::dissolve {
namespace {

/// Without the one that remaps references.
constexpr std::int64_t kPhases = 8;

HRESULT BuildGraphAndChains(const ScratchCopy& scratch, DissolveNetworkEngine& engine, RunProgress& progress) {
  RETURN_IF_FAILED(progress.Phase(text::kCreatingGraph, [&] { return engine.Prepare(scratch.Sources()); }));
  return progress.Phase(text::kCreatingChains, [&] { return engine.BuildChains(scratch.HighestId()); });
}

}  // namespace

HRESULT DissolveRun::Execute(INetworkDataset& network, IArray& comparators) {
  RETURN_IF_FAILED(comparators_.CollectComparators(comparators));
  RETURN_IF_FAILED(CheckInputNetwork(network, workspace_, messages_, &input_));
  RETURN_IF_FAILED(CheckOutputWorkspace(input_, workspace_, messages_));
  RETURN_IF_FAILED(BuildFieldSets());
  // This is the first step here that creates tables in the output workspace. Input that the checks
  // or the field sets refuse never gets this far.
  RETURN_IF_FAILED(CreateOutputSchema(input_, dissolved_fields_, workspace_, messages_, &output_));

  const bool has_references = std::ranges::any_of(
      output_.carried, [](const CarriedTable& table) { return table.treatment != Treatment::Copy; });
  // The total must match the calls of Phase: seven under DissolveEdges and one for the output
  // network make 8, and a table that is not simply copied, such as a turn class, makes it 9. A new
  // phase needs a new count.
  RunProgress progress(messages_, cancel_, has_references ? kPhases + 1 : kPhases);
  RETURN_IF_FAILED(DissolveEdges(progress));
  RETURN_IF_FAILED(CopyUnchangedTables());
  if (has_references) {
    RETURN_IF_FAILED(progress.Phase(text::kCopyingReferences,
                                    [&] { return CopyTurnsSignpostsTraffic(output_, highest_input_edge_); }));
  }
  return progress.Phase(text::kCreatingOutputNetwork, [&] { return CreateOutputNetworkDataset(); });
}

HRESULT DissolveRun::BuildFieldSets() {
  std::vector<std::int32_t> owned;
  // The positions in `owned` count in the input's fields. BuildDissolvedFields leaves fields out
  // and so shifts the positions, which is why the comparators are bound last, to the new set.
  RETURN_IF_FAILED(comparators_.CheckComparatorFields(*input_.edges, messages_, &owned));
  RETURN_IF_FAILED(BuildDissolvedFields(input_, owned, messages_, &dissolved_fields_));
  return comparators_.BindFields(dissolved_fields_);
}

/// All the working state lives here, and so is gone before the later phases start.
HRESULT DissolveRun::DissolveEdges(RunProgress& progress) {
  std::vector<ObjectId> fixed_junctions;
  LW::Bitmap fixed_edges;
  RETURN_IF_FAILED(
      progress.Phase(text::kExaminingJunctions, [&] { return FindUndissolvableJunctions(input_, &fixed_junctions); }));
  RETURN_IF_FAILED(MarkUndissolvableEdges(input_, &fixed_edges));

  ScratchCopy scratch;
  DissolveNetworkEngine engine;
  RETURN_IF_FAILED(progress.Phase(text::kCopyingToScratch, [&] {
    return scratch.CopyEdgesToScratch(input_, dissolved_fields_, fixed_junctions, cancel_);
  }));
  RETURN_IF_FAILED(BuildGraphAndChains(scratch, engine, progress));
  // Kept in a member because the scratch copy, which alone can turn a scratch ID back into an
  // input ID, ends with this method, while the phase that copies references needs the value later.
  highest_input_edge_ = scratch.LookupInputOID(scratch.HighestId());

  AttributeCheck attributes;
  RETURN_IF_FAILED(attributes.Open(input_.network->Definition(), *output_.edges));
  // The writer holds the engine's bitmap by reference, so the engine is declared first and
  // outlives it.
  EdgeWriter writer(output_, engine.MarkedJunctions());
  RETURN_IF_FAILED(writer.Open(input_.network->Definition(), dissolved_fields_));
  RETURN_IF_FAILED(progress.Phase(text::kDissolvingChains, [&] {
    return ChainDissolver(scratch, engine, fixed_edges, comparators_, attributes, writer).DissolveChains(progress);
  }));
  attributes.Report(messages_);
  // The extents are gathered as edges are written, so the index can only follow the dissolving of
  // the chains.
  RETURN_IF_FAILED(progress.Phase(text::kCreatingSpatialIndex,
                                  [&] { return CreateSpatialIndex(*output_.edges, writer.Extents()); }));
  return progress.Phase(text::kCreatingOverridePoints, [&] { return CreateOverridePoints(engine, writer); });
}

HRESULT DissolveRun::CreateOverridePoints(const DissolveNetworkEngine& engine, EdgeWriter& writer) {
  RETURN_IF_FAILED(engine.WriteMarkedElements(*output_.overrides));
  return writer.ClearOverriddenElevations(input_.edge_source);
}

HRESULT DissolveRun::CopyUnchangedTables() {
  for (const CarriedTable& table : output_.carried) {
    // Tables with another treatment are skipped here, because their rows name edges and cannot be
    // taken over as they are.
    if (table.treatment == Treatment::Copy) RETURN_IF_FAILED(CopyRows(*table.input, *table.output));
  }
  return S_OK;
}

HRESULT DissolveRun::CreateOutputNetworkDataset() {
  const auto generator = MakeObject<DissolveNetworkRuleGenerator>();
  // The output tables keep their names but have class IDs of their own, so the generator is told
  // the new ID for each name.
  for (const CarriedTable& table : output_.carried)
    RETURN_IF_FAILED(generator->AddElementPair(table.output->Name(), table.output->ClassId()));
  ComPtr<IDENetworkDataset> element;
  RETURN_IF_FAILED(generator->CreateDissolvedDefinition(input_.network->Element().Get(), &workspace_,
                                                        output_.edges->ClassId(), input_.edges->LengthFieldName(),
                                                        output_.edges->LengthFieldName(), &element));

  // Subtypes go with their field, which is dropped unless an attribute reads it.
  NetworkDefinition definition = element->Definition();
  for (NetworkSource& source : definition.sources) {
    if (source.type != SourceType::Edge || dissolved_fields_.Find(source.subtype_field) != kNoField) continue;
    source.subtype_field.clear();
    source.subtypes.clear();
  }

  // The output takes the input's name, which CheckInputNetwork found to be free in this workspace
  // at the start of the run.
  const String name = input_.network->Name();
  ComPtr<INetworkDataset> network;
  return ReportNameClash(messages_, CreateNetworkDataset(*output_.home, name, std::move(definition), &network), name);
}

}  // namespace trellion::dissolve
