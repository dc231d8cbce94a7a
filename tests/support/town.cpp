/*
 * Turns a text drawing of streets into a geodatabase with street and turn classes and a network
 * dataset over them. The constructor reads the drawing into memory and makes an empty feature
 * dataset. Later changes to streets and turns stay in memory, marked by a flag, until Sources
 * writes both classes or Network writes and builds them. Places are named by letters: "A" is a
 * junction and "AB" lies on the way from A to B. A street's position in memory gives its object
 * ID, which ties the turns and the tests to the stored rows.
 */
#include "tests/support/town.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "host/api/catalog.h"
#include "host/api/turn_description.h"
#include "host/host.h"
#include "platform/activation.h"

namespace trellion {
namespace {

// The drawing's first character lies here. Four steps to the right make 4 * 25 = 100 meters, which
// take 1 minute.
constexpr Coordinate kNorthWest{500'000, 5'500'000};
constexpr double kMetersPerColumn = 25;
constexpr double kMetersPerRow = 50;
constexpr double kMetersPerMinute = 100;
constexpr std::int32_t kMostTurnEdges = 5;

struct Heading {
  char mark;
  int columns;
  int rows;
};

// Headings go right or down, so each street is found once, from its left or upper end, and that
// end is its From end. A diagonal mark spans two columns and one row, which is 50 by 50 meters.
constexpr Heading kHeadings[] = {{'-', 1, 0}, {'|', 0, 1}, {'\\', 2, 1}, {'/', -2, 1}};

// The expressions read fields that the code below fills. Oneway "FT" closes a street against its
// drawn direction and "TF" closes it along that direction. A turn with no Minutes is banned, and
// one with Minutes adds them to the time; Meters has no evaluator for turns, so a delay does not
// lengthen a route.
constexpr std::string_view kTemplate = R"xml(
<NetworkDataset name="Roads">
  <Sources>
    <EdgeSource name="Streets"/>
    <TurnSource name="Turns"/>
  </Sources>
  <Attributes>
    <Attribute name="Minutes" usage="Cost" units="Minutes" useByDefault="true">
      <Evaluator source="Streets" expression="[Minutes]"/>
      <Evaluator source="Turns" expression="[Minutes]"/>
    </Attribute>
    <Attribute name="Meters" usage="Cost" units="Meters">
      <Evaluator source="Streets" expression="[Meters]"/>
    </Attribute>
    <Attribute name="Oneway" usage="Restriction" useByDefault="true">
      <Parameter name="Strength" usage="Restriction" default="PROHIBITED"/>
      <Evaluator source="Streets" direction="FromTo" expression="closed">closed = [Oneway] = "TF"</Evaluator>
      <Evaluator source="Streets" direction="ToFrom" expression="closed">closed = [Oneway] = "FT"</Evaluator>
    </Attribute>
    <Attribute name="BannedTurns" usage="Restriction" useByDefault="true">
      <Evaluator source="Turns" expression="IsNull([Minutes])"/>
    </Attribute>
  </Attributes>
  <TravelModes default="Driving Time">
    <TravelMode name="Driving Time" type="DRIVE" impedance="Minutes" timeAttribute="Minutes"
                distanceAttribute="Meters" restrictions="Oneway;BannedTurns"/>
    <TravelMode name="Driving Distance" type="DRIVE" impedance="Meters" timeAttribute="Minutes"
                distanceAttribute="Meters" restrictions="Oneway;BannedTurns" uTurns="NO_UTURNS"/>
  </TravelModes>
  <Directions lengthAttribute="Meters" timeAttribute="Minutes">
    <Source name="Streets" streetNameField="Name"/>
  </Directions>
</NetworkDataset>)xml";

// Dates are told apart before the numbers, since whatever reaches the last line becomes a Long or
// a Double field.
FieldType TypeFor(const Variant& value) {
  if (value.IsText()) return FieldType::Text;
  if (value.Type() == VT_DATE) return FieldType::Date;
  if (BlobBytes(value)) return FieldType::Blob;
  return value.IsInteger() || value.Type() == VT_BOOL ? FieldType::Long : FieldType::Double;
}

}  // namespace

// Throws, so that a test stops at the first failure even inside constructors and functions that
// return a value, where the ASSERT macros cannot be used.
void Must(HRESULT result) {
  if (FAILED(result)) throw std::runtime_error(ToUtf8(DescribeFailure(result)));
}

NetworkDefinition DefinitionFrom(std::string_view template_xml) {
  Must(StartHost());
  const auto element = Create<INetworkTemplate>(clsid::kDENetworkDataset);
  Must(element->ReadTemplate(template_xml));
  return As<IDENetworkDataset>(element)->Definition();
}

Town::Town(std::string_view drawing) : definition_(DefinitionFrom(kTemplate)) {
  ReadDrawing(drawing);
  ComPtr<IWorkspace> workspace;
  ComPtr<ISpatialReference> reference;
  Must(CreateGeodatabase(InWorkspace(), &workspace));
  Must(SpatialReferenceFromId(kSpatialReference, &reference));
  Must(workspace->CreateFeatureDataset(u"Transport", reference.Get(), &home_));
}

void Town::ReadDrawing(std::string_view drawing) {
  const StringArray rows = Split(FromUtf8(drawing), u'\n');
  // Anything past the drawing's edge reads as a space, which ends a run of marks. Rows may differ
  // in length. A negative row needs no check, as no heading goes up.
  const auto mark_at = [&](int column, int row) {
    return row < std::ssize(rows) && column >= 0 && column < std::ssize(rows[row])
               ? static_cast<char>(rows[row][column])
               : ' ';
  };
  // Rows count downward while y grows northward: column 4 of row 1 lies at 500100, 5499950.
  const auto place = [](int column, int row) {
    return Coordinate{kNorthWest.x + kMetersPerColumn * column, kNorthWest.y - kMetersPerRow * row};
  };

  for (int row = 0; row < std::ssize(rows); ++row) {
    for (int column = 0; column < std::ssize(rows[row]); ++column) {
      const char from = mark_at(column, row);
      if (!std::isalnum(from)) continue;
      if (!junctions_.emplace(from, place(column, row)).second)
        throw std::invalid_argument("a junction is drawn twice");
      for (const auto& [mark, columns, down] : kHeadings) {
        // A '+' is a crossing without a junction and continues a run in any heading. "A--+--B"
        // takes 6 steps, which gives 150 meters and 1.5 minutes.
        int steps = 1;
        const auto ahead = [&] { return mark_at(column + steps * columns, row + steps * down); };
        while (ahead() == mark || ahead() == '+') ++steps;
        // Letters side by side are no street, and neither is a run of marks that ends at no
        // junction.
        if (steps == 1 || !std::isalnum(ahead())) continue;
        const std::string ends{from, ahead()};
        const double meters = steps * std::hypot(columns * kMetersPerColumn, down * kMetersPerRow);
        streets_.push_back({ends,
                            {{u"Name", FromUtf8(ends)},
                             {u"Oneway", u""},
                             {u"Meters", meters},
                             {u"Minutes", meters / kMetersPerMinute}}});
      }
    }
  }
}

Town& Town::OneWay(std::string_view path) {
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const std::string_view ends = path.substr(i, 2);
    // The value depends on how the street was drawn. For a street drawn from A to B, the path "BA"
    // stores "TF", which leaves travel from B to A open.
    Set(ends, u"Oneway", streets_[StreetId(ends) - 1].ends == ends ? u"FT" : u"TF");
  }
  return *this;
}

