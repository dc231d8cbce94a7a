#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/api/network_dataset.h"
#include "tests/support/test_host.h"

namespace trellion {

/// A real network, in the workspace of a host of its own, built from a drawing:
///
///     Town town(R"(
///         A---B---C
///         |       |
///         D-------E )");
///
/// Letters and digits are junctions, and "-" and "|" are streets, as are slashes that go two columns for each row. At a
/// "+" two streets cross without meeting.
/// A block, which is four columns or two rows, is 100 meters and takes one minute. Each street is one feature, drawn
/// eastwards or southwards and named for its ends, as "AB".
///
/// The network "Roads" has the sources Streets and Turns, the costs Minutes and Meters, the restrictions Oneway (with
/// the usage parameter Strength) and BannedTurns, directions, and the travel modes "Driving Time" (the default, with
/// U-turns) and "Driving Distance" (without).
///
/// A path such as "ABC" stands for the streets from each of its junctions to the next. Misuse throws.
class Town : public TestHost {
 public:
  static constexpr std::int32_t kSpatialReference = 32632;

  explicit Town(std::string_view drawing);

  /// Lets traffic go only the way the path runs.
  Town& OneWay(std::string_view path);
  /// Sets a field of each street of the path: Name, Minutes, Meters, or a new one, which is null for the others.
  Town& Set(std::string_view path, StringView field, const Variant& value);
  Town& BanTurn(std::string_view path);
  Town& DelayTurn(std::string_view path, double minutes);

  /// May be changed until the network is first used.
  NetworkDefinition& Definition() { return definition_; }

  // These write the changes made so far, and build the network.
  INetworkDataset& Network();
  String NetworkPath() { return Network().CatalogPath(); }

  /// The feature dataset "Transport", with the sources written but no network made.
  IFeatureDataset& Sources();

  /// A junction, "A", or the place `share` of the way from one to another, "AB".
  Coordinate At(std::string_view place, double share = 0.5) const;
  ObjectId StreetId(std::string_view ends) const;
  /// The junctions that a line passes through, in order.
  std::string Junctions(const Shape& line) const;

  /// The value of a field, by the field's name.
  using Values = std::map<String, Variant>;
  struct Feature {
    Shape shape;
    Values values = {};
  };
  /// Writes a new feature class beside the streets, with fields that suit the values, and gives its path.
  String WriteFeatures(const std::vector<Feature>& features, StringView name = {});
  /// The same for points, each with its place as its Name.
  String Points(std::initializer_list<std::string_view> places);

 private:
  struct Street {
    std::string ends;
    Values values;
  };

  struct Turn {
    std::string path;
    std::optional<double> minutes;  ///< Banned without.
  };

  void ReadDrawing(std::string_view drawing);
  void Refill(StringView name, const FieldDefs& fields, const std::vector<Feature>& features);
  Feature TurnFeature(const Turn& turn, std::int32_t street_class) const;

  std::map<char, Coordinate> junctions_;
  std::vector<Street> streets_;
  std::vector<Turn> turns_;
  NetworkDefinition definition_;
  bool changed_ = true;
  int classes_written_ = 0;
  ComPtr<IFeatureDataset> home_;
  ComPtr<INetworkDataset> network_;
};

/// The definition that a template gives. Throws when it is not sound.
NetworkDefinition DefinitionFrom(std::string_view template_xml);

/// Throws, with the failure's description, unless `result` is a success.
void Must(HRESULT result);

}  // namespace trellion
