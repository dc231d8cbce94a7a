/*
 * Exercises libtrellion.so through its exported entry points. One test creates each registered
 * class and watches the answer to DllCanUnloadNow, while the other removes the registration and
 * puts it back before it ends. Both find the module's classes through the registry, so their
 * results depend on what is registered at that moment.
 */
#include <gtest/gtest.h>

#include "host/geoprocessing/toolbox.h"
#include "platform/categories.h"
#include "tests/support/test_host.h"
#include "trellion/class_ids.h"

namespace trellion {
namespace {

/// Calls an entry point of the real module.
HRESULT Call(const char* entry) { return CallServerEntry(JoinPath(LibraryFolder(), u"libtrellion.so"), entry); }

// Takes CATID_Programmable as the mark of the module's classes. Registration adds that category
// even when a class does not list it, as the object map tests show.
std::vector<Guid> ClassesOfTheModule() {
  std::vector<Guid> classes = RegisteredClasses();
  std::erase_if(classes, [](const Guid& clsid) { return !ImplementsCategory(clsid, CATID_Programmable); });
  return classes;
}

TEST(Module, MakesEveryClassAndCountsItsObjects) {
  TestHost host;
  host.OpenSession();
  const std::vector<Guid> classes = ClassesOfTheModule();
  EXPECT_EQ(classes.size(), 57u);
  int tools = 0, in_first_category = 0, in_second_category = 0;
  for (const Guid& clsid : classes) {
    SCOPED_TRACE(ToUtf8(ToString(clsid)));
    // The object of the previous round was released at the end of its scope, so a leaked reference
    // shows up here, one class later.
    ASSERT_EQ(Call("DllCanUnloadNow"), S_OK);
    const auto object = Create<IClassID>(clsid);
    ASSERT_TRUE(object);
    Guid own;
    object->get_CLSID(&own);
    EXPECT_EQ(own, clsid);
    EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE);
    tools += As<IGPFunction2>(object) != nullptr;
    in_first_category += ImplementsCategory(clsid, ToolCategoryA);
    in_second_category += ImplementsCategory(clsid, ToolCategoryB);
  }
  EXPECT_EQ(std::tuple(tools, in_first_category, in_second_category), std::tuple(33, 5, 10));
}

TEST(Module, RegistersOnlyThroughItsOwnEntryPoints) {
  const TestHost host;
  String prog_id;
  // The standard entry point reports success but removes nothing, so the ProgID still resolves.
  // DllRegisterServer below likewise succeeds without bringing any class back.
  ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
  ASSERT_EQ(ProgIDFromCLSID(clsid::kTQDirectionsAgentPropertiesHelper, &prog_id), S_OK);
  EXPECT_EQ(prog_id, u"vumoTrellion.TQDirectionsPropertiesHelper.1");

  ASSERT_EQ(Call("vumoDllUnregisterServer"), S_OK);
  ASSERT_EQ(Call("DllRegisterServer"), S_OK);
  EXPECT_TRUE(ClassesOfTheModule().empty());
  EXPECT_FALSE(Create<IUnknown>(clsid::kGPTQSolve));

  ASSERT_EQ(Call("vumoDllRegisterServer"), S_OK);
  EXPECT_TRUE(Create<IUnknown>(clsid::kGPTQSolve));
}

}  // namespace
}  // namespace trellion
