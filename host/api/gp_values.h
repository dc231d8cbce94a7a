#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "host/api/gp_messages.h"
#include "host/api/linear_units.h"
#include "host/api/tables.h"
#include "platform/variant.h"

namespace trellion {

struct GPDomain;
struct IGPDataType;

/// What a parameter or an environment setting holds. Every value has a text form, and also answers IClone,
/// IPersistStream and IXMLSerialize.
struct IGPValue : IUnknown {
  static constexpr Guid kIid = "92EE08B6-C757-4178-803C-67CD665AC801"_guid;

  virtual ComPtr<IGPDataType> DataType() const = 0;
  virtual bool IsEmpty() const = 0;
  virtual void Empty() = 0;
  virtual String GetAsText() const = 0;
  /// An empty text empties the value. The answer is an error when the text is no value of this kind.
  virtual GPMessage SetAsText(StringView text) = 0;
};

/// A kind of value. The checks answer an empty message when all is well.
struct IGPDataType : IUnknown {
  static constexpr Guid kIid = "172A93A9-AFC1-432D-8F04-54B7309BA432"_guid;

  virtual String Name() const = 0;
  virtual String DisplayName() const = 0;
  /// A new value read from `text`; an empty one for an empty text. Names of layers and datasets are not looked up
  /// (see IGPUtilities::DecodeValue). `problem` receives what is wrong with the text.
  virtual ComPtr<IGPValue> CreateValue(StringView text = {}, GPMessage* problem = nullptr) const = 0;
  virtual GPMessage ValidateDataType(IGPDataType& other) const = 0;
  virtual GPMessage ValidateValue(IGPValue& value, const GPDomain* domain) const = 0;
};

/// The named properties of a value. Names are compared without regard to case; an unknown one answers S_FALSE.
struct IGPDescribe : IUnknown {
  static constexpr Guid kIid = "63C74CF4-C042-433E-840D-C66B6C813031"_guid;

  virtual HRESULT Describe(StringView name, Variant* property) = 0;
};

/// Whether an object can go into a document of an older version, and what to write in its place if not.
struct IDocumentVersionSupport : IUnknown {
  static constexpr Guid kIid = "C9E7A782-3DDC-411F-8A66-908C579F123D"_guid;

  virtual HRESULT SupportsDocumentVersion(std::int32_t version, bool* supported) = 0;
  virtual HRESULT ConvertForDocumentVersion(std::int32_t version, ComPtr<IUnknown>* replacement) = 0;
};

/// A value that is one datum. An empty one reads as zero, false or the empty text.
template <typename T>
struct IGPScalar : IUnknown {
  using Datum = T;

  virtual T Value() const = 0;
  virtual void SetValue(T value) = 0;
};

struct IGPString : IGPScalar<String> {
  static constexpr Guid kIid = "FB2CD654-2BF9-45C4-8BF5-F03C3214AB84"_guid;
};

/// A secret. Its text form is a mask, and it is never written to a stream or a document.
struct IGPPassword : IGPScalar<String> {
  static constexpr Guid kIid = "5B0F6C1E-92A4-4D37-8E55-0C7A1D3B9F21"_guid;
};

struct IGPLong : IGPScalar<std::int32_t> {
  static constexpr Guid kIid = "083665C0-3D3D-42B6-B9BD-7D98B03583E7"_guid;
};

struct IGPDouble : IGPScalar<double> {
  static constexpr Guid kIid = "5B0F6C1E-92A4-4D37-8E55-0C7A1D3B9F22"_guid;
};

/// Text form "true" or "false".
struct IGPBoolean : IGPScalar<bool> {
  static constexpr Guid kIid = "E13E9563-F187-483B-AF21-C3CC03735FA3"_guid;
};

/// Text form ISO 8601: a date, a date and a time, or a time alone.
struct IGPDate : IGPScalar<Date> {
  static constexpr Guid kIid = "4F9669D7-7C2B-46C5-80CF-FB6E275A149B"_guid;
};

struct Distance {
  double value = 0;
  LinearUnits units = LinearUnits::Unknown;

  static auto Members(auto& self) { return std::tie(self.value, self.units); }
  bool operator==(const Distance&) const = default;
};

/// Text form "500 Meters"; a number alone means meters.
struct IGPLinearUnit : IGPScalar<Distance> {
  static constexpr Guid kIid = "0EE02101-1597-473C-B77D-1EDFD547ACE5"_guid;
};

/// The name of a field of the table that its parameter depends on.
struct IGPField : IGPScalar<String> {
  static constexpr Guid kIid = "5B0F6C1E-92A4-4D37-8E55-0C7A1D3B9F23"_guid;
};

/// Text form: an EPSG code, well-known text, or the path of a dataset whose reference is meant.
struct IGPSpatialReference : IGPScalar<ComPtr<ISpatialReference>> {
  static constexpr Guid kIid = "3DF8CE99-6A0B-4C52-9D14-7E2B58A1C630"_guid;
};

/// Rows held by the value itself, with or without shapes. A text names a table, whose rows are then copied in.
struct IGPRecordSet : IGPScalar<ComPtr<ITable>> {
  static constexpr Guid kIid = "23A1155C-92FB-4FCD-871C-A7FFB9B326AB"_guid;
};

/// A list of values of one type. Text form "a;b;'c d'".
struct IGPMultiValue : IUnknown {
  static constexpr Guid kIid = "F38C53BD-E600-463C-8440-00EB607F526F"_guid;

