#pragma once

#include "host/api/gp_environment.h"
#include "host/api/gp_layers.h"
#include "host/api/gp_parameters.h"

namespace trellion {

/// The framework's services to tools: validation, the data behind values, and the map of named layers. Also stands for
/// {8FA2F161-9BC9-42D8-B92A-909D89B7C03D}, {EAFC0938-C62E-43D5-B9CA-CB0045155860} and the dataset opener
/// {F0C2AA3E-B2F1-4208-9843-6A3C70A4680A}. It has no state of its own, and also answers IGPMessageReporter.
///
/// A name is looked up as a map layer, then as "Layer/SubLayer", then as a path, then inside the current workspace.
struct IGPUtilities : IUnknown {
  static constexpr Guid kIid = "32F06B8F-A395-4F4E-B24F-52BBEF06A036"_guid;

  /// Puts the framework's own findings on the parameters. With `update_values`, keywords get their proper spelling.
  virtual void InternalValidate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                                IGPMessages& messages) = 0;
  /// The framework's checks of one input: that it is given, exists, and fits its type and domain.
  virtual GPMessage ValidateInput(const GPParameters& parameters, std::int32_t index) = 0;

  /// The complete value for what `value` names, whatever kind of thing that turns out to be. A value that is complete
  /// already, or names no data, comes back itself. Fails when there is nothing of that name.
  virtual HRESULT DecodeValue(IGPValue& value, ComPtr<IGPValue>* decoded) = 0;
  /// The description of the data behind a layer value or data element. It is the value's own when it has one.
  virtual HRESULT DecodeDataElement(IGPValue& value, ComPtr<IDataElement>* element) = 0;
  /// The rows behind a table view, feature layer, record set, table or feature class. Layers of this host show all
  /// their rows, so no filter comes with the table.
  virtual HRESULT DecodeTableView(IGPValue& value, ComPtr<ITable>* table) = 0;
  /// The workspace or dataset behind a value.
  virtual HRESULT OpenValue(IGPValue& value, ComPtr<IUnknown>* object) = 0;
  /// The workspace, dataset or sub-layer of that name or path.
  virtual HRESULT OpenPath(StringView path, ComPtr<IUnknown>* object) = 0;
  /// Describes a workspace or dataset.
  virtual HRESULT MakeDataElement(IDataset& dataset, ComPtr<IDataElement>* element) = 0;
  /// The catalog path of the data behind a value; its text when there is none.
  virtual String GetCatalogPath(IGPValue& value) = 0;
  /// Whether the layer, dataset, workspace or file that a value names is there.
  virtual bool Exists(IGPValue& value) = 0;
  /// Makes room for an output: succeeds when nothing is there, deletes what is with `overwrite`, and otherwise fails.
  virtual HRESULT DeleteOutput(IGPValue& value, bool overwrite) = 0;

  /// S_FALSE and null when the map has no layer of that name, compared without regard to case.
  virtual HRESULT FindMapLayer(StringView name, ComPtr<IMapLayer>* layer) = 0;
  virtual bool HasMapLayer(StringView name) = 0;
  virtual StringArray MapLayerNames() = 0;
  /// Stores a layer under its name. A layer that is in the map already need not be added again after a change.
  virtual HRESULT AddMapLayer(IMapLayer& layer) = 0;
  /// Takes a layer out of the map, with the data that it owns.
  virtual HRESULT RemoveMapLayer(StringView name) = 0;
  /// A layer, not yet in the map, that shows a network dataset, a feature class or a table.
  virtual HRESULT MakeDatasetLayer(IDataset& dataset, StringView name, ComPtr<IMapLayer>* layer) = 0;

  /// OpenValue or OpenPath, for a caller that expects one kind of thing.
  template <typename Face>
  HRESULT Open(IGPValue& value, ComPtr<Face>* object) {
    ComPtr<IUnknown> opened;
    RETURN_IF_FAILED(OpenValue(value, &opened));
    return (*object = As<Face>(opened)) ? S_OK : Failure(E_NOINTERFACE, value.GetAsText() + kWrongKind);
  }
  template <typename Face>
  HRESULT Open(StringView path, ComPtr<Face>* object) {
    ComPtr<IUnknown> opened;
    RETURN_IF_FAILED(OpenPath(path, &opened));
    return (*object = As<Face>(opened)) ? S_OK : Failure(E_NOINTERFACE, String(path) + kWrongKind);
  }

 private:
  static constexpr const char16_t* kWrongKind = u" is not the kind of data that is needed here.";
};

namespace clsid {
inline constexpr Guid kGPUtilities = "59E42101-2F33-4B6D-8CEE-EED9D98D1957"_guid;
}

}  // namespace trellion
