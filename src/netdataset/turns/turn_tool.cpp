/*
 * Holds the checks and path handling that the turn tools share. The checks report through the
 * messages of the parameter concerned and do not stop the caller. PlaceOutput derives the output
 * path during validation, and ReplacesAnInput and ReadRequest then work from that parameter.
 */
#include "src/netdataset/turns/turn_tool.h"

#include "platform/files.h"
#include "src/netdataset/turns/turn_tables.h"

namespace trellion {

// Both limits are allowed values. An empty count passes, as there is nothing to compare.
void TurnTool::CheckEdgeCount(const GPParameters& parameters, std::int32_t index, std::int32_t least,
                              IGPMessages& messages) {
  if (const std::optional<std::int32_t> count = parameters[index].Long();
      count && (*count < least || *count > kMostEdges))
    messages.SetBadParameter(index, message::kBadMaximumEdges, {ToString(least), ToString(kMostEdges)});
}

void TurnTool::CheckTakenFields(const GPParameters& parameters, std::int32_t index, std::int32_t max_edges,
                                IGPMessages& messages) {
  const ComPtr<IDETable> input = DescribeTable(parameters[index]);
  if (!input || messages.Message(index).IsError()) return;
  // Runs the same choice as the conversion, so the names tested are the cleaned ones that the
  // class would get. The null keeps its warnings out of validation.
  const TurnAttributeFields taken = ChooseTurnAttributeFields(input->Fields(), nullptr);
  // An empty count means the default of a request, which ReadRequest falls back on as well.
  const std::int32_t edges = parameters[max_edges].Long().value_or(TurnClassRequest().max_edges);
  if (const std::optional<FieldDef> barring = FieldBarringFurtherEdges(taken.fields, edges)) {
    messages.SetBadParameter(index, message::kTurnFieldOfFurtherEdge,
                             {barring->name, parameters[index].Text(), String(FieldTypeName(barring->type))});
  }
}

// Returns the edge count of the class, or 0 when the input is empty or already has an error, so
// callers treat 0 as unknown.
std::int32_t TurnTool::CheckTurnClass(const GPParameters& parameters, std::int32_t index, IGPMessages& messages) {
  // That an input does not exist, or cannot be read, says more than that it holds no turns.
  if (parameters[index].IsEmpty() || messages.Message(index).IsError()) return 0;
  bool is_turn_class = false;
  std::int32_t max_edges = 0;
  dataset_utilities_->IsTurnFeatureClass(DescribeTable(parameters[index]).Get(), &is_turn_class, &max_edges);
  if (!is_turn_class) messages.BadParameter(index, LoadText(text::kInputTurnClass), LoadText(text::kAValidTurnClass));
  return max_edges;
}

void TurnTool::PlaceOutput(StringView location, bool is_shapefile, GPParameters& parameters, std::int32_t name,
                           std::int32_t output, IGPEnvironmentManager& environment, IGPMessages& messages) {
  const String given = parameters[name].Text();
  // Emptied first, so that neither early return below leaves a path from an earlier name.
  parameters[output].value->Empty();
  if (given.empty() || location.empty()) return;
  if (!IsPlainName(given))
    return messages.BadParameter(name, LoadText(text::kOutputTurnClassName), u"a name without separators or \"..\"");

  // For a shapefile, "turns.dbf" and "turns" both become "turns.shp"; otherwise the name is used
  // as given.
  const String path = JoinPath(location, is_shapefile ? Concat(WithoutExtension(given), u".shp") : given);
  parameters[output].value->SetAsText(path);
  if (!GPUtilities().Exists(*parameters[output].value)) return;
  // An existing dataset is an error only while overwriting is off; the path stays set in either
  // case.
  messages.Replace(
      name, {environment.GetOverwriteOutputs() ? Severity::Warning : Severity::Error, message::kDatasetExists, {path}});
}

// A shapefile owns the dBASE table of its name, so extensions make no difference.
bool TurnTool::ReplacesAnInput(const GPParameters& parameters, std::int32_t output,
                               std::initializer_list<std::int32_t> inputs) {
  // "turns.shp" thus matches an input "TURNS.dbf" in the same folder. An empty path has to be
  // ruled out, because an input that is not given is empty too and would match it.
  const String path(WithoutExtension(parameters[output].Text()));
  for (const std::int32_t input : inputs)
    if (!path.empty() && EqualsIgnoringCase(WithoutExtension(PathOf(parameters[input])), path)) return true;
  return false;
}

String TurnTool::PathOf(const GPParameter& parameter) {
  return parameter.IsEmpty() ? String() : GPUtilities().GetCatalogPath(*parameter.value);
}

TurnClassRequest TurnTool::ReadRequest(const GPParameter& output, const GPParameter& max_edges,
                                       const GPParameter* grids) {
  TurnClassRequest request{.output = output.value};
  request.max_edges = max_edges.Long().value_or(request.max_edges);
  // Steps through consecutive parameters, one for each grid of the request, so `grids` must point
  // to the first of them. An empty one gives 0.
  for (double& size : request.spatial_grids) size = grids++->Double().value_or(0);
  return request;
}

}  // namespace trellion
