/*
 * Checks a network definition for contradictions and reports the first one found as E_INVALIDARG.
 * `Run` goes through the name, sources, attributes, travel modes, directions, traffic and time
 * zone, and each rule passes through `Require`, which records a failure but does not stop the
 * check. Later rules therefore still run on a definition already known to be wrong, and have to
 * cope with missing attributes and sources themselves. The order of the rules decides which of
 * several problems the caller reads about.
 */
#include "host/network/definition_check.h"

#include <algorithm>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "platform/date.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trellion {
namespace {

/// Keeps the first thing found wrong.
class DefinitionCheck {
 public:
  DefinitionCheck(StringView name, const NetworkDefinition& definition) : name_(name), definition_(definition) {}

  HRESULT Run() {
    RequireDatasetName(name_);
    // Only the lower bound is tested here; a generation later than the program's own is turned
    // down by `NetworkDataset::Upgrade`.
    Require(definition_.generation >= 1, u"The generation must be 1 or more.");
    CheckSources();
    CheckAttributes();
    CheckTravelModes();
    if (definition_.directions) CheckDirections(*definition_.directions);
    if (definition_.traffic) CheckTraffic(*definition_.traffic);
    CheckTimeZone(definition_.time_zone);
    return problem_.empty() ? S_OK : Failure(E_INVALIDARG, problem_);
  }

 private:
  // The inserts are evaluated by the caller even when the rule holds, so they must not reach
  // through a pointer that may be null. An empty `problem_` stands for "nothing wrong yet", so
  // `otherwise` must not give an empty text.
  template <typename... Inserts>
  void Require(bool holds, Pattern otherwise, const Inserts&... inserts) {
    if (!holds && problem_.empty()) problem_ = Format(otherwise, inserts...);
  }

  void RequireDatasetName(StringView name) {
    Require(IsPlainName(name), u"\"%s\" cannot name a dataset: it is empty, or holds a separator or \"..\".", name);
  }

  // An empty name means that the table is not used, so it passes.
  void RequireTableNames(const StringArray& optional_names) {
    for (const String& name : optional_names) {
      if (!name.empty()) RequireDatasetName(name);
    }
  }

  /// Such names travel in lists that are separated by semicolons.
  template <typename Item>
  void RequireDistinctNames(const std::vector<Item>& items, StringView kind) {
    // Names that differ only in case count as the same: "Roads" and "ROADS" are a duplicate.
    std::set<String, LessIgnoringCase> seen;
    for (const Item& item : items) {
      // Trimmed only for the test, so that a name made of blanks counts as empty.
      Require(!Trim(item.name).empty() && item.name.find(u';') == String::npos,
              u"\"%s\" cannot name one of the %s: it is empty or holds a semicolon.", item.name, kind);
      Require(seen.insert(item.name).second, u"Two %s are named %s.", kind, item.name);
    }
  }

  void RequireAttribute(const String& name, AttributeUsage usage, StringView user) {
    const NetworkAttribute* attribute = definition_.FindAttribute(name);
    Require(attribute && attribute->usage == usage, u"%s needs an attribute %s with the usage %s.", user, name,
            kAttributeUsageKeywords.TextOf(usage));
  }

  void RequireMeasure(const String& optional_name, bool (*has_units)(NetworkUnits), StringView what, StringView user) {
    // No name means that the measure is not set, which is allowed.
    if (optional_name.empty()) return;
    RequireAttribute(optional_name, AttributeUsage::Cost, user);
    // Looked up again and tested for null, because `RequireAttribute` returns normally even when
    // the attribute is missing.
    const NetworkAttribute* attribute = definition_.FindAttribute(optional_name);
    Require(attribute && has_units(attribute->units), u"%s needs the attribute %s to have units of %s.", user,
            optional_name, what);
  }

  void CheckSources() {
    const auto count = [&](SourceType type) {
      return std::ranges::count(definition_.sources, type, &NetworkSource::type);
    };
    Require(count(SourceType::Edge) > 0, u"A network needs an edge source.");
    // None at all passes too; `NetworkDataset::Create` adds one before it calls this check.
    Require(count(SourceType::SystemJunction) <= 1, u"A network has only one system junction source.");
    RequireDistinctNames(definition_.sources, u"sources");
    for (const NetworkSource& source : definition_.sources) CheckSource(source);
  }

