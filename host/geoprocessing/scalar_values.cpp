/*
 * Holds the geoprocessing values that carry one datum or one table, and registers a factory for
 * each under its class id. Scalar keeps an optional datum and a pair of functions, parse and
 * print, so text enters through SetAsText and is given back by GetAsText. Dates and passwords
 * refine Scalar, while RecordSet keeps copied rows with the name they came from. Text that cannot
 * be read comes back as an error message and leaves the value empty. The factories are in place
 * only once RegisterScalarValues has run.
 */
#include <cstdlib>
#include <utility>

#include "host/api/catalog.h"
#include "host/api/keywords.h"
#include "host/geoprocessing/data_lookup.h"
#include "host/geoprocessing/text_value.h"
#include "host/geoprocessing/value_classes.h"
#include "platform/date.h"
#include "platform/format.h"

namespace trellion {
namespace {

/// How one kind of datum is read from text and written as text.
template <class T>
struct TextForm {
  // Gives nothing for text that it cannot read; Scalar::SetAsText turns that into an error unless
  // the text is blank.
  std::optional<T> (*parse)(StringView);
  String (*print)(const T&);
};

template <class Face>
class Scalar : public ComObject<TextValue, Face> {
 public:
  using Datum = typename Face::Datum;

  Scalar(const Guid& value_class, const Guid& type_class, TextForm<Datum> form) : form_(form) {
    this->Identify(value_class, type_class);
  }

  // An empty value reads as a default datum, 0 for a number, so a caller that must tell the two
  // apart asks IsEmpty.
  Datum Value() const override { return datum_.value_or(Datum()); }
  void SetValue(Datum datum) override {
    datum_ = std::move(datum);
    this->SetModified();
  }

  // Judged by the text rather than by datum_, so a datum that prints as nothing, such as a null
  // spatial reference, counts as empty too.
  bool IsEmpty() const override { return GetAsText().empty(); }
  void Empty() override { datum_.reset(); }
  String GetAsText() const override { return datum_ ? form_.print(*datum_) : String(); }
  GPMessage SetAsText(StringView text) override {
    datum_ = text.empty() ? std::nullopt : form_.parse(text);
    this->SetModified();
    // Blank text clears the value without complaint: for a number, two spaces parse to nothing and
    // give no message, while "abc" gives an error.
    return datum_ || Trim(text).empty() ? GPMessage() : this->Unreadable(text);
  }

  HRESULT Assign(IClone* source) override {
    const auto other = As<Face>(source);
    if (!other) return E_INVALIDARG;
    // Value() cannot show that the source is empty; without this check an empty number would be
    // copied as 0.
    datum_ = As<IGPValue>(source)->IsEmpty() ? std::nullopt : std::optional(other->Value());
    return TextValue::Assign(source);
  }

 private:
  TextForm<Datum> form_;
  std::optional<Datum> datum_;
};

/// A date's text may give more than a date holds: an offset from UTC, which the clock value is read without, and a
/// fraction of a millisecond. Either is told, as a file's field that gives it is.
class DateValue final : public Scalar<IGPDate> {
 public:
  using Scalar::Scalar;

  // Only text that Scalar has accepted is read again for its ISO fields, so an error keeps its own
  // message and text in another form gets no warning.
  GPMessage SetAsText(StringView text) override {
    GPMessage problem = Scalar::SetAsText(text);
    const std::optional<IsoFields> read = problem.IsError() || IsEmpty() ? std::nullopt : ReadIsoFields(text);
    if (!read) return problem;
    if (!read->finer_than_millisecond) {
      if (!read->offset) return problem;
      return GPMessage::Warning(message::kTimeOffsetDropped, {String(Trim(text)), OffsetText(*read->offset)});
    }
    // The rounded date is set before the warnings below are built, as they show it through
    // GetAsText.
    if (const std::optional<Date> nearest = NearestMillisecond(*read)) SetValue(*nearest);
    if (!read->offset) return GPMessage::Warning(message::kTimeFinerThanMillisecond, {String(Trim(text)), GetAsText()});
    return GPMessage::Warning(message::kTimeOffsetDroppedAndRounded,
                              {String(Trim(text)), OffsetText(*read->offset), GetAsText()});
  }

