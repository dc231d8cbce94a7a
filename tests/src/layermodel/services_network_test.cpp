/*
 * Checks a services network element that takes its definition from the JSON describing a service.
 * The fixture hands each test a fresh element, and As<> reaches its other interfaces, so what is
 * set through one is read back through another. The tests load JSON or set a definition, then look
 * at the attributes, travel modes, service limits, region extents and data type that result.
 * Copies and streams are compared because they keep different parts of the element.
 */
#include "trellion/services_network.h"

#include "host/api/data_elements.h"
#include "host/api/network_definition.h"
#include "platform/clone.h"
#include "tests/support/town.h"
#include "trellion/class_ids.h"

namespace trellion {
namespace {

class ServicesNetwork : public testing::Test {
 protected:
  const NetworkDefinition& Definition() const { return As<IDENetworkDataset>(element_)->Definition(); }

  TestHost host_;
  ComPtr<IDEServicesNetworkDataset> element_ = Create<IDEServicesNetworkDataset>(clsid::kDEServicesNetworkDataset);
};

// One attribute of four survives: OddType has a data type and OddUsage a usage that is not
// understood, and NoNames lacks parameterNames, where an empty list would do. Unknown units drop
// nothing; they become NetworkUnits::Unknown.
TEST_F(ServicesNetwork, ReadsTheAttributesThatItUnderstands) {
  Must(
      element_->LoadServiceInfo(JsonValue::Parse(uR"({"networkAttributesAndParameterValues": {
    "networkAttributes": [
      {"name": "Toll", "dataType": "boolean", "units": "Furlongs", "usageType": "Restriction",
       "restrictionUsageParameterName": "usage", "parameterNames": []},
      {"name": "OddType", "dataType": "Complex", "units": "Miles", "usageType": "Cost",
       "restrictionUsageParameterName": "", "parameterNames": []},
      {"name": "OddUsage", "dataType": "Double", "units": "Miles", "usageType": "Mood",
       "restrictionUsageParameterName": "", "parameterNames": []},
      {"name": "NoNames", "dataType": "Double", "units": "Miles", "usageType": "Cost",
       "restrictionUsageParameterName": ""}],
    "attributeParameterValues": [
      {"attributeName": "Toll", "parameterName": "Usage", "parameterType": "Double", "value": "avoid_high"},
      {"attributeName": "Toll", "parameterName": "Axles", "parameterType": "Short", "value": 2},
      {"attributeName": "Toll", "parameterName": "Axles", "parameterType": "Short", "value": "5"},
      {"attributeName": "Toll", "parameterName": "Height", "parameterType": "Double", "value": "tall"},
      {"attributeName": "Toll", "parameterName": "Odd", "parameterType": "Colour", "value": 1}]}})")));

  ASSERT_EQ(Definition().attributes.size(), 1U);
  const NetworkAttribute& toll = Definition().attributes[0];
  EXPECT_EQ(toll.units, NetworkUnits::Unknown);
  EXPECT_EQ(toll.usage, AttributeUsage::Restriction);
  // The parameters come out in the order of their names, not of the JSON. The second Axles value
  // replaces the first, "avoid_high" is read as 5.0, "tall" leaves a Double with a null default,
  // and the type Colour drops its parameter. The name "usage" finds Usage despite the case.
  const std::vector<AttributeParameter> parameters = {{u"Axles", ParameterUsage::General, VT_I2, 5},
                                                      {u"Height", ParameterUsage::General, VT_R8, Variant::Null()},
                                                      {u"Usage", ParameterUsage::Restriction, VT_R8, 5.0}};
  ASSERT_TRUE(toll.parameters == parameters);
  // The expected value above is a plain 5, so the stored type is asserted apart from it.
  EXPECT_EQ(toll.parameters[0].default_value.Type(), VT_I2);
}

TEST_F(ServicesNetwork, KeepsSoundTravelModesThroughCopiesButNotThroughStreams) {
  const auto set_modes = [&](const StringArray& names) {
    NetworkDefinition definition;
    for (const String& name : names) definition.travel_modes.emplace_back().name = name;
    return As<IDENetworkDataset>(element_)->SetDefinition(definition);
  };
  Must(element_->LoadServiceInfo(JsonValue::Parse(uR"({"serviceLimits": {"maximumStops": 7}})")));
  // Names that differ only in case count as duplicates.
  EXPECT_EQ(set_modes({u"Walk", u"WALK"}), kDuplicateTravelMode);
  EXPECT_EQ(set_modes({u"Walk", u""}), kUnnamedTravelMode);
  Must(set_modes({u"Walk", u"Drive"}));

  // The self-assignment comes before the copy, so the checks below also show that it did not empty
  // the element.
  const auto self = As<IClone>(element_);
  Must(self->Assign(self.Get()));
  ComPtr<IDENetworkDataset> copy;
  Must(DeepCopy(As<IDENetworkDataset>(element_), &copy));
  EXPECT_EQ(copy->Definition().travel_modes.size(), 2U);
  // The definition named no default, so the first mode became it.
  EXPECT_EQ(copy->Definition().default_travel_mode, u"Walk");
  std::int32_t limit = 0;
  Must(As<IDEServicesNetworkDataset>(copy)->GetServiceLimit(u"maximumStops", &limit));
  EXPECT_EQ(limit, 7);

  std::string bytes;
  ComPtr<IUnknown> loaded;
  Must(SaveToBytes(element_.Get(), &bytes));
  Must(LoadFromBytes(bytes, &loaded));
  EXPECT_TRUE(As<IDENetworkDataset>(loaded)->Definition().travel_modes.empty());
}

TEST_F(ServicesNetwork, KnowsOneRegionAndItsDataType) {
  Envelope extent;
  EXPECT_EQ(element_->GetRegionExtent(u"north america", &extent), S_OK);
  EXPECT_EQ(extent.Width(), 7'000'000);
  // An unknown region is a success with an empty extent; S_FALSE is the answer when the element
  // has no spatial reference.
  EXPECT_EQ(element_->GetRegionExtent(u"Atlantis", &extent), S_OK);
  EXPECT_TRUE(extent.IsEmpty());
  As<IDEGeoDataset>(element_)->SetSpatialReference(nullptr);
  EXPECT_EQ(element_->GetRegionExtent(u"North America", &extent), S_FALSE);

  const ComPtr<IGPDataType> type = As<IGPValue>(element_)->DataType();
  EXPECT_EQ(type->DisplayName(), u"Services Network Dataset");
  ComPtr<IArray> filters;
  Must(As<ICatalogFilterInfo>(type)->get_SaveObjectFilters(&filters));
  ASSERT_EQ(filters->Count(), 1);
  EXPECT_TRUE(As<ICatalogFilter>(filters->At(0))->Admits(DatasetType::NetworkDataset));
}

}  // namespace
}  // namespace trellion
