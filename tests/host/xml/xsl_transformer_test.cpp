#include "host/xml/xsl_transformer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/cancel.h"
#include "platform/files.h"

namespace trellion {
namespace {

class Xsl : public testing::Test {
 protected:
  String Path(StringView name) const { return JoinPath(folder_.Path(), name); }

  static std::string Stylesheet(const std::string& body) {
    return "<stylesheet version='1.0' xmlns='http://www.w3.org/1999/XSL/Transform'><output method='text'/>" + body +
           "</stylesheet>";
  }

  /// The output file after a transform, which held "old" before.
  std::string Apply(const std::string& stylesheet, HRESULT expected) {
    EXPECT_EQ(WriteFile(Path(u"style.xsl"), stylesheet), S_OK);
    EXPECT_EQ(WriteFile(Path(u"out"), "old"), S_OK);
    EXPECT_EQ(MakeObject<XslTransformer>()->Transform("<a>text</a>", Path(u"style.xsl"), Path(u"out")), expected);
    std::string output;
    EXPECT_EQ(ReadFile(Path(u"out"), &output), S_OK);
    return output;
  }

  ScratchFolder folder_;
};

TEST_F(Xsl, FollowsImportsBesideTheStylesheet) {
  ASSERT_EQ(WriteFile(Path(u"base.xsl"), Stylesheet("<template match='a'>[<value-of select='.'/>]</template>")), S_OK);
  EXPECT_EQ(Apply(Stylesheet("<include href='base.xsl'/>"), S_OK), "[text]");
}

TEST_F(Xsl, AStylesheetThatRecursesWithoutEndStopsWhenTheCommandIsCancelled) {
  const ComPtr<ITrackCancel> cancel = MakeCancelTracker();
  const UntrackedWorkScope command(cancel.Get());
  const std::jthread interrupt([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel->Cancel();
  });
  // Shallow enough for the processor's own limit on depth, and two to the hundredth calls wide.
  EXPECT_EQ(Apply(Stylesheet(R"(<template match='/'><call-template name='t'/></template>
      <template name='t'><param name='n' select='0'/><if test='$n &lt; 100'>
        <call-template name='t'><with-param name='n' select='$n + 1'/></call-template>
        <call-template name='t'><with-param name='n' select='$n + 1'/></call-template></if></template>)"),
                  E_ABORT),
            "old");
}

TEST_F(Xsl, AStylesheetThatRecursesTooDeeplyFailsInOneLine) {
  for (const std::string body : {"<template match='/'><call-template name='t'/></template><template name='t'>"
                                 "<call-template name='t'/></template>",
                                 "<template match='/'><apply-templates select='.'/></template>"}) {
    SCOPED_TRACE(body);
    ASSERT_EQ(WriteFile(Path(u"style.xsl"), Stylesheet(body)), S_OK);
    const HRESULT result = MakeObject<XslTransformer>()->Transform("<a/>", Path(u"style.xsl"), Path(u"out"));
    EXPECT_EQ(ToUtf8(DescribeFailure(result)),
              ToUtf8(Concat(u"The stylesheet ", Path(u"style.xsl"),
                            u" failed. Its templates call one another more deeply than the processor allows, as a "
                            u"template that recurses without end does.")));
  }
}

TEST_F(Xsl, AFailureKeepsTheOldOutput) {
  const std::string leak = ToUtf8(Path(u"leak"));
  for (const std::string& stylesheet :
       {std::string("<stylesheet"), Stylesheet("<template match='a['/>"),
        Stylesheet("<template match='a'><document href='" + leak + "'>x</document></template>"),
        Stylesheet("<include href='http://127.0.0.1:9/x.xsl'/>")}) {
    EXPECT_EQ(Apply(stylesheet, E_FAIL), "old") << stylesheet;
  }
  EXPECT_FALSE(PathExists(Path(u"leak")));
}

TEST_F(Xsl, ExpandsNoExternalEntity) {
  ASSERT_EQ(WriteFile(Path(u"secret"), "secret"), S_OK);
  const std::string prying =
      "<!DOCTYPE stylesheet [<!ENTITY e SYSTEM 'secret'>]>" + Stylesheet("<template match='a'>&e;</template>");
  ASSERT_EQ(WriteFile(Path(u"base.xsl"), prying), S_OK);
  for (const std::string& stylesheet : {prying, Stylesheet("<include href='base.xsl'/>")})
    EXPECT_THAT(Apply(stylesheet, S_OK), testing::Not(testing::HasSubstr("secret")));
}

}  // namespace
}  // namespace trellion
