#include "host/geodatabase/field_values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/api/tables.h"
#include "host/api/workspaces.h"
#include "host/geodatabase/batch_writer.h"
#include "host/geodatabase/names.h"
#include "host/geometry/wkb.h"
#include "platform/date.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

// A GeoPackage geometry is "GP", a version, flags, the spatial reference's number, an optional envelope, and WKB.
constexpr std::string_view kGeometryMagic("GP\0", 3);
constexpr char kLittleEndianWithoutEnvelope = 1;
constexpr std::size_t kGeometryHeaderBytes = 8;
constexpr std::array<std::size_t, 5> kEnvelopeBytes = {0, 32, 48, 48, 64};

std::optional<Shape> DecodeShape(std::string_view bytes) {
  if (bytes.size() < kGeometryHeaderBytes || !bytes.starts_with(kGeometryMagic)) return std::nullopt;
  const std::size_t envelope = (static_cast<unsigned char>(bytes[kGeometryMagic.size()]) >> 1) & 7;
  if (envelope >= kEnvelopeBytes.size()) return std::nullopt;
  return FromWkb(bytes.substr(std::min(bytes.size(), kGeometryHeaderBytes + kEnvelopeBytes[envelope])));
}

std::string DateText(Date date) {
  const SystemTime time = CalendarTime(date).value_or(SystemTime());
  std::array<char, 96> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", time.year, time.month, time.day,
                time.hour, time.minute, time.second, time.millisecond);
  return text.data();
}

/// An ordinate of a point of a shape, counted from 0.
struct Ordinate {
  StringView name;
  std::size_t point = 0;
  double value = 0;
};

/// The first ordinate that a field of this layout keeps and that is not a finite number. A measure that is not a
/// number stands for none.
std::optional<Ordinate> FindNonFiniteOrdinate(const Shape& shape, bool has_z, bool has_m) {
  for (std::size_t i = 0; i < shape.points.size(); ++i) {
    const Coordinate& point = shape.points[i];
    if (!std::isfinite(point.x)) return Ordinate{u"x", i, point.x};
    if (!std::isfinite(point.y)) return Ordinate{u"y", i, point.y};
    if (has_z && !std::isfinite(point.z)) return Ordinate{u"z", i, point.z};
    if (has_m && std::isinf(point.m)) return Ordinate{u"m", i, point.m};
  }
  return std::nullopt;
}

/// Which of the length and area that a geodatabase keeps for a shape of finite coordinates is infinite, if either.
std::optional<StringView> InfiniteMeasure(const Shape& shape) {
  if (shape.type != GeometryType::Polyline && shape.type != GeometryType::Polygon) return std::nullopt;
  if (!std::isfinite(LengthOf(shape))) return u"length";
  if (shape.type == GeometryType::Polygon && !std::isfinite(AreaOf(shape))) return u"area";
  return std::nullopt;
}

/// The first part, counted from 0, of a line with a single point or a ring with fewer than three points besides the
/// one that closes it, which encloses nothing.
std::optional<std::size_t> ThinPart(const Shape& shape) {
  const bool is_polygon = shape.type == GeometryType::Polygon;
  if (!is_polygon && shape.type != GeometryType::Polyline) return std::nullopt;
  for (std::size_t part = 0; part < shape.PartCount(); ++part) {
    const std::span<const Coordinate> points = shape.Part(part);
    if (points.empty()) continue;
    const bool closed = points.front().x == points.back().x && points.front().y == points.back().y;
    const std::size_t needed = is_polygon ? (closed ? 4 : 3) : 2;
    if (points.size() < needed) return part;
  }
  return std::nullopt;
}

