#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/api/dataset.h"
#include "host/api/fields.h"
#include "host/api/tables.h"
#include "platform/com.h"
#include "platform/text.h"

namespace trellion {

/// One line of a container's list of contents.
struct DatasetEntry {
  String name;
  DatasetType type = DatasetType::Table;
  String catalog_path;
};

/// A table that `CreateTables` makes.
struct TableSchema {
  String name;
  FieldDefs fields;
};

/// A place that holds datasets: a workspace (its create face is D9CAB491) or a feature dataset.
///
/// The names of tables, feature classes and networks ignore case and are unique in the whole workspace.
struct IDatasetContainer : Extends<IDataset> {
  static constexpr Guid kIid = "23869B3A-47D2-4E95-B6A1-0C8F5D3E7B24"_guid;

  /// What it holds directly, in order of creation.
  virtual std::vector<DatasetEntry> Contents() const = 0;

  /// A workspace also finds what its feature datasets hold. `data_error::kNotFound` when there is none.
  virtual HRESULT OpenTable(StringView name, ComPtr<ITable>* table) = 0;
  /// The dataset answers the network's interfaces. `data_error::kNetworkNotFound` when there is none.
  virtual HRESULT OpenNetwork(StringView name, ComPtr<IDataset>* network) = 0;

  /// Makes a feature class when the fields include a geometry field; in a feature dataset it takes that dataset's
  /// spatial reference. The fields keep their order. An object ID field is put first when there is none, and in a
  /// geodatabase lines and polygons get their length and area fields last.
  virtual HRESULT CreateTable(StringView name, const FieldDefs& fields, ComPtr<ITable>* table) = 0;
  /// Makes each table as `CreateTable` would, all of them or none, in little more time than one takes. `tables` gets
  /// them in the same order.
  virtual HRESULT CreateTables(std::span<const TableSchema> schemas, std::vector<ComPtr<ITable>>* tables) = 0;
  /// Deletes a table and creates another under its name and class ID, so that turns still refer to it.
  virtual HRESULT ReplaceTable(StringView name, const FieldDefs& fields, ComPtr<ITable>* table) = 0;

  HRESULT OpenFeatureClass(StringView name, ComPtr<IFeatureClass>* feature_class);
  HRESULT CreateFeatureClass(StringView name, const FieldDefs& fields, ComPtr<IFeatureClass>* feature_class);
};

/// A network's entry in the catalog: the store keeps its definition and its graph file without reading either.
struct IStoredNetwork : Extends<IDataset> {
  static constexpr Guid kIid = "8E52A7C1-3D64-4B9F-A0E8-71C6F2D45B93"_guid;

  virtual HRESULT ReadDefinition(std::string* bytes) = 0;
  virtual HRESULT WriteDefinition(std::string_view bytes) = 0;

  /// The path of the graph file; empty when there is none yet.
  virtual String GraphFile() const = 0;
  /// Inside a transaction, names a fresh path for the caller to write (and sync) the graph to. When the transaction is
  /// saved that file becomes the graph and the old one is removed; when it is not, the new one is.
  virtual HRESULT ReplaceGraphFile(String* path) = 0;
};

/// Turns a catalog entry into a network dataset. The store finds it as `clsid::kNetworkOpener`.
struct INetworkOpener : IUnknown {
  static constexpr Guid kIid = "5C0B94E6-A718-4D23-8F5A-E93D16B7C042"_guid;

  virtual HRESULT Open(IStoredNetwork& entry, ComPtr<IDataset>* network) = 0;
};

/// Datasets that share a spatial reference. Also stands for its container of networks (C826E861).
struct IFeatureDataset : Extends<IDatasetContainer> {
  static constexpr Guid kIid = "D4803EE3-79F4-11D0-97FC-0080C7F79481"_guid;

