/*
 * Tests the comparators that decide whether two edges may merge into one, and the evaluator that
 * hashes text. Bound makes a comparator and binds it to two fields. ExpectMerges then feeds it
 * pairs of edges as rows and compares the dissolved values, written as text, with the expected
 * ones. A comparator keeps state between pairs, so the order of pairs within a list can matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/dissolve/chains/string_hash_evaluator.h"
#include "src/dissolve/comparators/duplication_comparators.h"
#include "src/dissolve/comparators/parsed_value_comparator.h"
#include "src/dissolve/comparators/summation_comparators.h"
#include "src/dissolve/rows/temp_row_buffer.h"

namespace trellion {
namespace {

constexpr bool kAlong = true;
constexpr bool kAgainst = false;
constexpr const char* kRefused = "refused";

// A single value fills both fields, since RowOf takes the front and the back of the list.
struct Edge {
  std::vector<Variant> values;
  bool along = kAlong;
  double length = 100;
};

// `merged` holds the dissolved values joined by spaces, or kRefused when the edges must stay
// apart.
struct Pair {
  Edge a;
  Edge b;
  const char* merged;
};

FieldDefs Fields(FieldType type = FieldType::Double) { return {{u"First", type}, {u"Second", type}}; }

// The field names go in before BindFields, which looks for them in the definitions. Only
// comparators with a pair of fields take the second name.
template <class Comparator>
ComPtr<Comparator> Bound(FieldType type = FieldType::Double) {
  auto comparator = MakeObject<Comparator>();
  comparator->put_FieldName(u"First");
  if constexpr (std::derived_from<Comparator, FieldPairComparatorSettings>) comparator->put_SecondFieldName(u"Second");
  const FieldDefs fields = Fields(type);
  EXPECT_EQ(comparator->BindFields(&fields), S_OK);
  return comparator;
}

ComPtr<IRowBuffer> RowOf(const Edge& edge) {
  const auto row = MakeObject<TempRowBuffer>();
  const FieldDefs fields = Fields();
  row->InitializeFields(&fields);
  row->SetValue(0, edge.values.front());
  row->SetValue(1, edge.values.back());
  return row;
}

void ExpectMerges(IDissolveNetworkComparator& comparator, const std::vector<Pair>& pairs) {
  for (const Pair& pair : pairs) {
    const auto& [a, b, expected] = pair;
    bool accepted = false;
    ASSERT_EQ(comparator.Compare(RowOf(a).Get(), RowOf(b).Get(), a.along, b.along, a.length, b.length, &accepted),
              S_OK);
    StringArray values;
    // The number of values differs by comparator, so they are read until an index fails.
    for (Variant value; SUCCEEDED(comparator.get_DissolvedValue(static_cast<std::int32_t>(values.size()), &value));)
      values.push_back(value.IsNull() ? u"null" : value.ToText());
    // `pair` must stay a reference into the vector, or the position computed from its address
    // means nothing.
    EXPECT_EQ(accepted ? ToUtf8(Join(values, u" ")) : kRefused, expected) << "pair " << &pair - pairs.data();
  }
}

TEST(Comparators, MatchValuesByDirectionOfTravel) {
  // An edge travelled against its direction swaps its values: {40, 30} then reads 30 40 and
  // matches {30, 40} travelled along. The result is written in the direction of the first edge.
  ExpectMerges(*Bound<DirectedDuplicationComparator>(), {{{{30, 40}}, {{40, 30}, kAgainst}, "30 40"},
                                                         {{{30, 40}, kAgainst}, {{40, 30}}, "40 30"},
                                                         {{{30, 40}}, {{30, 40}, kAgainst}, kRefused}});
  // The end of the first edge must be the start of the second. Travelled against, {2, 1} runs from
  // 1 to 2, so it continues {0, 1} and leaves 0 and 2 as the ends.
  ExpectMerges(*Bound<DirectedEndpointDuplicationComparator>(),
               {{{{0, 1}}, {{2, 1}, kAgainst}, "0 2"}, {{{0, 1}}, {{2, 1}}, kRefused}});

  const auto oneway = Bound<DirectedParsedValueComparator>(FieldType::Text);
  oneway->putref_FirstValueList(MakeStringArray({u"FT", u"F"}).Get());
  oneway->putref_SecondValueList(MakeStringArray({u"TF", u"T"}).Get());
  // Travelled against, a value stands for the one at the same place in the other list, so T
  // becomes F and TF becomes FT. B is in neither list and keeps its meaning both ways.
  ExpectMerges(*oneway, {{{{u"FT"}}, {{u"TF"}, kAgainst}, "FT"},
                         {{{u"T"}, kAgainst}, {{u"T"}, kAgainst}, "F"},
                         {{{u"B"}, kAgainst}, {{u"B"}}, "B"},
                         {{{u"FT"}}, {{u"TF"}}, kRefused},
                         {{{u"FT"}}, {{u"FT"}, kAgainst}, kRefused},
                         {{{u"FT"}}, {{u"B"}}, kRefused}});
}

TEST(Comparators, SumValuesThatAreInProportion) {
  const Variant null = Variant::Null();
  // Each value fits 16 bits, but their sum, 40,000, is above the limit of 32,767, so the merge is
  // refused.
  const Variant big = std::int16_t{20'000};
  const auto sum = Bound<UndirectedSummationComparator>();
  sum->put_Value(-1.0);
  // Values must be in proportion to lengths: 10 over 100 and 20 over 200 agree, while 21 over 200
  // does not. The value -1 set above is kept rather than summed, even at length 0, and null merges
  // only with null.
  ExpectMerges(*sum, {{{{10.0}}, {{20.0}, kAgainst, 200}, "30"},
                      {{{10.0}}, {{21.0}, kAlong, 200}, kRefused},
                      {{{-1}}, {{-1}, kAlong, 0}, "-1"},
                      {{{-1}}, {{1}}, kRefused},
                      {{{0.0}}, {{0.0}, kAlong, 0}, kRefused},
                      {{{null}}, {{null}}, "null"},
                      {{{0.0}}, {{null}}, kRefused},
                      {{{big}}, {{big}}, kRefused}});

  const auto each_way = Bound<DirectedSummationComparator>();
  each_way->put_Value(-1.0);
  // Each direction is judged by itself: -1 stays, and 5 with 5 gives 10, but 5 and 7 over equal
  // lengths are out of proportion.
  ExpectMerges(*each_way, {{{{-1, 5}}, {{5, -1}, kAgainst}, "-1 10"}, {{{-1, 5}}, {{-1, 7}}, kRefused}});
  each_way->put_Option(false);
  ExpectMerges(*each_way, {{{{-1, 5}}, {{-1, 5}}, kRefused}});
}

TEST(Comparators, BoundTheDeviationThatBuildsUpAlongAMergedEdge) {
  // Over equal lengths the mean is 10.375, so each value is off by 0.375, within the tolerance of
  // 0.5.
  const Pair slightly_off{{{10.0}}, {{10.75}}, "20.75"};
  const auto sum = Bound<UndirectedSummationComparator>();
  ASSERT_EQ(sum->put_Tolerance(0.5), S_OK);
  // The same pair fails the second time, as another 0.375 brings the total to 0.75.
  ExpectMerges(*sum, {slightly_off, {slightly_off.a, slightly_off.b, kRefused}});
  // Setting the tolerance again starts the count afresh, so the first pair passes once more. The
  // last pair is off by only 0.09375, but its values differ in sign.
  ASSERT_EQ(sum->put_Tolerance(0.5), S_OK);
  ExpectMerges(*sum, {slightly_off, {{{0.125}}, {{-0.0625}}, kRefused}});

  EXPECT_EQ(sum->put_Tolerance(-1), E_INVALIDARG);
  EXPECT_EQ(sum->put_RatioMultiplier(0.99), E_INVALIDARG);
  const FieldDefs dates = Fields(FieldType::Date);
  EXPECT_EQ(sum->BindFields(&dates), E_INVALIDARG);
}

TEST(StringHashEvaluator, HashesTextAndKeepsItsSettings) {
  // Each step multiplies by 37 and adds the next character: 97 * 37 + 98 = 3687, and 3687 * 37 +
  // 99 = 136518.
  EXPECT_EQ(HashOfValue(u"abc"), 136518);
  // A number is hashed as its text.
  EXPECT_EQ(HashOfValue(12), HashOfValue(u"12"));
  EXPECT_EQ(HashOfValue(Variant::Null()), 0);

  const auto original = MakeObject<NetworkStringHashEvaluator>();
  const auto from_data = MakeObject<NetworkStringHashEvaluator>();
  const auto from_stream = MakeObject<NetworkStringHashEvaluator>();
  const ComPtr<IMemoryStream> stream = MakeMemoryStream();
  ComPtr<IPropertySet> data;
  // The expression has to be set before both exports, as the two copies get it only from the
  // property set and the stream.
  original->SetExpression(u"Name", u"logic");
  original->get_Data(&data);
  original->Save(stream.Get(), true);
  ASSERT_EQ(from_data->put_Data(data.Get()), S_OK);
  ASSERT_EQ(from_stream->Load(stream.Get()), S_OK);
  for (const auto& copy : {from_data, from_stream}) {
    String expression;
    String pre_logic;
    copy->GetExpression(&expression, &pre_logic);
    EXPECT_EQ(ToUtf8(expression + pre_logic), "Namelogic");
  }
}

}  // namespace
}  // namespace trellion
