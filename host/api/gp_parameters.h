#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "host/api/data_elements.h"
#include "host/api/gp_values.h"

namespace trellion {

/// The values that a parameter admits; whatever is left empty restricts nothing. Stands for the coded-value domain
/// {A11E0871-6607-4BD4-87D0-35E0189AEE59} and the range, file, feature, field, workspace and value-table domains.
/// Keywords are shown as they are written, so there is nothing to localize.
struct GPDomain {
  StringArray keywords{};  ///< Compared without regard to case. For a boolean: the word for true, then for false.
  std::optional<std::pair<double, double>> range{};
  StringArray extensions{};  ///< Without their dots.
  std::vector<GeometryType> geometry_types{};
  std::vector<FieldType> field_types{};
  bool geodatabase_only = false;
  std::vector<GPDomain> columns{};  ///< Of a value table.

  /// The keyword as the domain spells it; null when it is not there.
  const String* FindKeyword(StringView text) const;
  /// An error when the domain does not admit `value`. The members of a list are checked one by one.
  GPMessage MemberOf(IGPValue& value) const;
};

enum class ParameterDirection : std::int32_t { Input = 0, Output = 1 };
enum class ParameterKind : std::int32_t { Required = 0, Optional = 1, Derived = 2 };

/// One parameter of a tool with its current value. Stands for the parameter object
/// {31D06F12-3F00-47F8-A657-3A2E4EA85FE2} with {40EF6D06-4E62-4B3D-98E6-85F7A0607730} and
/// {41EA73EE-8C7F-4EC8-BF00-1C5B11EF781D}.
struct GPParameter {
  String name;
  String display_name;
  String category;
  ParameterDirection direction = ParameterDirection::Input;
  ParameterKind kind = ParameterKind::Required;
  ComPtr<IGPDataType> type;
  ComPtr<IGPValue> value;  ///< Never null. A given layer name or path is already decoded.
  GPDomain domain;
  StringArray dependencies;  ///< The names of the parameters that this one's value refers to.
  String environment;        ///< The setting that supplies the default.
  bool enabled = true;
  bool altered = false;    ///< Set when the user gives a value, and cleared by tools. A tool's own writes never set it.
  bool validated = false;  ///< Whether a validation has run since the user last gave a value.

  bool IsEmpty() const { return value->IsEmpty(); }
  String Text() const { return value->GetAsText(); }
  /// Whether the text is `keyword`, without regard to case.
  bool Is(StringView keyword) const;
  /// The unquoted items of a list.
  StringArray Items() const;
  bool Flag(bool when_empty = false) const { return Get<IGPBoolean>().value_or(when_empty); }
  std::optional<std::int32_t> Long() const { return Get<IGPLong>(); }
  std::optional<double> Double() const { return Get<IGPDouble>(); }
  std::optional<Date> DateTime() const { return Get<IGPDate>(); }
  std::optional<Distance> LinearUnit() const { return Get<IGPLinearUnit>(); }

  /// The datum of a value that answers `Face`; nothing for an empty value or one of another kind.
  template <typename Face>
  std::optional<typename Face::Datum> Get() const {
    const auto scalar = As<Face>(value);
    if (!scalar || IsEmpty()) return std::nullopt;
    return scalar->Value();
  }

  /// Replaces the value by one that the parameter's type reads from `text`; a boolean's keywords are understood.
  GPMessage SetText(StringView text);
  void SetItems(const StringArray& items);
  void SetFlag(bool flag) { Set<IGPBoolean>(flag); }
  template <typename Face>
  void Set(typename Face::Datum datum) {
    if (const auto scalar = As<Face>(value)) scalar->SetValue(std::move(datum));
  }

  /// Reads the altered flag and clears it, so that the next update sees only newer changes.
  bool TakeAltered() { return std::exchange(altered, false); }
  /// Like TakeAltered, but a value that has never been validated counts as changed too.
  bool TakeChanged() { return TakeAltered() || !validated; }
  /// Reconciles the value with a changed keyword list: a text that the list does not hold becomes its first keyword.
  void UpdateValue();
};

/// A tool's parameters, by position.
using GPParameters = std::vector<GPParameter>;

/// Null when no parameter has that name, compared without regard to case.
const GPParameter* FindParameter(const GPParameters& parameters, StringView name);

}  // namespace trellion
