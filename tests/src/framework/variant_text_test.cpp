/*
 * Checks two conversions of variants, dates to English text and text to numbers, by running tables
 * of inputs and comparing status and result for each row.
 */
#include "src/framework/variant_text.h"

#include <gtest/gtest.h>

namespace trellion {
namespace {

TEST(VariantText, ShowsDatesInPlace) {
  // Days count from 12/30/1899, so 0.25 is 6 AM on that day, and a whole number shows no time.
  // -657434 is the lowest day that has a date; one lower gives <?>, still with S_OK.
  for (auto [days, text] : {std::pair{47490.0, u"1/7/2030"},
                            {47490.5, u"1/7/2030 12:00:00 PM"},
                            {0.25, u"12/30/1899 6:00:00 AM"},
                            {-657434.0, u"1/1/100"},
                            {-657435.0, u"<?>"},
                            {2958466.0, u"<?>"}}) {
    Variant value = Date{days};
    ASSERT_EQ(ChangeVariantTypeLocalized(&value, value, Locale::English, VT_BSTR), S_OK);
    EXPECT_EQ(ToUtf8(value.Text()), ToUtf8(text));
  }
}

TEST(VariantText, ReadsEitherDecimalSeparator) {
  // A lone separator is taken as the decimal one, so 1,234 gives 1.234, while one that repeats
  // only groups digits.
  for (auto [text, number] : {std::pair{u"12,5", 12.5},
                              {u"1.234,5", 1234.5},
                              {u"1,234.5", 1234.5},
                              {u"1.234.567", 1234567.0},
                              {u"1 234,5", 1234.5},
                              {u"1,234", 1.234},
                              {u"1,234,567", 1234567.0}}) {
    Variant value;
    ASSERT_EQ(ChangeVariantTypeTolerant(&value, text, VT_R8), S_OK) << ToUtf8(text);
    EXPECT_EQ(value.ToDouble(), number);
  }
}

}  // namespace
}  // namespace trellion