/// What a store keeps otherwise of a value given to a field of numbers.
enum class StoredAs {
  kNull,          ///< Not a number, which SQLite stores as null.
  kZero,          ///< -0, which SQLite stores as 0 in a column of reals.
  kSingle,        ///< A number that a field of single-precision numbers holds otherwise.
  kOtherInteger,  ///< An integer beyond 2^53 that a field of doubles holds as another.
  kOtherTime,     ///< A time's text that gives more than a field of dates keeps.
  kText,          ///< A number that is not finite, which a field of texts holds as a text such as "nan".
};

/// The values of one field that a store kept otherwise, of one kind.
struct NotANumbers {
  String table;
  String field;
  StoredAs kind = StoredAs::kNull;
  /// Of a number kept as another, the first one given and as it is stored.
  String given;
  String stored;
  String first_row;
  std::int64_t count = 0;
  std::optional<ObjectId> first_id;
  /// The file written from the table, which the warning tells of where it is known, and what it is.
  String file;
  StringView holder;
};

/// Of all stores, since more than one thread may write rows.
struct NotANumberNotes {
  std::mutex lock;
  std::vector<NotANumbers> fields;  ///< In the order in which they were first given one.
};

NotANumberNotes& TheNotANumberNotes() {
  static NotANumberNotes* const kept = new NotANumberNotes;
  return *kept;
}

}  // namespace

namespace {

/// What the text of a time gives beyond what a field of dates keeps, as "at UTC+01:00 and to a fraction of a
/// millisecond", in the words in which a file's time is told.
String TimeBeyondField(StringView text) {
  const std::optional<IsoFields> read = ReadIsoFields(text);
  if (!read) return {};
  StringArray beyond;
  if (const std::optional<int> minutes = read->offset) {
    beyond.push_back(
        Format(u"at UTC%s%02d:%02d", *minutes < 0 ? u"-" : u"+", std::abs(*minutes) / 60, std::abs(*minutes) % 60));
  }
  if (read->finer_than_millisecond) beyond.emplace_back(u"to a fraction of a millisecond");
  return Join(beyond, u" and ");
}

bool IsZeroText(StringView stored) { return stored == u"0" || stored == u"-0"; }

void NoteStoredOtherwise(StringView field, const RowName& row, StoredAs kind, String given = {}, String stored = {}) {
  NotANumberNotes& notes = TheNotANumberNotes();
  const std::lock_guard hold(notes.lock);
  const auto known = std::ranges::find_if(notes.fields, [&](const NotANumbers& noted) {
    return noted.table == row.table && EqualsIgnoringCase(noted.field, field) && noted.kind == kind &&
           (kind != StoredAs::kOtherTime || TimeBeyondField(noted.given) == TimeBeyondField(given)) &&
           // A number held as 0 is told apart from one rounded, so that the count of the others is true of each.
           (kind != StoredAs::kSingle || IsZeroText(noted.stored) == IsZeroText(stored)) &&
           (kind != StoredAs::kText || noted.stored == stored);
  });
  if (known != notes.fields.end()) {
    ++known->count;
    return;
  }
  notes.fields.push_back(
      {String(row.table), String(field), kind, std::move(given), std::move(stored), row.Text(), 1, row.id});
}

/// The integer, in digits, that a double holds of `value`, an integer beyond 2^53 given as digits or as a 64-bit
/// integer, where that is another; else empty.
String OtherIntegerHeld(const Variant& value, double held) {
  std::string given;
  if (value.IsInteger()) {
    given = std::to_string(value.ToInt64().value_or(0));
  } else if (value.IsText()) {
    given = ToUtf8(Trim(value.Text()));
    const bool has_sign = given.starts_with('-') || given.starts_with('+');
    const std::string_view digits = std::string_view(given).substr(has_sign ? 1 : 0);
    if (digits.empty() || !std::ranges::all_of(digits, [](char each) { return each >= '0' && each <= '9'; }))
      return {};
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    given = (given.starts_with('-') ? "-" : "") + std::string(digits.substr(first));
  } else {
    return {};
  }
  if (!std::isfinite(held)) return {};
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", held);
  if (given == digits || (given == "-0" && held == 0)) return {};
  return FromUtf8(digits);
}

/// A time's text may give more than a field of dates keeps: an offset from UTC, without which it is stored as the
/// time of day it gives, and a fraction of a millisecond, to the nearest one of which it is stored, where a plain read
/// would cut it off. Either is noted, as it is of a time given to a tool, and the time to be stored is given.
std::optional<Date> TimeOfText(const FieldDef& field, StringView text, const RowName& row) {
  const std::optional<IsoFields> read = ReadIsoFields(text);
  if (!read || (!read->offset && !read->finer_than_millisecond)) return std::nullopt;
  const std::optional<Date> stored =
      read->finer_than_millisecond ? NearestMillisecond(*read) : Variant(String(text)).ToDate();
  if (!stored) return std::nullopt;
  NoteStoredOtherwise(field.name, row, StoredAs::kOtherTime, String(Trim(text)), ToIsoText(*stored));
  return stored;
}

}  // namespace

