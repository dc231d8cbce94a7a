/*
 * Checks two choices of a vehicle routing run: the travel mode and the names of the output tables.
 * Both functions put their findings on the parameter concerned and return E_FAIL, so the caller
 * has only to stop.
 */
#include "src/services/vehicle_routing/checks.h"

#include <algorithm>

#include "host/api/catalog.h"
#include "platform/files.h"
#include "src/framework/common_solver_parameters.h"
#include "src/framework/network_attributes.h"
#include "src/framework/shared_checks.h"
#include "src/services/vehicle_routing/parameters.h"

namespace trellion::vehicle_routing {
namespace {

/// Overwriting replaces a table, and never a feature dataset or something inside one that happens to have the name.
bool IsNameOfOtherData(const IWorkspace& workspace, const String& name) {
  // With no type found at the path, the optional is unequal to both types, so a taken name counts
  // as other data.
  const std::optional<DatasetType> type = DatasetTypeAt(JoinPath(workspace.CatalogPath(), name));
  return workspace.IsNameTaken(name) && type != DatasetType::Table && type != DatasetType::FeatureClass;
}

/// An output never replaces an input of the same run, whether overwriting is allowed or not.
bool IsInput(GPTQFunctionBase& tool, const GPParameters& parameters, StringView path) {
  // Compares the catalogue path of the dataset that opens, not the text that was given. An input
  // that does not open counts as no match, and its error is cleared so that it does not surface
  // later.
  const auto names = [&](Parameter index) {
    const String source = parameters[index].Text();
    ComPtr<IUnknown> object;
    if (source.empty() || FAILED(tool.GPUtilities().OpenPath(source, &object))) return ClearErrorInfo(), false;
    const auto dataset = As<IDataset>(object);
    return dataset && EqualsIgnoringCase(dataset->CatalogPath(), path);
  };
  return names(kAttributeParameters) ||
         std::ranges::any_of(kInputs, [&](const Input& input) { return names(input.parameter); });
}

}  // namespace

// Succeeds with an empty `mode` for the custom mode, or when nothing is chosen and none is found.
// On E_FAIL `mode` may still hold the mode that was turned down, so look at the result first.
HRESULT ChooseTravelMode(const GPParameters& parameters, const NetworkDefinition& network, IGPMessages& messages,
                         std::optional<TravelMode>* mode) {
  mode->reset();
  const GPParameter& parameter = parameters[kTravelMode];
  if (parameter.Is(kCustomTravelMode)) return S_OK;
  *mode = TravelModeOf(parameter, network);
  if (!*mode && parameter.IsEmpty()) return S_OK;

  // A mode is accepted only if its impedance is one of the network's time costs; one that
  // minimises distance is refused.
  const GPDomain times{GetNetworkAttributeNameList(network, AttributeUsage::Cost, UnitKind::Time)};
  if (*mode && times.FindKeyword((*mode)->impedance)) return S_OK;
  if (*mode) {
    messages.SetBadParameter(kTravelMode, message::kImpedanceIsNoTime);
  } else {
    messages.SetBadParameter(kTravelMode, message::kUnknownTravelMode,
                             {parameter.Text(), Join(GetTravelModeNameList(network, &times, true), u" | ")});
  }
  return E_FAIL;
}

HRESULT CheckOutputNames(GPTQFunctionBase& tool, const GPParameters& parameters, bool overwrite,
                         IGPMessages& messages) {
  ComPtr<IWorkspace> workspace;
  RETURN_IF_FAILED(tool.GPUtilities().Open(*parameters[kOutputWorkspace].value, &workspace));
  HRESULT result = S_OK;
  // Records the problem and lets the loop go on, so one run reports all the bad names.
  const auto refuse = [&](Parameter index, message::Code code, String insert, String own_text = {}) {
    messages.Replace(index, {Severity::Error, code, {std::move(insert)}, std::move(own_text)});
    result = E_FAIL;
  };

  StringArray earlier_names;
  for (const Output& output : kOutputs) {
    const String name = parameters[output.name].Text();
    const String path = parameters[output.parameter].Text();
    // A name that the workspace would have to alter is refused rather than changed silently.
    if (!IsPlainName(name) || workspace->ValidTableName(name) != name) {
      // These conflicts come before the overwrite test because overwriting cannot settle them.
      // With outputs Stops and stops, the second is refused even when overwriting is allowed.
      // Inputs are opened only if the name is taken.
      refuse(output.name, message::kInvalidOutputName, GetItemName(parameters, output.name));
    } else if (ContainsIgnoringCase(earlier_names, name) || IsNameOfOtherData(*workspace, name) ||
               (workspace->IsNameTaken(name) && IsInput(tool, parameters, path))) {
      refuse(output.name, message::kOutputExists, path,
             name + u" is the name of another output, or of data that an output must not replace. Choose another.");
    } else if (!overwrite && workspace->IsNameTaken(name)) {
      refuse(output.name, message::kOutputExists, path);
    }
    // Refused names are added too, so a later output with the same name is also reported.
    earlier_names.push_back(name);
  }
  return result;
}

}  // namespace trellion::vehicle_routing
