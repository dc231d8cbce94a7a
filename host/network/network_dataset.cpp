/*
 * Implements a network dataset over its catalog entry, from creation through building to opening
 * the built graph. The definition is cached as a decoded record beside the bytes that it came
 * from, and `Refresh` compares those bytes to see whether the catalog has moved on. Changes to an
 * existing network go through `Modify`, which writes the catalog first and the cache last. The
 * graph is a separate file that `OpenBuilt` maps when it is first asked for and keeps until the
 * file's name changes.
 */
#include "host/network/network_dataset.h"

#include <functional>
#include <utility>

#include "host/network/builder/builder.h"
#include "host/network/definition_check.h"
#include "host/network/network_element.h"
#include "host/network/network_query.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion {
namespace {

/// Adds the system junction source, or gives the one that is there its proper name.
void NameSystemJunctions(NetworkDefinition& definition, const String& name) {
  if (const NetworkSource* source = definition.SystemJunctionSource()) {
    definition.RenameSource(source->name, name);
  } else {
    // The ID stays unset here, so `NumberSources` has to run afterwards.
    definition.sources.push_back({.name = name, .type = SourceType::SystemJunction});
  }
}

// Gives the lowest free IDs to sources that have none and leaves the others alone, since a graph
// refers to its sources by ID. IDs of 0, 2, 0 become 1, 2, 3: the search finds 1 free, then passes
// over 1 and 2.
void NumberSources(NetworkDefinition& definition) {
  std::int32_t unused = 1;
  for (NetworkSource& source : definition.sources) {
    while (definition.FindSourceById(unused)) ++unused;
    if (source.id == 0) source.id = unused;
  }
}

FieldDefs SystemJunctionFields(IFeatureDataset& home, const NetworkDefinition& definition) {
  const GeometryDef points{.type = GeometryType::Point,
                           .spatial_reference = home.SpatialReference(),
                           .has_z = definition.elevation_model == ElevationModel::ZCoordinates};
  return {ObjectIdField(), ShapeField(points)};
}

// The definition must already have its system junction source, which is used without a test.
HRESULT CreateSystemJunctionClass(IFeatureDataset& home, const NetworkDefinition& definition) {
  ComPtr<ITable> table;
  return home.CreateTable(definition.SystemJunctionSource()->name, SystemJunctionFields(home, definition), &table);
}

/// A build writes every row of its system junctions, so a class that was copied over them is made anew.
HRESULT RenewSystemJunctionClass(IFeatureDataset& home, const NetworkDefinition& definition) {
  const String& name = definition.SystemJunctionSource()->name;
  const bool has_z = definition.elevation_model == ElevationModel::ZCoordinates;
  ComPtr<IFeatureClass> junctions;
  const HRESULT opened = home.OpenFeatureClass(name, &junctions);
  // Only a missing class is created. One that fails to open for another reason goes on to be
  // replaced, like one of the wrong shape.
  if (opened == data_error::kNotFound) {
    ClearErrorInfo();
    return CreateSystemJunctionClass(home, definition);
  }
  // A class that fits is kept. Its Z setting has to match because the elevation model may differ
  // from the one it was made for.
  if (SUCCEEDED(opened) && junctions->ShapeType() == GeometryType::Point &&
      junctions->ShapeFieldDef().geometry.has_z == has_z) {
    return S_OK;
  }
  // The failure is dealt with here, so its text must not be left for the caller to find.
  ClearErrorInfo();
  ComPtr<ITable> table;
  return home.ReplaceTable(name, SystemJunctionFields(home, definition), &table);
}

}  // namespace

// Whatever can fail comes before the cache is assigned, so a failed change leaves `record_` and
// `record_bytes_` as `Refresh` left them.
template <typename Change>
HRESULT NetworkDataset::Modify(const Change& change) {
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(*this));
  // Reads the catalog once the session has started, so that `change` builds on the latest
  // definition and does not overwrite what another object wrote.
  RETURN_IF_FAILED(Refresh());
  NetworkRecord record = record_;
  RETURN_IF_FAILED(change(record));

  std::string bytes;
  RETURN_IF_FAILED(EncodeNetworkRecord(Name(), record, &bytes));
  RETURN_IF_FAILED(entry_->WriteDefinition(bytes));
  RETURN_IF_FAILED(edits.Save());
  record_ = std::move(record);
  record_bytes_ = std::move(bytes);
  return S_OK;
}

HRESULT NetworkDataset::Open(IStoredNetwork& entry, ComPtr<NetworkDataset>* network) {
  auto opened = MakeObject<NetworkDataset>(entry);
  // The new object has no bytes yet, so this always decodes the definition.
  RETURN_IF_FAILED(opened->Refresh());
  return Return(network, std::move(opened));
}

