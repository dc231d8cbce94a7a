#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "host/api/geometry.h"
#include "host/api/network_definition.h"
#include "host/api/network_units.h"
#include "host/api/spatial_reference.h"
#include "host/api/tables.h"
#include "host/api/workspaces.h"
#include "platform/cancel.h"
#include "platform/com.h"
#include "platform/date.h"
#include "platform/text.h"

namespace trellion {

struct INetworkContext;

inline constexpr StringView kPrintedStyle = u"DE Radorad";
/// For being read out: without compass points and clock times.
inline constexpr StringView kNavigationStyle = u"ZE Dadadizuzi";
inline constexpr StringView kWalkingStyle = u"ZE Dededi";

/// The installed stylesheets, below `LibraryFolder`.
inline constexpr StringView kPlainTextStylesheet = u"Resources/Trellion/Directions/Styles/Dir2PlainText.xsl";
inline constexpr StringView kHtmlStylesheet = u"Resources/Trellion/Directions/Styles/Dir2PHTML.xsl";

/// The network has no directions settings.
inline constexpr HRESULT kNoDirectionsSupport = ResultCode(0x80045028);

enum class DirectionsOutputType : std::int32_t {
  Standard = 0,          ///< Items with shapes, notes and events.
  Complete = 1,          ///< Also each item's length and time in words.
  CompleteNoEvents = 2,  ///< The same without events.
  InstructionsOnly = 3,  ///< Items without shapes, notes or events.
  SummaryOnly = 4,       ///< The routes' totals, and no items.
};

struct DirectionsSettings {
  NetworkUnits length_units = NetworkUnits::Miles;
  /// Empty for the one that the routes were timed by, or else the network's.
  String time_attribute;
  bool report_time = true;
  String language = u"en";
  String style_name{kPrintedStyle};
  DirectionsOutputType output_type = DirectionsOutputType::Complete;
  ComPtr<ISpatialReference> spatial_reference;  ///< Null for the network's.

  static auto Members(auto& self) {
    return std::tie(self.length_units, self.time_attribute, self.report_time, self.language, self.style_name,
                    self.output_type, self.spatial_reference);
  }
  bool operator==(const DirectionsSettings&) const = default;
};

enum class Maneuver : std::int32_t {
  Arrive = 1,
  Straight = 2,
  BearLeft = 3,
  BearRight = 4,
  TurnLeft = 5,
  TurnRight = 6,
  SharpLeft = 7,
  SharpRight = 8,
  UTurn = 9,
  Roundabout = 10,
  Depart = 11,
  Head = 12,  ///< The first stretch after a departure.
};

enum class DirectionsTextType : std::int32_t {
  General = 0,
  Length = 1,
  Time = 2,
  StreetName = 3,
  TimeWindow = 6,
  Lateness = 7,
  Wait = 8,
  Service = 9,
  ClockTime = 10,
};

struct DirectionsText {
  DirectionsTextType type = DirectionsTextType::General;
  String text;
};

/// Something that happens on the way and asks nothing of the driver (F3F22972).
struct DirectionsEvent {
  std::optional<Date> time;
  std::vector<DirectionsText> texts;
};

/// One instruction, and the travel from there to the next (DA05A217, 47300CCB).
struct DirectionsItem {
  Maneuver maneuver = Maneuver::Straight;
  String text;
  double length = 0;   ///< In the agent's length units.
  double minutes = 0;  ///< At a stop, those spent waiting and serving.
  /// The local time at which the instruction is reached; none for a route without a start time.
  std::optional<Date> time;
  /// A line, without length at a stop. Null when the output type has no shapes.
  ComPtr<IGeometry> geometry;
  std::vector<DirectionsText> notes;
  std::vector<DirectionsEvent> events;
  /// At a stop, its class and row.
  String stop_class;
  std::optional<ObjectId> stop_id;
};

struct RouteDirections {
  ObjectId route_id = 0;
  String name;
  double length = 0;
  double minutes = 0;
  std::vector<DirectionsItem> items;
};

/// Words the routes of an analysis's latest result. It holds no context, so a context may hold it. Also stands for
/// {67B62ED9-2EBB-488B-AE93-13C137BA4A84}, {FD2ADB84-43C1-48E6-910E-8E2C7EBE63A9}, the settings faces
/// {B0DEAD24-617F-4A52-BB6F-8C67AA677A42} and EE1E36C5, and the document D98EA60F.
struct IDirectionsAgent : IUnknown {
  static constexpr Guid kIid = "A6AF9D1F-A27C-4DF8-B989-8844173C776F"_guid;

