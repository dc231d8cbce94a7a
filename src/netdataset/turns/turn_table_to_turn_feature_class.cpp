/*
 * Checks the parameters of the turn table tool and runs the conversion. Validate finds out what
 * kind of table it was given, may fill in the nodes table, and derives the output path from the
 * folder of the lines and the given name. Execute relies on that path: it opens the inputs, then
 * within one transaction on the workspace of the lines it removes an old output, creates the
 * class, fills it and indexes it. Only the commit at the very end makes the result stay.
 */
#include "src/netdataset/turns/turn_table_to_turn_feature_class.h"

#include "host/api/catalog.h"
#include "platform/files.h"
#include "src/framework/edit_guards.h"

namespace trellion {
namespace {

// Indexes into the parameters, so the order has to be that of the rows below. The three grids must
// stay together, because ReadRequest steps from the first to the others.
enum Parameter { kTable, kLines, kName, kNodes, kMaxEdges, kKeyword, kGrid1, kGrid2, kGrid3, kOutput };

constexpr ParameterRow kParameters[] = {
    Required(u"in_turn_table", text::kInputTurnTable, Type::TableView),
    Required(u"reference_line_features", text::kReferenceLineFeatures, Type::FeatureClass)
        .Shapes({GeometryType::Polyline}),
    turn_parameter::kName,
    Optional(u"reference_nodes_table", text::kReferenceNodesTable, Type::Table),
    turn_parameter::kMaxEdges,
    turn_parameter::kKeyword,
    turn_parameter::kGrid1,
    turn_parameter::kGrid2,
    turn_parameter::kGrid3,
    turn_parameter::kNewOutput,
};

bool IsDbase(StringView path) { return HasExtension(path, u"dbf") || HasExtension(path, u"shp"); }

/// No class can be made beside such lines, and one in their folder would number them differently.
bool IsReadOnlyFile(StringView path) {
  ComPtr<IFeatureClass> lines;
  // Lines that cannot be opened are not reported as read-only, and the error that the attempt left
  // behind is dropped.
  if (FAILED(OpenDataset(path, &lines))) ClearErrorInfo();
  return lines && lines->Workspace()->Kind() == WorkspaceType::FileSystem &&
         !HasExtension(lines->CatalogPath(), u"shp");
}

/// The nodes table that a shapefile network keeps beside its lines; empty when there is none.
String NodesTableBeside(StringView lines) {
  // For "roads.shp" this is "nodes.dbf" in the folder "roads.nws" next to it.
  const String path = JoinPath(Concat(WithoutExtension(lines), u".nws"), u"nodes.dbf");
  return HasExtension(lines, u"shp") && PathExists(path) ? path : String();
}

}  // namespace

GPTQTurnTableToTurnFeatureClass::GPTQTurnTableToTurnFeatureClass(IUnknown* outer)
    : TurnTool(outer, kClass, u"TurnTableToTurnFeatureClass", Packed<kParameters>) {}

HRESULT GPTQTurnTableToTurnFeatureClass::Validate(GPParameters& parameters, bool update_values,
                                                  IGPEnvironmentManager& environment, IGPMessages& messages) {
  // Off until CheckTurnTable has recognized a dBASE turn table, so a change to another kind of
  // table turns it off again.
  parameters[kNodes].enabled = false;
  CheckTurnTable(parameters, messages);
  InternalValidate(parameters, update_values, environment, messages);
  CheckEdgeCount(parameters, kMaxEdges, TurnDescription::kFewestEdges, messages);
  CheckTakenFields(parameters, kTable, kMaxEdges, messages);
  if (parameters[kLines].IsEmpty()) return S_OK;

  const String lines = PathOf(parameters[kLines]);
  if (IsReadOnlyFile(lines)) {
    // Empties the path that an earlier validation may have derived from other lines.
    parameters[kOutput].value->Empty();
    messages.BadParameter(kLines, LoadText(text::kReferenceLineFeatures),
                          u"a shapefile or a feature class of a geodatabase. Copy the lines into one first");
    return S_OK;
  }
  // Fills in an empty parameter only, so a table that the user chose is kept.
  if (update_values && IsDbase(PathOf(parameters[kTable])) && parameters[kNodes].IsEmpty())
    parameters[kNodes].SetText(NodesTableBeside(lines));
  // The class goes into the folder or dataset that holds the lines, and becomes a shapefile
  // exactly when they are one.
  PlaceOutput(ParentPath(lines), HasExtension(lines, u"shp"), parameters, kName, kOutput, environment, messages);
  if (WouldReplaceAnInput(parameters))
    messages.SetBadParameter(kName, message::kDatasetExists, {parameters[kOutput].Text()});
  return S_OK;
}

// The extension decides which test applies. A table that is neither dBASE nor "trn" gets none and
// is refused, since `is_turn_table` stays false. Without a table to describe, no message is added.
void GPTQTurnTableToTurnFeatureClass::CheckTurnTable(GPParameters& parameters, IGPMessages& messages) {
  const ComPtr<IDETable> table = DescribeTable(parameters[kTable]);
  if (!table) return;
  const String path = PathOf(parameters[kTable]);
  bool is_turn_table = false;
  TurnTableColumns columns;
  if (IsDbase(path)) {
    dataset_utilities_->IsTurnTable(table.Get(), &is_turn_table, &columns);
    parameters[kNodes].enabled = is_turn_table;
  } else if (HasExtension(path, u"trn")) {
    dataset_utilities_->IsOldFormatTurnTable(table.Get(), &is_turn_table, &columns);
  }
  if (!is_turn_table) messages.BadParameter(kTable, LoadText(text::kInputTurnTable), LoadText(text::kAValidTurnTable));
}

bool GPTQTurnTableToTurnFeatureClass::WouldReplaceAnInput(const GPParameters& parameters) {
  return ReplacesAnInput(parameters, kOutput, {kTable, kLines, kNodes});
}

HRESULT GPTQTurnTableToTurnFeatureClass::Execute(GPParameters& parameters, ITrackCancel* cancel,
                                                 IGPEnvironmentManager& environment, IGPMessages& messages) {
  RETURN_IF_FAILED(ReportError(CheckTrackCancel(cancel), messages));
  return Conclude(Convert(parameters, cancel, environment.GetOverwriteOutputs(), messages), messages);
}

HRESULT GPTQTurnTableToTurnFeatureClass::Convert(GPParameters& parameters, ITrackCancel* cancel, bool overwrite,
                                                 IGPMessages& messages) {
  // Anything but a "trn" table is searched for all the known column names; a "trn" table only for
  // those of the older layout.
  TurnConversion conversion{.general_layout = !HasExtension(PathOf(parameters[kTable]), u"trn")};
  RETURN_IF_FAILED(Open(parameters[kLines], &conversion.reference_lines));
  RETURN_IF_FAILED(Open(parameters[kTable], &conversion.turn_table));
  if (!parameters[kNodes].IsEmpty()) RETURN_IF_FAILED(Open(parameters[kNodes], &conversion.reference_nodes));
  RETURN_IF_FAILED(
      dataset_utilities_->GetTurnTableAttributeFields(conversion.turn_table.Get(), &conversion.attributes));

  // Every early exit takes the new class away again, and brings back the one that it replaced.
  WorkspaceTransactionScope transaction(conversion.reference_lines->Workspace().Get());
  RETURN_IF_FAILED(transaction.Status());
  const String exists = Format(text::kTurnOutputExists, parameters[kOutput].Text());
  // Has to come before DeleteOutput, which would otherwise delete a table or lines that are about
  // to be read, even where overwriting is allowed.
  if (WouldReplaceAnInput(parameters)) return Failure(E_FAIL, exists);
  if (const HRESULT result = GPUtilities().DeleteOutput(*parameters[kOutput].value, overwrite); FAILED(result))
    return GPChainOtherError(result, exists);

  TurnClassRequest request = ReadRequest(parameters[kOutput], parameters[kMaxEdges], &parameters[kGrid1]);
  request.spatial_reference = conversion.reference_lines->SpatialReference();
  // The same list goes to the new class and to the converter, which matches fields by these names.
  request.extra_fields = conversion.attributes.fields;
  const HRESULT created = dataset_utilities_->CreateTurnFeatureClassAtPathEx(
      request, cancel, conversion.reference_lines->ShapeFieldDef().geometry.has_z);
  // A success code other than S_OK made no usable class either. It is turned into E_ABORT, as
  // passing it on would look like success to the caller.
  if (created != S_OK) return FAILED(created) ? created : E_ABORT;

  RETURN_IF_FAILED(Open(parameters[kOutput], &conversion.turns));
  RETURN_IF_FAILED(dataset_utilities_->ConvertTurnTable(conversion, cancel, &messages));
  // Comes after the rows, so the index is built over the finished shapes.
  RETURN_IF_FAILED(dataset_utilities_->AddSpatialIndex(conversion.turns.Get()));
  return transaction.Commit();
}

}  // namespace trellion
