#include "host/xml/document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace trellion {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;

TEST(XmlDocument, KeepsAwkwardTextThroughWritingAndReading) {
  const String awkward = u" a < b & \"c\"\n\t'Straße' \U0001F697 ]]> &amp; ";
  xml::Element written{u"t:root"};
  written.Set(u"xmlns:t", u"urn:test").Set(u"t:note", awkward);
  written.AddChild(u"child", awkward);
  written.AddChild(u"bell", u"\a");

  xml::Element read;
  std::string bytes;
  ASSERT_EQ(xml::Write(written, &bytes), S_OK);
  ASSERT_EQ(xml::Parse(bytes, &read), S_OK);
  EXPECT_EQ(read.name, u"t:root");
  EXPECT_EQ(*read.FindAttribute(u"xmlns:t"), u"urn:test");
  EXPECT_EQ(*read.FindAttribute(u"t:note"), awkward);
  EXPECT_EQ(read.FindChild(u"child")->text, awkward);
  EXPECT_EQ(read.FindChild(u"bell")->text, u"\uFFFD");
}

TEST(XmlDocument, RefusesWhatIsBrokenOrUnsafe) {
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "<a>";
  const std::pair<std::string, const char*> cases[] = {
      {"", "empty"},
      {"<a>\n<b>\n</a>", "Line 3"},
      // Wherever it is cut, a document cut short is told so in words of ours.
      {"<a>\n<b name", "Line 2: the document ends there, before it is whole, as if it were cut short."},
      {"<a>\n<b name=\"x", "cut short"},
      {"<a>\n<b/", "cut short"},
      {"<a>\n<b/>\n</", "Line 3: the document ends there"},
      {"<a><!-- note -", "cut short"},
      {"<a/>x", "Extra content"},
      {"<a>&unknown;</a>", "Line 1"},
      {R"(<!DOCTYPE a [<!ENTITY secret SYSTEM "file:///etc/passwd">]><a>&secret;</a>)", "DOCTYPE"},
      {R"(<!DOCTYPE a SYSTEM "http://localhost:1/a.dtd"><a/>)", "DOCTYPE"},
      {deep, "Line 1: the document nests elements deeper than 256 levels, which is refused."},
      // Told once in words of ours, and not on the terminal.
      {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\xFF\xFF</a>", "no text in its encoding"},
      {"\xFF\xFE<\0a\0>\0\0\xD8\x41\0<\0/\0a\0>\0"s, "no text in its encoding"},
  };
  for (const auto& [document, complaint] : cases) {
    xml::Element root;
    testing::internal::CaptureStderr();
    const HRESULT result = xml::Parse(document, &root);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << complaint;
    EXPECT_EQ(result, E_INVALIDARG) << complaint;
    EXPECT_THAT(ToUtf8(DescribeFailure(result)), HasSubstr(complaint));
  }
}

}  // namespace
}  // namespace trellion
