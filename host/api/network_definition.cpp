/*
 * Answers look-ups on a network's definition by scanning its vectors from the front, and also
 * gathers field names from scripts and renames sources. The look-ups return pointers into those
 * vectors, so a pointer lasts only until its vector reallocates or its items move.
 */
#include "host/api/network_definition.h"

#include <algorithm>
#include <cstddef>

namespace trellion {
namespace {

template <typename Item, typename Value, typename Member>
const Item* FindBy(const std::vector<Item>& items, Member member, const Value& value) {
  // `member` serves as the projection, so `value` is compared with one field of each item.
  const auto found = std::ranges::find(items, value, member);
  return found == items.end() ? nullptr : &*found;
}

template <typename Item>
const Item* FindNamed(const std::vector<Item>& items, StringView name) {
  const auto found = std::ranges::find_if(items, [&](const Item& item) { return EqualsIgnoringCase(item.name, name); });
  return found == items.end() ? nullptr : &*found;
}

/// Brackets inside a quoted text or a comment name no field.
void AddFieldNames(StringView script, StringArray& names) {
  constexpr StringView kOpenings = u"[\"'";
  // Each closing stands at the index of its opening, so a comment that starts with an apostrophe
  // runs to the line's end. In `[A] + "[B]" ' [C]` only A is a field.
  constexpr StringView kClosings = u"]\"\n";
  for (std::size_t start = script.find_first_of(kOpenings); start != StringView::npos;) {
    const std::size_t end = script.find(kClosings[kOpenings.find(script[start])], start + 1);
    // An opening that is never closed ends the scan, as does a comment on a last line without a
    // line break.
    if (end == StringView::npos) return;
    const StringView inside = script.substr(start + 1, end - start - 1);
    if (script[start] == u'[' && !ContainsIgnoringCase(names, inside)) names.emplace_back(inside);
    // Resuming after the closing keeps a closing quote from being taken for a new opening.
    start = script.find_first_of(kOpenings, end + 1);
  }
}

}  // namespace

ElementType NetworkSource::Element() const {
  if (type == SourceType::Edge) return ElementType::Edge;
  return type == SourceType::Turn ? ElementType::Turn : ElementType::Junction;
}

StringArray FieldEvaluator::RequiredFieldNames() const {
  StringArray names;
  AddFieldNames(pre_logic, names);
  AddFieldNames(expression, names);
  return names;
}

const AttributeParameter* NetworkAttribute::FindParameter(StringView parameter) const {
  return FindNamed(parameters, parameter);
}

const Evaluator* NetworkAttribute::FindEvaluator(StringView source, EdgeDirection direction) const {
  const Evaluator* for_both = nullptr;
  for (const SourceEvaluator& candidate : evaluators) {
    if (!EqualsIgnoringCase(candidate.source, source)) continue;
    if (candidate.direction == direction) return &candidate.evaluator;
    // Only remembered, because an entry for the exact direction may still follow. With entries for
    // Both and Along, Against gets the one for Both.
    if (candidate.direction == EdgeDirection::Both) for_both = &candidate.evaluator;
  }
  return for_both;
}

double NetworkAttribute::DefaultFor(ElementType element) const {
  if (element == ElementType::Edge) return edge_default;
  return element == ElementType::Turn ? turn_default : junction_default;
}

const NetworkSource* NetworkDefinition::FindSource(StringView name) const { return FindNamed(sources, name); }

const NetworkSource* NetworkDefinition::FindSourceById(std::int32_t id) const {
  return FindBy(sources, &NetworkSource::id, id);
}

const NetworkSource* NetworkDefinition::SystemJunctionSource() const {
  return FindBy(sources, &NetworkSource::type, SourceType::SystemJunction);
}

const NetworkAttribute* NetworkDefinition::FindAttribute(StringView name) const { return FindNamed(attributes, name); }

std::int32_t NetworkDefinition::AttributeId(StringView name) const {
  const NetworkAttribute* attribute = FindAttribute(name);
  // The pointer leads into the vector's own storage, so the difference is the index: 2 for the
  // third attribute.
  return attribute ? static_cast<std::int32_t>(attribute - attributes.data()) : -1;
}

const NetworkAttribute* NetworkDefinition::HierarchyAttribute() const {
  return FindBy(attributes, &NetworkAttribute::usage, AttributeUsage::Hierarchy);
}

const TravelMode* NetworkDefinition::FindTravelMode(StringView name) const { return FindNamed(travel_modes, name); }

// `old_name` is a copy because a caller may pass the source's own name. A reference to it would
// change with the first rename, and the evaluators would then no longer match.
void NetworkDefinition::RenameSource(String old_name, const String& new_name) {
  const auto rename = [&](String& name) {
    if (EqualsIgnoringCase(name, old_name)) name = new_name;
  };
  for (NetworkSource& source : sources) rename(source.name);
  for (NetworkAttribute& attribute : attributes) {
    for (SourceEvaluator& entry : attribute.evaluators) rename(entry.source);
  }
}

String SystemJunctionSourceName(StringView network_name) { return Concat(network_name, u"_Junctions"); }

}  // namespace trellion