 private:
  // The sign is written apart from the digits: -330 gives "-05:30", and -30 gives "-00:30", where
  // the hours alone would lose the minus.
  static String OffsetText(int minutes) {
    return Format(u"%s%02d:%02d", minutes < 0 ? u"-" : u"+", std::abs(minutes) / 60, std::abs(minutes) % 60);
  }
};

std::optional<String> ParseText(StringView text) { return String(text); }
String PrintText(const String& text) { return text; }

class Password final : public Scalar<IGPPassword> {
 public:
  Password() : Scalar(clsid::kGPPassword, clsid::kGPPasswordType, {ParseText, Mask}) {}

  // Compares the values themselves, as the masked texts of any two passwords that are not empty
  // are the same.
  HRESULT IsEqual(IClone* other, bool* equal) override {
    const auto password = As<IGPPassword>(other);
    return Return(equal, password && password->Value() == Value());
  }

 private:
  // The mask has one fixed length, so the shown text does not tell how long the password is.
  static String Mask(const String& secret) { return secret.empty() ? u"" : u"********"; }
  // Save and Serialize in TextValue write this text, so the password goes into neither, and a
  // value loaded again is empty.
  String StoredText() const override { return {}; }
};

template <class Number>
String PrintNumber(const Number& number) {
  return ToString(number);
}

std::optional<bool> ParseBoolean(StringView text) { return kFlagKeywords.Find(Trim(text)); }
String PrintBoolean(const bool& flag) { return String(kFlagKeywords.TextOf(flag)); }

// Reading follows the user's locale, but PrintDate writes ISO text whatever the locale is.
std::optional<Date> ParseDateText(StringView text) { return ParseDate(Trim(text), Locale::UserDefault); }
String PrintDate(const Date& date) { return ToIsoText(date); }

constexpr Keywords<LinearUnits> kUnitWords = {
    {u"Meters", LinearUnits::Meters},
    {u"Kilometers", LinearUnits::Kilometers},
    {u"Decimeters", LinearUnits::Decimeters},
    {u"Centimeters", LinearUnits::Centimeters},
    {u"Millimeters", LinearUnits::Millimeters},
    {u"Miles", LinearUnits::Miles},
    {u"NauticalMiles", LinearUnits::NauticalMiles},
    {u"Yards", LinearUnits::Yards},
    {u"Feet", LinearUnits::Feet},
    {u"Inches", LinearUnits::Inches},
    {u"Points", LinearUnits::Points},
    {u"DecimalDegrees", LinearUnits::DecimalDegrees},
    {u"Unknown", LinearUnits::Unknown},
};

// A number alone is in meters: "5" is 5 meters and "5 Feet" is 5 feet. A third word, an unknown
// unit or an unreadable number refuses the whole text.
std::optional<Distance> ParseDistance(StringView text) {
  const StringArray words = DelimitedList(text, u' ');
  if (words.empty() || words.size() > 2) return std::nullopt;
  const std::optional<double> number = ParseDouble(words[0]);
  const std::optional<LinearUnits> units = words.size() == 2 ? kUnitWords.Find(words[1]) : LinearUnits::Meters;
  return number && units ? std::optional(Distance{*number, *units}) : std::nullopt;
}

String PrintDistance(const Distance& distance) {
  return Concat(ToString(distance.value), u" ", kUnitWords.TextOf(distance.units));
}

// Text that is no definition of a reference is tried as the name of a dataset, whose own reference
// is then taken.
std::optional<ComPtr<ISpatialReference>> ParseReference(StringView text) {
  if (ComPtr<ISpatialReference> reference; SUCCEEDED(ParseSpatialReference(text, &reference))) return reference;
  ComPtr<IUnknown> object;
  OpenByName(text, &object);
  // Failing to open the name is an ordinary outcome here, so its error information must not linger
  // for a later failure to pick up.
  ClearErrorInfo();
  const auto dataset = As<IDataset>(object);
  return dataset && dataset->SpatialReference() ? std::optional(dataset->SpatialReference()) : std::nullopt;
}

// A reference with the id 4326 is written as "EPSG:4326"; one with the id 0 is written as its full
// text.
String PrintReference(const ComPtr<ISpatialReference>& reference) {
  if (!reference) return {};
  return reference->WellKnownId() ? u"EPSG:" + ToString(reference->WellKnownId()) : reference->Text();
}

/// The rows are a copy, so a tool that refills them never changes the user's table. Only the name of that table is
/// stored.
class RecordSet final : public ComObject<TextValue, IGPRecordSet> {
 public:
  RecordSet(const Guid& value_class, const Guid& type_class) { Identify(value_class, type_class); }