void NoteNotANumber(StringView field, const RowName& row) { NoteStoredOtherwise(field, row, StoredAs::kNull); }

void NoteMinusZero(StringView field, const RowName& row) { NoteStoredOtherwise(field, row, StoredAs::kZero); }

void TellNotANumbersOfFile(StringView table, StringView path) {
  NotANumberNotes& notes = TheNotANumberNotes();
  const std::lock_guard hold(notes.lock);
  for (NotANumbers& noted : notes.fields) {
    if (noted.table != table || !noted.file.empty()) continue;
    noted.file = String(path);
    noted.holder = HasExtension(path, u"shp") ? u"a shapefile" : u"a dBASE table";
  }
}

void NoteIfNotANumber(const FieldDef& field, const Variant& value, const RowName& row) {
  if (field.type != FieldType::Double && field.type != FieldType::Float) return;
  if (!value.HasValue()) return;
  const double real = value.ToDouble().value_or(0);
  if (std::isnan(real)) NoteNotANumber(field.name, row);
  if (real == 0 && std::signbit(real)) NoteMinusZero(field.name, row);
}

StringArray TakeNotANumberWarnings() {
  NotANumberNotes& notes = TheNotANumberNotes();
  const std::lock_guard hold(notes.lock);
  StringArray warnings;
  for (const NotANumbers& noted : std::exchange(notes.fields, {})) {
    const String record = noted.first_id ? Format(u"Record %d of \"%s\"", *noted.first_id + 1, noted.file)
                                         : Format(u"A record of \"%s\"", noted.file);
    String warning;
    switch (noted.kind) {
      case StoredAs::kSingle:
        warning = noted.file.empty()
                      ? Format(u"%s: the value of \"%s\" is %s, which its field of single-precision numbers cannot "
                               u"keep, so it was stored as %s.",
                               noted.first_row, noted.field, noted.given, noted.stored)
                      : Format(u"%s: the value of \"%s\" is %s, and was written as %s.", record, noted.field,
                               noted.given, noted.stored);
        break;
      case StoredAs::kOtherInteger:
        warning = Format(u"%s: %s", noted.file.empty() ? noted.first_row : record,
                         OtherIntegerNote(noted.field, noted.given, noted.stored, !noted.file.empty()));
        break;
      case StoredAs::kOtherTime:
        warning = noted.file.empty()
                      ? Format(
                            u"%s: the time of \"%s\", %s, is given %s, which its field of dates cannot keep, so "
                            u"it was stored as %s.",
                            noted.first_row, noted.field, noted.given, TimeBeyondField(noted.given), noted.stored)
                      : Format(u"%s: the time of \"%s\", %s, is given %s, and was written as %s.", record, noted.field,
                               noted.given, TimeBeyondField(noted.given), noted.stored);
        break;
      case StoredAs::kText:
        warning = Format(u"%s: the value of \"%s\" is the number %s, not a text, and was %s as the text \"%s\".",
                         noted.file.empty() ? noted.first_row : record, noted.field, noted.given,
                         noted.file.empty() ? u"stored" : u"written", noted.stored);
        break;
      case StoredAs::kZero:
        warning =
            noted.file.empty()
                ? Format(u"%s: the value of \"%s\" is -0, which a geodatabase cannot keep, so it was stored as 0.",
                         noted.first_row, noted.field)
                : Format(u"%s: the value of \"%s\" is -0, and was written as 0.", record, noted.field);
        break;
      case StoredAs::kNull:
        warning = noted.file.empty()
                      ? Format(u"%s: the value of \"%s\" is not a number, which a geodatabase cannot keep, so it was "
                               u"stored as null.",
                               noted.first_row, noted.field)
                      : Format(u"%s: the value of \"%s\" is not a number, which %s cannot hold, and was left out.",
                               record, noted.field, noted.holder);
        break;
    }
    const bool rounded = noted.kind == StoredAs::kSingle && !IsZeroText(noted.stored);
    const StringView done = noted.file.empty() ? u"stored" : u"written";
    if (rounded && noted.count == 2)
      warning += Format(u" One more of the field was %s as the nearest single-precision number.", done);
    if (rounded && noted.count > 2) {
      warning +=
          Format(u" %d more of the field were %s as the nearest single-precision numbers.", noted.count - 1, done);
    }
    if (!rounded && noted.count == 2) warning += u" So was one more of the field.";
    if (!rounded && noted.count > 2) warning += Format(u" So were %d more of the field.", noted.count - 1);
    warnings.push_back(std::move(warning));
  }
  return warnings;
}