HRESULT NetworkDataset::Create(IFeatureDataset& home, StringView name, NetworkDefinition definition,
                               ComPtr<NetworkDataset>* network) {
  // Has to come before the check and the numbering, so that both cover the system junction source.
  NameSystemJunctions(definition, SystemJunctionSourceName(name));
  RETURN_IF_FAILED(CheckDefinition(name, definition));
  NumberSources(definition);
  std::string bytes;
  RETURN_IF_FAILED(EncodeNetworkRecord(name, {definition}, &bytes));

  EditSession edits;
  ComPtr<IStoredNetwork> entry;
  RETURN_IF_FAILED(edits.Start(home));
  RETURN_IF_FAILED(home.AddNetwork(name, bytes, &entry));
  RETURN_IF_FAILED(CreateSystemJunctionClass(home, definition));

  // The definition is kept as it was given rather than read back, which keeps its COM evaluators.
  auto created = MakeObject<NetworkDataset>(*entry);
  // Record and bytes are set as a pair. `Modify` begins with a `Refresh`, which finds the same
  // bytes in the catalog and so does not replace this record with a decoded one.
  created->record_ = {std::move(definition)};
  created->record_bytes_ = std::move(bytes);
  // `Modify` starts a session of its own inside `edits`, and writes the definition again with
  // whatever `Prepare` changed in it.
  RETURN_IF_FAILED(created->Modify(
      [&](NetworkRecord& record) { return NetworkBuilder(*created, record.definition, nullptr).Prepare(); }));
  RETURN_IF_FAILED(edits.Save());
  return Return(network, std::move(created));
}

HRESULT NetworkDataset::Delete() {
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(*this));
  ComPtr<IFeatureClass> junctions;
  // Opened before the entry is deleted, because finding the class goes through that entry. A class
  // that cannot be opened does not prevent the network's deletion.
  if (FAILED(OpenSource(Definition().SystemJunctionSource()->name, &junctions))) ClearErrorInfo();
  RETURN_IF_FAILED(entry_->Delete());
  if (junctions) RETURN_IF_FAILED(junctions->Delete());
  return edits.Save();
}

ComPtr<IDENetworkDataset> NetworkDataset::Element() const {
  auto element = MakeObject<DENetworkDataset>();
  element->SetCatalogPath(CatalogPath());
  element->SetSpatialReference(SpatialReference());
  element->SetDefinition(Definition());
  return element;
}

HRESULT NetworkDataset::OpenSource(StringView name, ComPtr<IFeatureClass>* source) const {
  // The definition is asked first, so that other classes of the feature dataset cannot be opened
  // through the network.
  if (Definition().FindSource(name)) return FeatureDataset()->OpenFeatureClass(name, source);
  return Failure(data_error::kNotFound, Format(u"The network %s has no source %s.", Name(), name));
}

BuildState NetworkDataset::State() {
  if (entry_->GraphFile().empty()) return BuildState::NeverBuilt;
  // A definition that cannot be read counts as stale rather than as an error.
  const bool current = SUCCEEDED(Refresh()) && record_.built_from == SourceVersions(*FeatureDataset(), Definition());
  return current ? BuildState::Built : BuildState::Stale;
}

// Each build gets a graph file of its own.
std::int32_t NetworkDataset::BuildHash() const {
  const String file = entry_->GraphFile();
  // Setting the lowest bit keeps 0 free for "never built": a hash of 6 gives 7, and 7 stays 7. The
  // bit survives the cut to 32 bits.
  return file.empty() ? 0 : static_cast<std::int32_t>(std::hash<StringView>()(FileName(file)) | 1U);
}

HRESULT NetworkDataset::OpenQuery(ComPtr<INetworkQuery>* query) {
  std::shared_ptr<const BuiltNetwork> built;
  // A network without a graph still gets a query, made from a null pointer.
  if (!entry_->GraphFile().empty()) RETURN_IF_FAILED(OpenBuilt(&built));
  return Return(query, MakeNetworkQuery(std::move(built)));
}