  ComPtr<ITable> Value() const override { return rows_; }
  // Rows that are set directly have no source name, so GetAsText is empty while IsEmpty is false.
  void SetValue(ComPtr<ITable> rows) override {
    rows_ = std::move(rows);
    source_.clear();
  }

  bool IsEmpty() const override { return !rows_; }
  void Empty() override { SetValue(nullptr); }
  String GetAsText() const override { return source_; }
  // The old rows and name go first, so a name that does not open leaves nothing stale. An object
  // that opens but is no table is a wrong type; a failed open or copy is told with its result.
  GPMessage SetAsText(StringView text) override {
    Empty();
    if (text.empty()) return {};
    ComPtr<IUnknown> object;
    HRESULT result = OpenByName(text, &object);
    if (SUCCEEDED(result)) {
      const auto table = As<ITable>(object);
      if (!table) return Unreadable(text);
      result = CopyToRecordSet(*table, {}, &rows_);
    }
    if (FAILED(result)) return NotAvailable(DataType()->DisplayName(), text, result);
    source_ = text;
    return {};
  }

  // The rows are copied into a local first, so a failed copy leaves this value's rows and name as
  // they were.
  HRESULT Assign(IClone* source) override {
    const auto other = As<IGPRecordSet>(source);
    if (!other) return E_INVALIDARG;
    ComPtr<ITable> copy;
    if (const auto rows = other->Value()) RETURN_IF_FAILED(CopyToRecordSet(*rows, {}, &copy));
    source_ = As<IGPValue>(source)->GetAsText();
    rows_ = std::move(copy);
    return TextValue::Assign(source);
  }

 private:
  ComPtr<ITable> rows_;
  String source_;
};

template <class Face>
void Register(const Guid& value_class, const Guid& type_class, TextForm<typename Face::Datum> form) {
  // The lambda holds copies of the ids and the form, so it does not depend on the references
  // passed to this call.
  RegisterHostClass(value_class,
                    [=] { return ComPtr<IUnknown>(MakeObject<Scalar<Face>>(value_class, type_class, form)); });
}

void RegisterRecordSet(const Guid& value_class, const Guid& type_class) {
  RegisterHostClass(value_class, [=] { return ComPtr<IUnknown>(MakeObject<RecordSet>(value_class, type_class)); });
}

}  // namespace

void RegisterScalarValues() {
  using namespace clsid;
  Register<IGPString>(kGPString, kGPStringType, {ParseText, PrintText});
  Register<IGPField>(kGPField, kGPFieldType, {ParseText, PrintText});
  Register<IGPLong>(kGPLong, kGPLongType, {ParseInt32, PrintNumber});
  Register<IGPDouble>(kGPDouble, kGPDoubleType, {ParseDouble, PrintNumber});
  Register<IGPBoolean>(kGPBoolean, kGPBooleanType, {ParseBoolean, PrintBoolean});
  // Register would make a plain Scalar, which gives no warnings about offsets and rounding, so
  // dates have their own factory.
  RegisterHostClass(kGPDate, [] {
    return ComPtr<IUnknown>(MakeObject<DateValue>(kGPDate, kGPDateType, TextForm<Date>{ParseDateText, PrintDate}));
  });
  Register<IGPLinearUnit>(kGPLinearUnit, kGPLinearUnitType, {ParseDistance, PrintDistance});
  Register<IGPSpatialReference>(kGPSpatialReference, kGPSpatialReferenceType, {ParseReference, PrintReference});
  RegisterHostClass<Password>(kGPPassword);
  // Record sets and feature sets share one class and differ only in their ids.
  RegisterRecordSet(kGPRecordSet, kGPRecordSetType);
  RegisterRecordSet(kGPFeatureSet, kGPFeatureSetType);
}

}  // namespace trellion
