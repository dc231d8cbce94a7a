/*
 * Finds the name and area of each feature that the chosen routes run along. The edges of the paths
 * are marked and mapped to their features, each feature gets an empty Street, and the sources are
 * then queried by object id to fill these in. A feature whose row is not found keeps its empty
 * entry, so later lookups still succeed.
 */
#include "host/analysis/directions/street_names.h"

#include <algorithm>

namespace trellion::directions {
namespace {

// A field that the settings leave blank reads as empty text.
String FieldText(const IRow& row, const String& field) {
  return field.empty() ? String() : String(Trim(row.Text(row.Fields().Find(field))));
}

// A full name wins over the parts. Otherwise the parts that have text are joined in this order:
// "N", "", "Main", "St", "" gives "N Main St".
String NameFrom(const IRow& row, const StreetNameFields& fields) {
  if (String full_name = FieldText(row, fields.full_name); !full_name.empty()) return full_name;
  StringArray words;
  for (const String* field : {&fields.prefix_direction, &fields.prefix_type, &fields.street_name, &fields.suffix_type,
                              &fields.suffix_direction}) {
    if (String word = FieldText(row, *field); !word.empty()) words.push_back(std::move(word));
  }
  return Join(words, u" ");
}

Street StreetFrom(const IRow& row, const SourceDirections& fields) {
  // The sets of name fields are tried in order, and the first that yields a name is used.
  Street street{{}, FieldText(row, fields.admin_area_field)};
  for (const StreetNameFields& name_fields : fields.street_names)
    if (street.name.empty()) street.name = NameFrom(row, name_fields);
  return street;
}

}  // namespace

HRESULT ReadStreets(const SolveNetwork& network, const PackedRoutes& routes, std::span<const std::size_t> chosen,
                    Streets* streets) {
  const engine::Graph& graph = network.Graph();
  std::vector<bool> travelled(graph.EdgeCount());
  for (const std::size_t index : chosen) {
    for (const Visit& visit : routes.Route(index).visits) {
      for (const engine::Stretch& stretch : visit.path) travelled[engine::Index(engine::EdgeOf(stretch.arc))] = true;
    }
  }
  std::vector<engine::FeatureRef> features;
  for (std::size_t edge = 0; edge < travelled.size(); ++edge)
    if (travelled[edge]) features.push_back(graph.EdgeAt(static_cast<engine::EdgeId>(edge)).feature);
  // Sorting makes end() the right hint for each insertion. Edges made from one feature repeat it
  // here, and try_emplace skips the repeats.
  std::ranges::sort(features);
  for (const engine::FeatureRef& feature : features) streets->try_emplace(streets->end(), feature);

  std::map<std::int32_t, std::vector<ObjectId>> ids_by_source;
  for (const auto& [feature, street] : *streets) ids_by_source[feature.source].push_back(feature.object_id);

  for (const auto& [source_id, ids] : ids_by_source) {
    const NetworkSource* source = network.Definition().FindSourceById(source_id);
    // Streets from a source without directions settings stay nameless.
    if (!source || !source->directions) continue;
    ComPtr<IFeatureClass> features;
    RETURN_IF_FAILED(network.Dataset().OpenSource(source->name, &features));
    RETURN_IF_FAILED(ForEachRow(*features, {.object_ids = ids}, [&](const IRow& row) {
      (*streets)[{source->id, row.Id()}] = StreetFrom(row, *source->directions);
      return S_OK;
    }));
  }
  return S_OK;
}

}  // namespace trellion::directions
