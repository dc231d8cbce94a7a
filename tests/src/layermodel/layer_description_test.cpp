/*
 * Reads layer values through their describe interface and compares the answers as text. Settings
 * reach a layer in one of two ways: LayerOf copies them from a solver onto a new layer, or a tool
 * makes a layer in the town, which is then turned into a value. Described flattens whatever comes
 * back, so one string comparison covers plain values, property sets and lists. The last test uses
 * LayerOf alone, to ask which document versions can hold each solver.
 */
#include <gtest/gtest.h>

#include "tests/support/town.h"
#include "trellion/class_ids.h"
#include "trellion/layer_value.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

/// A set of properties as "name=value,...", and a list as its length.
std::string Described(const ComPtr<IUnknown>& layer, StringView name) {
  // The order of the tests matters: a list gives its length, a property set its pairs in stored
  // order, and anything else its own text. Expected strings thus also fix the order of the
  // properties.
  Variant property;
  Must(As<IGPDescribe>(layer)->Describe(name, &property));
  if (const auto list = property.Object<IArray>()) return std::to_string(list->Count());
  const auto properties = property.Object<IPropertySet>();
  if (!properties) return ToUtf8(property.ToText());
  StringArray items;
  for (const auto& [key, value] : properties->Properties()) items.push_back(Concat(key, u"=", value.ToText()));
  return ToUtf8(Join(items, u","));
}

// The layer holds what the solver had at the time of the call, so change the solver's settings
// before calling this.
ComPtr<IGPTQLayer2> LayerOf(INetworkSolver& solver) {
  const auto layer = Create<IGPTQLayer2>(clsid::kGPTQLayer);
  Must(Create<IGPTQSolverPropertiesImpl>(clsid::kGPTQUtilities)->WriteSolverProperties(&solver, layer.Get()));
  return layer;
}

TEST(LayerDescription, HoldsTheSolversSettingsAsPlainValues) {
  const TestHost host;
  const auto area = Create<INetworkSolver>(clsid::kServiceAreaSolver);
  // The empty name in the middle must vanish, giving Oneway;Toll and not two separators in a row.
  area->Settings().restrictions = {u"Oneway", u"", u"Toll"};
  // The describe names count levels from 1, so MaxValueForHierarchy2 is the second entry, 9.
  area->Settings().hierarchy.level_maxima = {4, 9};
  ServiceAreaSettings& settings = *SettingsOf<ServiceAreaSettings>(*area);
  settings.breaks = {5, 10.5};
  settings.merge_polygons = true;

  const ComPtr<IGPTQLayer2> layer = LayerOf(*area);
  EXPECT_EQ(Described(layer, u"Restrictions"), "Oneway;Toll");
  EXPECT_EQ(Described(layer, u"MaxValueForHierarchy2"), "9");
  // Settings not touched above appear with their defaults, so a changed default or a property
  // added to the set breaks this comparison. An unset one such as TimeOfDay still has its name,
  // followed by nothing.
  EXPECT_EQ(Described(layer, u"SolverProperties"),
            "TravelDirection=TRAVEL_FROM,DefaultBreaks=5 10.5,ServiceAreaLines=NO_LINES,ServiceAreaLinesType=OVERLAP,"
            "SplitLinesAtBreaks=SPLIT,ServiceAreaPolygons=SIMPLE_POLYS,ServiceAreaPolygonType=RINGS,"
            "MergeSimilarRanges=MERGE,ExclusionSources=,TrimPolygons=TRIM_POLYS,TrimDistance=100 Meters,"
            "IncludeNetworkSourceFields=LINES_SOURCE_FIELDS,TimeOfDay=,TimeZoneUsage=GEO_LOCAL,"
            "TimeZoneUsageForTimeFields=GEO_LOCAL");
  EXPECT_EQ(
      Described(LayerOf(*Create<INetworkSolver>(clsid::kClosestFacilitySolver)), u"SolverProperties"),
      "TravelDirection=TRAVEL_TO,DefaultTargetFacilityCount=1,DefaultCutoff=,CFRoutesShape=TRUE_LINES_WITH_MEASURES,"
      "TimeOfDay=,TimeZoneUsage=GEO_LOCAL,TimeZoneUsageForTimeFields=GEO_LOCAL,TimeOfDayUsage=NOT_USED");
}

TEST(LayerDescription, ListsLocatorsParametersAndSubLayers) {
  Town town("A---B");
  town.MustRun(u"MakeVehicleRoutingProblemLayer", {u"in_network_dataset=" + town.NetworkPath(),
                                                   u"out_network_analysis_layer=Fleet", u"time_impedance=Minutes"});
  ComPtr<IMapLayer> stored;
  ComPtr<IGPValue> value;
  Must(town.Utilities()->FindMapLayer(u"Fleet", &stored));
  Must(stored->MakeValue(&value));
  const auto layer = As<IGPTQLayer2>(value);
  layer->put_FindClosest(false);
  // Replaces the locators the tool set, so the Locators row shows just this one, numbered from 0.
  layer->putref_LocatorFeatureAgents(MakeAgentArray({{u"Streets", SnapType::End, {}, u"Minutes > 1"}}).Get());
  ComPtr<IArray> classes;
  Must(layer->get_ClassDefinitions(&classes));

  // Names match without regard to case, as findclosest shows, and a false FindClosest is described
  // by the keyword PRIORITY. The rows run in order on one layer, which the repeated Children row
  // relies on.
  const std::pair<StringView, std::string> cases[] = {
      {u"findclosest", "PRIORITY"},
      {u"SearchTolerance", "5000 Meters"},
      {u"Locators", "Source0=Streets,SnapType0=END,SearchQuery0=Minutes > 1"},
      {u"Parameters", "AttributeName0=Oneway,ParameterName0=Strength,ParameterValue0=-1"},
      {u"NameString", "Fleet"},
      // Asking twice must not add the tables twice.
      {u"Children", std::to_string(classes->Count())},
      {u"Children", std::to_string(classes->Count())},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(Described(layer, name), expected) << ToUtf8(name);

  // A newly created layer that was never filled answers S_FALSE, not a failure.
  Variant nothing;
  EXPECT_EQ(Create<IGPDescribe>(clsid::kGPTQLayer)->Describe(u"FindClosest", &nothing), S_FALSE);
}

TEST(LayerDescription, KnowsTheFirstDocumentVersionOfEachSolver) {
  const TestHost host;
  for (const auto& [solver, first] :
       {std::pair(clsid::kRouteSolver, 1), std::pair(clsid::kVehicleRoutingProblemSolver, 3),
        std::pair(clsid::kLocationAllocationSolver, 4)}) {
    const auto layer = As<IDocumentVersionSupport>(LayerOf(*Create<INetworkSolver>(solver)));
    // Tries the version just below the first one, the first one itself and a much later one. For
    // the vehicle routing solver that is 2, 3 and 202, of which only 2 must be turned down.
    for (const int version : {first - 1, first, 202}) {
      bool supported = false;
      Must(layer->SupportsDocumentVersion(version, &supported));
      EXPECT_EQ(supported, version >= first) << first << " at " << version;
    }
  }
}

}  // namespace
}  // namespace trellion
