#pragma once

#include <cstdint>

#include "host/api/analysis_layer.h"
#include "host/api/gp_layers.h"
#include "platform/collections.h"

namespace trellion {

/// The value that carries an analysis layer between tools. Its class definitions pair, in order, with its child layers
/// (those that have a shape) and its table views (the others). Every getter may hand out null.
struct IGPTQLayer : IUnknown {
  static constexpr Guid kIid = "50D92590-06F5-4AA4-BF93-1CC78D5B2B06"_guid;

  virtual HRESULT get_NetworkDataset(ComPtr<IDENetworkDataset>* network) = 0;
  virtual HRESULT putref_NetworkDataset(IDENetworkDataset* network) = 0;

  virtual HRESULT get_ClassDefinition(std::int32_t index, ComPtr<IAnalysisClassDefinition>* definition) = 0;
  /// Adds a copy, with the fields of `table` when that is given.
  virtual HRESULT AddClassDefinition(IAnalysisClassDefinition* definition, ITable* table) = 0;
  /// The list itself; null when it is empty.
  virtual HRESULT get_ClassDefinitions(ComPtr<IArray>* definitions) = 0;

  virtual HRESULT putref_SearchRadius(IGPLinearUnit* radius) = 0;
  virtual HRESULT get_SearchRadius(ComPtr<IGPLinearUnit>* radius) = 0;
  /// A list of `ILocatorAgent`.
  virtual HRESULT putref_LocatorFeatureAgents(IArray* agents) = 0;
  virtual HRESULT get_LocatorFeatureAgents(ComPtr<IArray>* agents) = 0;
  virtual HRESULT put_FindClosest(bool find_closest) = 0;
  virtual HRESULT get_FindClosest(bool* find_closest) = 0;
};

struct IGPTQLayer2 : Extends<IGPTQLayer> {
  static constexpr Guid kIid = "BCC1BB95-6B2B-4B03-892D-C0D73F50E289"_guid;

  virtual HRESULT put_ExcludeRestrictedElements(bool exclude) = 0;
  virtual HRESULT get_ExcludeRestrictedElements(bool* exclude) = 0;
};

/// A snapshot of the solver's settings. All three are copied on the way in and on the way out.
struct IGPTQLayerImpl : IUnknown {
  static constexpr Guid kIid = "A0CA142C-7020-4C2F-AF33-405F70281C2E"_guid;

  virtual HRESULT get_GenericProperties(ComPtr<IPropertySet>* properties) = 0;
  virtual HRESULT put_GenericProperties(IPropertySet* properties) = 0;
  virtual HRESULT get_SolverProperties(ComPtr<IPropertySet>* properties) = 0;
  virtual HRESULT put_SolverProperties(IPropertySet* properties) = 0;
  virtual HRESULT get_AttributeParameterValues(ComPtr<IAttributeParameterValues>* values) = 0;
  virtual HRESULT put_AttributeParameterValues(IAttributeParameterValues* values) = 0;
};

/// The two cutoffs that split the values of a hierarchy attribute into three levels.
struct IGPTQHierarchySettings : IUnknown {
  static constexpr Guid kIid = "1266FD4F-DC96-4C24-92C5-862CE8498336"_guid;

  /// `index` is 1 or 2.
  virtual HRESULT put_Cutoff(std::int32_t index, std::int32_t cutoff) = 0;
  virtual HRESULT get_Cutoff(std::int32_t index, std::int32_t* cutoff) = 0;
  virtual HRESULT InitializeFromNetworkDataset(IDENetworkDataset* network, GPMessage* problem) = 0;
};

/// Marks the data type of analysis layers.
struct IGPTQLayerType : IUnknown {
  static constexpr Guid kIid = "5123612E-B13A-4D5D-854E-F9EBD272CD41"_guid;
};

/// Marks the data type of hierarchy settings.
struct IGPTQHierarchySettingsType : IUnknown {
  static constexpr Guid kIid = "93AD7F56-D061-45CF-BCB2-449FB8EEB28D"_guid;
};

}  // namespace trellion
