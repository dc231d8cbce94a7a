/*
 * Checks that a network can be dissolved and derives the comparators that decide which edges may
 * merge. `GenerateRules` validates the input first, then fills one rule book from the directions,
 * the elevation fields and the attributes, in that order. The order matters because the first rule
 * on a field wins. `AddElementPair` serves the other half of the class, storing the class IDs that
 * `CreateDissolvedDefinition` looks up.
 */
#include "src/dissolve/rules/rule_generator.h"

#include <algorithm>

#include "src/dissolve/edge_source.h"
#include "src/dissolve/messages.h"
#include "src/dissolve/rules/attribute_rules.h"

namespace trellion {
namespace {

using dissolve::Refuse;
using dissolve::RuleBook;

// Subtypes carry a connectivity of their own, so one subtype set to any vertex is enough even
// where the source itself says otherwise.
bool ConnectsAtAnyVertex(const NetworkSource& source) {
  return source.edge_connectivity == EdgeConnectivity::AnyVertex ||
         std::ranges::any_of(source.subtypes, [](const SourceSubtype& subtype) {
           return subtype.edge_connectivity == EdgeConnectivity::AnyVertex;
         });
}

HRESULT CheckInput(const NetworkDefinition& network, IGPMessages& messages, const NetworkSource** edge_source) {
  if (network.type != NetworkType::Geodatabase) return Refuse(messages, text::kInputNotInGeodatabase);
  if (network.elevation_model == ElevationModel::ZCoordinates)
    return Refuse(messages, text::kZConnectivityNotSupported);
  // Must succeed before the next line, which dereferences the source it finds.
  RETURN_IF_FAILED(dissolve::FindEdgeSource(network, messages, edge_source));
  return ConnectsAtAnyVertex(**edge_source) ? Refuse(messages, text::kAnyVertexNotSupported) : S_OK;
}

void AddDirectionsRules(const SourceDirections& directions, RuleBook& rules) {
  rules.RequireEqual(directions.admin_area_field);
  // Alternative street names may share a field, such as the language. The book drops the repeats,
  // so no check is needed here.
  for (const StreetNameFields& name : directions.street_names) {
    for (const String& field : {name.prefix_direction, name.prefix_type, name.street_name, name.suffix_type,
                                name.suffix_direction, name.full_name, name.highway_direction, name.language}) {
      rules.RequireEqual(field);
    }
  }
  const ShieldFields& shields = directions.shields;
  for (const String& field : {shields.combined, shields.number, shields.type}) rules.RequireEqual(field);
}

}  // namespace

HRESULT DissolveNetworkRuleGenerator::GenerateRules(IDENetworkDataset* network, ComPtr<IArray>* rules,
                                                    IGPMessages* messages) {
  if (!network || !messages) return E_INVALIDARG;
  RETURN_IF_FAILED(Return(rules, nullptr));
  const NetworkSource* edge_source = nullptr;
  RETURN_IF_FAILED(CheckInput(network->Definition(), *messages, &edge_source));

  // A field that serves both as a street name and in a cost is claimed by the directions first,
  // and so must be equal instead of being summed.
  RuleBook book(used_field_names_);
  if (edge_source->directions) {
    AddDirectionsRules(*edge_source->directions, book);
  } else {
    // This informs the user and does not refuse: the remaining rules are still added.
    dissolve::AddDissolveMessage(*messages, S_FALSE, text::kOnlyTwoValentJunctions);
  }
  book.RequireEqualAtJunction(edge_source->from_elevation_field, edge_source->to_elevation_field);
  RETURN_IF_FAILED(dissolve::AddAttributeRules(network->Definition(), *edge_source, book, *messages));
  return Return(rules, book.Rules());
}

HRESULT DissolveNetworkRuleGenerator::AddElementPair(StringView name, std::int32_t class_id) {
  // Adding a name again replaces its earlier ID.
  class_ids_[String(name)] = class_id;
  return S_OK;
}

}  // namespace trellion
