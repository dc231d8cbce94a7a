#pragma once

#include <optional>
#include <utility>

#include "host/api/gp_parameters.h"
#include "host/api/keywords.h"
#include "src/resources/string_table.h"

// A tool declares its parameters as a table:
//
//     enum Parameter { kLayer, kCutoffs, kShape, kAppend, kOutput };
//
//     constexpr ParameterRow kParameters[] = {
//         Required(u"in_layer", text::kInputLayer, Type::AnalysisLayer),
//         Optional(u"cutoffs", text::kCutoffs, Type::Double).List().Default(u"5;10;15"),
//         Choice(u"line_shape", text::kLineShape, kLineShapeKeywords, u"NO_LINES").In(text::kOutputGeometry),
//         Switch(u"append", text::kAppend, {u"APPEND", u"CLEAR"}, true),
//         Derived(u"output_layer", text::kOutputLayer, Type::AnalysisLayer),
//     };

namespace trellion {

enum class Type {
  String,
  Password,
  Long,
  Double,
  Boolean,
  Date,
  LinearUnit,
  Field,
  SpatialReference,
  File,
  Folder,
  Workspace,
  FeatureDataset,
  Table,
  FeatureClass,
  NetworkDataset,
  TableView,
  FeatureLayer,
  NetworkDatasetLayer,
  RecordSet,
  FeatureSet,
  ValueTable,
  FieldMappings,
  AnalysisLayer,
  HierarchySettings,
};

/// The keywords of a row: written out, or taken from a `Keywords` table.
struct KeywordList : FixedList<StringView, kMaxKeywords> {
  using FixedList::FixedList;

  template <class T>
  constexpr KeywordList(const Keywords<T>& table) {
    for (const Keyword<T>& keyword : table) Add(keyword.text);
  }
};

/// One parameter. Each modifier gives a changed copy, so a row that tools share can be adapted by any of them.
struct ParameterRow {
  struct Column {
    Text title;
    Type type = Type::String;
  };

  StringView name;
  Text display_name;
  Type type = Type::String;
  ParameterKind kind = ParameterKind::Required;
  ParameterDirection direction = ParameterDirection::Input;
  StringView default_text{};
  std::optional<Text> category{};
  std::optional<Type> other_type{};
  bool is_list = false;
  bool enabled = true;
  FixedList<Column, 3> columns{};
  FixedList<StringView, 3> dependencies{};
  StringView environment{};

  KeywordList keywords{};
  std::optional<std::pair<double, double>> range{};
  FixedList<StringView, 3> extensions{};
  FixedList<GeometryType, 4> geometry_types{};
  FixedList<FieldType, 9> field_types{};
  bool geodatabase_only = false;

  template <class Member, class Value>
  constexpr ParameterRow With(Member ParameterRow::*member, const Value& value) const {
    ParameterRow row = *this;
    row.*member = Member(value);
    return row;
  }

  constexpr ParameterRow Named(StringView text) const { return With(&ParameterRow::name, text); }
  constexpr ParameterRow Titled(Text text) const { return With(&ParameterRow::display_name, text); }
  constexpr ParameterRow AsRequired() const { return With(&ParameterRow::kind, ParameterKind::Required); }
  /// An output that the user names.
  constexpr ParameterRow Output() const { return With(&ParameterRow::direction, ParameterDirection::Output); }
  /// In the value's text form.
  constexpr ParameterRow Default(StringView text) const { return With(&ParameterRow::default_text, text); }
  constexpr ParameterRow In(Text text) const { return With(&ParameterRow::category, text); }
  /// A second type that the parameter takes.
  constexpr ParameterRow Or(Type second) const { return With(&ParameterRow::other_type, second); }
  /// A multivalue of the row's type.
  constexpr ParameterRow List() const { return With(&ParameterRow::is_list, true); }
  constexpr ParameterRow Disabled() const { return With(&ParameterRow::enabled, false); }
  /// Of a value table.
  constexpr ParameterRow Columns(FixedList<Column, 3> list) const { return With(&ParameterRow::columns, list); }
  constexpr ParameterRow DependsOn(FixedList<StringView, 3> names) const {
    return With(&ParameterRow::dependencies, names);
  }
  /// The environment setting that supplies the default.
  constexpr ParameterRow FromEnvironment(StringView setting) const { return With(&ParameterRow::environment, setting); }

  constexpr ParameterRow OneOf(KeywordList list) const { return With(&ParameterRow::keywords, list); }
  constexpr ParameterRow Between(double least, double most) const {
    return With(&ParameterRow::range, std::pair(least, most));
  }
  constexpr ParameterRow Extensions(FixedList<StringView, 3> list) const {
    return With(&ParameterRow::extensions, list);
  }
  constexpr ParameterRow Shapes(FixedList<GeometryType, 4> list) const {
    return With(&ParameterRow::geometry_types, list);
  }
  constexpr ParameterRow FieldTypes(FixedList<FieldType, 9> list) const {
    return With(&ParameterRow::field_types, list);
  }
  constexpr ParameterRow GeodatabaseOnly() const { return With(&ParameterRow::geodatabase_only, true); }
};

constexpr ParameterRow Required(StringView name, Text display_name, Type type) { return {name, display_name, type}; }

constexpr ParameterRow Optional(StringView name, Text display_name, Type type) {
  return {name, display_name, type, ParameterKind::Optional};
}

/// An output that the tool fills in.
constexpr ParameterRow Derived(StringView name, Text display_name, Type type) {
  return {name, display_name, type, ParameterKind::Derived, ParameterDirection::Output};
}

/// An optional keyword.
constexpr ParameterRow Choice(StringView name, Text display_name, KeywordList keywords, StringView preset) {
  return Optional(name, display_name, Type::String).OneOf(keywords).Default(preset);
}

/// An optional boolean with its keywords for true and for false; without `preset` it starts empty.
constexpr ParameterRow Switch(StringView name, Text display_name, std::pair<StringView, StringView> keywords,
                              std::optional<bool> preset = std::nullopt) {
  const ParameterRow row = Optional(name, display_name, Type::Boolean).OneOf({keywords.first, keywords.second});
  return preset ? row.Default(*preset ? u"true" : u"false") : row;
}

HRESULT BuildParameterFromRow(const ParameterRow& row, GPParameter* parameter);

}  // namespace trellion