HRESULT NetworkDataset::Build(INetworkBuildProgress* progress) {
  return Modify([&](NetworkRecord& record) {
    if (!record.definition.buildable)
      return Failure(E_FAIL, Format(u"The network %s is marked as not buildable.", Name()));
    NetworkBuilder builder(*this, record.definition, progress);
    String graph_file;
    const String errors = BuildErrorsPath(CatalogPath());
    // Removed at the start, so that the errors of an earlier build do not outlast a build that has
    // none.
    RETURN_IF_FAILED(RemovePath(errors));
    RETURN_IF_FAILED(RenewSystemJunctionClass(*FeatureDataset(), record.definition));
    RETURN_IF_FAILED(builder.Prepare());
    RETURN_IF_FAILED(entry_->ReplaceGraphFile(&graph_file));
    // The result is held back until the log has been written.
    const HRESULT built = builder.Build(graph_file);
    // Also when the build fails, since the features that it left out may be why.
    if (!builder.Log().Text().empty())
      RETURN_IF_FAILED(WriteFile(errors, ToUtf8(AbsolutePath(CatalogPath())) + "\n" + builder.Log().Text()));
    RETURN_IF_FAILED(built);
    // Read after the build, which itself writes the system junctions, so that the versions are
    // those it left behind.
    record.built_from = SourceVersions(*FeatureDataset(), record.definition);
    return S_OK;
  });
}

HRESULT NetworkDataset::AddSource(NetworkSource source) {
  return Modify([&](NetworkRecord& record) {
    NetworkDefinition& definition = record.definition;
    definition.sources.push_back(source);
    // Checked before numbering, while an ID of 0 still passes as unset.
    RETURN_IF_FAILED(CheckDefinition(Name(), definition));
    NumberSources(definition);
    SourceClass bound;
    // Only the outcome counts: if the class cannot be bound, `Modify` drops the new source.
    // Numbering keeps the order, so the last source is still the new one.
    return BindSource(*FeatureDataset(), definition.elevation_model, definition.sources.back(), &bound);
  });
}

HRESULT NetworkDataset::Upgrade() {
  return Modify([&](NetworkRecord& record) {
    // Refused, since the assignment below would otherwise lower the generation.
    if (record.definition.generation > kCurrentSchemaGeneration) {
      return Failure(E_FAIL, Format(u"The network %s is of a later generation than this program's.", Name()));
    }
    record.definition.generation = kCurrentSchemaGeneration;
    return S_OK;
  });
}

HRESULT NetworkDataset::OpenBuilt(std::shared_ptr<const BuiltNetwork>* built) {
  const String file = entry_->GraphFile();
  if (file.empty()) return Failure(E_FAIL, Format(u"The network %s has not been built. Run BuildNetwork.", Name()));
  // A rebuild gives the graph a new file, so an unchanged name means that the mapped graph is
  // still the current one.
  if (file == built_file_) return Return(built, built_);

  RETURN_IF_FAILED(Refresh());
  try {
    auto graph = engine::Graph::Open(ToUtf8(file));
    // Attributes are matched by position, so a graph with 5 of them cannot serve a definition with
    // 4. Throwing the graph's own error type sends this through the handler below.
    if (graph->AttributeCount() != Definition().attributes.size()) throw engine::GraphError("It is another network's.");
    built_ = std::make_shared<BuiltNetwork>(Definition(), std::move(graph));
    // Set only once the graph is open, so that a failed attempt is repeated on the next call.
    built_file_ = file;
    return Return(built, built_);
  } catch (const engine::GraphError& error) {
    return Failure(E_FAIL, Format(u"The graph of the network %s cannot be used; run BuildNetwork. %s", Name(),
                                  FromUtf8(error.what())));
  }
}

HRESULT NetworkDataset::Refresh() {
  std::string bytes;
  RETURN_IF_FAILED(entry_->ReadDefinition(&bytes));
  // Keeping the record saves decoding and preserves its COM evaluators. Empty bytes would equal
  // those of a new object that has read nothing, so they go to the decoder instead.
  if (!bytes.empty() && bytes == record_bytes_) return S_OK;
  if (const HRESULT result = DecodeNetworkRecord(bytes, &record_); FAILED(result)) {
    return Failure(result, Format(u"The definition of the network %s is damaged. %s", Name(), DescribeFailure(result)));
  }
  // Stored only after decoding succeeded; damaged bytes are therefore tried and reported again
  // next time.
  record_bytes_ = std::move(bytes);
  return S_OK;
}

HRESULT NetworkFactory::Open(IStoredNetwork& entry, ComPtr<IDataset>* network) {
  ComPtr<NetworkDataset> opened;
  RETURN_IF_FAILED(NetworkDataset::Open(entry, &opened));
  return Return(network, opened);
}

HRESULT NetworkFactory::Create(IFeatureDataset& home, StringView name, NetworkDefinition definition,
                               ComPtr<INetworkDataset>* network) {
  ComPtr<NetworkDataset> created;
  RETURN_IF_FAILED(NetworkDataset::Create(home, name, std::move(definition), &created));
  return Return(network, created);
}

}  // namespace trellion