  void CheckSource(const NetworkSource& source) {
    RequireDatasetName(source.name);
    // ID 0 marks a source that `NumberSources` has yet to number. For other IDs the lookup must
    // lead back to this very object: if two sources both have ID 3, it finds one of them and the
    // other fails.
    Require(source.id == 0 || (source.id > 0 && definition_.FindSourceById(source.id) == &source),
            u"The source %s needs a positive ID of its own.", source.name);
    Require(!source.groups.empty(), u"The source %s needs a group.", source.name);
    Require(source.type != SourceType::Edge || source.groups.size() <= 1,
            u"The edge source %s can be in one group only.", source.name);
    // Compares whether the two are empty, not their names, so one field may serve both ends.
    Require(source.from_elevation_field.empty() == source.to_elevation_field.empty(),
            u"The source %s needs both elevation fields, or neither.", source.name);
    Require(source.subtypes.empty() || !source.subtype_field.empty(),
            u"The source %s has subtypes, but no subtype field.", source.name);
    RequireDistinctNames(source.subtypes, u"subtypes");
    if (!source.directions) return;
    Require(definition_.directions.has_value(), u"The source %s has directions settings, but the network has none.",
            source.name);
    for (const LandmarkTable& table : source.directions->landmarks) RequireDatasetName(table.name);
  }

  void CheckAttributes() {
    RequireDistinctNames(definition_.attributes, u"attributes");
    Require(std::ranges::count(definition_.attributes, AttributeUsage::Hierarchy, &NetworkAttribute::usage) <= 1,
            u"A network has only one hierarchy attribute.");
    // The bounds must differ: 2 and 2 fail, 2 and 3 pass. This applies even where no attribute is
    // a hierarchy.
    Require(definition_.primary_roads_up_to < definition_.secondary_roads_up_to,
            u"The hierarchy's secondary roads must reach higher than its primary roads.");
    for (const NetworkAttribute& attribute : definition_.attributes) CheckAttribute(attribute);
  }

  void CheckAttribute(const NetworkAttribute& attribute) {
    Require(attribute.usage != AttributeUsage::Cost || attribute.data_type != AttributeDataType::Boolean,
            u"The cost attribute %s cannot be Boolean.", attribute.name);
    Require(attribute.usage != AttributeUsage::Restriction || attribute.data_type == AttributeDataType::Boolean,
            u"The restriction attribute %s must be Boolean.", attribute.name);
    RequireDistinctNames(attribute.parameters, u"parameters");
    // The limit is 1 for a restriction and 0 for any other usage, so a cost attribute with a
    // single parameter of this usage already fails.
    Require(std::ranges::count(attribute.parameters, ParameterUsage::Restriction, &AttributeParameter::usage) <=
                (attribute.usage == AttributeUsage::Restriction ? 1 : 0),
            u"The attribute %s has a parameter too many with the usage Restriction: only a restriction has one.",
            attribute.name);

    // Holds the source found rather than the name given, so two spellings that lead to one source
    // collide. The direction is part of the key: `Both` and a single direction are different
    // entries and may stand side by side.
    std::set<std::pair<const NetworkSource*, EdgeDirection>> served;
    for (const SourceEvaluator& entry : attribute.evaluators) {
      const NetworkSource* source = definition_.FindSource(entry.source);
      Require(source != nullptr, u"The attribute %s has an evaluator for %s, which is not a source.", attribute.name,
              entry.source);
      // The failure is recorded by now, and the lines below need a source to read from.
      if (!source) return;
      Require(served.emplace(source, entry.direction).second, u"The attribute %s has two evaluators for %s.",
              attribute.name, source->name);
      CheckEvaluator(attribute, *source, entry);
    }
  }

  void CheckEvaluator(const NetworkAttribute& attribute, const NetworkSource& source, const SourceEvaluator& entry) {
    // Junctions and other sources that are not edges have to use `Both`.
    Require(source.type == SourceType::Edge || entry.direction == EdgeDirection::Both,
            u"The attribute %s has an evaluator for one direction of %s, but only edges have directions.",
            attribute.name, source.name);
    if (const auto* function = std::get_if<FunctionEvaluator>(&entry.evaluator)) {
      CheckFunction(attribute, *function);
    } else if (!std::holds_alternative<ConstantEvaluator>(entry.evaluator)) {
      // `get_if` gives null when the evaluator is of another kind, which passes; only a COM
      // evaluator is then tested for holding an object.
      const auto* object = std::get_if<ComPtr<INetworkEvaluator>>(&entry.evaluator);
      Require(!object || *object, u"The attribute %s has an evaluator that is null.", attribute.name);
      // Reached by whatever is neither a constant nor a function. The system junction class is
      // created with just an object ID and a shape, so there are no attribute fields to read from
      // it.
      Require(source.type != SourceType::SystemJunction,
              u"The attribute %s cannot read fields of the system junctions.", attribute.name);
    }
  }

