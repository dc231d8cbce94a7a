#include "src/framework/parameter_table.h"

namespace trellion {

ParameterRow ParameterTable::operator[](std::size_t index) const {
  const packing::Row& packed = rows_[index];
  const auto text = [&](packing::Place place) { return packed_texts::TextAt(characters_, place); };
  const auto entry = [&](packing::EntryPlace place) { return Text{place.id, characters_ + place.english.at}; };
  const auto words = [&]<class List>(packing::Run run, List& list) {
    for (const packing::Place& word : std::span(words_ + run.first, run.size)) list.Add(text(word));
  };

  ParameterRow row{
      .name = text(packed.name),
      .display_name = entry(packed.display_name),
      .type = packed.type,
      .kind = packed.kind,
      .direction = packed.direction,
      .default_text = text(packed.default_text),
      .category = packed.category ? std::optional(entry(*packed.category)) : std::nullopt,
      .other_type = packed.other_type,
      .is_list = packed.is_list,
      .enabled = packed.enabled,
      .environment = text(packed.environment),
      .range = packed.range,
      .geometry_types = packed.geometry_types,
      .field_types = packed.field_types,
      .geodatabase_only = packed.geodatabase_only,
  };
  for (const packing::Column& column : packed.columns) row.columns.Add({entry(column.title), column.type});
  words(packed.dependencies, row.dependencies);
  words(packed.keywords, row.keywords);
  words(packed.extensions, row.extensions);
  return row;
}

HRESULT BuildParameters(ParameterTable rows, GPParameters* parameters) {
  GPParameters built(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) RETURN_IF_FAILED(BuildParameterFromRow(rows[i], &built[i]));
  return Return(parameters, std::move(built));
}

}  // namespace trellion
