#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/api/keywords.h"
#include "host/api/network_evaluator.h"
#include "host/api/network_units.h"
#include "host/api/travel_mode.h"
#include "platform/com.h"
#include "platform/text.h"
#include "platform/variant.h"

// What a network dataset is made of, as plain values. All names compare without regard to case, and an empty name
// means "none". docs/templates.md gives the same things as a template.
namespace trellion {

enum class NetworkType : std::int32_t {
  Service = 0,  ///< Stands for a routing service: it has attributes and travel modes, and nothing to open.
  Geodatabase = 1,
  Shapefile = 2,
  Compressed = 3,
};

enum class ElementType : std::int32_t { Junction = 1, Edge = 2, Turn = 3 };
enum class EdgeDirection : std::int32_t { Both = 0, Along = 1, Against = 2 };
enum class ElevationModel : std::int32_t { None = 0, Fields = 1, ZCoordinates = 2 };

// Sources

enum class SourceType : std::int32_t { SystemJunction = 1, Junction = 2, Edge = 3, Turn = 4 };

/// Where an edge feature connects to others.
enum class EdgeConnectivity : std::int32_t { AnyVertex = 0, EndPoint = 1 };

/// Whether a junction feature connects only where the edges would, or joins every edge that has a vertex there.
enum class JunctionConnectivity : std::int32_t { Honor = 0, Override = 1 };

/// A kind of feature within a source, told by the source's subtype field, with a connectivity of its own.
struct SourceSubtype {
  std::int32_t code = 0;
  String name;
  std::optional<EdgeConnectivity> edge_connectivity;          ///< Unset: the source's.
  std::optional<JunctionConnectivity> junction_connectivity;  ///< Unset: the source's.

  bool operator==(const SourceSubtype&) const = default;
};

/// The fields that hold one name of a street. Directions show `full_name`, or else the first five joined by blanks.
struct StreetNameFields {
  String prefix_direction;
  String prefix_type;
  String street_name;
  String suffix_type;
  String suffix_direction;
  String full_name;
  String highway_direction;
  String language;

  bool operator==(const StreetNameFields&) const = default;
};

/// The fields that describe the road sign of a numbered road.
struct ShieldFields {
  String type;
  String number;
  String combined;

  bool operator==(const ShieldFields&) const = default;
};

/// Landmarks along a source.
struct LandmarkTable {
  String name;
  /// True for features that lie near the edges; false for rows that name edges by "EdgeFCID" and "EdgeFID".
  bool spatial = false;

  bool operator==(const LandmarkTable&) const = default;
};

struct SourceDirections {
  std::vector<StreetNameFields> street_names;  ///< The main name first.
  String admin_area_field;
  ShieldFields shields;
  std::vector<LandmarkTable> landmarks;

  bool operator==(const SourceDirections&) const = default;
};

/// A feature class of the network's feature dataset from which elements are made.
struct NetworkSource {
  String name;
  SourceType type = SourceType::Edge;
  std::int32_t id = 0;         ///< Unique in the network. Creating a network numbers the sources that have none (0).
  std::int32_t class_id = -1;  ///< Of the feature class. Creating a network binds it by name.
  bool locatable = true;
  bool default_locatable = true;

  /// Edges connect only within their one group; a junction joins the edges of all its groups.
  std::vector<std::int32_t> groups = {1};
  EdgeConnectivity edge_connectivity = EdgeConnectivity::EndPoint;
  JunctionConnectivity junction_connectivity = JunctionConnectivity::Honor;
  String from_elevation_field;  ///< Edge sources.
  String to_elevation_field;    ///< Edge sources.
  String elevation_field;       ///< Junction sources.
  String subtype_field;
  std::vector<SourceSubtype> subtypes;
  std::optional<SourceDirections> directions;

