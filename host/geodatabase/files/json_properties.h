#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

/// The properties of the features of a GeoJSON file, or of a sequence of GeoJSON features, as they are written: what
/// GDAL reads of them is checked against these.
namespace trellion::gdb {

struct JsonProperty {
  /// Counted from 1, in the order of the file, as features without IDs of their own are counted.
  std::int64_t feature = 0;
  const std::string& name;
  /// The value when it is a text, else null.
  const std::string* text = nullptr;
  /// The value as written when it is a number, else empty.
  std::string_view number;
  /// Of a text, the first escape in it of a lone surrogate, half of a pair without the other, such as \udc00, which
  /// GDAL reads as the replacement character U+FFFD, as it is written; else empty.
  std::string_view lone_surrogate;
  /// The same of the property's name, where this is the property itself, not a part of its value.
  std::string_view name_lone_surrogate;
  /// Whether this is a part of the property's value, an object or a list: each text, name and number inside it is one.
  bool nested = false;
};

/// How many values the file holds at its top: more than one makes a sequence, each of them a feature. Asks `stop`
/// between pieces of a large file, and gives up with nothing once it says yes.
std::optional<std::int64_t> CountJsonRecords(std::string_view bytes, const std::function<bool()>& stop);

/// Whether the file may write a number as the value of a property named in `names`, by a quick look through its bytes
/// without a parse, which also finds one of any object within the file, and one whose name is written with an escape.
bool MayWriteNumberOf(std::string_view bytes, const std::set<std::string, std::less<>>& names);

/// Calls `visit` on each property of each feature, as far as the file parses, and says whether it parsed whole: what
/// does not is left to GDAL to read or refuse.
bool ForEachJsonProperty(std::string_view bytes, const std::function<void(const JsonProperty&)>& visit);

/// The features, counted as for `JsonProperty::feature`, whose geometry is written as an object rather than as null,
/// as far as the file parses: GDAL reads some of them as no shape, such as a point without coordinates.
std::set<std::int64_t> FeaturesWithShapes(std::string_view bytes);

}  // namespace trellion::gdb
