#pragma once

#include "host/api/tables.h"
#include "platform/collections.h"

namespace trellion {

/// Owns one or two fields of an edge source, and says whether they let two neighbouring edges become one.
///
/// An edge is "along" when the walk down its chain runs the way it was drawn. A merged edge is drawn along the chain.
struct IDissolveNetworkComparator : IUnknown {
  static constexpr Guid kIid = "41BB12BC-4418-4FAE-B523-71ADBE7EBDDA"_guid;

  /// E_INVALIDARG when one of its fields is missing or of a type that it cannot handle.
  virtual HRESULT BindFields(const FieldDefs* fields) = 0;
  virtual HRESULT get_FieldCount(std::int32_t* count) = 0;
  /// `kNoField` unless the field is bound.
  virtual HRESULT get_FieldIndex(std::int32_t field, std::int32_t* index) = 0;

  /// Whether edge A may be followed by edge B in one merged edge.
  virtual HRESULT Compare(const IRowBuffer* row_a, const IRowBuffer* row_b, bool along_a, bool along_b, double length_a,
                          double length_b, bool* can_dissolve) = 0;
  /// The merged edge's value of a field, once `Compare` has said yes.
  virtual HRESULT get_DissolvedValue(std::int32_t field, Variant* value) = 0;
};

/// How far summed values may stray from their shares by length.
struct IComparatorDissolveTolerance : IUnknown {
  static constexpr Guid kIid = "23E953B4-75CA-4EE7-8703-F09B4A7AEEF8"_guid;

  /// Bounds the deviation that builds up along a merged edge, and starts it afresh. The default, DBL_EPSILON, has the
  /// ratio multiplier judge each pair instead.
  virtual HRESULT put_Tolerance(double tolerance) = 0;
  virtual HRESULT get_Tolerance(double* tolerance) = 0;
};

// The settings that several comparators share. They have no identifiers of their own.

struct FieldComparatorSettings : IDissolveNetworkComparator {
  virtual HRESULT put_FieldName(StringView name) = 0;
  virtual HRESULT get_FieldName(String* name) = 0;
};

struct FieldPairComparatorSettings : FieldComparatorSettings {
  virtual HRESULT put_SecondFieldName(StringView name) = 0;
  virtual HRESULT get_SecondFieldName(String* name) = 0;
};

template <class FieldSettings>
struct SummationSettings : FieldSettings {
  /// The most that one edge's value per length may be, as a multiple of the other's. At least 1.
  virtual HRESULT put_RatioMultiplier(double ratio) = 0;
  virtual HRESULT get_RatioMultiplier(double* ratio) = 0;
  /// A marker, which is never summed.
  virtual HRESULT put_Value(const Variant& value) = 0;
  virtual HRESULT get_Value(Variant* value) = 0;
  /// Whether two edges that both carry the marker may merge.
  virtual HRESULT put_Option(bool merge) = 0;
  virtual HRESULT get_Option(bool* merge) = 0;
};

/// One field, whose values must be equal.
struct IUndirectedDuplicationComparator : Extends<FieldComparatorSettings> {
  static constexpr Guid kIid = "326A2CAA-03F8-49BA-BE83-D3B80B256EFB"_guid;
};

/// A from-to field and a to-from field, whose values must be equal in each direction of travel.
struct IDirectedDuplicationComparator : Extends<FieldPairComparatorSettings> {
  static constexpr Guid kIid = "E30D3A43-2292-430B-AA02-5040BACDF692"_guid;
};

/// A field for each end of an edge, whose values must be equal where the two edges meet.
struct IDirectedEndpointDuplicationComparator : Extends<FieldPairComparatorSettings> {
  static constexpr Guid kIid = "3819C331-0B0E-4A6C-BCA4-DE4172BF98B2"_guid;
};

/// One text field, some of whose values name a direction. The two lists are each other's counterparts, item by item.
struct IDirectedParsedValueComparator : Extends<FieldComparatorSettings> {
  static constexpr Guid kIid = "28216E4C-916E-48C9-A9BA-725D5D34055D"_guid;

  /// The values that mean the way the edge was drawn.
  virtual HRESULT putref_FirstValueList(IStringArray* list) = 0;
  virtual HRESULT get_FirstValueList(ComPtr<IStringArray>* list) = 0;
  virtual HRESULT putref_SecondValueList(IStringArray* list) = 0;
  virtual HRESULT get_SecondValueList(ComPtr<IStringArray>* list) = 0;
};

/// One field, whose values must be in proportion to the edges' lengths and are added up.
struct IUndirectedSummationComparator : Extends<SummationSettings<FieldComparatorSettings>> {
  static constexpr Guid kIid = "515AAD00-068F-4452-B1E8-3F8946123E1F"_guid;
};

/// The same for a from-to field and a to-from field.
struct IDirectedSummationComparator : Extends<SummationSettings<FieldPairComparatorSettings>> {
  static constexpr Guid kIid = "3B55CA39-AB13-4CC8-90FF-91EA508B269A"_guid;
};

}  // namespace trellion
