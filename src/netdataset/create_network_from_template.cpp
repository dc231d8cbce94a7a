/*
 * Makes a network dataset in a feature dataset from an XML template. While the user edits the
 * parameters, the template is parsed to describe the output and to report what is wrong with it.
 * Execution parses it again, matches its sources and tables to those in the target workspace, and
 * only then takes the schema lock and opens an edit session. Within that session an existing
 * network of the same name is deleted and the new one created, so both changes are saved together
 * or not at all.
 */
#include "src/netdataset/create_network_from_template.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/api/catalog.h"
#include "host/api/data_elements.h"
#include "host/api/network_dataset.h"
#include "platform/activation.h"
#include "platform/files.h"
#include "platform/scope_exit.h"
#include "src/framework/layer_input_checks.h"
#include "src/framework/shared_checks.h"
#include "src/resources/netdataset_texts.h"

namespace trellion {
namespace {

// The values index the parameter array, so their order must be that of the rows below.
enum Parameter { kTemplate, kFeatureDataset, kOutput };

constexpr ParameterRow kParameters[] = {
    Required(u"network_dataset_template", text::kNetworkDatasetTemplate, Type::File).Extensions({u"xml"}),
    Required(u"output_feature_dataset", text::kOutputFeatureDataset, Type::FeatureDataset),
    Derived(u"output_network", text::kOutputNetworkDataset, Type::NetworkDataset),
};

// A path that is empty, missing, a folder or without the xml extension gives E_INVALIDARG before
// any read is tried.
HRESULT ReadTemplateFile(const String& path, std::string* xml) {
  const bool qualifies = HasExtension(path, u"xml") && PathExists(path) && !IsFolder(path);
  return qualifies ? ReadFile(path, xml) : E_INVALIDARG;
}

// The object that reads the template is itself the network's data element, so the result is
// another interface of the same object. `element` is filled only after the template has been read
// without failure.
HRESULT ParseTemplate(const std::string& xml, ComPtr<IDENetworkDataset>* element) {
  ComPtr<INetworkTemplate> reader;
  RETURN_IF_FAILED(Create(clsid::kDENetworkDataset, &reader));
  RETURN_IF_FAILED(reader->ReadTemplate(xml));
  return Query(reader, element);
}

/// Gives each source the name of its feature class, and lists the sources that have none.
HRESULT BindSources(const IFeatureDataset& home, NetworkDefinition& definition, IGPMessages& messages) {
  const ComPtr<IWorkspace> workspace = home.Workspace();
  const std::vector<DatasetEntry> members = home.Contents();
  StringArray missing;
  for (const NetworkSource& source : definition.sources) {
    // The system junctions belong to the network, which brings its own, so no feature class is
    // looked for.
    if (source.type == SourceType::SystemJunction) continue;
    // Names are compared without their qualifiers and without regard to case, because the template
    // may come from a workspace with other owners: a source `gis.Streets` finds a member
    // `data.STREETS` and takes that full name.
    const String name = GetUnqualifiedName(*workspace, source.name);
    const auto member = std::ranges::find_if(members, [&](const DatasetEntry& entry) {
      return entry.type == DatasetType::FeatureClass &&
             EqualsIgnoringCase(GetUnqualifiedName(*workspace, entry.name), name);
    });
    if (member == members.end()) {
      // The search goes on after a miss, so that one message can list all the missing sources.
      missing.push_back(name);
    } else {
      definition.RenameSource(source.name, member->name);
    }
  }
  if (missing.empty()) return S_OK;

  messages.AddText(Concat(LoadText(text::kSourcesAreMissing), u" ", Join(missing, u", "), u"."), Severity::Error);
  messages.AddError(message::kCannotCreateNetwork);
  return E_FAIL;
}

HRESULT CheckNamedTables(IWorkspace& workspace, const NetworkDefinition& definition, IGPMessages& messages) {
  struct NamedTable {
    const String& name;
    DatasetType type;
    message::Code when_missing;
  };
  // A default-constructed section stands in for each one that the definition lacks. The rows of
  // `tables` hold references to the names in these copies, so the copies must be named locals that
  // live until the loop ends; a temporary would leave the references dangling.
  const NetworkDirections directions = definition.directions.value_or(NetworkDirections());
  const TrafficSettings traffic = definition.traffic.value_or(TrafficSettings());
  const HistoricalTraffic historical = traffic.historical.value_or(HistoricalTraffic());
  const LiveTraffic live = traffic.live.value_or(LiveTraffic());
  const NamedTable tables[] = {
      {directions.signpost_features, DatasetType::FeatureClass, message::kSignpostFeaturesMissing},
      {directions.signpost_streets_table, DatasetType::Table, message::kSignpostTableMissing},
      {historical.profiles_table, DatasetType::Table, message::kHistoricalTrafficTableMissing},
      {historical.join_table, DatasetType::Table, message::kHistoricalTrafficTableMissing},
      {live.table, DatasetType::Table, message::kLiveTrafficTableMissing},
  };
  for (const auto& [name, type, when_missing] : tables) {
    ComPtr<ITable> table;
    // An empty name means that the template uses no such table. Any other name must open and be of
    // the expected type: a plain table named as the signpost features is refused just like a
    // missing one. The first miss ends the check.
    if (name.empty() || (SUCCEEDED(workspace.OpenTable(name, &table)) && table->Type() == type)) continue;
    ClearErrorInfo();
    messages.AddError(when_missing, {name});
    return E_INVALIDARG;
  }
  return S_OK;
}

/// The network of that name in the feature dataset; null when there is none.
HRESULT FindNetwork(const IFeatureDataset& home, StringView name, ComPtr<INetworkDataset>* network) {
  const std::vector<DatasetEntry> members = home.Contents();
  const auto member = std::ranges::find_if(members, [&](const DatasetEntry& entry) {
    return entry.type == DatasetType::NetworkDataset && EqualsIgnoringCase(entry.name, name);
  });
  // Finding nothing is a success that leaves `network` untouched, so the caller must pass an empty
  // pointer and test it afterwards.
  return member == members.end() ? S_OK : OpenDataset(member->catalog_path, network);
}

/// Tells on the template's parameter what keeps the file from making a network.
void CheckTemplate(const String& path, IGPMessages& messages) {
  std::string xml;
  ComPtr<IDENetworkDataset> element;
  if (FAILED(ReadTemplateFile(path, &xml))) {
    messages.SetBadParameter(kTemplate, message::kNotATemplateFile, {path});
  } else if (const HRESULT result = ParseTemplate(xml, &element); FAILED(result)) {
    messages.SetBadParameter(kTemplate, message::kInvalidTemplate, {path, DescribeFailure(result)});
  } else if (const auto refused = RefusedAttributeNames(element->Definition()); !refused.empty()) {
    // Analysis layers name fields after the cost attributes, so no layer could ever be made on such a network.
    messages.SetBadParameter(kTemplate, message::kBadAttributeName, {refused[0].name, refused[0].characters});
  }
}

}  // namespace

GPTQCreateNetworkDatasetFromTemplate::GPTQCreateNetworkDatasetFromTemplate(IUnknown* outer)
    : GPTQFunctionBase(outer, kClass, u"CreateNetworkDatasetFromTemplate", Packed<kParameters>) {}

HRESULT GPTQCreateNetworkDatasetFromTemplate::UpdateParameters(GPParameters& parameters,
                                                               IGPEnvironmentManager& /*environment*/) {
  std::string xml;
  ComPtr<IDENetworkDataset> element;
  // Without a readable file the output parameter keeps its value.
  if (FAILED(ReadTemplateFile(parameters[kTemplate].Text(), &xml))) return S_FALSE;
  // A template that does not read is for UpdateMessages to report.
  if (SUCCEEDED(ParseTemplate(xml, &element))) parameters[kOutput].value = As<IGPValue>(element);
  ClearErrorInfo();
  return S_OK;
}

HRESULT GPTQCreateNetworkDatasetFromTemplate::UpdateMessages(GPParameters& parameters,
                                                             IGPEnvironmentManager& /*environment*/,
                                                             IGPMessages& messages) {
  // A value left empty is told of as missing, by the host's own check.
  if (const String path = parameters[kTemplate].Text(); !path.empty()) CheckTemplate(path, messages);
  ComPtr<IFeatureDataset> home;
  const String feature_dataset = parameters[kFeatureDataset].Text();
  // An empty value is skipped here for the same reason as an empty template path.
  if (!feature_dataset.empty() && FAILED(GPUtilities().Open(feature_dataset, &home))) {
    messages.SetBadParameter(kFeatureDataset, message::kNotAFeatureDataset, {feature_dataset});
  }
  // The failures above have become parameter messages, so the error information that they left
  // behind is dropped and the call succeeds.
  ClearErrorInfo();
  return S_OK;
}

HRESULT GPTQCreateNetworkDatasetFromTemplate::Execute(GPParameters& parameters, ITrackCancel* cancel,
                                                      IGPEnvironmentManager& environment, IGPMessages& messages) {
  if (IsCancelled(cancel)) return ReportError(E_ABORT, messages);
  std::string xml;
  ComPtr<IDENetworkDataset> element;
  if (FAILED(ReadTemplateFile(parameters[kTemplate].Text(), &xml)) || FAILED(ParseTemplate(xml, &element))) {
    return E_UNEXPECTED;
  }
  // A copy, because binding renames its sources and creation later moves from it; the parsed
  // element keeps the template's own names.
  NetworkDefinition definition = element->Definition();
  if (definition.type != NetworkType::Geodatabase) {
    messages.SetBadParameter(kTemplate, message::kNotAGeodatabaseNetwork);
    return E_INVALIDARG;
  }
  // True means that a name was refused, and the check has been given the messages to tell of it.
  if (CheckAttributeNameCharacters(definition, messages)) return E_INVALIDARG;

  ComPtr<IFeatureDataset> home;
  if (FAILED(GPUtilities().Open(parameters[kFeatureDataset].Text(), &home))) return E_UNEXPECTED;
  // Sources and tables are checked before the lock and the edit session, so a template that does
  // not fit changes nothing in the workspace.
  RETURN_IF_FAILED(BindSources(*home, definition, messages));
  RETURN_IF_FAILED(CheckNamedTables(*home->Workspace(), definition, messages));

  const String name = As<IDataElement>(element)->Name();
  ComPtr<INetworkDataset> existing;
  // The name comes from the template, and success with a null `existing` means that it is free.
  RETURN_IF_FAILED(FindNetwork(*home, name, &existing));
  if (existing && !environment.GetOverwriteOutputs()) {
    messages.AddError(message::kOutputExists, {existing->CatalogPath()});
    return E_FAIL;
  }

  RETURN_IF_FAILED(home->ChangeSchemaLock(SchemaLock::Exclusive));
  // Declared before `edits` on purpose: locals are destroyed in reverse order, so on every way out
  // the edit session ends while the exclusive lock is still held, and the lock is lowered
  // afterwards.
  const ScopeExit unlock([&] { home->ChangeSchemaLock(SchemaLock::Shared); });
  // The old network goes with its graph and its system junctions, and its sources stay; all of it comes back if the
  // new one cannot be made.
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(*home));
  // Taken before the deletion, since the warning at the end still needs the path of the network
  // that is gone.
  const String replaced = existing ? existing->CatalogPath() : String();
  if (existing) RETURN_IF_FAILED(existing->Delete());
  // The network takes the feature dataset's spatial reference, whatever the template's.
  ComPtr<INetworkDataset> network;
  HRESULT result = CreateNetworkDataset(*home, name, std::move(definition), &network);
  // Saving is part of the work: if it fails, the tool reports that the network cannot be created,
  // just as when the creation itself fails.
  if (SUCCEEDED(result)) result = edits.Save();
  if (FAILED(result)) return Fail(result, messages, message::kCannotCreateNetwork);
  // Told once it is so: a network that could not be made leaves the old one in place.
  if (!replaced.empty()) messages.AddWarning(message::kOutputExists, {replaced});
  // The output now describes the network as created, in place of the element parsed from the
  // template.
  return Query(network->Element(), &parameters[kOutput].value);
}

}  // namespace trellion