  /// Takes the network's defaults for its settings.
  virtual void Initialize(const NetworkDefinition& network) = 0;

  virtual DirectionsSettings& Settings() = 0;
  virtual StringArray SupportedLanguages() const = 0;
  virtual StringArray StyleNames() const = 0;
  /// E_INVALIDARG, and no change, for one that is not offered. "en-GB" and the like count as their language.
  virtual HRESULT SetLanguage(StringView language) = 0;
  virtual HRESULT SetStyleName(StringView style_name) = 0;

  /// For the routes with the given object IDs, or for all when none is given. `context` is a solved route or
  /// closest-facility context.
  virtual HRESULT Generate(INetworkContext& context, std::span<const ObjectId> routes, ITrackCancel* cancel,
                           std::vector<RouteDirections>* directions) = 0;
  /// The same as the UTF-8 XML document of docs/directions.md.
  virtual HRESULT GenerateDocument(INetworkContext& context, std::span<const ObjectId> routes, ITrackCancel* cancel,
                                   std::string* xml) = 0;
};

/// What the direction points and lines of one analysis are made from and written to.
struct DirectionsFeatureJob {
  ComPtr<INetworkContext> context;
  DirectionsSettings settings;  ///< Those of the context's agent, at first.
  ComPtr<ITable> points;
  ComPtr<ITable> lines;
};

/// Writes directions as a point for each instruction and a line for each stretch of travel.
struct IDirectionsFeatureWriter : IUnknown {
  static constexpr Guid kIid = "BA49A3DA-F253-405C-92E4-FABAF3FCB3F9"_guid;

  /// `kNoDirectionsSupport` for a network without directions settings. The context need not be solved.
  virtual HRESULT Prepare(INetworkContext& context, DirectionsFeatureJob* job) = 0;
  /// Makes the two classes and puts them into the job.
  virtual HRESULT CreateClasses(IDatasetContainer& container, StringView points_name, StringView lines_name,
                                DirectionsFeatureJob* job) = 0;
  /// Adds the rows for the context's latest result; for a vehicle-routing context, for that of its route context.
  virtual HRESULT Generate(const DirectionsFeatureJob& job, ITrackCancel* cancel) = 0;
};

/// Gathers the direction points of each route into one row of text. It needs no preparation.
struct IDirectionsTableWriter : IUnknown {
  static constexpr Guid kIid = "AD179ED0-6B42-4E97-A1C8-35F7D90E2B64"_guid;

  virtual HRESULT CreateTable(IDatasetContainer& container, StringView name, ComPtr<ITable>* table) = 0;
  virtual HRESULT Generate(ITable& points, ITable& table, ITrackCancel* cancel) = 0;
};

namespace clsid {
inline constexpr Guid kDirectionsAgent = "F2AB0A09-43C3-4BE3-BB74-1B60E04B3DD0"_guid;
inline constexpr Guid kDirectionsFeatureWriter = "F6441B6E-603E-411E-9113-9A1B37BC8982"_guid;
inline constexpr Guid kDirectionsTableWriter = "FCCE1126-5017-4AB5-B5AF-4876021C9DA6"_guid;
}  // namespace clsid

}  // namespace trellion
