/*
 * Checks that a layer value survives copying, streaming and XML, and that comparison notices
 * differences. The fixture takes a value from a stored vehicle routing layer and turns one flag
 * away from its default, so that a lost flag shows up. Copy, Streamed and ThroughXml each carry
 * that layer along another path, and Alike compares the outcome in depth. The final test applies
 * the same save and load to hierarchy settings, to see what remains of a faulty text.
 */
#include "trellion/layer_value.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/api/xml_serialize.h"
#include "platform/clone.h"
#include "tests/support/town.h"
#include "trellion/class_ids.h"

namespace trellion {
namespace {

/// On a vehicle routing layer, which has tables among its feature classes.
class LayerValue : public testing::Test {
 protected:
  LayerValue() {
    town_.MustRun(u"MakeVehicleRoutingProblemLayer", {u"in_network_dataset=" + town_.NetworkPath(),
                                                      u"out_network_analysis_layer=Fleet", u"time_impedance=Minutes"});
    ComPtr<IMapLayer> stored;
    Must(town_.Utilities()->FindMapLayer(u"Fleet", &stored));
    ComPtr<IGPValue> value;
    Must(stored->MakeValue(&value));
    layer_ = As<IGPTQLayer2>(value);
    layer_->put_ExcludeRestrictedElements(false);
  }

  // The version belongs to the stream, not to the layer, so Save writes in the form of that
  // version and Load reads it back the same way. The target is passed in so that a test can load
  // over a layer that already has content.
  static ComPtr<IGPTQLayer2> Streamed(const ComPtr<IGPTQLayer2>& layer, std::int32_t document_version,
                                      ComPtr<IGPTQLayer2> into) {
    const auto stream = MakeMemoryStream({}, document_version);
    Must(As<IPersistStream>(layer)->Save(stream.Get(), true));
    Must(As<IPersistStream>(into)->Load(stream.Get()));
    return into;
  }

  static ComPtr<IGPTQLayer2> NewLayer() { return Create<IGPTQLayer2>(clsid::kGPTQLayer); }
  static bool Alike(const ComPtr<IUnknown>& a, const ComPtr<IUnknown>& b) { return DeepEquals(a, b); }

  ComPtr<IGPTQLayer2> Copy() const {
    ComPtr<IGPTQLayer2> copy;
    Must(DeepCopy(layer_, &copy));
    return copy;
  }

  ComPtr<IUnknown> ThroughXml(StringView schema) const {
    const auto serializer = Create<IXMLSerializer>(clsid::kXMLSerializer);
    String xml;
    Must(serializer->SaveToString(*layer_, schema, &xml));
    ComPtr<IUnknown> read;
    Must(serializer->LoadFromString(xml, &read));
    return read;
  }

