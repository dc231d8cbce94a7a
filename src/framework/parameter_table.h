#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

#include "platform/packed_texts.h"
#include "src/framework/parameter_rows.h"

// A tool hands over its table of parameters packed, made from its rows as the module is compiled:
//
//     GPTQFunctionBase(outer, kClass, u"Solve", Packed<kParameters>)
//
// A row holds the addresses of its texts, which the loader writes into a copy of each page of the table as it loads
// the module (platform/packed_texts.h): the rows of all the tools came to some 250 KB, which every command that loads
// the module copied. A packed table holds its texts one after another, and each row the places of its texts among
// them. A row is unpacked as it is read, its texts pointing into the packed table.

namespace trellion {
namespace packing {

using packed_texts::Place;

struct EntryPlace {
  std::int32_t id = 0;
  Place english;
};

/// Where a row's list of texts lies among the table's words.
struct Run {
  std::uint16_t first = 0;
  std::uint16_t size = 0;
};

struct Column {
  EntryPlace title;
  Type type = Type::String;
};

/// A `ParameterRow` with places in place of its texts.
struct Row {
  Place name;
  EntryPlace display_name;
  Type type = Type::String;
  ParameterKind kind = ParameterKind::Required;
  ParameterDirection direction = ParameterDirection::Input;
  Place default_text;
  std::optional<EntryPlace> category;
  std::optional<Type> other_type;
  bool is_list = false;
  bool enabled = true;
  FixedList<Column, 3> columns;
  Run dependencies;
  Place environment;
  Run keywords;
  std::optional<std::pair<double, double>> range;
  Run extensions;
  FixedList<GeometryType, 4> geometry_types;
  FixedList<FieldType, 9> field_types;
  bool geodatabase_only = false;
};

template <std::size_t kRows, std::size_t kCharacters, std::size_t kWords>
struct Table {
  std::array<Row, kRows> rows{};
  packed_texts::Characters<kCharacters> characters;
  std::array<Place, kWords> words{};
};

/// Counts what a table's texts take, as `Writer` lays them out.
struct Counter {
  packed_texts::Counter characters;
  std::size_t words = 0;

  constexpr Place Add(StringView text) { return characters.Add(text); }

  template <class List>
  constexpr Run AddWords(const List& list) {
    for (const StringView word : list) {
      Add(word);
      ++words;
    }
    return {};
  }
};

template <std::size_t kRows, std::size_t kCharacters, std::size_t kWords>
struct Writer {
  Table<kRows, kCharacters, kWords> table;
  std::size_t words = 0;

  constexpr Place Add(StringView text) { return table.characters.Add(text); }

  template <class List>
  constexpr Run AddWords(const List& list) {
    const auto first = static_cast<std::uint16_t>(words);
    for (const StringView word : list) table.words[words++] = Add(word);
    return {first, static_cast<std::uint16_t>(words - first)};
  }
};

template <class Texts>
constexpr EntryPlace AddEntry(Texts& texts, Text entry) {
  return {entry.id, texts.Add(entry.english)};
}

template <class Texts>
constexpr Row Pack(const ParameterRow& row, Texts& texts) {
  Row packed{
      .name = texts.Add(row.name),
      .display_name = AddEntry(texts, row.display_name),
      .type = row.type,
      .kind = row.kind,
      .direction = row.direction,
      .default_text = texts.Add(row.default_text),
      .category = row.category ? std::optional(AddEntry(texts, *row.category)) : std::nullopt,
      .other_type = row.other_type,
      .is_list = row.is_list,
      .enabled = row.enabled,
      .dependencies = texts.AddWords(row.dependencies),
      .environment = texts.Add(row.environment),
      .keywords = texts.AddWords(row.keywords),
      .range = row.range,
      .extensions = texts.AddWords(row.extensions),
      .geometry_types = row.geometry_types,
      .field_types = row.field_types,
      .geodatabase_only = row.geodatabase_only,
  };
  for (const ParameterRow::Column& column : row.columns)
    packed.columns.Add({AddEntry(texts, column.title), column.type});
  return packed;
}

template <const auto& kRows>
constexpr auto PackRows() {
  constexpr Counter kCounted = [] {
    Counter counter;
    for (const ParameterRow& row : kRows) Pack(row, counter);
    return counter;
  }();
  Writer<std::size(kRows), kCounted.characters.size, kCounted.words> writer;
  for (std::size_t i = 0; i < std::size(kRows); ++i) writer.table.rows[i] = Pack(kRows[i], writer);
  return writer.table;
}

template <const auto& kRows>
inline constexpr auto kPacked = PackRows<kRows>();

}  // namespace packing

/// A packed table of parameters, read row by row.
class ParameterTable {
 public:
  template <std::size_t kRows, std::size_t kCharacters, std::size_t kWords>
  constexpr ParameterTable(const packing::Table<kRows, kCharacters, kWords>& table)
      : rows_(table.rows), characters_(table.characters.units.data()), words_(table.words.data()) {}

  std::size_t size() const { return rows_.size(); }
  ParameterRow operator[](std::size_t index) const;

 private:
  std::span<const packing::Row> rows_;
  const char16_t* characters_;
  const packing::Place* words_;
};

/// The packed table of `kRows`, a table of `ParameterRow` that is then read only as the module is compiled.
template <const auto& kRows>
inline constexpr ParameterTable Packed = packing::kPacked<kRows>;

HRESULT BuildParameters(ParameterTable rows, GPParameters* parameters);

}  // namespace trellion
