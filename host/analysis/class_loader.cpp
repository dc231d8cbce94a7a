#include "host/analysis/class_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/analysis/row_locator.h"
#include "host/api/linear_units.h"
#include "host/api/network_context.h"
#include "platform/date.h"
#include "platform/format.h"

namespace trellion {
namespace {

/// How one field of the class is filled.
struct Column {
  std::int32_t target = kNoField;
  std::vector<std::int32_t> inputs = {};  ///< The first that has a value holds.
  Variant fallback = {};
};

/// Text files have no nulls, only empty cells.
bool IsGiven(const Variant& value) { return value.HasValue() && !(value.IsText() && value.Text().empty()); }

/// An empty text is a value of a field of texts, which a copy keeps too; of any other field it is none.
bool GivesValue(const Variant& value, const FieldDef& field) {
  return field.type == FieldType::Text ? value.HasValue() : IsGiven(value);
}

Variant CutToFit(const Variant& value, const FieldDef& field) {
  auto length = static_cast<std::size_t>(field.length);
  if (field.type != FieldType::Text || length == 0 || value.Text().size() <= length) return value;
  const bool splits_a_pair = (value.Text()[length] & 0xFC00) == 0xDC00;
  return value.Text().substr(0, splits_a_pair ? length - 1 : length);
}

/// The text of an integer that a field of doubles holds as another, as it may one beyond 2^53: "9007199254740992"
/// for "9007199254740993". Empty for any other value.
String RoundedInteger(const Variant& value, const FieldDef& field) {
  if (field.type != FieldType::Double || !value.IsText()) return {};
  const std::string text = ToUtf8(Trim(value.Text()));
  const bool negative = text.starts_with('-');
  std::string_view digits = text;
  if (negative || text.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::ranges::all_of(digits, [](char each) { return each >= '0' && each <= '9'; })) return {};
  const std::optional<double> number = value.ToDouble();
  if (!number || !std::isfinite(*number)) return {};
  char held[400];
  std::snprintf(held, sizeof held, "%.0f", *number);
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
  return std::string(negative ? "-" : "") + std::string(digits) == held ? String() : FromUtf8(held);
}

/// "+05:45" for an offset of 345 minutes ahead of UTC.
String OffsetText(int minutes) {
  return Format(u"%s%02d:%02d", minutes < 0 ? u"-" : u"+", std::abs(minutes) / 60, std::abs(minutes) % 60);
}

class LoadRun {
 public:
  LoadRun(const ClassDefinition& target, ITable& table, const FieldDefs& input, const LoadOptions& options)
      : target_(target), input_(input), options_(options), buffer_(table.CreateRowBuffer()) {
    if (!options.locator || !target.IsLocationClass()) return;
    std::optional<double> offset;
    if (options.snap_offset)
      offset = ConvertLength(options.snap_offset->value, options.snap_offset->units, LinearUnits::Meters);
    locator_.emplace(*options.locator, table, offset);
  }

  HRESULT Prepare(ITable& table) {
    for (const FieldMapping& mapping : options_.mappings) RETURN_IF_FAILED(AddMapping(mapping));
    if (const auto& names = options_.location_fields) {
      RETURN_IF_FAILED(FindInput(names->source_id, &given_location_.source_id));
      RETURN_IF_FAILED(FindInput(names->source_oid, &given_location_.source_oid));
      RETURN_IF_FAILED(FindInput(names->position, &given_location_.position));
      RETURN_IF_FAILED(FindInput(names->side, &given_location_.side));
      RETURN_IF_FAILED(FindInput(names->ranges, &given_ranges_));
    }
    return table.OpenInsertCursor(&inserts_);
  }

  HRESULT Add(const IRow& row) {
    const HRESULT added = AddRows(row);
    if (SUCCEEDED(added)) return CheckLimit();
    return Failure(added, Concat(u"Row ", ToString(row.Id()), u" cannot be loaded into ", target_.name, u". ",
                                 DescribeFailure(added)));
  }

  HRESULT Finish(LoadCounts* counts) {
    RETURN_IF_FAILED(inserts_->Flush());
    return Return(counts, counts_);
  }