HRESULT CheckShapeRead(const Shape& shape) {
  // A number beyond the range of doubles is read as infinite, which no store keeps as a coordinate.
  if (!HasFiniteCoordinates(shape)) {
    return Failure(E_FAIL,
                   u"Its shape has a coordinate that is not a finite number, such as one beyond the range of "
                   u"double-precision numbers. Correct the coordinate.");
  }
  if (const std::optional<StringView> measure = InfiniteMeasure(shape)) {
    return Failure(E_FAIL, Format(u"Its shape is so large that its %s is beyond the range of double-precision numbers. "
                                  u"Correct the coordinates.",
                                  *measure));
  }
  const std::optional<std::size_t> thin = ThinPart(shape);
  if (!thin) return S_OK;
  if (shape.type == GeometryType::Polyline) {
    return Failure(E_FAIL, Format(u"Its shape is a line of a single point in part %s, and a line needs two. Add a "
                                  u"point to the part, or remove it.",
                                  *thin + 1));
  }
  return Failure(E_FAIL, Format(u"Its shape is a polygon whose ring %s has fewer than three points besides the one "
                                u"that closes it, and so encloses nothing. Add points to the ring, or remove it.",
                                *thin + 1));
}

String TableNameForMessages(const ITable& table) {
  const ComPtr<IFeatureDataset> home = table.FeatureDataset();
  if (!home) return table.Name();
  const ComPtr<IWorkspace> workspace = home->Workspace();
  std::string note;
  const HRESULT noted = workspace ? workspace->ReadDocument(kAnalysisHomeDocument, home->Name(), &note) : S_FALSE;
  // A note that cannot be read leaves the name as it is stored, which still finds the class.
  if (FAILED(noted)) ClearErrorInfo();
  return ClassNameForMessages(home->Name(), table.Name(), noted == S_OK, noted == S_OK ? note : std::string());
}

HRESULT CheckAppendedShapes(StringView source, GeometryType given, StringView target, GeometryType held) {
  if (given == held || given == GeometryType::None || held == GeometryType::None) return S_OK;
  if (given == GeometryType::Point && held == GeometryType::Multipoint) return S_OK;
  return Failure(DISP_E_TYPEMISMATCH,
                 Format(u"Cannot append the %ss of \"%s\" to \"%s\", which holds %ss. Append them to a class of %ss, "
                        u"or copy them to a new one.",
                        GeometryTypeName(given), source, target, GeometryTypeName(held), GeometryTypeName(given)));
}

