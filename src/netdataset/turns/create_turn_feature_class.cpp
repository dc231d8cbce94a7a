/*
 * Describes, checks and runs the tool that makes an empty turn feature class. Validate puts
 * problems with the inputs into the messages and works out the output path from the location and
 * the name. Execute takes that path from the output parameter, completes the request from the
 * network and the template, and then deletes and creates inside one transaction. The index
 * constants and the parameter rows run in parallel, and the methods reach their parameters through
 * these constants.
 */
#include "src/netdataset/turns/create_turn_feature_class.h"

#include "host/api/catalog.h"
#include "platform/files.h"
#include "src/framework/edit_guards.h"
#include "src/framework/network_value.h"
#include "src/netdataset/turns/enum_bstr.h"
#include "src/resources/netdataset_texts.h"

namespace trellion {
namespace {

// The order is that of the rows in kParameters, since a constant indexes both the rows and the
// parameter values. A new row needs its constant at the same place. kGrid1 to kGrid3 have to stay
// adjacent, because Execute hands them on by the address of the first.
enum Parameter {
  kLocation,
  kName,
  kMaxEdges,
  kNetwork,
  kTemplate,
  kReference,
  kKeyword,
  kGrid1,
  kGrid2,
  kGrid3,
  kHasZ,
  kOutput
};

constexpr ParameterRow kParameters[] = {
    Required(u"out_location", text::kOutputLocation, Type::Workspace).Or(Type::FeatureDataset),
    turn_parameter::kName,
    turn_parameter::kMaxEdges,
    Optional(u"in_network_dataset", text::kInputNetworkDataset, Type::NetworkDatasetLayer),
    Optional(u"in_template_feature_class", text::kTemplateFeatureClass, Type::FeatureLayer),
    Optional(u"spatial_reference", text::kTurnSpatialReference, Type::SpatialReference)
        .FromEnvironment(environment::kOutputCoordinateSystem),
    turn_parameter::kKeyword,
    turn_parameter::kGrid1,
    turn_parameter::kGrid2,
    turn_parameter::kGrid3,
    Switch(u"has_z", text::kHasZ, {u"ENABLED", u"DISABLED"}, false),
    turn_parameter::kNewOutput,
};

}  // namespace

GPTQCreateTurnFeatureClass::GPTQCreateTurnFeatureClass(IUnknown* outer)
    : TurnTool(outer, kClass, u"CreateTurnFeatureClass", Packed<kParameters>) {}

HRESULT GPTQCreateTurnFeatureClass::get_ParameterList(GPParameters* parameters) {
  RETURN_IF_FAILED(TurnTool::get_ParameterList(parameters));
  // The spatial reference is made to depend on the location. The name comes from the location's
  // own row, so the link holds if that row is renamed.
  const auto names = MakeObject<EnumBSTR>();
  const StringView location = Packed<kParameters>[kLocation].name;
  RETURN_IF_FAILED(names->Fill({&location, 1}));
  SetDependencies((*parameters)[kReference], *names);
  return S_OK;
}

HRESULT GPTQCreateTurnFeatureClass::Validate(GPParameters& parameters, bool update_values,
                                             IGPEnvironmentManager& environment, IGPMessages& messages) {
  InternalValidate(parameters, update_values, environment, messages);
  CheckEdgeCount(parameters, kMaxEdges, TurnDescription::kFewestEdges, messages);
  // An earlier pass may have locked the switch for a network that has since been changed or
  // removed. It is unlocked here first, and CheckNetwork locks it again if the present network
  // needs it.
  if (update_values) parameters[kHasZ].enabled = true;
  CheckTakenFields(parameters, kTemplate, kMaxEdges, messages);
  // CheckNetwork and the code below read the location's value, so this test has to come before
  // both.
  if (parameters[kLocation].IsEmpty()) return S_OK;
  if (!parameters[kNetwork].IsEmpty())
    RETURN_IF_FAILED(ReportError(CheckNetwork(parameters, update_values, messages), messages));

  ComPtr<IDatasetContainer> location;
  if (FAILED(GPUtilities().Open(*parameters[kLocation].value, &location))) {
    // A location that already has an error keeps that one. Either way the problem is in the
    // messages, hence S_OK.
    if (!messages.Message(kLocation).IsError())
      messages.SetBadParameter(kLocation, message::kCannotCreateTurnClass, {parameters[kLocation].Text()});
    return S_OK;
  }
  const bool is_folder = location->Workspace()->Kind() == WorkspaceType::FileSystem;
  PlaceOutput(location->CatalogPath(), is_folder, parameters, kName, kOutput, environment, messages);
  if (ReplacesAnInput(parameters, kOutput, {kTemplate}))
    messages.SetBadParameter(kName, message::kDatasetExists, {parameters[kOutput].Text()});
  return S_OK;
}

HRESULT GPTQCreateTurnFeatureClass::CheckNetwork(GPParameters& parameters, bool update_values, IGPMessages& messages) {
  ComPtr<IDENetworkDataset> element;
  RETURN_IF_FAILED(DecodeNetworkParameter(Context(), parameters, kNetwork, messages, &element));
  const NetworkDefinition& network = element->Definition();
  // The network has to lie directly in the output location, so its parent path is compared without
  // regard to case. For the location C:\data\city.gdb\streets, the network
  // C:\data\city.gdb\streets\net passes, while C:\data\city.gdb\other\net gets a message.
  const String path = As<IDataElement>(element)->CatalogPath();
  if (network.type != NetworkType::Geodatabase && network.type != NetworkType::Shapefile) {
    messages.SetBadParameter(kNetwork, message::kNotAGeodatabaseNetwork);
  } else if (!EqualsIgnoringCase(ParentPath(path), GPUtilities().GetCatalogPath(*parameters[kLocation].value))) {
    messages.BadParameter(kNetwork, LoadText(text::kInputNetworkDataset), LoadText(text::kInTheOutputLocation));
  }

  if (network.elevation_model != ElevationModel::ZCoordinates) return S_OK;
  // A network with Z coordinates as its elevation model needs turns with Z. An updating pass sets
  // the switch and locks it; a pass that may not change values can only report a switch that is
  // off.
  if (update_values) {
    parameters[kHasZ].SetFlag(true);
    parameters[kHasZ].enabled = false;
  } else if (!parameters[kHasZ].Flag()) {
    messages.SetBadParameter(kHasZ, message::kTurnsNeedZ);
  }
  return S_OK;
}

HRESULT GPTQCreateTurnFeatureClass::CompleteRequest(const GPParameters& parameters, IGPMessages& messages,
                                                    TurnClassRequest* request) {
  request->spatial_reference = parameters[kReference].Get<IGPSpatialReference>().value_or(nullptr);
  if (!parameters[kNetwork].IsEmpty()) {
    ComPtr<IDENetworkDataset> network;
    RETURN_IF_FAILED(DecodeNetworkParameter(Context(), parameters, kNetwork, messages, &network));
    request->network = As<IDataElement>(network);
    // The network's spatial reference replaces the one from the parameter, which therefore counts
    // only when no network is given.
    request->spatial_reference = As<IDEGeoDataset>(network)->SpatialReference();
  }
  if (parameters[kTemplate].IsEmpty()) return S_OK;
  ComPtr<ITable> model;
  RETURN_IF_FAILED(Open(parameters[kTemplate], &model));
  TurnAttributeFields attributes;
  RETURN_IF_FAILED(dataset_utilities_->GetTurnTableAttributeFieldsEx(model.Get(), &messages, &attributes));
  return Return(&request->extra_fields, attributes.fields);
}

HRESULT GPTQCreateTurnFeatureClass::Execute(GPParameters& parameters, ITrackCancel* cancel,
                                            IGPEnvironmentManager& environment, IGPMessages& messages) {
  TurnClassRequest request = ReadRequest(parameters[kOutput], parameters[kMaxEdges], &parameters[kGrid1]);
  RETURN_IF_FAILED(ReportError(CompleteRequest(parameters, messages, &request), messages));
  RETURN_IF_FAILED(ReportError(CheckTrackCancel(cancel), messages));
  ComPtr<IDatasetContainer> location;
  RETURN_IF_FAILED(ReportError(Open(parameters[kLocation], &location), messages));

  // The class that is replaced comes back unless its successor is made.
  WorkspaceTransactionScope transaction(location->Workspace().Get());
  RETURN_IF_FAILED(ReportError(transaction.Status(), messages));
  const String path = parameters[kOutput].Text();
  // The template's fields are read already, but its rows would be lost.
  if (ReplacesAnInput(parameters, kOutput, {kTemplate}))
    return Fail(E_FAIL, messages, message::kCannotReplaceTurnClass, {path});
  // The old class has to go first, because CreateTurnFeatureClassAtPathEx refuses a path where a
  // dataset exists.
  if (const HRESULT result = GPUtilities().DeleteOutput(*request.output, environment.GetOverwriteOutputs());
      FAILED(result))
    return Fail(result, messages, message::kCannotReplaceTurnClass, {path});
  const HRESULT created = dataset_utilities_->CreateTurnFeatureClassAtPathEx(request, cancel, parameters[kHasZ].Flag());
  if (FAILED(created)) return Fail(created, messages, message::kCannotCreateTurnClass, {path});
  // S_FALSE means cancelled and passes the FAILED test above, so it is turned into E_ABORT here.
  // Commit is then not called, and the deletion is not made final.
  return Conclude(created == S_FALSE ? E_ABORT : transaction.Commit(), messages);
}

}  // namespace trellion
