/*
 * Exercises the helper that pairs the fields of an analysis class with those of an input table and
 * renders each pair as text. The fixture runs a tool to make the layer Fleet, looks it up and
 * creates one helper. A test calls Map first, because that fills the items which Item and Mapping
 * then look up. A mapping text names the class field, the input field and the value, with # for an
 * input field or value that is not there.
 */
#include "trellion/field_mappings_helper.h"

#include <gtest/gtest.h>

#include "host/api/solvers.h"
#include "tests/support/town.h"
#include "trellion/class_ids.h"

namespace trellion {
namespace {

class FieldMappingsHelper : public testing::Test {
 protected:
  FieldMappingsHelper() {
    town_.MustRun(u"MakeVehicleRoutingProblemLayer", {u"in_network_dataset=" + town_.NetworkPath(),
                                                      u"out_network_analysis_layer=Fleet", u"time_impedance=Minutes"});
    Must(town_.Utilities()->FindMapLayer(u"Fleet", &layer_));
    Must(Create(clsid::kTQClassFieldMappingsHelper, &helper_));
  }

  HRESULT Map(StringView class_name, bool with_locations, const FieldDefs& input) {
    return helper_->CreateFieldMappings(layer_.Get(), class_name, with_locations, input);
  }
  // A field without an item is no failure: the pointer stays null, and Mapping turns that into an
  // empty text. Tests that use the result directly must name a field that has an item.
  ComPtr<ITQClassFieldMapItemHelperImpl> Item(StringView field) {
    ComPtr<ITQClassFieldMapItemHelperImpl> item;
    Must(helper_->GetItem(field, &item));
    return item;
  }
  /// Empty when the field has no item.
  std::string Mapping(StringView field) {
    String text;
    if (const auto item = Item(field)) Must(item->get_MappingText(&text));
    return ToUtf8(text);
  }

  Town town_{"A---B"};
  ComPtr<IMapLayer> layer_;
  ComPtr<ITQClassFieldMappingsHelperImpl> helper_;
};

TEST_F(FieldMappingsHelper, FiltersTheClasses) {
  // Usage and location match in either case, and the three filters must hold together. Orders and
  // Depots therefore come only with input locations, and asking for no geometry gives an empty
  // list rather than an error.
  const struct {
    StringView usage, location;
    GeometryType geometry;
    std::string names;
  } cases[] = {
      {u"input", u"location", kAnyGeometry, "Orders Depots Barriers PolylineBarriers PolygonBarriers"},
      {u"OUTPUT", u"ANY", GeometryType::Polyline, "Routes"},
      {u"INPUT", u"NOT_LOCATION", GeometryType::Polygon, "RouteZones"},
      {u"ANY", u"LOCATION", GeometryType::None, ""},
  };
  ComPtr<IStringArray> names;
  for (const auto& [usage, location, geometry, expected] : cases) {
    Must(helper_->GetClassNames(layer_.Get(), usage, location, geometry, &names));
    EXPECT_EQ(ToUtf8(Join(names->Items(), u" ")), expected);
  }
  EXPECT_EQ(helper_->GetClassNames(layer_.Get(), u"BOTH", u"ANY", kAnyGeometry, &names), E_INVALIDARG);
}

TEST_F(FieldMappingsHelper, MapsFittingFieldsOfTheSameName) {
  // Input names match without regard to case, so NAME serves Name. A Blob does not fit
  // VisitDuration, which keeps its item but gets no input field.
  const FieldDefs input = {{u"NAME", FieldType::Long},
                           {u"VisitDuration", FieldType::Blob},
                           {u"SourceOID", FieldType::Long},
                           {u"Locations", FieldType::Blob}};
  Must(Map(u"Orders", false, input));
  EXPECT_EQ(Mapping(u"Name"), "Name NAME #");
  EXPECT_EQ(Mapping(u"VisitDuration"), "VisitDuration # #");
  // Unlike the matching of input fields, the lookup of an item minds case: name finds nothing
  // although Name has an item. SourceOID is absent until locations are asked for.
  for (const StringView absent : {u"name", u"SourceOID", u"Status", u"ObjectID", u"Shape"})
    EXPECT_EQ(Mapping(absent), "");

  Must(Map(u"Orders", true, input));
  // A refused class leaves the items of the preceding call in place, as the next line shows.
  EXPECT_EQ(Map(u"DepotVisits", true, input), E_INVALIDARG);
  EXPECT_EQ(Mapping(u"SourceOID"), "SourceOID SourceOID #");

  Must(Map(u"PolylineBarriers", true, input));
  EXPECT_EQ(Mapping(u"Locations"), "Locations Locations #");
  EXPECT_EQ(Item(u"Locations")->put_Value(1), solve_error::kInvalidInput);
}

TEST_F(FieldMappingsHelper, ShowsValuesThatDifferFromTheDefault) {
  Must(Map(u"Orders", false, {}));
  // The steps share one helper, so each starts from the value the one before left. The refused
  // "never" must therefore still show 0, and 1.0 brings back # because it equals the default. Text
  // is trimmed and quoted, while a rule given as "0" shows as a bare number.
  const struct {
    StringView field;
    Variant value;
    std::string mapping;
    HRESULT result = S_OK;
  } steps[] = {
      {u"Name", u" Van 1 ", "Name # 'Van 1'"},
      {u"Name", u"", "Name # #"},
      {u"AssignmentRule", u"0", "AssignmentRule # 0"},
      {u"AssignmentRule", u"never", "AssignmentRule # 0", DISP_E_TYPEMISMATCH},
      {u"AssignmentRule", 1.0, "AssignmentRule # #"},
  };
  for (const auto& [field, value, mapping, result] : steps) {
    bool is_default = false;
    EXPECT_EQ(Item(field)->put_Value(value), result);
    EXPECT_EQ(Mapping(field), mapping);
    Must(Item(field)->get_IsDefault(&is_default));
    EXPECT_EQ(is_default, mapping.ends_with("# #")) << mapping;
  }

  Must(Item(u"AssignmentRule")->put_Value(2));
  Must(Item(u"AssignmentRule")->ResetValue());
  EXPECT_EQ(Mapping(u"AssignmentRule"), "AssignmentRule # #");
  // Starts as a real class identifier so that the null one read below can only come from the call.
  Guid item_class = clsid::kGPTQLayer;
  Must(As<IClassID>(Item(u"Name"))->get_CLSID(&item_class));
  EXPECT_TRUE(item_class == kNullGuid);
}

}  // namespace
}  // namespace trellion