String RowName::Text() const {
  if (table.empty()) return u"A row";
  return id ? Format(u"Row %d of \"%s\"", *id, table) : Format(u"A new row of \"%s\"", table);
}

String DimensionsLeftOut(StringView source, const GeometryDef& given, StringView target, bool keeps_z, bool keeps_m) {
  StringArray lost;
  if (given.has_z && !keeps_z) lost.push_back(u"heights (z)");
  if (given.has_m && !keeps_m) lost.push_back(u"measures (m)");
  if (lost.empty()) return {};
  return Format(u"The shapes of \"%s\" have %s, which \"%s\" does not keep, so they were left out.", source,
                Join(lost, u" and "), target);
}

String AppendedWithoutReference(StringView source, const ISpatialReference* given, StringView target,
                                const ISpatialReference* held) {
  if (!given == !held) return {};
  const ISpatialReference& named = given ? *given : *held;
  const std::int32_t code = named.WellKnownId();
  const String system = Concat(named.Name(), code > 0 ? Format(u" (EPSG:%d)", code) : String());
  if (given) {
    return Format(
        u"\"%s\" has no coordinate system, so the shapes of \"%s\" are appended without theirs, %s, and "
        u"read back without one.",
        target, source, system);
  }
  return Format(
      u"The shapes of \"%s\" have no coordinate system, so they are appended to \"%s\" as they are, and "
      u"read back in its system, %s.",
      source, target, system);
}

bool ShapeFits(GeometryType type, const Shape& shape) {
  return shape.type == type && (shape.type != GeometryType::Point || shape.points.size() <= 1);
}

HRESULT CheckFiniteShape(const Shape& shape, bool has_z, bool has_m, StringView field, const RowName& row) {
  const std::optional<Ordinate> bad = FindNonFiniteOrdinate(shape, has_z, has_m);
  if (!bad) return S_OK;
  return Failure(
      DISP_E_TYPEMISMATCH,
      Format(u"%s has a shape whose %s at point %d is %s, which the field \"%s\" cannot keep: only a finite "
             u"number can. Correct the coordinate.",
             row.Text(), bad->name, bad->point + 1, std::isnan(bad->value) ? u"not a number" : u"infinite", field));
}

HRESULT CheckFiniteMeasure(StringView measure, double value, StringView field, const RowName& row) {
  if (std::isfinite(value)) return S_OK;
  return Failure(DISP_E_TYPEMISMATCH,
                 Format(u"%s has a shape so large that its %s, which the field \"%s\" keeps, is beyond the range of "
                        u"double-precision numbers. Correct the coordinates.",
                        row.Text(), measure, field));
}

