/*
 * Checks how geoprocessing values are read from text, written back and copied. Most tests make a
 * value through its data type and pass it to a shared helper, which copies it by cloning, through
 * a byte stream and through XML and compares each result with the original. The tests at the end
 * cover values that depart from this: passwords, which are not stored, record sets, which hold
 * rows of their own, and composite types, which choose among their members.
 */
#include <gmock/gmock.h>

#include "host/api/catalog.h"
#include "host/api/xml_serialize.h"
#include "platform/clone.h"
#include "platform/collections.h"
#include "platform/stream.h"
#include "tests/support/test_host.h"

namespace trellion {
namespace {

class Values : public testing::Test {
 protected:
  static ComPtr<IGPDataType> TypeOf(const Guid& type_class) { return Create<IGPDataType>(type_class); }

  static ComPtr<IGPDataType> ListOf(const Guid& member) {
    const auto type = TypeOf(clsid::kGPMultiValueType);
    As<IGPMultiValueType>(type)->SetMemberDataType(TypeOf(member));
    return type;
  }

  static ComPtr<IGPDataType> TableOf(const Guid& first, const Guid& second) {
    const auto type = TypeOf(clsid::kGPValueTableType);
    // The columns share one name, as the cases tell them apart by their place.
    for (const Guid& column : {first, second}) As<IGPValueTableType>(type)->AddDataType(TypeOf(column), u"Column");
    return type;
  }

  /// The object's clone, and what its stream form and its XML form read back as.
  static std::vector<ComPtr<IUnknown>> Copies(const ComPtr<IUnknown>& object) {
    // The order is relied on elsewhere: the first is the clone, then come the stream and XML
    // copies. A way that fails is reported and the others still run, because fatal assertions
    // cannot be used in a function that returns a value.
    std::vector<ComPtr<IUnknown>> copies(3);
    std::string bytes;
    String xml;
    const auto serializer = Create<IXMLSerializer>(clsid::kXMLSerializer);
    EXPECT_EQ(DeepCopy(object, &copies[0]), S_OK);
    EXPECT_EQ(SaveToBytes(object.Get(), &bytes), S_OK);
    EXPECT_EQ(LoadFromBytes(bytes, &copies[1]), S_OK);
    EXPECT_EQ(serializer->SaveToString(*object, c_xml_ns_vumo, &xml), S_OK);
    EXPECT_EQ(serializer->LoadFromString(xml, &copies[2]), S_OK) << ToUtf8(xml);
    return copies;
  }

  static void ExpectFaithfulCopies(const ComPtr<IUnknown>& object) {
    for (int way = 0; const auto& copy : Copies(object)) EXPECT_TRUE(DeepEquals(object, copy)) << "copy " << way++;
  }