 private:
  HRESULT FindInput(const String& name, std::int32_t* index) const {
    *index = name.empty() ? kNoField : input_.Find(name);
    if (name.empty() || *index != kNoField) return S_OK;
    return Failure(E_INVALIDARG, Concat(u"The input has no field \"", name, u"\". Correct the field mappings."));
  }

  HRESULT AddMapping(const FieldMapping& mapping) {
    const FieldDefs& fields = buffer_->Fields();
    const std::int32_t target = fields.Find(mapping.field);
    if (target == kNoField)
      return Failure(E_INVALIDARG,
                     Concat(target_.name, u" has no field \"", mapping.field, u"\". Correct the field mappings."));
    std::int32_t input = kNoField;
    RETURN_IF_FAILED(FindInput(mapping.input_field, &input));
    if (fields[target].type == FieldType::Geometry) return S_OK;

    auto column = std::ranges::find(columns_, target, &Column::target);
    if (column == columns_.end()) column = columns_.insert(column, {target, {}, buffer_->Value(target)});
    if (input != kNoField) column->inputs.insert(column->inputs.begin(), input);
    if (!IsGiven(mapping.default_value)) return S_OK;
    if (const HRESULT whole = CheckWholeNumber(fields[target], mapping.default_value); FAILED(whole))
      return Failure(whole, Concat(DescribeFailure(whole), u" Correct the field mappings."));
    const Variant value = DefaultTime(fields[target], mapping.default_value);
    RETURN_IF_FAILED(buffer_->SetValue(target, CutToFit(value, fields[target])));
    column->fallback = buffer_->Value(target);
    return S_OK;
  }

  /// A time's offset from UTC, which a field of dates holds no room for, and a fraction of a millisecond, which it
  /// would cut off: the time of day is kept, to the nearest millisecond, and either is told, as a tool's time is.
  Variant DefaultTime(const FieldDef& field, const Variant& value) {
    if (field.type != FieldType::Date || !value.IsText()) return value;
    const std::optional<IsoFields> read = ReadIsoFields(value.Text());
    if (!read) return value;
    if (read->offset) {
      counts_.changed.push_back(
          Format(u"The default time of \"%s\" in the field mappings is given at UTC%s, and was read "
                 u"as the time of day it gives, without the offset.",
                 field.name, OffsetText(*read->offset)));
    }
    // As a date, so that the store has no more to tell of it.
    if (!read->finer_than_millisecond) return value.ToDate() ? Variant(*value.ToDate()) : value;
    const std::optional<Date> nearest = NearestMillisecond(*read);
    if (!nearest) return value;
    counts_.changed.push_back(
        Format(u"The default time of \"%s\" in the field mappings, %s, is given to a fraction "
               u"of a millisecond, and was read to the nearest one, as %s.",
               field.name, Trim(value.Text()), ToIsoText(*nearest)));
    return *nearest;
  }

  /// One row, or one for each point of a multipoint.
  HRESULT AddRows(const IRow& row) {
    RETURN_IF_FAILED(CopyValues(row));
    const ComPtr<IGeometry> geometry = takes_shapes_ ? row.Geometry() : nullptr;
    if (!geometry || geometry->Coordinates().type != GeometryType::Multipoint || geometry->Coordinates().IsEmpty())
      return Insert(row, geometry && !geometry->Coordinates().IsEmpty() ? geometry.Get() : nullptr);

    const Shape& multipoint = geometry->Coordinates();
    for (const Coordinate& point : multipoint.points)
      RETURN_IF_FAILED(
          Insert(row, MakeGeometry(PointShape(point, multipoint.has_z), geometry->SpatialReference()).Get()));
    return S_OK;
  }