  ElementType Element() const;
  bool operator==(const NetworkSource&) const = default;
};

// Attributes

enum class AttributeUsage : std::int32_t { Cost = 0, Descriptor = 1, Restriction = 2, Hierarchy = 3 };
enum class AttributeDataType : std::int32_t { Integer = 0, Float = 1, Double = 2, Boolean = 3 };
enum class ParameterUsage : std::int32_t { General = 0, Restriction = 1 };

inline constexpr Keywords<AttributeUsage> kAttributeUsageKeywords = {
    {u"Cost", AttributeUsage::Cost},
    {u"Descriptor", AttributeUsage::Descriptor},
    {u"Restriction", AttributeUsage::Restriction},
    {u"Hierarchy", AttributeUsage::Hierarchy},
};

inline constexpr Keywords<AttributeDataType> kAttributeDataTypeKeywords = {
    {u"Integer", AttributeDataType::Integer},
    {u"Float", AttributeDataType::Float},
    {u"Double", AttributeDataType::Double},
    {u"Boolean", AttributeDataType::Boolean},
};

/// The value of a restriction-usage parameter that closes an element. Positive values multiply its cost instead.
inline constexpr double kProhibited = -1;

inline constexpr Keywords<double> kRestrictionUsageKeywords = {
    {u"PROHIBITED", kProhibited}, {u"AVOID_HIGH", 5},      {u"AVOID_MEDIUM", 2},  {u"AVOID_LOW", 1.3},
    {u"PREFER_LOW", 0.8},         {u"PREFER_MEDIUM", 0.5}, {u"PREFER_HIGH", 0.2},
};

struct AttributeParameter {
  String name;
  ParameterUsage usage = ParameterUsage::General;
  VARTYPE type = VT_R8;  ///< May carry VT_ARRAY.
  Variant default_value;

  bool operator==(const AttributeParameter&) const = default;
};

/// The same value for every feature.
struct ConstantEvaluator {
  double value = 0;  ///< True is 1.

  bool operator==(const ConstantEvaluator&) const = default;
};

/// An expression over the feature's `[Field]` values and the variables that the pre-logic script sets.
struct FieldEvaluator {
  String expression;
  String pre_logic;

  /// The fields named in the script and then in the expression, each once, in order of first appearance.
  StringArray RequiredFieldNames() const;
  bool operator==(const FieldEvaluator&) const = default;
};

enum class FunctionOperator {
  Multiply,
  Divide,
  Add,
  Subtract,
  Less,
  LessOrEqual,
  Equal,
  NotEqual,
  GreaterOrEqual,
  Greater
};

/// Another attribute's value combined with a parameter of this attribute. It is worked out for each solve, so a
/// new parameter value needs no build.
struct FunctionEvaluator {
  String attribute;
  FunctionOperator op = FunctionOperator::Multiply;
  String parameter;

  bool operator==(const FunctionEvaluator&) const = default;
};

/// A COM evaluator stays live in the dataset that was created with it, and is saved as the `FieldEvaluator` that its
/// `INetworkFieldEvaluator` face describes.
using Evaluator = std::variant<ConstantEvaluator, FieldEvaluator, FunctionEvaluator, ComPtr<INetworkEvaluator>>;

struct SourceEvaluator {
  String source;
  EdgeDirection direction = EdgeDirection::Both;
  Evaluator evaluator;

  bool operator==(const SourceEvaluator&) const = default;
};

struct NetworkAttribute {
  String name;
  AttributeUsage usage = AttributeUsage::Cost;
  AttributeDataType data_type = AttributeDataType::Double;
  NetworkUnits units = NetworkUnits::Unknown;
  bool use_by_default = false;
  std::vector<AttributeParameter> parameters;
  std::vector<SourceEvaluator> evaluators;

  /// The values of the elements that no evaluator serves.
  double edge_default = 0;
  double junction_default = 0;
  double turn_default = 0;

  const AttributeParameter* FindParameter(StringView parameter) const;
  /// The evaluator for that very direction, or else the one for both; null when there is neither.
  const Evaluator* FindEvaluator(StringView source, EdgeDirection direction) const;
  double DefaultFor(ElementType element) const;
  bool operator==(const NetworkAttribute&) const = default;
};

// Settings of the whole network

struct NetworkDirections {
  String length_attribute;
  String time_attribute;
  NetworkUnits length_units = NetworkUnits::Kilometers;  ///< What directions are written in unless asked otherwise.
  String road_class_attribute;                           ///< Its value 5 marks a roundabout.
  String signpost_features;
  String signpost_streets_table;
  String road_splits_table;  ///< Rows that name edges by "EdgeFCID" and "EdgeFID".