  /// Lists a new network; `data_error::kNetworkExists` when the name is taken.
  virtual HRESULT AddNetwork(StringView name, std::string_view definition, ComPtr<IStoredNetwork>* entry) = 0;
};

enum class WorkspaceType : std::int32_t {
  /// A folder of shapefiles and dBASE tables, or another vector file.
  FileSystem = 0,
  /// A geodatabase, on disk or in memory.
  LocalDatabase = 1,
  RemoteDatabase = 2,
};

/// The characters that a table or field name may not begin with, and those that it may not hold (18E2854E).
inline constexpr StringView kInvalidFirstNameCharacters = u"`~@#$%^&*()-+=|\\,<>?/{}.!'\"[]:;0123456789 \t\r\n";
inline constexpr StringView kInvalidNameCharacters = u"`~@#$%^&*()-+=|\\,<>?/{}.!'\"[]:; \t\r\n";

/// A geodatabase, a folder of files or the memory workspace. All objects opened on one path share a connection.
///
/// Also stands for its editor (995D5C92), its domains and the name checker (84CF806B, 7370629B). No workspace has
/// configuration keywords.
struct IWorkspace : Extends<IDatasetContainer> {
  static constexpr Guid kIid = "D4803EE1-79F4-11D0-97FC-0080C7F79481"_guid;

  virtual WorkspaceType Kind() const = 0;

  virtual HRESULT OpenFeatureDataset(StringView name, ComPtr<IFeatureDataset>* dataset) = 0;
  virtual HRESULT CreateFeatureDataset(StringView name, ISpatialReference* reference,
                                       ComPtr<IFeatureDataset>* dataset) = 0;
  /// Whether any dataset, at any level, has the name.
  virtual bool IsNameTaken(StringView name) const = 0;

  /// The nearest name that a new dataset may have here; the name itself when it is acceptable.
  virtual String ValidTableName(StringView name) const = 0;
  /// The fields, in order, with the names that are not acceptable here replaced by distinct ones that are.
  virtual FieldDefs ValidFields(const FieldDefs& fields) const = 0;

  /// An edit session is a transaction that `IsBeingEdited` reports. Both kinds nest, in any order; see `EditSession`.
  virtual HRESULT StartEditing() = 0;
  /// Ends the session even when saving fails; its edits are then discarded.
  virtual HRESULT StopEditing(bool save) = 0;
  virtual bool IsBeingEdited() const = 0;

  /// Those of all the fields that were ever made here.
  virtual std::vector<FieldDomain> Domains() const = 0;

  /// Documents are named runs of bytes, such as saved layers, kept under the same transactions as the tables. Their
  /// names ignore case. A folder of files keeps them only while it is open. Reading none answers S_FALSE.
  virtual HRESULT ReadDocument(StringView kind, StringView name, std::string* bytes) = 0;
  virtual HRESULT WriteDocument(StringView kind, StringView name, std::string_view bytes) = 0;
  virtual HRESULT DeleteDocument(StringView kind, StringView name) = 0;
  virtual StringArray DocumentNames(StringView kind) const = 0;
};

/// The kind of the empty document, named for a feature dataset, that says that an analysis keeps its classes there:
/// messages name those classes as the user names the sub-layers, where a class of the user's own that is named alike
/// keeps its name.
inline constexpr StringView kAnalysisHomeDocument = u"analysis home";

/// A workspace's transactions. They nest, and cover the creation and deletion of datasets as well as rows.
struct IWorkspaceTransaction : IUnknown {
  static constexpr Guid kIid = "F05D9BC1-D03C-11D1-887F-0000F877762D"_guid;

  /// `data_error::kLocked` when another process goes on writing for some seconds.
  virtual HRESULT BeginTransaction() = 0;
  /// After a failure the transaction is still open.
  virtual HRESULT CommitTransaction() = 0;
  virtual HRESULT AbortTransaction() = 0;
};

/// An edit session that discards its edits unless they are saved.
class EditSession {
 public:
  EditSession() = default;
  EditSession(const EditSession&) = delete;
  EditSession& operator=(const EditSession&) = delete;
  ~EditSession() { Discard(); }

  /// Starts editing the workspace of `dataset`, which may be the workspace itself.
  HRESULT Start(const IDataset& dataset);
  HRESULT Save() { return Stop(true); }
  HRESULT Discard() { return Stop(false); }

 private:
  HRESULT Stop(bool save);

  ComPtr<IWorkspace> workspace_;
};

namespace clsid {
inline constexpr Guid kNetworkOpener = "A3F6D180-29BE-4C75-9D04-6B8E51C7F2AD"_guid;
}

}  // namespace trellion