  HRESULT CopyValues(const IRow& row) {
    for (const Column& column : columns_) {
      if (column.inputs.empty()) continue;
      const FieldDef& field = buffer_->Fields()[column.target];
      const auto input =
          std::ranges::find_if(column.inputs, [&](std::int32_t each) { return GivesValue(row.Value(each), field); });
      const Variant& value = input == column.inputs.end() ? column.fallback : row.Value(*input);
      // A row would round a real given to a field of integers, where a copy refuses it.
      RETURN_IF_FAILED(CheckWholeNumber(field, value));
      Variant fitted = CutToFit(value, field);
      if (input != column.inputs.end() && fitted.IsText() && fitted.Text().size() < value.Text().size())
        NoteCut(field, row.Id());
      // Told by the row given, so the buffer takes the double, which it has nothing to tell of.
      if (input != column.inputs.end() && !RoundedInteger(value, field).empty()) {
        NoteRoundedInteger(field, value, row.Id());
        fitted = *value.ToDouble();
      }
      if (input != column.inputs.end()) ReadTimeOfRow(field, value, row.Id(), &fitted);
      if (input != column.inputs.end()) NoteNumberAsText(field, value, row.Id(), &fitted);
      RETURN_IF_FAILED(buffer_->SetValue(column.target, std::move(fitted)));
    }
    return S_OK;
  }

  /// A row's text of a time that gives an offset from UTC, or a fraction of a millisecond, is read as the time of day
  /// it gives, to the nearest millisecond, as a default of the field mappings is, and told once for each field, by the
  /// row given; the buffer takes the time, which it has nothing to tell of.
  void ReadTimeOfRow(const FieldDef& field, const Variant& value, ObjectId row, Variant* fitted) {
    if (field.type != FieldType::Date || !value.IsText()) return;
    const std::optional<IsoFields> read = ReadIsoFields(value.Text());
    if (!read || (!read->offset && !read->finer_than_millisecond)) return;
    const std::optional<Date> time = read->finer_than_millisecond ? NearestMillisecond(*read) : value.ToDate();
    if (!time) return;
    *fitted = *time;
    if (std::ranges::find(timed_fields_, field.name) != timed_fields_.end()) return;
    timed_fields_.push_back(field.name);
    StringArray beyond;
    if (read->offset) beyond.push_back(Concat(u"at UTC", OffsetText(*read->offset)));
    if (read->finer_than_millisecond) beyond.emplace_back(u"to a fraction of a millisecond");
    counts_.changed.push_back(Format(u"Row %d: the time of \"%s\", %s, is given %s, and was read as %s.", row,
                                     field.name, Trim(value.Text()), Join(beyond, u" and "), ToIsoText(*time)));
  }

  /// Once for each field, as the reading of a file tells that the field of such integers is read as text.
  void NoteRoundedInteger(const FieldDef& field, const Variant& value, ObjectId row) {
    if (std::ranges::find(rounded_fields_, field.name) != rounded_fields_.end()) return;
    const String held = RoundedInteger(value, field);
    if (held.empty()) return;
    rounded_fields_.push_back(field.name);
    counts_.changed.push_back(
        Format(u"Row %d: the value of \"%s\", %s, lies beyond 2^53, where double-precision "
               u"numbers do not hold every integer, and was stored as %s.",
               row, field.name, Trim(value.Text()), held));
  }

  /// A number that is not finite, as GeoJSON may give, becomes a text such as "nan" in a field of texts: told once for
  /// each field and text, by the row given; the buffer takes the text, which it has nothing to tell of.
  void NoteNumberAsText(const FieldDef& field, const Variant& value, ObjectId row, Variant* fitted) {
    if (field.type != FieldType::Text || (value.Type() != VT_R8 && value.Type() != VT_R4)) return;
    const double real = value.ToDouble().value_or(0);
    if (std::isfinite(real)) return;
    *fitted = value.ToText();
    const String seen = Concat(field.name, u"\n", fitted->Text());
    if (std::ranges::find(texts_of_numbers_, seen) != texts_of_numbers_.end()) return;
    texts_of_numbers_.push_back(seen);
    const StringView number = std::isnan(real) ? u"NaN" : real > 0 ? u"Infinity" : u"-Infinity";
    counts_.changed.push_back(Format(u"Row %d: the value of \"%s\" is the number %s, not a text, and was stored as the "
                                     u"text \"%s\".",
                                     row, field.name, number, fitted->Text()));
  }

  void NoteCut(const FieldDef& field, ObjectId row) {
    auto cut = std::ranges::find(counts_.cut, field.name, &CutTexts::field);
    if (cut == counts_.cut.end()) cut = counts_.cut.insert(cut, {field.name, field.length, row, 0});
    ++cut->count;
  }

