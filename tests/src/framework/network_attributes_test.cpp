/*
 * Checks how names are picked from a network definition: the default impedance, the travel modes
 * to offer, and the restrictions that the network knows. Each test builds a small definition in
 * memory and passes it straight to the function, so no dataset is opened.
 */
#include "src/framework/network_attributes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/framework/common_solver_parameters.h"

namespace trellion {
namespace {

using enum NetworkUnits;

NetworkAttribute Cost(const String& name, NetworkUnits units, bool by_default = false) {
  return {.name = name, .units = units, .use_by_default = by_default};
}

TEST(NetworkAttributes, TheDefaultImpedanceIsTheBestOfTheWantedUnits) {
  const struct {
    std::vector<NetworkAttribute> attributes;
    String of_travel_mode;
    UnitKind units;
    String chosen;
  } cases[] = {
      {{Cost(u"a", Minutes, true), Cost(u"b", Hours)}, u"B", UnitKind::Any, u"b"},
      {{Cost(u"a", Minutes), Cost(u"b", Meters, true)}, u"", UnitKind::Any, u"b"},
      {{Cost(u"a", Meters), Cost(u"b", Days), Cost(u"c", Minutes), Cost(u"d", Minutes)}, u"", UnitKind::Any, u"c"},
      {{Cost(u"a", Unknown), Cost(u"b", Meters), Cost(u"c", Minutes)}, u"c", UnitKind::Distance, u"b"},
      {{{u"a", AttributeUsage::Descriptor}}, u"", UnitKind::Any, u""},
  };
  for (const auto& [attributes, of_travel_mode, units, chosen] : cases) {
    const NetworkDefinition network{.attributes = attributes,
                                    .travel_modes = {{.name = u"Mode", .impedance = of_travel_mode}},
                                    .default_travel_mode = u"mode"};
    // A suitable impedance of the default travel mode wins, then a cost marked use_by_default,
    // then the better unit, with minutes ahead of days and meters, and then the first of equals.
    // In the fourth case the mode's c is in minutes while a distance is asked for, so b is chosen.
    EXPECT_EQ(ChooseDefaultImpedanceAttribute(network, units), chosen);
  }
}

TEST(NetworkAttributes, ListsAreSortedAndKeepNamesWithCommasWhole) {
  const NetworkDefinition network{
      .travel_modes = {{.name = u"Van, loaded", .impedance = u"Minutes"}, {.name = u"bike", .impedance = u"Meters"}}};
  // Sorting ignores case, as bike would otherwise follow Van, and CUSTOM is put last, outside the
  // order.
  EXPECT_THAT(GetTravelModeNameList(network, nullptr, true), testing::ElementsAre(u"bike", u"Van, loaded", u"CUSTOM"));
  const GPDomain times{{u"minutes"}};
  // The domain names impedances, not modes: the van stays because its impedance is Minutes.
  EXPECT_THAT(GetTravelModeNameList(network, &times), testing::ElementsAre(u"Van, loaded"));
}

TEST(NetworkAttributes, UnknownRestrictionsAreDroppedAndNamedLastFirst) {
  const NetworkDefinition network{.attributes = {{u"Oneway", AttributeUsage::Restriction}, Cost(u"Minutes", Minutes)}};
  StringArray names = {u"oneway", u"Oneway", u"Minutes", u"#"};
  GPMessage warning;
  EXPECT_EQ(RemoveUnknownRestrictions(names, network, &warning), S_FALSE);
  EXPECT_THAT(names, testing::ElementsAre(u"Oneway"));
  // The dropped names are listed from the end of the input, where # stands, which is shown as ''.
  EXPECT_THAT(warning.inserts, testing::ElementsAre(u"'', Minutes, oneway"));
}

}  // namespace
}  // namespace trellion
