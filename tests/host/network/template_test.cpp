/*
 * Checks that a network template and the text form of a travel mode are read in full, survive
 * copying and are refused with a telling message when wrong. The template tests share one
 * document, kEverything: one reads it, one copies it in four ways, and one breaks a single piece
 * of it per case. The travel mode tests go through ToText and FromText, taking a mode from that
 * document, from solver settings or from JSON written out in a table. A change to kEverything can
 * therefore upset expectations in several tests at once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "host/api/data_elements.h"
#include "host/api/solver_settings.h"
#include "host/api/xml_serialize.h"
#include "host/host.h"
#include "platform/activation.h"
#include "platform/clone.h"
#include "platform/stream.h"
#include "tests/support/town.h"

namespace trellion {
namespace {

/// Every setting, none of them at its default.
constexpr std::string_view kEverything = R"(<?xml version="1.0"?>
<NetworkDataset name="Straßen" generation="2" buildable="false" elevation="ZCoordinates" catalogPath="/FD=a/ND=b">
  <Sources>
    <TurnSource name="Turns" id="7" classId="12"/>
    <EdgeSource name="Streets" connectivity="anyvertex" group="2" fromElevationField="F" toElevationField="T"
                subtypeField="Kind">
      <Subtype code="0" name="Bridge" connectivity="EndPoint"/>
      <Subtype code="1" name="Lane"/>
    </EdgeSource>
    <JunctionSource name="Stations" connectivity="Override" groups="1;2" elevationField="E" defaultLocatable="false"/>
    <SystemJunctionSource name="Joints" locatable="false"/>
  </Sources>
  <Attributes>
    <Attribute name="Minutes" usage="Cost" units="Minutes" dataType="Float" useByDefault="true" edgeDefault="1"
               junctionDefault="0.25" turnDefault="0.5">
      <Evaluator source="Streets" direction="ToFrom" expression="m &amp; &quot;&quot;"><![CDATA[
        If [A] < 1 Then m = 1
        m = m + 1
      ]]></Evaluator>
      <Evaluator source="Turns" constant="0"/>
    </Attribute>
    <Attribute name="Feet" usage="Cost" units="Feet"/>
    <Attribute name="Class" usage="Descriptor" dataType="Integer">
      <Parameter name="Codes" dataType="Short" list="true" default="1;2"/>
      <Parameter name="Since" dataType="Date" default="2030-01-07T08:30:00"/>
      <Parameter name="Note" dataType="String" default=""/>
      <Parameter name="On" dataType="Boolean" default="true"/>
      <Parameter name="Unset"/>
    </Attribute>
    <Attribute name="Level" usage="Hierarchy"/>
    <Attribute name="Low" usage="Restriction">
      <Parameter name="Usage" usage="Restriction" default="AVOID_LOW"/>
      <Parameter name="Height" default="0.1"/>
      <Evaluator source="Streets" attribute="Class" operator="AtMost" parameter="Height"/>
    </Attribute>
  </Attributes>
  <Hierarchy primaryRoadsUpTo="2" secondaryRoadsUpTo="4"/>
  <TravelModes default="Van">
    <TravelMode name="Van" type="TRUCK" description="Tall" impedance="Minutes" timeAttribute="Minutes"
                distanceAttribute="Feet" restrictions="Low" uTurns="ALLOW_DEAD_ENDS_ONLY" useHierarchy="true"
                simplificationTolerance="2" simplificationUnits="Feet">
      <ParameterValue attribute="Low" parameter="Height" value="2.8"/>
      <ParameterValue attribute="Class" parameter="On" value="false"/>
    </TravelMode>
  </TravelModes>
  <Directions lengthAttribute="Feet" timeAttribute="Minutes" units="Miles" roadClassAttribute="Class" roadSplitsTable="Splits">
    <Source name="Streets" prefixDirectionField="a" prefixTypeField="b" streetNameField="c" suffixTypeField="d"
            suffixDirectionField="e" fullNameField="f" highwayDirectionField="g" languageField="h" adminAreaField="i">
      <AlternateName streetNameField="j"/>
      <Shields typeField="k" numberField="l" combinedField="m"/>
      <Landmarks table="Towers" spatial="true"/>
    </Source>
    <Signposts features="Signs" streetsTable="SignStreets"/>
  </Directions>
  <Traffic>
    <Historical profilesTable="Profiles" joinTable="Join" baseTravelTimeField="n" baseSpeedField="o" weekdayProfileFields="p;q"/>
    <Live table="Codes" locationCodeField="r"/>
  </Traffic>
  <TimeZone name="Europe/Berlin" attribute="Class" table="Zones"/>
  <SpatialReference>EPSG:32632</SpatialReference>
</NetworkDataset>)";

TEST(NetworkTemplate, ReadsWhatItSays) {
  const NetworkDefinition network = DefinitionFrom(kEverything);
  // Sources keep the order of the document: 0 is Turns, 1 is Streets and 2 is Stations.
  const NetworkSource& streets = network.sources.at(1);
  EXPECT_EQ(network.sources[0].type, SourceType::Turn);
  EXPECT_EQ(streets.edge_connectivity, EdgeConnectivity::AnyVertex);
  EXPECT_EQ(streets.subtypes.at(0), (SourceSubtype{0, u"Bridge", EdgeConnectivity::EndPoint}));
  // Index 0 holds the name fields given on the Source element itself, so the first AlternateName
  // lands at index 1.
  EXPECT_EQ(streets.directions->street_names.at(1).street_name, u"j");
  EXPECT_EQ(network.sources.at(2).groups, (std::vector{1, 2}));

  const NetworkAttribute& minutes = *network.FindAttribute(u"minutes");
  // The only evaluator for Streets says ToFrom, which is read as Against. The other direction must
  // stay empty rather than borrow it.
  EXPECT_EQ(minutes.FindEvaluator(u"Streets", EdgeDirection::Along), nullptr);
  EXPECT_EQ(std::get<FieldEvaluator>(*minutes.FindEvaluator(u"Streets", EdgeDirection::Against)).expression,
            u"m & \"\"");
  // Level gives no dataType in the document, so Integer has to come from its usage as the
  // hierarchy.
  EXPECT_EQ(network.HierarchyAttribute()->data_type, AttributeDataType::Integer);
  // The word AVOID_LOW is stored as its number, 1.3, because this parameter has the usage
  // Restriction.
  EXPECT_EQ(network.FindAttribute(u"Low")->parameters[0].default_value, Variant(1.3));
  // A list becomes an array of its element type, so "1;2" declared as Short is an array of 16-bit
  // integers, not a text.
  EXPECT_EQ(network.FindAttribute(u"Class")->parameters[0].default_value.Type(), VT_ARRAY | VT_I2);
  // The mode is found in any case, and the text "2.8" has become a number, although Height
  // declares no dataType.
  EXPECT_EQ(network.FindTravelMode(u"VAN")->parameter_values.at(0).value, Variant(2.8));
}

TEST(NetworkTemplate, ADataElementSurvivesEveryWayOfCopyingIt) {
  const NetworkDefinition definition = DefinitionFrom(kEverything);
  const auto original = Create<INetworkTemplate>(clsid::kDENetworkDataset);
  Must(original->ReadTemplate(kEverything));

  std::string bytes;
  String text;
  ComPtr<IUnknown> rewritten = Create<IUnknown>(clsid::kDENetworkDataset), cloned, streamed, serialized;
  Must(original->WriteTemplate(&bytes));
  // The template has to be read back before SaveToBytes below, which puts the stream into the same
  // variable.
  Must(As<INetworkTemplate>(rewritten)->ReadTemplate(bytes));
  Must(DeepCopy(As<IUnknown>(original), &cloned));
  Must(SaveToBytes(original.Get(), &bytes));
  Must(LoadFromBytes(bytes, &streamed));
  const auto serializer = Create<IXMLSerializer>(clsid::kXMLSerializer);
  Must(serializer->SaveToString(*original, c_xml_ns_vumo, &text));
  Must(serializer->LoadFromString(text, &serialized));

  for (const ComPtr<IUnknown>& copy : {rewritten, cloned, streamed, serialized}) {
    // The definition was parsed separately from the original, so a loss that the original shared
    // with its copies would still be noticed.
    EXPECT_TRUE(As<IDENetworkDataset>(copy)->Definition() == definition);
    EXPECT_EQ(As<IDataElement>(copy)->Name(), u"Straßen");
    EXPECT_TRUE(DeepEquals(copy, As<IUnknown>(original)));
    As<IDENetworkDataset>(copy)->SetDefinition({});
    // Emptying the copy must make the two differ. If a copy shared its definition with the
    // original, both would be emptied and still compare equal. It also shows that DeepEquals looks
    // at the definition at all.
    EXPECT_FALSE(DeepEquals(copy, As<IUnknown>(original)));
  }
}

TEST(NetworkTemplate, RefusesWhatMakesNoSense) {
  struct Case {
    // The sound text must occur in kEverything exactly as written. If it did not, nothing would be
    // replaced, the template would be read without complaint and the case would fail.
    StringView sound, broken;
    const char* complaint;
  };
  // Replacing NetworkDataset changes the opening and the closing tag alike, so the XML stays well
  // formed and the complaint is about the element. STREETS clashes with Streets because source
  // names are compared without regard to case. The line break in Van is written as a character
  // reference, since XML turns a literal one inside an attribute into a space before the name
  // could be checked.
  const Case cases[] = {
      {u"NetworkDataset", u"Network", "a template is a <NetworkDataset>"},
      {u"name=\"Straßen\"", u"", "name is missing"},
      {u"Straßen", u"../Roads", "cannot name a dataset"},
      {u"\"Signs\"", u"\"a\\Signs\"", "cannot name a dataset"},
      {u"<TurnSource", u"<Turns", "Line 4, <Turns>: this does not belong in <Sources>"},
      {u"useByDefault", u"useBydefault", "there is no setting useBydefault"},
      {u"anyvertex", u"Vertex", "must be one of EndPoint, AnyVertex"},
      {u"id=\"7\"", u"id=\"7.5\"", "id cannot be \"7.5\""},
      {u"name=\"Stations\"", u"name=\"Stations\" id=\"7\"", "ID of its own"},
      {u"\"Stations\"", u"\"STREETS\"", "Two sources are named"},
      {u"toElevationField=\"T\"", u"", "both elevation fields"},
      {u"source=\"Turns\"", u"source=\"Paths\"", "Paths, which is not a source"},
      {u"source=\"Turns\"", u"source=\"Streets\" direction=\"ToFrom\"", "two evaluators"},
      {u"constant=\"0\"", u"constant=\"0\" expression=\"1\"", "give either"},
      {u"attribute=\"Class\" operator", u"attribute=\"Low\" operator", "depends on no parameter"},
      {u"\"AtMost\" parameter=\"Height\"", u"\"AtMost\" parameter=\"Width\"", "one of its parameters"},
      {u"default=\"0.1\"", u"default=\"tall\"", "\"tall\" is no value"},
      {u"restrictions=\"Low\"", u"restrictions=\"Low;Feet\"", "Van needs an attribute Feet with the usage Restriction"},
      {u"distanceAttribute=\"Feet\"", u"distanceAttribute=\"Minutes\"", "units of distance"},
      {u"default=\"Van\"", u"default=\"Bus\"", "Bus is not defined"},
      {u"name=\"Van\"", u"name=\"V&#10;an\"", R"("V\x0Aan" cannot name one of the travel modes: it holds a control)"},
      {u"Europe/Berlin", u"Europe/Atlantis", "time zone Europe/Atlantis is unknown"},
  };
  for (const auto& [sound, broken, complaint] : cases) {
    // The pieces are UTF-16 and the document is UTF-8, so the replacement is done in UTF-16 and
    // the result converted back. This matters for the names with ß.
    const std::string text = ToUtf8(ReplaceAll(FromUtf8(kEverything), sound, broken));
    EXPECT_THAT([&] { DefinitionFrom(text); }, testing::ThrowsMessage<std::exception>(testing::HasSubstr(complaint)));
  }
}

TEST(TravelModeText, HoldsTheWholeMode) {
  const TravelMode van = DefinitionFrom(kEverything).travel_modes.at(0);
  const ComPtr<ITravelMode> copy = MakeTravelMode({});
  // The checks below compare against van, so they would mean nothing if this first reading failed;
  // hence the assertion that ends the test.
  ASSERT_EQ(copy->FromText(MakeTravelMode(van)->ToText()), S_OK);
  EXPECT_TRUE(copy->Mode() == van);

  // In turn: no JSON at all, an array instead of an object, no name, a name that is not a text, an
  // unknown U-turn word, and a parameter value that has only its attribute.
  for (const StringView bad : {u"Van", u"[]", u"{}", uR"({"name": 1})", uR"({"name": "A", "uTurns": "SOMETIMES"})",
                               uR"({"name": "A", "parameterValues": [{"attribute": "B"}]})"}) {
    EXPECT_EQ(copy->FromText(bad), E_INVALIDARG) << ToUtf8(bad);
    // A refused text must leave the mode as it was, so nothing from a half-read text may reach it,
    // not even a name that was read before the error.
    EXPECT_TRUE(copy->Mode() == van);
  }
}

// A member misspelled, given twice or out of range would otherwise leave its setting out, take the last, or be taken,
// without a word.
TEST(TravelModeText, RefusesAMemberUnknownGivenTwiceOrOutOfRangeNamingIt) {
  const std::pair<StringView, std::string_view> cases[] = {
      {uR"({"name": "A", "uTurn": "NO_UTURNS"})",
       R"(a member "uTurn", which no travel mode has. Did you mean uTurns?)"},
      {uR"({"name": "A", "Restrictions": ["Oneway"]})",
       R"("Restrictions", which no travel mode has. Did you mean restrictions)"},
      {uR"({"name": "A", "impedanceAttributeName": "Nope"})",
       R"("impedanceAttributeName", which no travel mode has. A travel mode has name, type, description, impedance,)"},
      {uR"({"name": "A", "parameterValues": [{"attribute": "B", "parameter": "C", "valu": 1}]})",
       R"(an entry of its "parameterValues" has a member "valu", which no parameter value has. Did you mean value?)"},
      {uR"({"name": "A", "impedance": "Minutes", "impedance": "Meters"})", R"(its "impedance" is given twice.)"},
      {uR"({"name": "A", "parameterValues": [{"attribute": "B", "attribute": "C"}]})",
       R"("attribute" is given twice within its "parameterValues".)"},
      {uR"({"name": "a\u0000b", "impedance": "Minutes"})",
       R"(its "name", "a\x00b", holds a control character, which the name of a travel mode cannot hold.)"},
      {uR"({"name": "a\nb\u001b[31mred\u0085"})",
       R"(its "name", "a\x0Ab\x1B[31mred\u0085", holds a control character)"},
      {uR"({"name": "A", "simplificationTolerance": -5})",
       R"(its "simplificationTolerance" is -5, which must not be negative.)"},
      {uR"({"name": "A", "simplificationTolerance": 1e400})",
       R"(its "simplificationTolerance" is a number too large to be read.)"},
      {uR"({"name": "A", "parameterValues": [{"attribute": "B", "parameter": "C", "value": -1e400}]})",
       R"(its "value" within its "parameterValues" is a number too large to be read.)"},
  };
  Must(StartHost());
  // One mode serves all the cases. It stays at its defaults only as long as each text is refused
  // without leaving a trace.
  const ComPtr<ITravelMode> mode = MakeTravelMode({});
  for (const auto& [text, told] : cases) {
    EXPECT_EQ(mode->FromText(text), E_INVALIDARG) << ToUtf8(text);
    // The result code is the same for every case, so only the message tells which rule refused the
    // text. COM keeps it apart from the code, so it is fetched straight after the call that set
    // it.
    EXPECT_THAT(ToUtf8(TakeErrorInfo(E_INVALIDARG)), testing::HasSubstr(told));
    EXPECT_TRUE(mode->Mode() == TravelMode{});
  }
}

TEST(TravelModeText, GivesAToleranceInPointsAsMeters) {
  Must(StartHost());
  // A point is 1/72 inch, so 144 points are 2 inches, and 2 times 0.0254 gives the 0.0508 meters
  // expected below.
  const SolverSettings settings{.simplification_tolerance = Distance{144, LinearUnits::Points}};
  const ComPtr<ITravelMode> copy = MakeTravelMode({});
  ASSERT_EQ(copy->FromText(MakeTravelMode(settings.CurrentTravelMode())->ToText()), S_OK);
  EXPECT_DOUBLE_EQ(copy->Mode().simplification_tolerance.value(), 0.0508);
  // The unit has to change together with the number; 0.0508 still labelled as points would be a
  // far smaller tolerance.
  EXPECT_EQ(copy->Mode().simplification_units, NetworkUnits::Meters);
}

}  // namespace
}  // namespace trellion