  HRESULT Insert(const IRow& row, IGeometry* geometry) {
    if (takes_shapes_) RETURN_IF_FAILED(buffer_->SetGeometry(geometry));
    const HRESULT located = locator_ ? Locate(row) : S_OK;
    RETURN_IF_FAILED(located);
    ++counts_.read;
    if (located == S_OK) {
      ++counts_.located;
    } else {
      counts_.unlocated.push_back({row.Id(), name_ == kNoField ? String() : buffer_->Text(name_)});
    }
    return inserts_->Insert(*buffer_);
  }

  HRESULT Locate(const IRow& row) {
    if (!holds_points_) {
      if (row.IsNull(given_ranges_)) return locator_->Search(*buffer_);
      const std::optional<LocationRanges> ranges = RangesOf(row.Value(given_ranges_));
      if (!ranges) return Failure(E_INVALIDARG, u"Its location ranges are damaged. Run CalculateLocations again.");
      return locator_->Place(*buffer_, *ranges);
    }
    if (const std::optional<NetworkLocation> location = given_location_.Read(row))
      return locator_->Place(*buffer_, *location);
    return locator_->Search(*buffer_, BearingOf(row));
  }

  std::optional<Bearing> BearingOf(const IRow& row) const {
    const std::optional<double> degrees = options_.default_bearing_tolerance ? row.Number(bearing_) : std::nullopt;
    if (!degrees) return std::nullopt;
    return Bearing{*degrees, row.Number(bearing_tolerance_).value_or(*options_.default_bearing_tolerance)};
  }

  HRESULT CheckLimit() const {
    const bool counts_ranges = locator_ && !holds_points_;
    const std::int64_t count = counts_ranges ? static_cast<std::int64_t>(locator_->RangeCount()) : counts_.read;
    if (!options_.limit || count <= *options_.limit) return S_OK;
    return Failure(E_FAIL,
                   Concat(target_.name, counts_ranges ? u" may cover no more than " : u" may hold no more than ",
                          ToString(*options_.limit), counts_ranges ? u" network features." : u" rows."));
  }

  const ClassDefinition& target_;
  const FieldDefs& input_;
  const LoadOptions& options_;
  const ComPtr<IRowBuffer> buffer_;
  const bool takes_shapes_ = target_.ShapeType() != GeometryType::None && target_.IsMappable(u"Shape");
  const bool holds_points_ = target_.HasLocationFields();
  const std::int32_t bearing_ = input_.Find(u"Bearing");
  const std::int32_t name_ = buffer_->Fields().Find(u"Name");
  const std::int32_t bearing_tolerance_ = input_.Find(u"BearingTol");
  std::vector<Column> columns_;
  StringArray rounded_fields_;
  StringArray timed_fields_;
  StringArray texts_of_numbers_;  ///< Each a field's name and a text, such as "nan", told of once.
  LocationColumns given_location_;
  std::int32_t given_ranges_ = kNoField;
  std::optional<RowLocator> locator_;
  ComPtr<IInsertCursor> inserts_;
  LoadCounts counts_;
};

}  // namespace

HRESULT ClassLoader::Load(INetworkContext& context, StringView class_name, ICursor& rows, const LoadOptions& options,
                          ITrackCancel* cancel, LoadCounts* counts) {
  ClassDefinition target;
  RETURN_IF_FAILED(context.FindClassDefinition(class_name, &target));
  if (!target.is_input) return Failure(E_INVALIDARG, Concat(target.name, u" holds results, and takes no input."));
  ComPtr<ITable> table;
  RETURN_IF_FAILED(context.OpenClass(target.name, &table));
  context.DiscardResult();

  const FieldDefs input = rows.Fields();
  LoadRun run(target, *table, input, options);
  RETURN_IF_FAILED(run.Prepare(*table));
  ProgressScope progress(cancel, Concat(u"Loading ", target.name), options.expected_rows);
  RETURN_IF_FAILED(ForEachRow(rows, [&](const IRow& row) {
    RETURN_IF_FAILED(progress.Step());
    return run.Add(row);
  }));
  return run.Finish(counts);
}

}  // namespace trellion
