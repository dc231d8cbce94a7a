/*
 * Turns a network template into an XML tree and back with one set of mapping functions, run by
 * both ReadNetworkTemplate and WriteNetworkTemplate. The mapping functions hand their fields by
 * reference to a TemplateForm, which fills them when reading and takes their values when writing,
 * so a field is described once for both directions. Where the directions must differ, the code
 * asks IsReading. MapTemplate goes through the parts in an order that counts, because later parts
 * look things up in earlier ones. A failure travels as a TemplateError, which the two entry
 * functions turn into an HRESULT.
 */
#include "host/network/network_template.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "host/network/template_form.h"
#include "platform/locale.h"

namespace trellion {
namespace {

// Used both ways: the writer gives the root this name, and the reader refuses a root with another
// one.
constexpr StringView kRootTag = u"NetworkDataset";

// The texts in these keyword tables are part of the document format. Renaming one leaves documents
// that hold the old text without a match.
constexpr Keywords<NetworkType> kNetworkTypes = {{u"Geodatabase", NetworkType::Geodatabase},
                                                 {u"Shapefile", NetworkType::Shapefile},
                                                 {u"Compressed", NetworkType::Compressed},
                                                 {u"Service", NetworkType::Service}};

constexpr Keywords<ElevationModel> kElevationModels = {{u"None", ElevationModel::None},
                                                       {u"Fields", ElevationModel::Fields},
                                                       {u"ZCoordinates", ElevationModel::ZCoordinates}};

// The tag of a source element settles the type of the source, which is why MapSource maps no
// attribute for it.
constexpr Keywords<SourceType> kSourceTags = {{u"EdgeSource", SourceType::Edge},
                                              {u"JunctionSource", SourceType::Junction},
                                              {u"SystemJunctionSource", SourceType::SystemJunction},
                                              {u"TurnSource", SourceType::Turn}};

constexpr Keywords<EdgeConnectivity> kEdgePolicies = {{u"EndPoint", EdgeConnectivity::EndPoint},
                                                      {u"AnyVertex", EdgeConnectivity::AnyVertex}};

constexpr Keywords<JunctionConnectivity> kJunctionPolicies = {{u"Honor", JunctionConnectivity::Honor},
                                                              {u"Override", JunctionConnectivity::Override}};

constexpr Keywords<EdgeDirection> kDirections = {
    {u"FromTo", EdgeDirection::Along}, {u"ToFrom", EdgeDirection::Against}, {u"Both", EdgeDirection::Both}};

constexpr Keywords<FunctionOperator> kOperators = {{u"Times", FunctionOperator::Multiply},
                                                   {u"DividedBy", FunctionOperator::Divide},
                                                   {u"Plus", FunctionOperator::Add},
                                                   {u"Minus", FunctionOperator::Subtract},
                                                   {u"LessThan", FunctionOperator::Less},
                                                   {u"AtMost", FunctionOperator::LessOrEqual},
                                                   {u"EqualTo", FunctionOperator::Equal},
                                                   {u"NotEqualTo", FunctionOperator::NotEqual},
                                                   {u"AtLeast", FunctionOperator::GreaterOrEqual},
                                                   {u"GreaterThan", FunctionOperator::Greater}};

constexpr Keywords<ParameterUsage> kParameterUsages = {{u"General", ParameterUsage::General},
                                                       {u"Restriction", ParameterUsage::Restriction}};

// Holds item types only. Whether a parameter is a list is kept apart in the attribute `list`, so
// VT_ARRAY has to be masked off before a type is looked up here.
constexpr Keywords<VARTYPE> kParameterTypes = {{u"Short", VT_I2},    {u"Integer", VT_I4},    {u"Float", VT_R4},
                                               {u"Double", VT_R8},   {u"Date", VT_DATE},     {u"Boolean", VT_BOOL},
                                               {u"String", VT_BSTR}, {u"Object", VT_UNKNOWN}};

// A subtype does not know what kind of source it belongs to, so the caller passes the type. Unlike
// in MapSource, no usual policy is given as a fallback here.
void MapSubtype(TemplateForm& form, SourceSubtype& subtype, SourceType type) {
  form.Required(u"code", subtype.code);
  form.Required(u"name", subtype.name);
  if (type == SourceType::Edge) form.Choice(u"connectivity", subtype.edge_connectivity, kEdgePolicies);
  if (type == SourceType::Junction) form.Choice(u"connectivity", subtype.junction_connectivity, kJunctionPolicies);
}

// `source.type` must be set before this runs, since it decides which attributes are mapped. A turn
// source or a system junction source takes neither branch and has just the shared attributes
// further down.
void MapSource(TemplateForm& form, NetworkSource& source) {
  // Supplies the fallbacks, so the initializers of NetworkSource are part of the format: changing
  // one changes what a document means that leaves the attribute out.
  const NetworkSource usual;
  form.Required(u"name", source.name);
  if (source.type == SourceType::Edge) {
    form.Choice(u"connectivity", source.edge_connectivity, kEdgePolicies, usual.edge_connectivity);
    // The same member is called `group` on an edge source and `groups` on a junction source.
    form.Attribute(u"group", source.groups, usual.groups);
    form.Attribute(u"fromElevationField", source.from_elevation_field);
    form.Attribute(u"toElevationField", source.to_elevation_field);
  } else if (source.type == SourceType::Junction) {
    form.Choice(u"connectivity", source.junction_connectivity, kJunctionPolicies, usual.junction_connectivity);
    form.Attribute(u"groups", source.groups, usual.groups);
    form.Attribute(u"elevationField", source.elevation_field);
  }
  form.Attribute(u"locatable", source.locatable, usual.locatable);
  form.Attribute(u"defaultLocatable", source.default_locatable, usual.default_locatable);
  form.Attribute(u"id", source.id, usual.id);
  form.Attribute(u"classId", source.class_id, usual.class_id);
  form.Attribute(u"subtypeField", source.subtype_field);
  form.Children(u"Subtype", source.subtypes,
                [&](TemplateForm& child, SourceSubtype& subtype) { MapSubtype(child, subtype, source.type); });
}

// Converts one text to the item type of the parameter. For a parameter of usage Restriction, a
// text found among the restriction keywords is replaced by its factor first. The keyword itself is
// not kept, so a value read from one is later written as a number.
Variant ParseParameterItem(TemplateForm& form, const AttributeParameter& parameter, const String& text) {
  const auto type = static_cast<VARTYPE>(parameter.type & ~VT_ARRAY);
  const std::optional<double> factor = kRestrictionUsageKeywords.Find(text);
  Variant value = parameter.usage == ParameterUsage::Restriction && factor ? Variant(*factor) : Variant(text);
  // The fixed English locale makes "0.5" read the same whatever the regional settings of the
  // machine are.
  if (FAILED(VariantChangeTypeEx(&value, value, Locale::English, type))) {
    form.Fail(Format(u"\"%s\" is no value for a parameter of the type %s", text, kParameterTypes.TextOf(type)));
  }
  return value;
}

void MapParameterValue(TemplateForm& form, StringView name, const AttributeParameter& parameter, Variant& value) {
  std::optional<String> text;
  // A list becomes one text with semicolons between its items: 1 and 2.5 give "1;2.5". An empty
  // value or an object leaves `text` unset.
  if (const SafeArray* array = value.Array()) {
    StringArray items;
    for (const Variant& item : array->items) items.push_back(item.ToText());
    text = Join(items, u";");
  } else if (value.HasValue() && value.Type() != VT_UNKNOWN) {
    text = value.ToText();
  }
  form.Attribute(name, text);
  // The rest rebuilds the value from its text, which is for reading alone. If the document gives
  // no text, the value stays as it was.
  if (!form.IsReading() || !text) return;

  // The declared type decides whether the text is split, not the text itself. For a list of
  // doubles "5" gives an array of one item, while for a single string "a;b" stays one text.
  if (parameter.type & VT_ARRAY) {
    SafeArray array{static_cast<VARTYPE>(parameter.type & ~VT_ARRAY)};
    for (const String& item : DelimitedList(*text, u';'))
      array.items.push_back(ParseParameterItem(form, parameter, item));
    value = std::move(array);
  } else {
    value = ParseParameterItem(form, parameter, *text);
  }
}

void MapParameter(TemplateForm& form, AttributeParameter& parameter) {
  // VT_ARRAY is a flag on top of the item type. VT_ARRAY | VT_R8 is taken apart into VT_R8 and a
  // true `is_list`, mapped as two attributes, and put together again below.
  auto item_type = static_cast<VARTYPE>(parameter.type & ~VT_ARRAY);
  bool is_list = item_type != parameter.type;
  form.Required(u"name", parameter.name);
  form.Choice(u"usage", parameter.usage, kParameterUsages, ParameterUsage::General);
  form.Choice(u"dataType", item_type, kParameterTypes, VT_R8);
  form.Attribute(u"list", is_list);
  // Type and usage must both be in place before the default value is mapped, as its text is
  // converted according to them.
  parameter.type = is_list ? item_type | VT_ARRAY : item_type;
  MapParameterValue(form, u"default", parameter, parameter.default_value);
}

// An evaluator held as an object can be saved only if it offers an expression and its pre-logic
// through INetworkFieldEvaluator. It is read back as a FieldEvaluator, not as the object it was.
FieldEvaluator SavedForm(TemplateForm& form, INetworkEvaluator& evaluator) {
  FieldEvaluator saved;
  const auto fields = As<INetworkFieldEvaluator>(&evaluator);
  if (!fields || FAILED(fields->GetExpression(&saved.expression, &saved.pre_logic))) {
    form.Fail(u"the evaluator is an object that cannot be saved");
  }
  return saved;
}

// Spreads the kinds of evaluator over separate locals, maps them all on one element, and then
// rebuilds the evaluator from those that are filled. The kind itself is not stored; it follows
// from which attributes are there.
void MapEvaluator(TemplateForm& form, SourceEvaluator& entry) {
  std::optional<double> constant;
  FieldEvaluator script;
  FunctionEvaluator function;
  std::optional<FunctionOperator> op;
  // When reading, the entry is merely a blank to be filled. A constant taken from it would count
  // as given, and an expression in the document would then be refused as a second kind.
  if (const auto* given = std::get_if<ConstantEvaluator>(&entry.evaluator); given && !form.IsReading())
    constant = given->value;
  if (const auto* given = std::get_if<FieldEvaluator>(&entry.evaluator)) script = *given;
  if (const auto* given = std::get_if<ComPtr<INetworkEvaluator>>(&entry.evaluator)) script = SavedForm(form, **given);
  // The operator is also held in an optional, so that a missing `operator` can be told from the
  // one that a default FunctionEvaluator carries.
  if (const auto* given = std::get_if<FunctionEvaluator>(&entry.evaluator)) op = (function = *given).op;

  form.Required(u"source", entry.source);
  form.Choice(u"direction", entry.direction, kDirections, EdgeDirection::Both);
  form.Attribute(u"constant", constant);
  form.Attribute(u"expression", script.expression);
  form.Content(script.pre_logic);
  form.Attribute(u"attribute", function.attribute);
  form.Choice(u"operator", op, kOperators);
  form.Attribute(u"parameter", function.parameter);

  // Exactly one kind may be present. With constant 5 and an expression, `has_script` rules out the
  // first branch, the constant rules out the second, the missing operator rules out the third, and
  // the entry fails. Pre-logic without an expression counts as a script too, and fails as well.
  const bool has_script = script != FieldEvaluator();
  const bool has_function = op || function != FunctionEvaluator();
  if (constant && !has_script && !has_function) {
    entry.evaluator = ConstantEvaluator{*constant};
  } else if (!script.expression.empty() && !constant && !has_function) {
    entry.evaluator = std::move(script);
  } else if (op && !constant && !has_script) {
    entry.evaluator = FunctionEvaluator{function.attribute, *op, function.parameter};
  } else {
    form.Fail(u"give either a constant, or an expression, or an attribute with an operator and a parameter");
  }
}

void MapAttribute(TemplateForm& form, NetworkAttribute& attribute) {
  form.Required(u"name", attribute.name);
  std::optional usage = attribute.usage;
  form.Choice(u"usage", usage, kAttributeUsageKeywords);
  // Fail has to throw, as the next line dereferences `usage`.
  if (!usage) form.Fail(u"usage is missing");
  attribute.usage = *usage;
  form.Choice(u"units", attribute.units, kNetworkUnitsKeywords, NetworkUnits::Unknown);
  // The usual data type depends on the usage, which must therefore be mapped first: Boolean for a
  // restriction, Integer for a hierarchy, and Double otherwise.
  form.Choice(u"dataType", attribute.data_type, kAttributeDataTypeKeywords,
              usage == AttributeUsage::Restriction ? AttributeDataType::Boolean
              : usage == AttributeUsage::Hierarchy ? AttributeDataType::Integer
                                                   : AttributeDataType::Double);
  form.Attribute(u"useByDefault", attribute.use_by_default);
  form.Attribute(u"edgeDefault", attribute.edge_default);
  form.Attribute(u"junctionDefault", attribute.junction_default);
  form.Attribute(u"turnDefault", attribute.turn_default);
  form.Children(u"Parameter", attribute.parameters, MapParameter);
  form.Children(u"Evaluator", attribute.evaluators, MapEvaluator);
}

void MapTravelMode(TemplateForm& form, TravelMode& mode, const NetworkDefinition& definition) {
  // As in MapSource, a default object gives the fallbacks for the attributes a travel mode leaves
  // out.
  const TravelMode usual;
  form.Required(u"name", mode.name);
  form.Attribute(u"type", mode.type, usual.type);
  form.Attribute(u"description", mode.description);
  form.Required(u"impedance", mode.impedance);
  form.Attribute(u"timeAttribute", mode.time_attribute);
  form.Attribute(u"distanceAttribute", mode.distance_attribute);
  form.Attribute(u"restrictions", mode.restrictions);
  form.Choice(u"uTurns", mode.u_turns, kUTurnKeywords, usual.u_turns);
  form.Attribute(u"useHierarchy", mode.use_hierarchy);
  form.Attribute(u"simplificationTolerance", mode.simplification_tolerance);
  form.Choice(u"simplificationUnits", mode.simplification_units, kNetworkUnitsKeywords, usual.simplification_units);
  form.Children(u"ParameterValue", mode.parameter_values, [&](TemplateForm& child, AttributeParameterValue& entry) {
    child.Required(u"attribute", entry.attribute);
    child.Required(u"parameter", entry.parameter);
    // The text of a value can be converted only with the type and usage of its parameter, which
    // are found in the definition. The attributes must be mapped by then. This holds for writing
    // too: a value for an unknown parameter makes the whole write fail.
    const NetworkAttribute* attribute = definition.FindAttribute(entry.attribute);
    const AttributeParameter* parameter = attribute ? attribute->FindParameter(entry.parameter) : nullptr;
    if (!parameter)
      child.Fail(Format(u"there is no attribute %s with a parameter %s", entry.attribute, entry.parameter));
    MapParameterValue(child, u"value", *parameter, entry.value);
  });
}

void MapStreetName(TemplateForm& form, StreetNameFields& fields) {
  form.Attribute(u"prefixDirectionField", fields.prefix_direction);
  form.Attribute(u"prefixTypeField", fields.prefix_type);
  form.Attribute(u"streetNameField", fields.street_name);
  form.Attribute(u"suffixTypeField", fields.suffix_type);
  form.Attribute(u"suffixDirectionField", fields.suffix_direction);
  form.Attribute(u"fullNameField", fields.full_name);
  form.Attribute(u"highwayDirectionField", fields.highway_direction);
  form.Attribute(u"languageField", fields.language);
}

void MapSourceDirections(TemplateForm& form, SourceDirections& directions) {
  std::vector<StreetNameFields>& names = directions.street_names;
  // The first street name is mapped on the source's own element and the others as AlternateName
  // children. With names A, B and C, A goes on the element and B and C become children. A blank is
  // added to an empty list so that there is a first name to map.
  if (names.empty()) names.emplace_back();
  // The alternates are copied out before the list is cut down to its first name, and joined to it
  // again after both have been mapped.
  std::vector<StreetNameFields> alternates(names.begin() + 1, names.end());
  names.resize(1);
  MapStreetName(form, names.front());
  form.Children(u"AlternateName", alternates, MapStreetName);
  names.insert(names.end(), alternates.begin(), alternates.end());
  // Takes out names without a single field, among them the blank added above if nothing filled it,
  // so a source without street names ends with an empty list.
  std::erase(names, StreetNameFields());

  form.Attribute(u"adminAreaField", directions.admin_area_field);
  form.Group(u"Shields", [&](TemplateForm& shields) {
    shields.Attribute(u"typeField", directions.shields.type);
    shields.Attribute(u"numberField", directions.shields.number);
    shields.Attribute(u"combinedField", directions.shields.combined);
  });
  form.Children(u"Landmarks", directions.landmarks, [](TemplateForm& child, LandmarkTable& table) {
    child.Required(u"table", table.name);
    child.Attribute(u"spatial", table.spatial);
  });
}

// Directions are kept inside the sources in memory but under their own element in the document,
// linked by source name. That is why the list of sources is passed in and may be changed here.
void MapDirections(TemplateForm& form, NetworkDirections& directions, std::vector<NetworkSource>& sources) {
  form.Attribute(u"lengthAttribute", directions.length_attribute);
  form.Attribute(u"timeAttribute", directions.time_attribute);
  form.Choice(u"units", directions.length_units, kNetworkUnitsKeywords, NetworkDirections().length_units);
  form.Attribute(u"roadClassAttribute", directions.road_class_attribute);
  form.Attribute(u"roadSplitsTable", directions.road_splits_table);

  // When writing, this lists the sources that have directions. When reading, no source has any
  // yet, so the list starts empty and is filled from the document.
  StringArray names;
  for (const NetworkSource& source : sources) {
    if (source.directions) names.push_back(source.name);
  }
  form.Children(u"Source", names, [&](TemplateForm& child, String& name) {
    child.Required(u"name", name);
    // Names match whatever their case, so "roads" finds the source "Roads".
    const auto source =
        std::ranges::find_if(sources, [&](const NetworkSource& other) { return EqualsIgnoringCase(other.name, name); });
    if (source == sources.end()) child.Fail(Format(u"there is no source %s", name));
    // One step creates the directions to be filled and tells whether there were some before, which
    // means that the document named the source twice. The test for reading comes first, since the
    // exchange would wipe the directions that are about to be written.
    if (child.IsReading() && std::exchange(source->directions, SourceDirections())) {
      child.Fail(Format(u"the source %s is given twice", name));
    }
    MapSourceDirections(child, *source->directions);
  });
  form.Group(u"Signposts", [&](TemplateForm& signposts) {
    signposts.Attribute(u"features", directions.signpost_features);
    signposts.Attribute(u"streetsTable", directions.signpost_streets_table);
  });
}

void MapTraffic(TemplateForm& form, TrafficSettings& traffic) {
  form.Child(u"Historical", traffic.historical, [](TemplateForm& child, HistoricalTraffic& historical) {
    child.Required(u"profilesTable", historical.profiles_table);
    child.Required(u"joinTable", historical.join_table);
    child.Attribute(u"baseTravelTimeField", historical.base_travel_time_field);
    child.Attribute(u"baseSpeedField", historical.base_speed_field);
    child.Attribute(u"weekdayProfileFields", historical.weekday_profile_fields);
  });
  form.Child(u"Live", traffic.live, [](TemplateForm& child, LiveTraffic& live) {
    child.Required(u"table", live.table);
    child.Attribute(u"locationCodeField", live.location_code_field);
  });
}

// Gives the elevation model for a document that does not state one: Fields if a source names a
// from-elevation field or a junction elevation field, otherwise None. ZCoordinates is never
// implied and has to be stated.
ElevationModel ImpliedElevationModel(const NetworkDefinition& definition) {
  const bool names_fields = std::ranges::any_of(definition.sources, [](const NetworkSource& source) {
    return !source.from_elevation_field.empty() || !source.elevation_field.empty();
  });
  return names_fields ? ElevationModel::Fields : ElevationModel::None;
}

void MapTemplate(TemplateForm& form, NetworkTemplate& contents) {
  NetworkDefinition& definition = contents.definition;
  const NetworkDefinition usual;
  form.Required(u"name", contents.name);
  form.Attribute(u"catalogPath", contents.catalog_path);
  form.Choice(u"type", definition.type, kNetworkTypes, usual.type);
  form.Attribute(u"generation", definition.generation, usual.generation);
  form.Attribute(u"buildable", definition.buildable, usual.buildable);

  form.Group(u"Sources", [&](TemplateForm& sources) {
    // The pointer to `type` lets the form tie each source's type to its tag, so sources of all
    // types share one list.
    sources.Children(kSourceTags, &NetworkSource::type, definition.sources, MapSource);
  });
  // Must follow the sources, because the fallback is worked out from their elevation fields.
  form.Choice(u"elevation", definition.elevation_model, kElevationModels, ImpliedElevationModel(definition));
  form.Group(u"Attributes",
             [&](TemplateForm& attributes) { attributes.Children(u"Attribute", definition.attributes, MapAttribute); });
  form.Group(u"Hierarchy", [&](TemplateForm& hierarchy) {
    hierarchy.Attribute(u"primaryRoadsUpTo", definition.primary_roads_up_to, usual.primary_roads_up_to);
    hierarchy.Attribute(u"secondaryRoadsUpTo", definition.secondary_roads_up_to, usual.secondary_roads_up_to);
  });
  form.Group(u"TravelModes", [&](TemplateForm& modes) {
    modes.Attribute(u"default", definition.default_travel_mode);
    // Passes the whole definition along, as the parameter values of a mode refer to the attributes
    // mapped above.
    modes.Children(u"TravelMode", definition.travel_modes,
                   [&](TemplateForm& child, TravelMode& mode) { MapTravelMode(child, mode, definition); });
  });
  // Also needs the sources mapped already, since it looks them up by name and stores the
  // directions in them.
  form.Child(u"Directions", definition.directions, [&](TemplateForm& child, NetworkDirections& directions) {
    MapDirections(child, directions, definition.sources);
  });
  form.Child(u"Traffic", definition.traffic, MapTraffic);
  form.Group(u"TimeZone", [&](TemplateForm& zone) {
    zone.Attribute(u"name", definition.time_zone.name);
    zone.Attribute(u"attribute", definition.time_zone.attribute);
    zone.Attribute(u"table", definition.time_zone.table);
  });
  // The reference is kept as the text content of its element, not as an attribute.
  form.Group(u"SpatialReference", [&](TemplateForm& reference) { reference.Content(contents.spatial_reference); });
}

}  // namespace

HRESULT ReadNetworkTemplate(const xml::Element& root, NetworkTemplate* contents) {
  if (root.name != kRootTag) {
    return Failure(E_INVALIDARG, Format(u"The document is a <%s>, and a template is a <%s>.", root.name, kRootTag));
  }
  try {
    // Reading fills a local template, so one that fails halfway leaves the caller's `contents`
    // untouched.
    NetworkTemplate read;
    TemplateForm::Read(root, [&](TemplateForm& form) { MapTemplate(form, read); });
    return Return(contents, std::move(read));
  } catch (const TemplateError& error) {
    return Failure(E_INVALIDARG, error.message);
  }
}

// The template is taken by value because mapping changes it even when writing: blank street names
// are dropped, and an evaluator object is replaced by its saved form. Writing can fail for reasons
// of content, such as an evaluator that cannot be saved.
HRESULT WriteNetworkTemplate(NetworkTemplate contents, xml::Element* root) {
  try {
    return Return(root, TemplateForm::Write(kRootTag, [&](TemplateForm& form) { MapTemplate(form, contents); }));
  } catch (const TemplateError& error) {
    return Failure(E_INVALIDARG, error.message);
  }
}

}  // namespace trellion