namespace {

/// What a field of shapes was given that it does not take, as its refusal names it.
String GivenShape(const GeometryDef& def, const IGeometry* geometry) {
  if (!geometry) return u"a value that is not a shape";
  const Shape& shape = geometry->Coordinates();
  if (shape.type != def.type) return Format(u"a %s", GeometryTypeName(shape.type));
  if (!ShapeFits(def.type, shape)) return u"several points";
  if (FindNonFiniteOrdinate(shape, def.has_z, def.has_m)) return u"a shape whose coordinates are not all finite";
  return u"a shape in another coordinate system";
}

bool GeometryFits(const GeometryDef& def, const IGeometry* geometry) {
  if (!geometry) return false;
  const Shape& shape = geometry->Coordinates();
  if (!ShapeFits(def.type, shape) || FindNonFiniteOrdinate(shape, def.has_z, def.has_m)) return false;
  return !def.spatial_reference || SameSpatialReference(geometry->SpatialReference(), def.spatial_reference.Get());
}

HRESULT CoerceGeometry(const FieldDef& field, Variant& value, const RowName& row) {
  const GeometryDef& def = field.geometry;
  ComPtr<IGeometry> geometry = GeometryOf(value);
  if (geometry && geometry->Coordinates().IsEmpty()) return Return(&value, Variant::Null());

  RETURN_IF_FAILED(ProjectGeometry(geometry.Get(), def.spatial_reference.Get(), &geometry));
  if (geometry && geometry->Coordinates().type == GeometryType::Point && def.type == GeometryType::Multipoint) {
    Shape points = geometry->Coordinates();
    points.type = GeometryType::Multipoint;
    geometry = MakeGeometry(std::move(points), geometry->SpatialReference());
  }
  // A projection may also lead out of the range of finite numbers.
  if (geometry && ShapeFits(def.type, geometry->Coordinates()))
    RETURN_IF_FAILED(CheckFiniteShape(geometry->Coordinates(), def.has_z, def.has_m, field.name, row));
  if (GeometryFits(def, geometry.Get())) return Return(&value, geometry);
  return Failure(DISP_E_TYPEMISMATCH, Format(u"The field \"%s\" takes a %s, and was given %s.", field.name,
                                             GeometryTypeName(def.type), GivenShape(def, geometry.Get())));
}

Variant Converted(FieldType type, const Variant& value) {
  switch (type) {
    case FieldType::Short: {
      const std::optional<std::int32_t> number = value.ToInt32();
      return number && std::in_range<std::int16_t>(*number) ? Variant(static_cast<std::int16_t>(*number)) : Variant();
    }
    case FieldType::Float: {
      const std::optional<double> number = value.ToDouble();
      const bool overflows = number && IsBeyondSinglePrecision(*number);
      return number && !overflows ? Variant(static_cast<float>(*number)) : Variant();
    }
    case FieldType::Long:
    case FieldType::ObjectId:
      return value.ToInt32();
    case FieldType::Double:
      return value.ToDouble();
    case FieldType::Date:
      return value.ToDate();
    case FieldType::Text:
      return value.Type() == VT_UNKNOWN || value.IsArray() ? Variant() : Variant(value.ToText());
    case FieldType::Geometry:
    case FieldType::Blob:
      break;
  }
  return {};
}

/// A date that has no text of its own, being outside the years that fields hold.
HRESULT OutsideCalendar(const FieldDef& field, Date date) {
  const bool is_late = date > Date{};
  return Failure(DISP_E_OVERFLOW, Format(u"The time runs %s, the %s date that the field \"%s\" can hold.",
                                         is_late ? u"past 9999-12-31T23:59:59" : u"before 0001-01-01T00:00:00",
                                         is_late ? u"last" : u"first", field.name));
}

/// A blob, or a shape outside a field of shapes, which would convert to none: the user is told why it is refused.
HRESULT RefuseObject(const FieldDef& field, const Variant& value) {
  const StringView given = BlobBytes(value) ? u"a blob" : u"a shape";
  StringView becomes = u"a number";
  if (field.type == FieldType::Text) becomes = u"text";
  if (field.type == FieldType::Date) becomes = u"a date";
  if (field.type == FieldType::Blob) becomes = u"a blob";
  return Failure(DISP_E_TYPEMISMATCH,
                 Format(u"The value is %s, which does not fit the field \"%s\" (%s), since %s cannot become %s.", given,
                        field.name, FieldTypeName(field.type), given, becomes));
}

}  // namespace

Variant InitialValue(const FieldDef& field) {
  if (field.default_value.HasValue()) return field.default_value;
  if (field.nullable || field.type == FieldType::Geometry) return Variant::Null();
  if (field.type == FieldType::Blob) return BlobValue({});
  return field.type == FieldType::Text ? Variant(u"") : Converted(field.type, 0.0);
}