  TestHost host_;
};

TEST_F(Values, ReadTheirTextFormsAndSurviveCopying) {
  struct Case {
    ComPtr<IGPDataType> type;
    String text;
    std::optional<std::string> read_as;  ///< Nothing for a text that is refused.
  };
  using namespace clsid;
  // In a row of two text columns the second takes the rest of the row, so a where clause needs no
  // quotes around it. A semicolon inside its own quotes does not end the row. Written back, the
  // clause is put in double quotes and those inside it are doubled.
  const auto queries = TableOf(kGPStringType, kGPStringType);
  // The results are the normal form, not the text given: "#" stands for an empty entry, which a
  // list leaves out and a table row writes for a missing column, while nothing at all between two
  // semicolons is refused. 2147483648 is one more than 32 bits hold. A linear unit without a name
  // is in metres.
  const Case cases[] = {
      {TypeOf(kGPStringType), u" a <b> ", " a <b> "},
      {TypeOf(kGPLongType), u" -7", "-7"},
      {TypeOf(kGPLongType), u"2147483648", {}},
      {TypeOf(kGPLongType), u"1.5", {}},
      {TypeOf(kGPDoubleType), u"1e-1", "0.1"},
      {TypeOf(kGPDoubleType), u"nan", {}},
      {TypeOf(kGPBooleanType), u"FALSE", "false"},
      {TypeOf(kGPDateType), u"2030-01-07 08:30", "2030-01-07T08:30:00"},
      {TypeOf(kGPDateType), u"2030-02-30", {}},
      {TypeOf(kGPLinearUnitType), u"1.5  kilometers", "1.5 Kilometers"},
      {TypeOf(kGPLinearUnitType), u"20", "20 Meters"},
      {TypeOf(kGPLinearUnitType), u"5 Minutes", {}},
      {TypeOf(kGPSpatialReferenceType), u"4326", "EPSG:4326"},
      {TypeOf(kDEFileType), u"a/b.txt", "a/b.txt"},
      {TypeOf(kGPTableViewType), u"Route/Stops", "Route/Stops"},
      {ListOf(kGPDoubleType), u"5; 10;#;15", "5;10;15"},
      {ListOf(kGPDoubleType), u"5; 10;;15", {}},
      {ListOf(kGPStringType), u"One way;'a;b';Driver's;Trucker's", R"('One way';'a;b';"Driver's";"Trucker's")"},
      {TableOf(kGPStringType, kGPLongType), u"'MAXIMUM ORDERS' 5;ROUTES", "'MAXIMUM ORDERS' 5;ROUTES #"},
      {TableOf(kGPStringType, kGPLongType), u"ORDERS 5 6", {}},
      {queries, u"Streets Name = 'A;  B';Paths #", R"(Streets "Name = 'A;  B'";Paths #)"},
      {queries, u"Streets \"Name\" = 'A'", R"(Streets """Name"" = 'A'")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    GPMessage problem;
    const auto value = c.type->CreateValue(c.text, &problem);
    // An error must be reported exactly for the texts that are to be refused; their value is not
    // looked at.
    EXPECT_EQ(problem.IsError(), !c.read_as);
    if (!c.read_as) continue;
    EXPECT_EQ(ToUtf8(value->GetAsText()), c.read_as);
    EXPECT_TRUE(c.type->ValidateValue(*value, nullptr).IsEmpty());
    // A value must differ from an empty one of its type, or the comparison of the copies would
    // pass even if they had lost the content.
    EXPECT_FALSE(DeepEquals(ComPtr<IUnknown>(value), ComPtr<IUnknown>(c.type->CreateValue())));
    ExpectFaithfulCopies(value);
    // Empty values go through the same three ways, since a form that works for content may fail
    // where there is none.
    ExpectFaithfulCopies(c.type->CreateValue());
  }
}

TEST_F(Values, ADescribedLayerKeepsItsFieldsAndReference) {
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(SpatialReferenceFromId(kWgs84, &reference), S_OK);
  const auto element = Create<IDataElement>(clsid::kDEFeatureClass);
  element->SetCatalogPath(u"/data/city.gdb/Stops");
  As<IDEGeoDataset>(element)->SetSpatialReference(reference);
  // The reference is held twice, by the element and by its shape field, so copying has to carry it
  // at both levels.
  As<IDETable>(element)->SetFields({ShapeField({GeometryType::Point, reference}), {u"Name", FieldType::Text, 20}});
  const auto layer = Create<IGPLayer>(clsid::kGPFeatureLayer);
  layer->SetNameString(u"Stops");
  layer->SetElement(element);
  ExpectFaithfulCopies(layer);

  // Taken before the element changes. The layer holds that same element, so emptying its fields
  // changes the layer, and the clone stays as it was only if it has an element of its own.
  const auto clone = Copies(layer).front();
  As<IDETable>(element)->SetFields({});
  EXPECT_FALSE(DeepEquals(ComPtr<IUnknown>(layer), clone));
}

TEST_F(Values, CollectionsHaveAnXmlForm) {
  const auto properties = MakePropertySet();
  // Values that a careless text form would spoil: blanks at both ends, 0.30000000000000004, which
  // needs 17 digits, half a day in a date, and null, which must not turn into an empty text.
  for (int i = 0; const Variant& value : {Variant(u" x "), Variant(0.1 + 0.2), Variant(true), Variant(7),
                                          Variant(Date{47000.5}), Variant::Null()})
    properties->SetProperty(ToString(i++), value);
  // The null member has to keep its place between the two others.
  ExpectFaithfulCopies(MakeArray({properties, nullptr, MakeLongArray({1, 2})}));

  ComPtr<IUnknown> object;
  // A text that breaks off, an object that names no class and one whose class cannot be made.
  for (const StringView xml : {u"<Object", u"<Object/>", u"<Object class='{00000000-0000-0000-0000-000000000001}'/>"})
    EXPECT_TRUE(FAILED(Create<IXMLSerializer>(clsid::kXMLSerializer)->LoadFromString(xml, &object)));
}

TEST_F(Values, APasswordIsNeitherShownNorStored) {
  const auto password = TypeOf(clsid::kGPPasswordType)->CreateValue(u"secret");
  EXPECT_EQ(password->GetAsText().find(u"secret"), String::npos);
  StringArray secrets;
  for (const auto& copy : Copies(password)) secrets.push_back(As<IGPPassword>(copy)->Value());
  // The clone stays in memory and keeps the password; the stream and XML forms leave it out and
  // read back empty. Equality of all copies, as other values are tested for, would therefore be
  // wrong here.
  EXPECT_THAT(secrets, testing::ElementsAre(u"secret", u"", u""));
}

TEST_F(Values, ARecordSetIsACopyOfTheTableThatItNames) {
  const String path = host_.Write(u"rows.csv", "Name,Size\nMill,3\nInn,4\n");
  const auto value = TypeOf(clsid::kGPRecordSetType)->CreateValue(path);
  ASSERT_FALSE(value->IsEmpty());
  ComPtr<IGPValue> clone;
  ASSERT_EQ(DeepCopy(value, &clone), S_OK);
  // Emptying the value's table must reach neither the clone nor the file it was read from, so both
  // still count two rows. Sharing a table anywhere along the way would show as a count of 0.
  ASSERT_EQ(As<IGPRecordSet>(value)->Value()->Truncate(), S_OK);

  for (const auto& table : {As<IGPRecordSet>(clone)->Value(), host_.OpenTable(path)}) {
    std::int32_t count = 0;
    EXPECT_EQ(table->RowCount({}, &count), S_OK);
    EXPECT_EQ(count, 2);
  }
}

TEST_F(Values, ACompositeTypeTakesDataThatExistsBeforeText) {
  host_.OpenSession();
  const auto type = TypeOf(clsid::kGPCompositeDataType);
  // The order matters: members are tried as they were added, and text would accept the path of a
  // workspace too.
  for (const Guid& member : {clsid::kDEWorkspaceType, clsid::kGPStringType})
    As<IGPCompositeDataType>(type)->AddDataType(TypeOf(member));

  EXPECT_TRUE(As<IDEWorkspace>(type->CreateValue(host_.InWorkspace())));
  // An empty text, a path to nothing and a web address are not workspaces that exist, so they fall
  // through to text.
  for (const StringView text : {u"", u"nowhere.gdb", u"https://example.com/portal"})
    EXPECT_TRUE(As<IGPString>(type->CreateValue(text)));
  // A number is a value of neither member type, so validation refuses it even though its text
  // could be read as a string.
  EXPECT_TRUE(type->ValidateValue(*TypeOf(clsid::kGPLongType)->CreateValue(u"1"), nullptr).IsError());
}

}  // namespace
}  // namespace trellion