  virtual void SetMemberDataType(ComPtr<IGPDataType> type) = 0;
  virtual const std::vector<ComPtr<IGPValue>>& Values() const = 0;
};

struct IGPMultiValueType : IUnknown {
  static constexpr Guid kIid = "A8506F48-20D0-4C06-8E77-628A522C9239"_guid;

  virtual void SetMemberDataType(ComPtr<IGPDataType> type) = 0;
};

/// Rows of typed cells. Text form "Streets SHAPE;'Foot paths' #", where # is an empty cell. A new one has no columns.
struct IGPValueTable : IUnknown {
  static constexpr Guid kIid = "270E32AD-B10D-4DE0-8664-688062BA1846"_guid;
  using Row = std::vector<ComPtr<IGPValue>>;

  virtual void AddDataType(ComPtr<IGPDataType> column_type) = 0;
  /// Every row has a value, perhaps an empty one, in each column.
  virtual const std::vector<Row>& Rows() const = 0;
  /// Appends a row from the text forms of its cells; the answer is an error for a text that its column cannot read.
  virtual GPMessage AddRow(const StringArray& cells) = 0;
  virtual void RemoveAllRows() = 0;
};

struct IGPValueTableType : IUnknown {
  static constexpr Guid kIid = "2FA954BA-3399-4C5F-9202-9EE91C54B764"_guid;

  virtual void AddDataType(ComPtr<IGPDataType> column_type, StringView display_name) = 0;
};

/// A type that takes a value of any of its members. A text is read by the first member that can make sense of it.
struct IGPCompositeDataType : IUnknown {
  static constexpr Guid kIid = "161BA20A-15B0-4AF8-AA30-67653EEBE69E"_guid;

  virtual void AddDataType(ComPtr<IGPDataType> member) = 0;
};

namespace clsid {
inline constexpr Guid kGPString = "6A348533-B667-4A05-ABB0-0024110D17F0"_guid;
inline constexpr Guid kGPStringType = "33292DAC-A6C4-40E3-89FA-F20FC4EC6EB9"_guid;
inline constexpr Guid kGPPassword = "7C41E2B0-5D68-4F1A-A3C9-2B8E64D07A01"_guid;
inline constexpr Guid kGPPasswordType = "7C41E2B0-5D68-4F1A-A3C9-2B8E64D07A02"_guid;
inline constexpr Guid kGPLong = "30ED7F47-12D9-4C9B-BE8B-7A0AE386E574"_guid;
inline constexpr Guid kGPLongType = "B680A910-7C41-4F40-A6E7-14B921265D86"_guid;
inline constexpr Guid kGPDouble = "374C4574-5D6E-4D77-9A67-5489C6BBE932"_guid;
inline constexpr Guid kGPDoubleType = "2F418EF4-0FB4-40DB-9780-B5EE3926143E"_guid;
inline constexpr Guid kGPBoolean = "66E9D559-5E0E-45B4-ADA8-D7C207BA6B49"_guid;
inline constexpr Guid kGPBooleanType = "2C90766B-5023-4672-853C-54D4A658AFFE"_guid;
inline constexpr Guid kGPDate = "BED6F22B-AD8E-440E-8DD5-B416396B6FD4"_guid;
inline constexpr Guid kGPDateType = "753BD649-CAEC-4594-A2A0-3D11070AB800"_guid;
inline constexpr Guid kGPLinearUnit = "842DE5C7-80FB-4C41-8621-69DEAD3CC024"_guid;
inline constexpr Guid kGPLinearUnitType = "6FCFE362-1B7D-4E08-95A2-C4D3F0718B56"_guid;
inline constexpr Guid kGPField = "7C41E2B0-5D68-4F1A-A3C9-2B8E64D07A03"_guid;
inline constexpr Guid kGPFieldType = "B44EF553-0C29-4A7E-B861-5F93D2E4A017"_guid;
inline constexpr Guid kGPSpatialReference = "503307EA-4131-456B-9B9A-15989534BE4D"_guid;
inline constexpr Guid kGPSpatialReferenceType = "B58872AC-834D-443C-B05A-E4CBDEA4E3A1"_guid;
inline constexpr Guid kGPRecordSet = "38DB67C2-EBC1-461A-8729-011BB7DBAF0C"_guid;
inline constexpr Guid kGPRecordSetType = "8E899C4E-B519-4ADD-AE4F-A16DF1E16075"_guid;
inline constexpr Guid kGPFeatureSet = "7C41E2B0-5D68-4F1A-A3C9-2B8E64D07A04"_guid;
inline constexpr Guid kGPFeatureSetType = "7C41E2B0-5D68-4F1A-A3C9-2B8E64D07A05"_guid;
inline constexpr Guid kGPMultiValue = "6A34BC94-06B2-481B-B104-6663C4A344EF"_guid;
inline constexpr Guid kGPMultiValueType = "E798AAA9-F35B-48A1-8380-83165F8B1CB8"_guid;
inline constexpr Guid kGPValueTable = "98A7A0CD-3282-44CD-90B7-4F39CDB85B84"_guid;
inline constexpr Guid kGPValueTableType = "50E9D14F-745A-490A-BFE3-F79A19AA3E22"_guid;
inline constexpr Guid kGPCompositeDataType = "69E51B7D-0E6E-4EF6-8BE8-275EB9281E13"_guid;
}  // namespace clsid

/// A new value that holds `datum`: `CreateScalar<IGPLinearUnit>(clsid::kGPLinearUnit, {5, LinearUnits::Meters})`.
template <typename Face>
ComPtr<Face> CreateScalar(const Guid& value_class, typename Face::Datum datum) {
  auto value = Create<Face>(value_class);
  value->SetValue(std::move(datum));
  return value;
}

}  // namespace trellion
