/*
 * Answers SQL's questions about a shape's blob, whether it is empty and how far it reaches, by one
 * route: `ReadExtent` checks the header and takes the stored envelope or parses the WKB, and each
 * SQL function turns that into its result. A blob that cannot be read gives no extent, and an
 * empty shape gives an extent without bounds, so callers can tell the two apart. Nothing is kept
 * between calls. SQLite ties functions to one connection, so each connection whose triggers call
 * these must be registered itself.
 */
#include "host/geodatabase/geometry_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "host/geometry/wkb.h"

namespace trellion::gdb {
namespace {

// A GeoPackage geometry is "GP", a version, flags, the spatial reference's number, an optional envelope, and WKB.
constexpr std::string_view kMagic = "GP";
constexpr std::size_t kFlags = 3;
constexpr std::size_t kHeaderBytes = 8;
// Indexed by the envelope code in the flags. Code 1 means four doubles, 32 bytes, so that blob's
// WKB starts at byte 40.
constexpr std::array<std::size_t, 5> kEnvelopeBytes = {0, 32, 48, 48, 64};
constexpr unsigned kLittleEndianFlag = 1;
constexpr unsigned kEmptyFlag = 1 << 4;

// The members stand in the order of an envelope's numbers, since `ReadExtent` fills them by
// position. They start inside out, so that the first point sets both sides.
struct Bounds {
  double min_x = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();
};

/// What the index needs of a shape: nothing for an empty one.
struct Extent {
  std::optional<Bounds> bounds;
};

// Copies the bytes, as a number in a blob need not be aligned. The caller has checked that eight
// bytes are there.
double EnvelopeNumber(std::string_view bytes, std::size_t at, bool little_endian) {
  std::array<char, sizeof(double)> number{};
  std::memcpy(number.data(), bytes.data() + at, number.size());
  if (little_endian != (std::endian::native == std::endian::little)) std::reverse(number.begin(), number.end());
  return std::bit_cast<double>(number);
}

/// From the envelope where the header has one, as another program may write it, else from the points. Nothing for a
/// value that is no GeoPackage geometry.
std::optional<Extent> ReadExtent(sqlite3_value* value) {
  if (sqlite3_value_type(value) != SQLITE_BLOB) return std::nullopt;
  const std::string_view bytes(static_cast<const char*>(sqlite3_value_blob(value)),
                               static_cast<std::size_t>(sqlite3_value_bytes(value)));
  if (bytes.size() < kHeaderBytes || !bytes.starts_with(kMagic)) return std::nullopt;
  const auto flags = static_cast<unsigned char>(bytes[kFlags]);
  // Flags of 3, binary 011, give envelope code 1 with little-endian numbers.
  const std::size_t envelope = (flags >> 1) & 7;
  // Codes 5 to 7 have no size in the table, and a blob cut short within its envelope must be
  // turned away before its numbers are read.
  if (envelope >= kEnvelopeBytes.size() || bytes.size() < kHeaderBytes + kEnvelopeBytes[envelope]) return std::nullopt;
  // Tested before the envelope, whose numbers mean nothing for an empty shape.
  if (flags & kEmptyFlag) return Extent{};

  if (envelope != 0) {
    const bool little_endian = flags & kLittleEndianFlag;
    const auto number = [&](std::size_t i) {
      return EnvelopeNumber(bytes, kHeaderBytes + i * sizeof(double), little_endian);
    };
    return Extent{Bounds{number(0), number(1), number(2), number(3)}};
  }
  const std::optional<Shape> shape = FromWkb(bytes.substr(kHeaderBytes));
  if (!shape) return std::nullopt;
  if (shape->IsEmpty()) return Extent{};
  Bounds bounds;
  for (const Coordinate& point : shape->points) {
    bounds.min_x = std::min(bounds.min_x, point.x);
    bounds.max_x = std::max(bounds.max_x, point.x);
    bounds.min_y = std::min(bounds.min_y, point.y);
    bounds.max_y = std::max(bounds.max_y, point.y);
  }
  return Extent{bounds};
}

void IsEmpty(sqlite3_context* context, int, sqlite3_value** arguments) {
  const std::optional<Extent> extent = ReadExtent(arguments[0]);
  if (!extent) return sqlite3_result_null(context);
  sqlite3_result_int(context, extent->bounds ? 0 : 1);
}

// Null for an empty shape as well as an unreadable one, where `IsEmpty` gives 1 for the first and
// null for the second.
template <double Bounds::*kSide>
void Side(sqlite3_context* context, int, sqlite3_value** arguments) {
  const std::optional<Extent> extent = ReadExtent(arguments[0]);
  if (!extent || !extent->bounds) return sqlite3_result_null(context);
  sqlite3_result_double(context, *extent->bounds.*kSide);
}

struct FunctionRow {
  const char* name;
  void (*function)(sqlite3_context*, int, sqlite3_value**);
};

constexpr FunctionRow kFunctions[] = {
    {"ST_IsEmpty", IsEmpty},           {"ST_MinX", Side<&Bounds::min_x>}, {"ST_MaxX", Side<&Bounds::max_x>},
    {"ST_MinY", Side<&Bounds::min_y>}, {"ST_MaxY", Side<&Bounds::max_y>},
};

}  // namespace

void RegisterGeometryFunctions(sqlite3* database) {
  // Innocuous, or a trigger may not call them while the schema is not trusted.
  for (const auto& [name, function] : kFunctions) {
    sqlite3_create_function_v2(database, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               function, nullptr, nullptr, nullptr);
  }
}

}  // namespace trellion::gdb
