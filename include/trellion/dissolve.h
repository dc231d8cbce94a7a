#pragma once

#include "host/api/gp_messages.h"
#include "host/api/network_dataset.h"
#include "host/api/workspaces.h"
#include "platform/cancel.h"
#include "platform/collections.h"

namespace trellion {

/// Writes a copy of a network in which neighbouring edges are merged wherever all the comparators allow it.
struct IDissolveNetwork : IUnknown {
  static constexpr Guid kIid = "6B010092-2721-4547-984E-FC1401E63C27"_guid;

  /// Each of `comparators` answers `IDissolveNetworkComparator`; only `cancel` may be null. The new network is not
  /// built. After a failure, or E_ABORT, the workspace is as it was.
  virtual HRESULT Dissolve(INetworkDataset* network, IWorkspace* workspace, StringView configuration_keyword,
                           IArray* comparators, IGPMessages* messages, ITrackCancel* cancel) = 0;
};

/// Works out, from a network's definition, how it may be dissolved and what it then becomes.
struct IDissolveNetworkRuleGenerator : IUnknown {
  static constexpr Guid kIid = "59069ACB-3C97-420A-9641-3FB505DBCC70"_guid;

  /// A comparator for each field that the network reads, except those that an earlier call has covered.
  virtual HRESULT GenerateRules(IDENetworkDataset* network, ComPtr<IArray>* rules, IGPMessages* messages) = 0;

  /// A copy of `network` with a source for the override junctions. Without a `workspace`, the network's own decides
  /// which names are valid. Evaluators that read `old_field` then read `new_field`; both may be empty.
  virtual HRESULT CreateDissolvedDefinition(IDENetworkDataset* network, IWorkspace* workspace,
                                            std::int32_t edge_class_id, StringView old_field, StringView new_field,
                                            ComPtr<IDENetworkDataset>* definition) = 0;

  /// Gives the class ID that a junction or turn source has in the dissolved definition.
  virtual HRESULT AddElementPair(StringView name, std::int32_t class_id) = 0;
};

/// Gives its shape to a row that belongs to no table. The object also answers `IRowBuffer`.
struct ITempRowBuffer : IUnknown {
  static constexpr Guid kIid = "3AAD2658-BB34-409E-98C0-96D4B7DE0868"_guid;

  /// Adds an empty value for each field.
  virtual HRESULT InitializeFields(const FieldDefs* fields) = 0;
};

/// What an editor of network definitions asks of an evaluator, beyond what the builder does.
struct INetworkEvaluatorEditing : Extends<INetworkEvaluatorSetup> {
  static constexpr Guid kIid = "BD8ECCF0-092D-43DD-80DC-04684BA60D60"_guid;

  virtual HRESULT get_DisplayName(String* name) = 0;
  virtual HRESULT get_CLSID(Guid* clsid) = 0;

  /// The properties "Version", "Expression" and "PreLogic".
  virtual HRESULT put_Data(IPropertySet* data) = 0;
  virtual HRESULT get_Data(ComPtr<IPropertySet>* data) = 0;
  virtual HRESULT get_DataHasEdits(bool* has_edits) = 0;

  /// Succeeds when the evaluator can serve that source, whose class lies in `container`.
  virtual HRESULT ValidateSource(IDatasetContainer* container, const NetworkSource* source,
                                 const NetworkAttribute* attribute, bool* valid) = 0;

  /// Whether it can give the value of the elements that no source's evaluator serves.
  virtual HRESULT SupportsDefault(ElementType element, const NetworkAttribute* attribute, bool* supported) = 0;
  virtual HRESULT ValidateDefault(ElementType element, const NetworkAttribute* attribute, bool* valid) = 0;
};

}  // namespace trellion
