#pragma once

#include "platform/com.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace trellion {

struct INetworkDataset;
struct IRow;
struct NetworkAttribute;
struct NetworkSource;

/// An evaluator that is a COM object. It must answer `INetworkEvaluatorSetup` and `INetworkFieldEvaluator` too.
struct INetworkEvaluator : IUnknown {
  static constexpr Guid kIid = "0FCB88F9-8B17-4ED8-99C7-C876F5DA8B7E"_guid;

  virtual HRESULT get_Name(String* name) = 0;
};

struct INetworkEvaluator2 : Extends<INetworkEvaluator> {
  static constexpr Guid kIid = "8498DE86-9E39-4F92-9301-D1E9862B1DBD"_guid;

  /// The fields that a row must have been read with. An evaluator without this face gets all of them.
  virtual HRESULT get_RequiredFieldNames(StringArray* names) = 0;
};

/// How the builder runs an evaluator: `Initialize` for a source, then `QueryValue` for each of its features.
struct INetworkEvaluatorSetup : IUnknown {
  static constexpr Guid kIid = "BD8ECCEF-092D-43DD-80DC-04684BA60D60"_guid;

  virtual HRESULT SupportsSource(const NetworkSource* source, const NetworkAttribute* attribute, bool* supported) = 0;
  virtual HRESULT Initialize(INetworkDataset* network, const NetworkSource* source,
                             const NetworkAttribute* attribute) = 0;
  virtual HRESULT QueryValue(IRow* row, Variant* value) = 0;
};

struct INetworkFieldEvaluator : IUnknown {
  static constexpr Guid kIid = "6337AB0F-7A5E-4DE6-BB75-492B407146FF"_guid;

  virtual HRESULT SetExpression(StringView expression, StringView pre_logic) = 0;
  virtual HRESULT GetExpression(String* expression, String* pre_logic) = 0;
};

namespace clsid {
/// Under which an evaluator saves itself in order to come back as a `FieldEvaluator`.
inline constexpr Guid kNetworkFieldEvaluator = "68055FC4-37D5-4BD0-81A5-CD177A29759C"_guid;
}  // namespace clsid

}  // namespace trellion