  void CheckFunction(const NetworkAttribute& attribute, const FunctionEvaluator& function) {
    const auto is_function = [](const SourceEvaluator& entry) {
      return std::holds_alternative<FunctionEvaluator>(entry.evaluator);
    };
    const NetworkAttribute* operand = definition_.FindAttribute(function.attribute);
    // Since the operand may not have a function evaluator itself, functions cannot form chains or
    // circles. An attribute A that names itself as its operand fails too, because A has the very
    // function that is being checked.
    Require(operand && std::ranges::none_of(operand->evaluators, is_function),
            u"The attribute %s is worked out from \"%s\", which must be an attribute that depends on no parameter.",
            attribute.name, function.attribute);
    const AttributeParameter* parameter = attribute.FindParameter(function.parameter);
    // VT_ARRAY is a flag within the type: VT_R8 passes, while VT_ARRAY | VT_R8 is a list and
    // fails.
    Require(parameter && !(parameter->type & VT_ARRAY),
            u"The attribute %s is worked out with \"%s\", which must be one of its parameters, and not a list.",
            attribute.name, function.parameter);
  }

  void CheckTravelModes() {
    RequireDistinctNames(definition_.travel_modes, u"travel modes");
    for (const TravelMode& mode : definition_.travel_modes) {
      // The name is unchanged by escaping exactly when there is nothing in it to escape. This loop
      // runs ahead of the one below, whose messages quote the names as they are: once a name fails
      // here, none of those messages is kept.
      Require(EscapedControls(mode.name) == mode.name,
              u"\"%s\" cannot name one of the travel modes: it holds a control character.", EscapedControls(mode.name));
    }
    const String& preferred = definition_.default_travel_mode;
    // Having no default travel mode is allowed.
    Require(preferred.empty() || definition_.FindTravelMode(preferred), u"The default travel mode %s is not defined.",
            preferred);
    for (const TravelMode& mode : definition_.travel_modes) {
      const String user = Format(u"The travel mode %s", mode.name);
      // The impedance is mandatory, unlike the time and distance attributes below, which may be
      // left empty.
      RequireAttribute(mode.impedance, AttributeUsage::Cost, user);
      RequireMeasure(mode.time_attribute, IsTime, u"time", user);
      RequireMeasure(mode.distance_attribute, IsDistance, u"distance", user);
      for (const String& restriction : mode.restrictions)
        RequireAttribute(restriction, AttributeUsage::Restriction, user);
      // A tolerance that is not set counts as 0 and passes, but its units must be units of
      // distance all the same.
      Require(mode.simplification_tolerance.value_or(0) >= 0 && IsDistance(mode.simplification_units),
              u"%s needs a simplification tolerance that is a distance, and not negative.", user);
    }
  }

  void CheckDirections(const NetworkDirections& directions) {
    constexpr StringView kUser = u"Writing directions";
    RequireMeasure(directions.length_attribute, IsDistance, u"distance", kUser);
    RequireMeasure(directions.time_attribute, IsTime, u"time", kUser);
    // The units are needed even when no length attribute is named.
    Require(IsDistance(directions.length_units), u"%s needs units of distance.", kUser);
    if (!directions.road_class_attribute.empty()) {
      RequireAttribute(directions.road_class_attribute, AttributeUsage::Descriptor, kUser);
    }
    // Both or neither, since one without the other is refused. The road splits table below depends
    // on neither.
    Require(directions.signpost_features.empty() == directions.signpost_streets_table.empty(),
            u"Signposts need both their features and their streets table.");
    RequireTableNames({directions.signpost_features, directions.signpost_streets_table, directions.road_splits_table});
  }

  void CheckTraffic(const TrafficSettings& traffic) {
    if (traffic.historical) RequireTableNames({traffic.historical->profiles_table, traffic.historical->join_table});
    if (traffic.live) RequireTableNames({traffic.live->table});
  }

  void CheckTimeZone(const TimeZoneSettings& zone) {
    // The conversion serves only to find out whether the zone is known; the local time that it
    // gives is dropped.
    Require(zone.name.empty() || UtcToLocal(Date(), zone.name),
            u"The time zone %s is unknown. Give a name such as Europe/Berlin.", zone.name);
    if (!zone.attribute.empty()) RequireAttribute(zone.attribute, AttributeUsage::Descriptor, u"The time zone");
    // The reverse is allowed: a table without an attribute passes.
    Require(zone.attribute.empty() || !zone.table.empty(), u"The time zone attribute needs a table of zones.");
    RequireTableNames({zone.table});
  }

  StringView name_;
  // Referred to, not copied: `CheckSource` compares addresses within it, and it has to outlive the
  // check.
  const NetworkDefinition& definition_;
  String problem_;
};

}  // namespace

// The checker is a temporary that lives until `Run` has returned, so the references it holds stay
// valid throughout.
HRESULT CheckDefinition(StringView network_name, const NetworkDefinition& definition) {
  return DefinitionCheck(network_name, definition).Run();
}

}  // namespace trellion
