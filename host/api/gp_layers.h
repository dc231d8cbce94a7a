#pragma once

#include <cstdint>
#include <vector>

#include "host/api/data_elements.h"
#include "host/api/gp_values.h"
#include "host/api/workspaces.h"

namespace trellion {

/// A value that refers to data by a layer name or by a path.
struct IGPLayer : IUnknown {
  static constexpr Guid kIid = "EA30B18D-2D75-4593-BF44-B3620F41D8DB"_guid;

  /// The text form: a layer name, "Layer\SubLayer", or a path.
  virtual String NameString() const = 0;
  virtual void SetNameString(StringView name) = 0;
  /// Empty until set.
  virtual String DisplayName() const = 0;
  virtual void SetDisplayName(StringView name) = 0;
  /// What the layer shows; null until the value has been decoded.
  virtual ComPtr<IDataElement> Element() const = 0;
  virtual void SetElement(ComPtr<IDataElement> element) = 0;
};

/// The data element that a value is, or that a layer value shows. Null for any other value; nothing is looked up.
inline ComPtr<IDataElement> OwnElement(IGPValue& value) {
  const auto layer = As<IGPLayer>(&value);
  return layer ? layer->Element() : As<IDataElement>(&value);
}

/// Marks a layer value that shows a network dataset.
struct IGPNetworkDatasetLayer : IUnknown {
  static constexpr Guid kIid = "2409CB4B-A88B-4D2B-9A10-52F49FDFEE21"_guid;
};

/// Marks a layer value that shows rows, with or without shapes. Its data element is an IDETable.
struct IGPTableView : IUnknown {
  static constexpr Guid kIid = "54B87A95-1BD1-42B6-ADDF-6DAB68BA8F56"_guid;
};

/// Marks a table view whose rows have shapes.
struct IGPFeatureLayer : IUnknown {
  static constexpr Guid kIid = "5B0F6C1E-92A4-4D37-8E55-0C7A1D3B9F41"_guid;
};

/// A layer value with child layers.
struct IGPCompositeLayer : IUnknown {
  static constexpr Guid kIid = "0BCC2E79-557E-4070-B876-F3928533830F"_guid;

  virtual const std::vector<ComPtr<IGPLayer>>& Children() const = 0;
  virtual void Add(ComPtr<IGPLayer> child) = 0;
  virtual HRESULT Remove(std::int32_t index) = 0;
  virtual void Clear() = 0;
};

/// The table views that a composite layer value holds beside its child layers.
struct IGPStandaloneTableCollection : IUnknown {
  static constexpr Guid kIid = "42C4E289-F938-4ED9-8069-939785862176"_guid;

  virtual const std::vector<ComPtr<IGPLayer>>& TableViews() const = 0;
  virtual void SetTableViews(std::vector<ComPtr<IGPLayer>> views) = 0;
};

/// A value that wraps a layer value, as a layer file would. This host keeps its layers in the map and makes none.
struct IGPLayerReference : IUnknown {
  static constexpr Guid kIid = "991993E4-7DFD-4E23-BCA0-689B174E3030"_guid;

  virtual ComPtr<IGPLayer> Layer() const = 0;
};

/// Marks the data type of layer references.
struct IGPLayerReferenceType : IUnknown {
  static constexpr Guid kIid = "2A3E65FD-71C4-4B90-A5D8-3E60F9C21B47"_guid;
};

/// A named layer of the map. The map keeps it in the current workspace through IPersistStream, which it must answer,
/// and stores it again after each tool whose run changed its stream form.
struct IMapLayer : IUnknown {
  static constexpr Guid kIid = "5979B91D-9EBA-40AC-8E97-5E26BAEB4C40"_guid;

  virtual String LayerName() const = 0;
  /// Called after loading, with the workspace that the layer was found in. Keep it cheap: open data when it is used.
  virtual HRESULT Attach(IWorkspace& workspace) = 0;
  /// The complete value that tools get for this layer's name.
  virtual HRESULT MakeValue(ComPtr<IGPValue>* value) = 0;
  /// Deletes the data that only this layer uses. Called when the layer leaves the map.
  virtual HRESULT DeleteOwnedData() = 0;
};

/// A map layer whose parts are tables, which users name as "Layer/SubLayer".
struct ICompositeMapLayer : IUnknown {
  static constexpr Guid kIid = "5B0F6C1E-92A4-4D37-8E55-0C7A1D3B9F40"_guid;

  virtual StringArray SubLayerNames() = 0;
  /// `name` is spelled as in SubLayerNames.
  virtual HRESULT OpenSubLayer(StringView name, ComPtr<ITable>* table) = 0;
};

namespace clsid {
inline constexpr Guid kGPTableView = "CF0816ED-A6A0-4AC1-B8F1-192B3291A853"_guid;
inline constexpr Guid kGPTableViewType = "BEB0C568-681A-49B7-A104-99CF284501F4"_guid;
inline constexpr Guid kGPFeatureLayer = "0E3D6DF3-8D43-4A0E-8290-8AB86297AB17"_guid;
inline constexpr Guid kGPFeatureLayerType = "955A71B9-BF2B-47E0-A815-3B6AEE75CD31"_guid;
inline constexpr Guid kGPNetworkDatasetLayer = "C9C873DC-BA4E-47DB-AE78-75ADB28FA99E"_guid;
inline constexpr Guid kGPNetworkDatasetLayerType = "92694B15-FE2B-4437-9F14-AAB8E3D746BC"_guid;
/// The type of the field mappings that load an analysis class.
inline constexpr Guid kGPClassFieldMappingsType = "50BB69AF-3C81-4D6E-9B27-E4A05D18F372"_guid;
}  // namespace clsid

}  // namespace trellion