// Sets the field on each street along the path, so "ABC" changes AB and BC. A pair of letters
// without a street throws.
Town& Town::Set(std::string_view path, StringView field, const Variant& value) {
  for (std::size_t i = 0; i + 1 < path.size(); ++i)
    streets_[StreetId(path.substr(i, 2)) - 1].values[String(field)] = value;
  changed_ = true;
  return *this;
}

Town& Town::BanTurn(std::string_view path) {
  // Minutes left out are stored as null, which the template's BannedTurns attribute reads as a
  // ban.
  turns_.push_back({std::string(path), std::nullopt});
  changed_ = true;
  return *this;
}

Town& Town::DelayTurn(std::string_view path, double minutes) {
  // Adds the turn as a ban first; giving it minutes makes it a delay.
  BanTurn(path).turns_.back().minutes = minutes;
  return *this;
}

IFeatureDataset& Town::Sources() {
  if (!std::exchange(changed_, false)) return *home_;
  EditSession edits;
  Must(edits.Start(*home_));

  std::vector<Feature> features;
  for (const auto& [ends, values] : streets_) {
    features.push_back({LineShape({junctions_.at(ends[0]), junctions_.at(ends[1])}), values});
  }
  // Streets go first, because each turn refers to them by class ID and object ID. The rows keep
  // the order of `streets_`, on which StreetId relies.
  Refill(u"Streets", {ShapeField({GeometryType::Polyline})}, features);

  ComPtr<ITable> streets;
  Must(home_->OpenTable(u"Streets", &streets));
  features.clear();
  for (const Turn& turn : turns_) features.push_back(TurnFeature(turn, streets->ClassId()));
  FieldDefs turn_fields = TurnDescription::RequiredFields(kMostTurnEdges);
  // Declared here because Refill takes a missing field's type from a value, and a class of banned
  // turns alone has none.
  turn_fields.Add({u"Minutes", FieldType::Double});
  Refill(u"Turns", turn_fields, features);

  Must(edits.Save());
  return *home_;
}

INetworkDataset& Town::Network() {
  // Has to be read before Sources, which clears the flag; otherwise changed streets would be
  // written but not built.
  const bool needs_build = changed_ || !network_ || network_->State() != BuildState::Built;
  Sources();
  if (!network_) Must(CreateNetworkDataset(*home_, u"Roads", definition_, &network_));
  if (needs_build) Must(network_->Build(nullptr));
  return *network_;
}

