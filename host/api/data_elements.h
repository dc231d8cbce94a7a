#pragma once

#include "host/api/dataset.h"
#include "host/api/fields.h"
#include "host/api/workspaces.h"
#include "platform/collections.h"

namespace trellion {

/// A value that describes a file, a workspace or a dataset, which need not exist yet. Its text form is its path.
struct IDataElement : IUnknown {
  static constexpr Guid kIid = "E2C87DF0-33D9-4A47-9B67-FA54B2FD7966"_guid;

  /// The last part of the path, unless a name was set.
  virtual String Name() const = 0;
  virtual void SetName(StringView name) = 0;
  virtual String CatalogPath() const = 0;
  virtual void SetCatalogPath(StringView path) = 0;
};

struct IDEFile : IUnknown {
  static constexpr Guid kIid = "5B0F6C1E-92A4-4D37-8E55-0C7A1D3B9F50"_guid;
};

struct IDEFolder : IUnknown {
  static constexpr Guid kIid = "5B0F6C1E-92A4-4D37-8E55-0C7A1D3B9F51"_guid;
};

struct IDEWorkspace : IUnknown {
  static constexpr Guid kIid = "C7B1FC10-2D94-4A6B-8F31-B05E7C48D9A2"_guid;

  virtual WorkspaceType Kind() const = 0;
};

struct IDEDataset : IUnknown {
  static constexpr Guid kIid = "29FBED10-A332-11D5-931B-0080C71A3226"_guid;

  virtual DatasetType Type() const = 0;
};

struct IDEGeoDataset : IUnknown {
  static constexpr Guid kIid = "5ED64E50-A2F2-11D5-931B-0080C71A3226"_guid;

  /// Null when it is unknown.
  virtual ComPtr<ISpatialReference> SpatialReference() const = 0;
  virtual void SetSpatialReference(ComPtr<ISpatialReference> reference) = 0;
};

struct IDEFeatureDataset : IUnknown {
  static constexpr Guid kIid = "5B0F6C1E-92A4-4D37-8E55-0C7A1D3B9F52"_guid;
};

/// Describes a table or a feature class. The object ID and the shape, with its definition, are among the fields.
struct IDETable : IUnknown {
  static constexpr Guid kIid = "D7FCBB04-8E59-4FFB-9EE5-EC670AA892E0"_guid;

  virtual const FieldDefs& Fields() const = 0;
  virtual void SetFields(FieldDefs fields) = 0;

  /// The definition of the geometry field; its type is `None` when there is no such field.
  GeometryDef Geometry() const {
    const std::int32_t shape = Fields().Find(FieldType::Geometry);
    return shape == kNoField ? GeometryDef() : Fields()[shape].geometry;
  }
};

struct IDEFeatureClass : IUnknown {
  static constexpr Guid kIid = "2C944211-D17C-45F4-89DA-AB37E95E6411"_guid;
};

/// Tells which datasets a person may pick for a parameter.
struct ICatalogFilter : IUnknown {
  static constexpr Guid kIid = "B7E0453C-9A16-4D82-8C5F-3E21D6A9F074"_guid;

  virtual bool Admits(DatasetType type) const = 0;
};

/// The face of a data type that offers such filters, in a new list each time.
struct ICatalogFilterInfo : IUnknown {
  static constexpr Guid kIid = "691BE63C-024F-4958-8F9B-D8252342E915"_guid;

  virtual HRESULT get_OpenObjectFilters(ComPtr<IArray>* filters) = 0;
  virtual HRESULT get_SaveObjectFilters(ComPtr<IArray>* filters) = 0;
};

namespace clsid {
inline constexpr Guid kNetworkDatasetFilter = "2A663A7F-A5D5-4FBF-9D0F-A7494793EDFC"_guid;
inline constexpr Guid kDEFile = "175CF2C5-12BF-413A-8FDF-3DA30CC09BEE"_guid;
inline constexpr Guid kDEFileType = "C486AA07-9027-4D78-88FC-4A7A940BB367"_guid;
inline constexpr Guid kDEFolder = "7C41E2B0-5D68-4F1A-A3C9-2B8E64D07A20"_guid;
inline constexpr Guid kDEFolderType = "7C41E2B0-5D68-4F1A-A3C9-2B8E64D07A21"_guid;
inline constexpr Guid kDEWorkspace = "2127AF36-CAE1-427E-B1A8-BF0F1AD19F6E"_guid;
inline constexpr Guid kDEWorkspaceType = "DE546F38-3266-48D2-BFE8-61FA0BAEF5D1"_guid;
inline constexpr Guid kDEFeatureDataset = "AA4596E4-A39C-11D4-A64C-0008C711C8C1"_guid;
inline constexpr Guid kDEFeatureDatasetType = "B073022C-969E-4E42-BCB4-8CE637CA2332"_guid;
inline constexpr Guid kDETable = "9C8405DB-BB87-4BD6-932D-7FFB35B04BA0"_guid;
inline constexpr Guid kDETableType = "D19DD6FC-58A3-4C07-B6E2-93F1A4D08C5B"_guid;
inline constexpr Guid kDEFeatureClass = "00BB7F40-3E51-4864-A66C-7F0C8EE9A842"_guid;
inline constexpr Guid kDEFeatureClassType = "E87C2F50-7758-4A34-BD92-D66BEB2DF03E"_guid;
inline constexpr Guid kDENetworkDatasetType = "4B24F738-C123-43E6-8DD9-CBF057F10AD0"_guid;
}  // namespace clsid

}  // namespace trellion