  Town town_{"A---B"};
  ComPtr<IGPTQLayer2> layer_;
};

TEST_F(LayerValue, EqualsItsCopyItsStreamAndItsXml) {
  EXPECT_TRUE(Alike(layer_, Copy()));
  EXPECT_TRUE(Alike(layer_, Streamed(layer_, kCurrentDocumentVersion, NewLayer())));
  EXPECT_TRUE(Alike(layer_, ThroughXml(c_xml_ns_vumo)));

  // Taken before the layer is assigned to itself, since an assignment that clears its target
  // before reading the source would empty both.
  const auto before = Copy();
  Must(As<IClone>(layer_)->Assign(As<IClone>(layer_).Get()));
  EXPECT_TRUE(Alike(layer_, before));

  const auto bare = NewLayer();
  bare->putref_LocatorFeatureAgents(MakeArray().Get());
  // Loads a nearly empty layer over a full copy, so anything Load fails to reset would remain and
  // spoil the comparison.
  EXPECT_TRUE(Alike(bare, Streamed(bare, kCurrentDocumentVersion, Copy())))
      << "loading keeps nothing of what was there";
}

TEST_F(LayerValue, ACopySharesNothingAndEveryChangeShows) {
  // Each change goes to a fresh copy. If the copy shared the changed part with the original, both
  // would change together and still compare equal, so one check covers both deep copying and
  // comparison. The last three changes reach into nested objects obtained through getters, where
  // sharing is easiest to miss.
  const std::function<void(IGPTQLayer2&)> changes[] = {
      [](IGPTQLayer2& layer) { layer.put_FindClosest(false); },
      [](IGPTQLayer2& layer) { layer.put_ExcludeRestrictedElements(true); },
      [](IGPTQLayer2& layer) { layer.putref_NetworkDataset(nullptr); },
      [](IGPTQLayer2& layer) { As<IGPTQLayerImpl>(&layer)->put_AttributeParameterValues(nullptr); },
      [](IGPTQLayer2& layer) { As<IGPTQLayerImpl>(&layer)->put_SolverProperties(MakePropertySet().Get()); },
      [](IGPTQLayer2& layer) { As<IGPStandaloneTableCollection>(&layer)->TableViews()[0]->SetNameString(u"Other"); },
      [](IGPTQLayer2& layer) {
        ComPtr<IGPLinearUnit> radius;
        layer.get_SearchRadius(&radius);
        radius->SetValue({1, LinearUnits::Meters});
      },
      [](IGPTQLayer2& layer) {
        ComPtr<IArray> agents;
        layer.get_LocatorFeatureAgents(&agents);
        As<ILocatorAgent>(agents->At(0))->Value().snap = SnapType::End;
      },
      [](IGPTQLayer2& layer) {
        ComPtr<IAnalysisClassDefinition> definition;
        layer.get_ClassDefinition(0, &definition);
        definition->Value().fields.Add({u"Extra"});
      },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    const auto copy = Copy();
    changes[i](*copy);
    EXPECT_FALSE(Alike(layer_, copy)) << i;
  }
}

TEST_F(LayerValue, OlderDocumentsLackTheNewerParts) {
  // Covers both old forms, the stream of version 2 and the older XML schema, with the same
  // expectations.
  for (const ComPtr<IUnknown>& old :
       {ComPtr<IUnknown>(Streamed(layer_, 2, NewLayer())), ThroughXml(c_xml_ns_vumo_92)}) {
    bool excludes = false;
    As<IGPTQLayer2>(old)->get_ExcludeRestrictedElements(&excludes);
    ComPtr<IAttributeParameterValues> values;
    Must(As<IGPTQLayerImpl>(old)->get_AttributeParameterValues(&values));
    // The fixture set this flag to false, so true can only be the default that stands in when the
    // document has no such flag. The parameter value is still carried, while the table views are
    // dropped.
    EXPECT_TRUE(excludes);
    EXPECT_EQ(values->Value().size(), 1U);
    EXPECT_TRUE(As<IGPStandaloneTableCollection>(old)->TableViews().empty());
  }
}

TEST_F(LayerValue, RemovingAChildTakesItsOwnDefinitionAndNotThatOfATable) {
  // The class definitions include the tables, so a position among them can differ from one among
  // the children. Child 4 is RouteZones; once it is gone, definition 4 must be Breaks, which would
  // be lost if the child's position were used on the definitions.
  constexpr std::int32_t kAfterTheFirstTable = 4;
  const auto composite = As<IGPCompositeLayer>(layer_);
  ASSERT_EQ(composite->Children()[kAfterTheFirstTable]->DisplayName(), u"RouteZones");
  Must(composite->Remove(kAfterTheFirstTable));

  ComPtr<IAnalysisClassDefinition> definition;
  Must(layer_->get_ClassDefinition(kAfterTheFirstTable, &definition));
  EXPECT_EQ(definition->Value().name, u"Breaks");
  // Saving and loading again shows that the layer is still consistent after the removal.
  EXPECT_TRUE(Alike(layer_, Streamed(layer_, kCurrentDocumentVersion, NewLayer())));
}

TEST_F(LayerValue, RefusesAStreamWithANegativeCount) {
  std::string bytes;
  Must(SaveToBytes(NewLayer().Get(), &bytes));
  // The stream ends with the number of table views and a flag.
  bytes.replace(bytes.size() - sizeof(std::int32_t) - sizeof(std::int16_t), sizeof(std::int32_t), "\xFF\xFF\xFF\xFF");
  ComPtr<IUnknown> loaded;
  EXPECT_EQ(LoadFromBytes(bytes, &loaded), E_FAIL);
}

TEST(HierarchySettingsValue, KeepsWhatCanBeReadOfAText) {
  TestHost host;
  host.OpenSession();
  // Each row gives the text, what is kept of it and the message code, 0 meaning no complaint. The
  // defaults are 1 and 2, and a place that cannot be read keeps its default: "x 7" becomes 1 7,
  // and "0" becomes 0 2. Values that can be read are kept even when they draw a complaint, as with
  // "3 2".
  const std::tuple<StringView, StringView, int> cases[] = {
      {u"5 9", u"5 9", 0},     {u"", u"1 2", 0},      {u"3 2", u"3 2", 30032}, {u"-1 2", u"-1 2", 30039},
      {u"x 7", u"1 7", 30038}, {u"0", u"0 2", 30038}, {u" ", u"1 2", 30037},
  };
  for (const auto& [text, kept, code] : cases) {
    const auto value = Create<IGPValue>(clsid::kGPTQHierarchySettings);
    EXPECT_EQ(value->SetAsText(text).code, code) << ToUtf8(text);
    // The text is read from a reloaded copy, so what is kept must also survive being saved.
    std::string bytes;
    Must(SaveToBytes(value.Get(), &bytes));
    ComPtr<IUnknown> loaded;
    Must(LoadFromBytes(bytes, &loaded));
    EXPECT_EQ(As<IGPValue>(loaded)->GetAsText(), kept) << ToUtf8(text);
  }
}

}  // namespace
}  // namespace trellion
