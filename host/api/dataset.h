#pragma once

#include <cstdint>

#include "host/api/spatial_reference.h"
#include "platform/com.h"
#include "platform/text.h"

namespace trellion {

struct IFeatureDataset;
struct IWorkspace;

enum class DatasetType : std::int32_t {
  Workspace = 2,
  FeatureDataset = 4,
  FeatureClass = 5,
  Table = 10,
  NetworkDataset = 19,
};

/// The failures of the data store that callers tell apart. Each comes with a text for the user.
namespace data_error {
inline constexpr HRESULT kNotFound = ResultCode(0x80040351);
inline constexpr HRESULT kNetworkNotFound = ResultCode(0x80042253);
inline constexpr HRESULT kRowNotFound = ResultCode(0x80040952);
inline constexpr HRESULT kTableExists = ResultCode(0x80040353);
inline constexpr HRESULT kFeatureDatasetExists = ResultCode(0x80042602);
inline constexpr HRESULT kNetworkExists = ResultCode(0x80042267);
inline constexpr HRESULT kIndexExists = ResultCode(0x80040752);
/// Another process is writing to the workspace.
inline constexpr HRESULT kLocked = ResultCode(0x80040216);
/// The workspace's disk has no room for a change to begin.
inline constexpr HRESULT kNoRoom = ResultCode(0x80070070);
}  // namespace data_error

enum class SchemaLock : std::int32_t { Shared = 1, Exclusive = 2 };

/// Anything that a catalog path names: a workspace, a feature dataset, a table or a network.
///
/// A dataset's path is all that is needed to open it again, so this also stands for its name object (89E75917), and
/// for `IDatasetWorkspace` (1AFCDB32), `ISchemaLock` and the spatial reference face (34C20004).
struct IDataset : IUnknown {
  static constexpr Guid kIid = "2D04C042-7766-11D0-B77D-00805F7CED21"_guid;

  /// Never qualified, and without a file's extension.
  virtual String Name() const = 0;
  virtual DatasetType Type() const = 0;
  /// Absolute; empty for a record set.
  virtual String CatalogPath() const = 0;
  /// A workspace answers with itself.
  virtual ComPtr<IWorkspace> Workspace() const = 0;
  /// The feature dataset that holds this one, or null.
  virtual ComPtr<IFeatureDataset> FeatureDataset() const = 0;
  /// Null when it is unknown or there are no shapes.
  virtual ComPtr<ISpatialReference> SpatialReference() const = 0;

  /// Removes the dataset with all that it holds. Objects that still refer to it fail from then on.
  virtual HRESULT Delete() = 0;
  /// An exclusive lock keeps other writers out of the workspace until its next save; `data_error::kLocked` if one is
  /// in.
  virtual HRESULT ChangeSchemaLock(SchemaLock lock) = 0;
};

}  // namespace trellion