bool Fits(const FieldDef& field, const Variant& value) {
  if (value.IsNull()) return field.nullable || field.type == FieldType::Geometry;
  switch (field.type) {
    case FieldType::Short:
      return value.Type() == VT_I2;
    case FieldType::Long:
    case FieldType::ObjectId:
      return value.Type() == VT_I4;
    case FieldType::Float:
      return value.Type() == VT_R4;
    case FieldType::Double:
      return value.Type() == VT_R8;
    case FieldType::Date:
      return value.Type() == VT_DATE && CalendarTime(value.ToDate().value_or(Date()));
    case FieldType::Text:
      return value.IsText() && (field.length <= 0 || std::ssize(value.Text()) <= field.length);
    case FieldType::Geometry:
      return GeometryFits(field.geometry, GeometryOf(value).Get());
    case FieldType::Blob:
      return value.Object<IMemoryStream>() != nullptr;
  }
  return false;
}

StoredOtherwise HeldOtherwise(const FieldDef& field, const Variant& value, const Variant& converted) {
  const double stored = converted.ToDouble().value_or(0);
  if (field.type == FieldType::Float) {
    const double given = value.ToDouble().value_or(0);
    if (std::isfinite(given) && given != stored) return {ToString(given), ToString(stored)};
  }
  // The double of a text of digits may itself be another integer, which a single-precision number then holds.
  if (field.type != FieldType::Double && field.type != FieldType::Float) return {};
  String held = OtherIntegerHeld(value, stored);
  if (held.empty()) return {};
  return {value.IsText() ? String(Trim(value.Text())) : value.ToText(), std::move(held)};
}

String OtherIntegerNote(StringView field, StringView given, StringView held, bool written) {
  return Format(u"the value of \"%s\", %s, lies beyond 2^53, where double-precision numbers do not hold every "
                u"integer, and was %s as %s.",
                field, given, written ? u"written" : u"stored", held);
}

HRESULT Coerce(const FieldDef& field, Variant& value, const RowName& row) {
  if (Fits(field, value)) return S_OK;
  if (value.IsNull()) return Failure(E_INVALIDARG, Format(u"The field \"%s\" needs a value.", field.name));

  const bool is_blank = value.IsEmpty() ||
                        (value.IsText() && field.type != FieldType::Text && Trim(value.Text()).empty()) ||
                        (value.Type() == VT_UNKNOWN && !value.Object());
  if (is_blank) return Return(&value, field.nullable ? Variant::Null() : InitialValue(field));
  if (field.type == FieldType::Geometry) return CoerceGeometry(field, value, row);
  if (field.type == FieldType::Date && value.Type() == VT_DATE) return OutsideCalendar(field, *value.ToDate());
  if (field.type == FieldType::Date && value.IsText()) {
    if (const std::optional<Date> time = TimeOfText(field, value.Text(), row)) {
      value = *time;
      return Fits(field, value) ? S_OK : OutsideCalendar(field, *time);
    }
  }
  if (value.Type() == VT_UNKNOWN) return RefuseObject(field, value);

  Variant converted = Converted(field.type, value);
  if (converted.HasValue() && Fits(field, converted)) {
    // Such a number, as GeoJSON may give, would otherwise become the text "nan" or "inf" without a word.
    const bool is_real = value.Type() == VT_R8 || value.Type() == VT_R4;
    const double real = is_real ? value.ToDouble().value_or(0) : 0;
    if (field.type == FieldType::Text && !std::isfinite(real)) {
      const StringView given = std::isnan(real) ? u"NaN" : real > 0 ? u"Infinity" : u"-Infinity";
      NoteStoredOtherwise(field.name, row, StoredAs::kText, String(given), converted.Text());
    }
    const StoredOtherwise otherwise = HeldOtherwise(field, value, converted);
    if (!otherwise.stored.empty()) {
      NoteStoredOtherwise(field.name, row, field.type == FieldType::Float ? StoredAs::kSingle : StoredAs::kOtherInteger,
                          otherwise.given, otherwise.stored);
    }
    return Return(&value, std::move(converted));
  }
  if (converted.IsText()) {
    return Failure(DISP_E_OVERFLOW, Format(u"A text of %d characters is too long for the field \"%s\", which holds %d.",
                                           converted.Text().size(), field.name, field.length));
  }
  return Failure(DISP_E_TYPEMISMATCH, Format(u"The value \"%s\" does not fit the field \"%s\" (%s).", value.ToText(),
                                             field.name, FieldTypeName(field.type)));
}