// A single letter is both the front and the back, so it gives the junction itself whatever the
// share. With "AB" and a share of 0.25, the point lies a quarter of the way from A to B.
Coordinate Town::At(std::string_view place, double share) const {
  const Coordinate& from = junctions_.at(place.front());
  const Coordinate& to = junctions_.at(place.back());
  return {std::lerp(from.x, to.x, share), std::lerp(from.y, to.y, share)};
}

// Finds the street by its ends in either order, so "BA" gives the street drawn as "AB". Object IDs
// start at 1, hence callers subtract 1 to index `streets_`.
ObjectId Town::StreetId(std::string_view ends) const {
  const auto street = std::ranges::find_if(
      streets_, [&](const Street& other) { return std::ranges::is_permutation(other.ends, ends); });
  if (street == streets_.end()) throw std::invalid_argument("there is no street " + std::string(ends));
  return static_cast<ObjectId>(street - streets_.begin()) + 1;
}

// Spells a line as the junctions it passes, to within a centimeter. A point repeated in a row
// counts once, so A, B, B, C gives "ABC", but turning back midway along AB gives "AA".
std::string Town::Junctions(const Shape& line) const {
  std::string passed;
  const Coordinate* previous = nullptr;
  for (const Coordinate& point : line.points) {
    const auto near = [&](const Coordinate& other) { return std::hypot(point.x - other.x, point.y - other.y) < 0.01; };
    if (previous && near(*previous)) continue;
    previous = &point;
    for (const auto& [letter, place] : junctions_) {
      if (near(place)) passed += letter;
    }
  }
  return passed;
}

String Town::WriteFeatures(const std::vector<Feature>& features, StringView name) {
  const String class_name = name.empty() ? u"Features" + ToString(++classes_written_) : String(name);
  // The first feature sets the geometry type for the whole class, and an empty list throws.
  const Shape& first = features.at(0).shape;
  Refill(class_name, {ShapeField({.type = first.type, .has_z = first.has_z})}, features);
  return JoinPath(home_->CatalogPath(), class_name);
}

String Town::Points(std::initializer_list<std::string_view> places) {
  std::vector<Feature> features;
  for (const std::string_view place : places) features.push_back({PointShape(At(place)), {{u"Name", FromUtf8(place)}}});
  return WriteFeatures(features);
}

// Replaces the rows of a class, creating the class on first use; `fields` has no effect on one
// that exists. Emptying it instead of making it anew keeps the class that the network dataset was
// built on.
void Town::Refill(StringView name, const FieldDefs& fields, const std::vector<Feature>& features) {
  EditSession edits;
  ComPtr<ITable> table;
  Must(edits.Start(*home_));
  Must(home_->Workspace()->IsNameTaken(name) ? home_->OpenTable(name, &table)
                                             : home_->CreateTable(name, fields, &table));
  Must(table->Truncate());
  for (const Feature& feature : features) {
    for (const auto& [field, value] : feature.values) {
      // All missing fields are added before the insert cursor opens. The first value met decides
      // the type, and a null adds no field.
      if (value.HasValue() && table->FindField(field) == kNoField) Must(table->AddField({field, TypeFor(value)}));
    }
  }

  ComPtr<IInsertCursor> cursor;
  Must(table->OpenInsertCursor(&cursor));
  for (const Feature& feature : features) {
    const ComPtr<IRowBuffer> row = table->CreateRowBuffer();
    if (!feature.shape.IsEmpty()) Must(row->SetShape(feature.shape));
    for (const auto& [field, value] : feature.values) {
      if (value.HasValue()) Must(row->SetValue(table->FindField(field), value));
    }
    Must(cursor->Insert(*row));
  }
  Must(cursor->Flush());
  Must(edits.Save());
}

// Describes the turn "ABC" as a line from the middle of AB through B to the middle of BC, with the
// class, the ID and the position 0.5 of each street. The end field is "Y" when the first street
// was drawn in the direction of travel, so that the turn leaves it at its To end.
Town::Feature Town::TurnFeature(const Turn& turn, std::int32_t street_class) const {
  const std::string_view path = turn.path;
  const std::string_view first = path.substr(0, 2);
  Feature feature{LineShape({At(first)}),
                  {{u"Minutes", turn.minutes},
                   {String(TurnDescription::kEndField), streets_[StreetId(first) - 1].ends == first ? u"Y" : u"N"}}};
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const FieldDefs fields = TurnDescription::FieldsOfEdge(static_cast<std::int32_t>(i) + 1);
    feature.values.insert(
        {{fields[0].name, street_class}, {fields[1].name, StreetId(path.substr(i, 2))}, {fields[2].name, 0.5}});
    // Each street before the last is followed to its far junction, and the last one to its middle.
    feature.shape.points.push_back(At(path.substr(i, 2), i + 2 < path.size() ? 1 : 0.5));
  }
  return feature;
}

}  // namespace trellion
