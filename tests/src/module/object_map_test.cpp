/*
 * Tests the COM groundwork of the module with a tiny Square class: object lifetime and interface
 * queries, class factories, the lookup of factories by identifier, and the registry entries. Make
 * goes through a real ClassFactory, so creation takes the same path as for a client.
 * ModuleObjectCount is shared by the tests, so each one has to release its objects for the
 * expected counts to hold.
 */
#include "src/module/object_map.h"

#include <gtest/gtest.h>

#include "platform/activation.h"
#include "platform/categories.h"
#include "platform/registry.h"
#include "src/module/registration.h"

namespace trellion {
namespace {

struct IShape : IUnknown {
  static constexpr Guid kIid = "00000010-0000-0000-0000-00000000000A"_guid;
};
struct ISquare : Extends<IShape> {
  static constexpr Guid kIid = "00000010-0000-0000-0000-00000000000B"_guid;
};

// Handing kClass to Implements is what gives the object its CLSID and ProgID. An object made
// without it answers with kNullGuid.
struct Square final : Implements<Unknown, ISquare> {
  static constexpr ClassIdentity kClass{u"Square", "00000007-0000-0000-0000-000000000001"_guid, u"\"Square\""};
  explicit Square(IUnknown* outer) : Implements(outer, kClass) {}
};

// Throws after its Unknown base is already built, so the factory has to turn the exception into an
// HRESULT and the base has to take itself out of the module's count.
template <class Exception>
struct Unmakeable final : Unknown {
  explicit Unmakeable(IUnknown*) { throw Exception(); }
};

ComPtr<IClassFactory> SquareFactory() { return MakeObject<ClassFactory<Square>>(); }

// Drops the HRESULT, so a failed creation shows up as an empty pointer. Adopt takes over the
// reference that CreateInstance handed out; adding another would keep the object alive and upset
// the counts.
template <class Interface>
ComPtr<Interface> Make(IUnknown* outer = nullptr) {
  void* object = nullptr;
  SquareFactory()->CreateInstance(outer, Interface::kIid, &object);
  return ComPtr<Interface>::Adopt(static_cast<Interface*>(object));
}

TEST(Unknown, LivesAndCountsUntilItsLastTearOffGoes) {
  ComPtr<IShape> shape = Make<IShape>();
  EXPECT_TRUE(SameObject(shape, As<ISquare>(shape)));
  EXPECT_TRUE(As<ISupportErrorInfo>(shape));
  ComPtr<IClassID> identity = As<IClassID>(shape);
  // From here the IClassID pointer alone keeps the object alive, so the count stays at 1 until
  // identity is reset too.
  shape.Reset();
  EXPECT_EQ(ModuleObjectCount(), 1);
  Guid clsid;
  EXPECT_EQ(identity->get_CLSID(&clsid), S_OK);
  EXPECT_EQ(clsid, Square::kClass.clsid);
  identity.Reset();
  EXPECT_EQ(ModuleObjectCount(), 0);

  const auto plain = MakeObject<Implements<Unknown, IShape>>();
  EXPECT_FALSE(As<ISupportErrorInfo>(plain));
  As<IClassID>(plain)->get_CLSID(&clsid);
  EXPECT_EQ(clsid, kNullGuid);
}

TEST(ClassFactory, AggregatesOnlyThroughIUnknown) {
  const ComPtr<IUnknown> outer = Make<IUnknown>();
  // COM lets an outer object ask for nothing but IUnknown at creation, so asking for ISquare must
  // fail.
  EXPECT_FALSE(Make<ISquare>(outer.Get()));
  const ComPtr<IUnknown> inner = Make<IUnknown>(outer.Get());
  // The inner object's other interfaces pass their IUnknown calls to the outer one. Going from
  // inner to ISquare and back to IUnknown therefore ends at outer, not at inner.
  EXPECT_EQ(As<IUnknown>(As<ISquare>(inner)), outer);
}

TEST(ClassFactory, LeavesNothingBehindAFailure) {
  void* object = nullptr;
  EXPECT_EQ(SquareFactory()->CreateInstance(nullptr, IClassFactory::kIid, &object), E_NOINTERFACE);
  EXPECT_EQ(MakeObject<ClassFactory<Unmakeable<std::bad_alloc>>>()->CreateInstance(nullptr, IUnknown::kIid, &object),
            E_OUTOFMEMORY);
  // An exception of any type other than std::bad_alloc, here an int, ends as E_FAIL and must not
  // cross the COM boundary.
  EXPECT_EQ(MakeObject<ClassFactory<Unmakeable<int>>>()->CreateInstance(nullptr, IUnknown::kIid, &object), E_FAIL);
  EXPECT_EQ(ModuleObjectCount(), 0);
}

TEST(ObjectMap, FindsOnlyItsClassesAmongCollidingIdentifiers) {
  for (const std::uint16_t size : {3, 9}) {
    std::vector<ObjectMapEntry> entries;
    // The identifiers share their first field and differ in the second alone, so a lookup that
    // goes by the first field cannot tell them apart.
    for (std::uint16_t i = 0; i < size; ++i) entries.push_back({{0xFFFFFFFF, i}, u"Square", SquareFactory()});
    entries[1].defines_category = true;
    ObjectMap map(entries);
    // Runs one past the end to ask for an identifier that is absent. With size 3, entries 0 and 2
    // give their factories, while 1, which defines a category and no class, and 3 give null.
    for (std::uint16_t i = 0; i <= size; ++i) {
      void* face = nullptr;
      map.GetClassObject({0xFFFFFFFF, i}, IClassFactory::kIid, &face);
      EXPECT_EQ(ComPtr<IClassFactory>::Adopt(static_cast<IClassFactory*>(face)),
                i == 1 || i == size ? nullptr : entries[i].factory);
    }
    entries[0].factory->LockServer(true);
    EXPECT_EQ(map.CanUnloadNow(), S_FALSE);
    entries[0].factory->LockServer(false);
    // The factories in the entries are still alive here, so holding them must not keep the module
    // loaded; just the server lock does.
    EXPECT_EQ(map.CanUnloadNow(), S_OK);
  }
}

TEST(Registration, WritesAndRemovesEveryKey) {
  constexpr auto kClasses = registry::Root::Classes;
  constexpr Guid kCategory{5}, kService{6};
  const Guid& clsid = Square::kClass.clsid;
  const ObjectMapEntry entries[] = {
      {.name = u"Shapes", .categories = {&kCategory}, .defines_category = true},
      {.clsid = clsid, .name = u"Square", .categories = {&kCategory}, .extended_error_service = &kService}};
  registry::KeepClassesInMemory();
  // The second pass checks that registering over existing keys succeeds. Unregistering below also
  // runs twice, so keys that are already gone must not count as a failure.
  for (int pass = 0; pass < 2; ++pass) ASSERT_EQ(RegisterObjectMap(entries, u"/lib/shapes.so"), S_OK);

  String prog_id;
  As<IClassID>(Make<IShape>())->get_ProgID(&prog_id);
  EXPECT_EQ(prog_id, u"vumoTrellion.Square.1");
  EXPECT_EQ(registry::GetValue(kClasses, u"vumoTrellion.Square\\CurVer"), prog_id);
  const String key = u"CLSID\\" + ToString(clsid);
  EXPECT_EQ(registry::GetValue(kClasses, key + u"\\InprocServer32", u"ThreadingModel"), u"Apartment");
  EXPECT_EQ(registry::GetValue(kClasses, key + u"\\ExtendedErrors\\" + ToString(kService)), u"Error Lookup Service");
  // The entry for Square lists kCategory alone; RegisterObjectMap adds CATID_Programmable by
  // itself.
  EXPECT_TRUE(ImplementsCategory(clsid, kCategory) && ImplementsCategory(clsid, CATID_Programmable));

  for (int pass = 0; pass < 2; ++pass) ASSERT_EQ(UnregisterObjectMap(entries), S_OK);
  for (const String& gone :
       {key, prog_id, String(u"vumoTrellion.Square"), u"Component Categories\\" + ToString(kCategory)})
    EXPECT_FALSE(registry::KeyExists(kClasses, gone)) << ToUtf8(gone);
}

TEST(Registration, MapsVendorPathsOnce) {
  const String mapped = MapRegistryPath(u"Software\\Vumo\\Thing");
  EXPECT_EQ(mapped, u"Software\\Vumo\\Command1\\Thing");
  // A path that already holds Command1 must come back unchanged, or each further mapping would
  // insert it again.
  EXPECT_EQ(MapRegistryPath(mapped), mapped);
}

}  // namespace
}  // namespace trellion