template <class Parameters>
void BindShape(Parameters& statement, int parameter, const Shape& shape, ShapeLayout layout) {
  if (shape.IsEmpty()) return statement.Bind(parameter, nullptr);
  thread_local std::string bytes;
  bytes.assign(kGeometryMagic).push_back(kLittleEndianWithoutEnvelope);
  bytes.append(reinterpret_cast<const char*>(&layout.srs_id), sizeof layout.srs_id);
  AppendWkb(shape, {.always_multi = true, .has_z = layout.has_z, .has_m = layout.has_m}, bytes);
  statement.Bind(parameter, Blob{bytes});
}

template void BindShape(ValueRows&, int, const Shape&, ShapeLayout);

template <class Parameters>
void BindValue(Parameters& statement, int parameter, const FieldDef& field, const Variant& value, std::int32_t srs_id) {
  if (!value.HasValue()) return statement.Bind(parameter, nullptr);
  switch (field.type) {
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::ObjectId:
      return statement.Bind(parameter, value.ToInt64().value_or(0));
    case FieldType::Float:
    case FieldType::Double:
      return statement.Bind(parameter, value.ToDouble().value_or(0));
    case FieldType::Text:
      return statement.Bind(parameter, value.Text());
    case FieldType::Date:
      return statement.Bind(parameter, DateText(value.ToDate().value_or(Date())));
    case FieldType::Geometry:
      return BindShape(statement, parameter, GeometryOf(value)->Coordinates(),
                       {.has_z = field.geometry.has_z, .has_m = field.geometry.has_m, .srs_id = srs_id});
    case FieldType::Blob:
      return statement.Bind(parameter, Blob{value.Object<IMemoryStream>()->Bytes()});
  }
}

template void BindValue(Statement&, int, const FieldDef&, const Variant&, std::int32_t);
template void BindValue(ValueRows&, int, const FieldDef&, const Variant&, std::int32_t);

HRESULT ReadValue(const Statement& statement, int column, const FieldDef& field, Variant* value) {
  if (statement.IsNull(column)) return Return(value, Variant::Null());
  switch (field.type) {
    case FieldType::Short:
      return Return(value, static_cast<std::int16_t>(statement.Integer(column)));
    case FieldType::Long:
    case FieldType::ObjectId:
      return Return(value, static_cast<std::int32_t>(statement.Integer(column)));
    case FieldType::Float:
      return Return(value, static_cast<float>(statement.Real(column)));
    case FieldType::Double:
      return Return(value, statement.Real(column));
    case FieldType::Text:
      return Return(value, statement.Text(column));
    case FieldType::Blob:
      return Return(value, BlobValue(std::string(statement.Bytes(column))));
    case FieldType::Date:
      if (const std::optional<Date> date = ParseIsoDate(statement.Text(column))) return Return(value, *date);
      break;
    case FieldType::Geometry:
      if (std::optional<Shape> shape = DecodeShape(statement.Bytes(column))) {
        if (shape->IsEmpty()) return Return(value, Variant::Null());
        return Return(value, MakeGeometry(std::move(*shape), field.geometry.spatial_reference.Get()));
      }
      break;
  }
  return Failure(E_FAIL, Format(u"A stored value of the field \"%s\" is damaged.", field.name));
}

}  // namespace trellion::gdb
