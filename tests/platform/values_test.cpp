/*
 * Checks the platform's value types: text in UTF-8 and UTF-16, GUIDs, format strings, dates,
 * variants, property sets and their streams. Most tests walk a table of inputs and expected
 * results in one loop. The date tests rest on one layout: the whole part counts days from
 * 1899-12-30, and the fraction is the time of day even below zero. The tests of copies and of
 * streams share the nested value that MixedProperties makes. The variant test sets LC_ALL, which
 * belongs to the whole process, and removes it at its end.
 */
#include <gtest/gtest.h>

#include "platform/bstring.h"
#include "platform/clone.h"
#include "platform/collections.h"
#include "platform/format.h"
#include "platform/guid.h"
#include "platform/locale.h"
#include "platform/locale_library.h"
#include "platform/stream.h"

namespace trellion {
namespace {

// A value given from a file of megabytes made a message of megabytes.
TEST(Text, ShortensTheValuesThatAMessageQuotes) {
  const std::size_t most = kLongestQuotedValue;
  const String a(most, u'a');
  const String b(300, u'b');
  // A long value keeps its first `most` characters and gains three dots. One that is only three
  // longer stays whole, as the dots would save nothing. An escaped quote inside a value does not
  // end it and counts as two characters, which leaves room for `most - 2` letters. The clef takes
  // two UTF-16 units and would be cut in half at the limit, so it is dropped whole. A quote that
  // is never closed begins no value, so that text is unchanged.
  const std::pair<String, String> cases[] = {
      {u"The field \"" + a + b + u"\" is missing.", u"The field \"" + a + u"...\" is missing."},
      {u"Use \"Oneway\" or \"" + String(most + 3, u'c') + u"\".",
       u"Use \"Oneway\" or \"" + String(most + 3, u'c') + u"\"."},
      {u"its \"uTurns\" is \"\\\"" + a + b + u"\\\"\", which is no keyword.",
       u"its \"uTurns\" is \"\\\"" + String(most - 2, u'a') + u"...\", which is no keyword."},
      {u"\"" + String(most - 1, u'd') + u"𝄞" + b + u"\"", u"\"" + String(most - 1, u'd') + u"...\""},
      {u"A quote \" that is not closed, and " + a + b, u"A quote \" that is not closed, and " + a + b},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(WithQuotedValuesShortened(text), shown) << ToUtf8(text);
}

TEST(Text, ConvertsAndComparesBeyondAscii) {
  EXPECT_EQ(ToUtf8(FromUtf8("Straße 𝄞")), "Straße 𝄞");
  EXPECT_EQ(FromUtf8("a\xFF"), u"a\uFFFD");
  // Bytes that are not UTF-8 become one U+FFFD for each longest part that could begin a character: a character cut
  // short is one, a surrogate, a code point beyond U+10FFFF or a character written too long one for each byte.
  const std::pair<std::string_view, StringView> broken[] = {
      {"\xE2\x82" "a", u"\uFFFDa"},
      {"\xF0\x9D\x84", u"\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},
  };
  for (const auto& [bytes, text] : broken) EXPECT_EQ(FromUtf8(bytes), text) << ToUtf8(EscapedUtf8(bytes));
  // Half a surrogate pair has no UTF-8 form and becomes U+FFFD. The literal is in two parts
  // because the b would otherwise be read as a hex digit of the escape.
  EXPECT_EQ(ToUtf8(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(ToUpper(u"göteborg i"), u"GÖTEBORG I");
  EXPECT_EQ(ToLower(u"ÅÄÖ AZ"), u"åäö az");
  // Folding gives the same sigma at the end of a word as elsewhere, where lower case proper would
  // have a final form.
  EXPECT_EQ(FoldCase(u"ΣΑΣ Σ"), u"σασ σ");
  // Escaped, a byte that is not UTF-8 still tells one name from another, and the text around it is kept.
  EXPECT_EQ(EscapedUtf8("Stra\xC3\x9F" "e\xFF\xC3"), u"Straße\\xFF\\xC3");
  EXPECT_EQ(EscapedUtf8("\xE2\x82" "a \xF0\x9D\x84\x9E"), u"\\xE2\\x82a 𝄞");
  // So is a control character, which would break the line or hide as a space; other characters are kept.
  EXPECT_EQ(EscapedControls(u"nl2\nx\t\x7F\u0085 \u00A0é𝄞\\n"), u"nl2\\x0Ax\\x09\\x7F\\u0085 \u00A0é𝄞\\n");
  EXPECT_TRUE(EqualsIgnoringCase(u"GÖTEBORG", u"göteborg"));
  // These letters are a pair of cases outside the 16-bit range, so a comparison that folds single
  // UTF-16 units would miss them.
  for (const char16_t* other : {u"KEY\\𐐨", u"key\\𐐨"}) EXPECT_TRUE(EqualsIgnoringCase(u"key\\𐐀", other));
  EXPECT_LT(CompareIgnoringCase(u"key\\a", u"KEY\\B"), 0);
  // By their codes B (66) comes before a (97); only the folded order puts a first.
  EXPECT_LT(CompareIgnoringCase(u"a", u"B"), 0);
  // Parts are trimmed, and those left empty by a doubled or trailing delimiter are dropped.
  EXPECT_EQ(DelimitedList(u" a ;;b; ", u';'), (StringArray{u"a", u"b"}));
  // The length is given because a zero character would end a plain literal; the BString must keep
  // all three.
  EXPECT_EQ(BString(StringView(u"a\0b", 3)).View().size(), 3u);
  // A number must fill the whole text and fit a double: 1e999 overflows, and the words for
  // infinity and no number are refused.
  for (const char16_t* bad : {u"", u"nan", u"inf", u"1x", u"1e999", u"+-1"}) EXPECT_FALSE(ParseDouble(bad));
  EXPECT_EQ(ToString(100000.0), u"100000");
}

TEST(Guids, ReadBackAsWritten) {
  constexpr Guid kClass = "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3"_guid;
  EXPECT_EQ(ToString(kClass), u"{0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3}");
  EXPECT_EQ(ToString(Guid{}), u"{00000000-0000-0000-0000-000000000000}");
  const Guid random = NewGuid();
  EXPECT_EQ(ParseGuid(StringView(ToString(random))), random);
}

TEST(Format, KnowsItsArgumentsAndNeverRescansThem) {
  // An argument that looks like a placeholder is put in as plain text and not expanded again.
  EXPECT_EQ(Format(u"%s|%ld|%08lX|%.2f|%-4s|%%", u"%s", -7, E_FAIL, 0.5, u"ab"), u"%s|-7|80004005|0.50|ab  |%");
  // The argument's own type decides over the letter in the format: text goes through %d and a
  // number through %s. A missing argument leaves nothing, hence the space at the end.
  EXPECT_EQ(Format(u"%d %s %s", u"text", 3), u"text 3 ");
  // Arguments are taken by number, %n is a line break, the absent third is empty, and a percent
  // sign before a space stays as it is.
  EXPECT_EQ(FormatMessage(u"%2!d!: %1%3%n5% off", u"%2", 12), u"12: %2\n5% off");
}

TEST(Dates, ReadIsoTextOnBothSidesOfTheEpoch) {
  // Below zero the fraction still counts forwards from midnight: -1.25 is day -1, 29 December,
  // plus a quarter of a day, so 06:00.
  for (auto [text, days] : {std::pair{u"1899-12-30T06:00:00", 0.25},
                            {u"1899-12-29T06:00:00", -1.25},
                            {u"2030-01-07T12:00:00", 47490.5},
                            {u"0100-01-01T00:00:00", -657434.0},
                            {u"0099-12-31T12:00:00", -657435.5},
                            {u"0012-12-31T18:00:00", -689211.75},
                            {u"0001-01-01T00:00:00", -693593.0},
                            {u"9999-12-31T00:00:00", 2958465.0}}) {
    EXPECT_EQ(ParseIsoDate(text), Date{days});
    EXPECT_EQ(ToIsoText({days}), text);
    // Read again in any locale, a stored date is never taken for a day, a month and a year of two digits.
    EXPECT_EQ(Variant(text).ToDate(), Date{days}) << ToUtf8(text);
  }
  EXPECT_EQ(Variant(u"0007/07/04 10:30:00").ToDate(), ParseIsoDate(u"0007-07-04T10:30:00"));
  // A time without a day falls on day 0, so 18:00 is 18/24 = 0.75.
  EXPECT_EQ(ParseIsoDate(u"18:00"), Date{0.75});
  for (const char16_t* bad : {u"2030-02-30", u"2030-01-07T25:00", u"2030", u"2030-01-07x", u"0000-12-31"})
    EXPECT_FALSE(ParseIsoDate(bad));
  // Berlin is two hours ahead of UTC in July. A zone that is not known gives no result, rather
  // than the time unchanged.
  EXPECT_EQ(UtcToLocal(*ParseIsoDate(u"2030-07-01 10:00"), u"Europe/Berlin"), ParseIsoDate(u"2030-07-01 12:00"));
  EXPECT_FALSE(LocalToUtc({1}, u"Nowhere/Land"));
}

// A date keeps the clock value, so a reader that tells of the offset it leaves out needs it as the text gives it.
TEST(Dates, TellTheOffsetFromUtcThatTheirTextGives) {
  // Offsets are in minutes with the sign over both parts: -05:30 is -(5 * 60 + 30) = -330. A text
  // without an offset gives nullopt, which is not the same as the 0 of Z.
  for (auto [text, offset] : {std::pair<const char16_t*, std::optional<int>>{u"2030-01-07T08:30:00+01:00", 60},
                              {u"2030-01-07T08:30:00.000-05:30", -330},
                              {u"2030-01-07T08:30+0130", 90},
                              {u"2030-01-07 08:30:00+01", 60},
                              {u"2030-01-07T08:30:00Z", 0},
                              {u"2030-01-07T08:30:00-00:00", 0},
                              {u"2030-01-07T08:30:00", std::nullopt}}) {
    const std::optional<IsoFields> read = ReadIsoFields(text);
    ASSERT_TRUE(read) << ToUtf8(text);
    EXPECT_EQ(read->offset, offset) << ToUtf8(text);
    // The offset never shifts the clock: all these texts give 08:30.
    EXPECT_EQ(ParseIsoDate(text), ParseIsoDate(u"2030-01-07T08:30")) << ToUtf8(text);
  }
  EXPECT_EQ(ReadIsoFields(u"2030-01-07T08:30:60Z")->time.second, 60);
  EXPECT_FALSE(ReadIsoFields(u"08:30")->has_day);
  EXPECT_FALSE(ReadIsoFields(u"2030-01-07T08:30:00+1"));
}

TEST(Dates, CountTimeForwardsAcrossTheEpoch) {
  // As numbers these are -1.25 and -1.75, so the later time is the smaller one, and comparing or
  // subtracting them directly would go backwards.
  const Date morning = *ParseIsoDate(u"1899-12-29T06:00"), evening = *ParseIsoDate(u"1899-12-29T18:00");
  EXPECT_LT(morning, evening);
  EXPECT_EQ(MinutesBetween(morning, evening), 720);
  // In the first row, plainly adding half a day to -1.25 would give -0.75, which is 18:00 on the
  // 30th, a day too late.
  for (auto [from, minutes, to] : {std::tuple{u"1899-12-29T06:00:00", 720.0, u"1899-12-29T18:00:00"},
                                   {u"1899-12-29T23:50:00", 20.0, u"1899-12-30T00:10:00"},
                                   {u"1899-12-30T00:10:00", -20.0, u"1899-12-29T23:50:00"},
                                   {u"1600-03-01T00:00:00", 7.0, u"1600-03-01T00:07:00"},
                                   {u"2030-01-07T23:00:00", 90.0, u"2030-01-08T00:30:00"}})
    EXPECT_EQ(ToIsoText(AddMinutes(*ParseIsoDate(from), minutes)), to) << ToUtf8(from);
}

TEST(Dates, AreWrittenInUsEnglishAsIcuWritesThemThere) {
  const LocaleLibrary* const icu = LoadLocaleLibrary();
  ASSERT_TRUE(icu);
  // The skeleton names the fields wanted, and ICU gives the locale's own order and marks; its j
  // stands for the hour as the locale counts it, of twelve here.
  const std::u16string day = icu->date_pattern(u"yMd", "en_US");
  const std::u16string clock = icu->date_pattern(u"jms", "en_US");
  for (const SystemTime& time : {SystemTime{2030, 1, 7, 0, 0, 0, 0}, SystemTime{2030, 12, 31, 11, 59, 59, 999},
                                 SystemTime{100, 1, 1, 12, 0, 5, 0}, SystemTime{999, 10, 9, 13, 7, 0, 1},
                                 SystemTime{9999, 2, 28, 23, 30, 9, 500}, SystemTime{2030, 13, 1}}) {
    // A time that makes no date, such as one in month 13, must be written as empty text; the 0 is
    // then not used.
    const std::optional<Date> date = SystemTimeToVariantTime(time);
    const std::int64_t instant = date ? ToUnixMilliseconds(*date) : 0;
    EXPECT_EQ(FormatShortDate(time, Locale::English), date ? icu->format_date(day, "en_US", instant) : u"");
    EXPECT_EQ(FormatTime(time, Locale::English), date ? icu->format_date(clock, "en_US", instant) : u"");
  }
  EXPECT_EQ(
      FormatShortDate({2030, 1, 7, 13, 7}, Locale::English) + u" " + FormatTime({2030, 1, 7, 13, 7}, Locale::English),
      u"1/7/2030 1:07:00 PM");
}

TEST(Variant, ChangesTypeInTheUsersLocale) {
  struct Case {
    const char* locale;
    Variant from;
    VARTYPE type;
    Variant to;
    HRESULT result = S_OK;
  };
  // Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4, and true is -1. A date on
  // day 0 is written as a time alone. 70000 is beyond the 32767 of a VT_I2. Rows that fail expect
  // an empty variant, so a refused change must leave nothing behind.
  for (const Case& c : std::vector<Case>{{"C", 2.5, VT_I4, 2},
                                         {"C", 3.5, VT_I2, 4},
                                         {"C", true, VT_I4, -1},
                                         {"C", {}, VT_BSTR, u""},
                                         {"C", u"1,234.5", VT_R8, 1234.5},
                                         {"C", u"1/7/2030 12:00 PM", VT_DATE, Date{47490.5}},
                                         {"C", Date{0.75}, VT_BSTR, u"6:00:00 PM"},
                                         {"C", 70000, VT_I2, {}, DISP_E_OVERFLOW},
                                         {"C", u"abc", VT_R8, {}, DISP_E_TYPEMISMATCH},
                                         {"C", Variant::Null(), VT_I4, {}, DISP_E_TYPEMISMATCH},
                                         {"de_DE.UTF-8", u"1.234,5", VT_R8, 1234.5},
                                         {"de_DE.UTF-8", 0.5, VT_BSTR, u"0,5"},
                                         {"de_DE.UTF-8", Date{47490.5}, VT_BSTR, u"7.1.2030 12:00:00"}}) {
    // Set anew for each row, as the user's default locale is taken from the environment.
    setenv("LC_ALL", c.locale, true);
    Variant changed;
    EXPECT_EQ(VariantChangeTypeEx(&changed, c.from, Locale::UserDefault, c.type), c.result);
    EXPECT_TRUE(changed == c.to) << ToUtf8(c.from.ToText()) << " became " << ToUtf8(changed.ToText());
  }
  unsetenv("LC_ALL");
}

ComPtr<IPropertySet> MixedProperties() {
  const ComPtr<IPropertySet> properties = MakePropertySet();
  // The narrow type is part of the value: the stream test checks that it comes back as VT_I2.
  properties->SetProperty(u"Short", std::int16_t{-3});
  properties->SetProperty(u"Values", SafeArray{VT_VARIANT, {1.5f, u"x", Variant::Null(), Date{2}, true}});
  properties->SetProperty(u"Nested", MakeArray({MakeDoubleArray({1, 2}), nullptr}));
  return properties;
}

TEST(Collections, CloneDeeply) {
  const ComPtr<IPropertySet> original = MixedProperties();
  ComPtr<IPropertySet> copy;
  ASSERT_EQ(DeepCopy(original, &copy), S_OK);
  EXPECT_TRUE(DeepEquals(ComPtr<IUnknown>(original), ComPtr<IUnknown>(copy)));
  // The change is made two levels down in the copy. Were that array shared, both sides would
  // change and still be equal. NESTED also shows that names are found whatever their case.
  As<IDoubleArray>(copy->GetProperty(u"NESTED").Object<IArray>()->At(0))->Add(3);
  EXPECT_FALSE(DeepEquals(ComPtr<IUnknown>(original), ComPtr<IUnknown>(copy)));
}

TEST(Streams, RoundTripAndRefuseEveryTruncation) {
  const ComPtr<IUnknown> original = MixedProperties();
  std::string bytes;
  ASSERT_EQ(SaveToBytes(original.Get(), &bytes), S_OK);
  ComPtr<IUnknown> loaded;
  ASSERT_EQ(LoadFromBytes(bytes, &loaded), S_OK);
  EXPECT_TRUE(DeepEquals(original, loaded));
  EXPECT_EQ(As<IPropertySet>(loaded)->GetProperty(u"Short").Type(), VT_I2);
  // Each shorter prefix, the empty one included, must be refused rather than loaded in part.
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_TRUE(FAILED(LoadFromBytes(bytes.substr(0, size), &loaded)));
}

}  // namespace
}  // namespace trellion