  bool operator==(const NetworkDirections&) const = default;
};

/// Typical speeds: a table of daily profiles, and a table that joins stretches of edges to them.
struct HistoricalTraffic {
  String profiles_table;
  String join_table;
  String base_travel_time_field;       ///< Of the join table; adds up along an edge.
  String base_speed_field;             ///< Of the join table; serves where there is no travel time field.
  StringArray weekday_profile_fields;  ///< Of the join table.

  bool operator==(const HistoricalTraffic&) const = default;
};

/// A table that joins stretches of edges to the location codes of a live feed.
struct LiveTraffic {
  String table;
  String location_code_field;

  bool operator==(const LiveTraffic&) const = default;
};

struct TrafficSettings {
  std::optional<HistoricalTraffic> historical;
  std::optional<LiveTraffic> live;

  bool operator==(const TrafficSettings&) const = default;
};

/// The time zone of the whole network, or of each edge.
struct TimeZoneSettings {
  String name;       ///< Such as "Europe/Berlin"; serves wherever the table gives none.
  String attribute;  ///< An integer attribute whose values are object IDs of `table`.
  String table;      ///< Holds zone names in its field "ZoneName".

  bool operator==(const TimeZoneSettings&) const = default;
};

/// The schema generation from which a network can be built inside an edit session.
inline constexpr std::int32_t kThirdSchemaGeneration = 3;
/// What new and upgraded networks get.
inline constexpr std::int32_t kCurrentSchemaGeneration = kThirdSchemaGeneration;

struct NetworkDefinition {
  NetworkType type = NetworkType::Geodatabase;
  std::int32_t generation = kCurrentSchemaGeneration;
  bool buildable = true;
  ElevationModel elevation_model = ElevationModel::None;
  std::vector<NetworkSource> sources;
  std::vector<NetworkAttribute> attributes;  ///< An attribute's ID is its position here.

  /// The highest values of the hierarchy attribute that belong to the first and to the second of the three levels.
  std::int32_t primary_roads_up_to = 1;
  std::int32_t secondary_roads_up_to = 2;

  std::vector<TravelMode> travel_modes;
  String default_travel_mode;
  std::optional<NetworkDirections> directions;
  std::optional<TrafficSettings> traffic;
  TimeZoneSettings time_zone;

  // Each look-up gives null, or -1, when there is no such thing.
  const NetworkSource* FindSource(StringView name) const;
  const NetworkSource* FindSourceById(std::int32_t id) const;
  const NetworkSource* SystemJunctionSource() const;
  const NetworkAttribute* FindAttribute(StringView name) const;
  std::int32_t AttributeId(StringView name) const;
  const NetworkAttribute* HierarchyAttribute() const;
  const TravelMode* FindTravelMode(StringView name) const;

  /// Renames a source, in the evaluators too.
  void RenameSource(String old_name, const String& new_name);

  bool operator==(const NetworkDefinition&) const = default;
};

/// The name that the system junction source of the network `network_name` takes.
String SystemJunctionSourceName(StringView network_name);

/// The data element of a network dataset: a copy of its definition, which is read without touching the graph. Its name,
/// catalog path and spatial reference are on its data element faces. Also stands for
/// {9EC0957A-9127-4084-8D0D-D4341101A15E}, {AA928482-BE1C-4D96-BA75-05233E614424},
/// {0248E6B3-4609-4093-AA39-E030FCD029E5} and {F511706E-DC11-49EA-B6E4-A95BE4AA8188}.
struct IDENetworkDataset : IUnknown {
  static constexpr Guid kIid = "71E4AA21-1957-4224-B505-984C189AA520"_guid;

  virtual const NetworkDefinition& Definition() const = 0;
  /// Changes this element only, never the dataset that it describes.
  virtual HRESULT SetDefinition(NetworkDefinition definition) = 0;
};

/// A network's data element as a template, the UTF-8 XML of docs/templates.md.
struct INetworkTemplate : IUnknown {
  static constexpr Guid kIid = "3E9B5D72-C416-4A08-B7F3-92D05A6E81C4"_guid;

  /// Fails, with a text that gives the line at fault, and changes nothing when `xml` is not a sound template.
  virtual HRESULT ReadTemplate(std::string_view xml) = 0;
  virtual HRESULT WriteTemplate(std::string* xml) const = 0;
};

namespace clsid {
inline constexpr Guid kDENetworkDataset = "FF8808B7-E50C-45FE-84EA-1C061D7431F6"_guid;
}

}  // namespace trellion
