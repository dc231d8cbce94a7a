/*
 * Tests the containers for their growth, their order and what becomes of their elements. Several
 * tests pin exact capacities, bucket counts or iteration orders, so a change of growth policy
 * shows up here even when lookups still work. The sorted containers are compared with standard
 * ones that are fed the same scattered keys.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "src/containers/chained_hash_map.h"
#include "src/containers/chunked_array.h"
#include "src/containers/heap_array.h"
#include "src/containers/narrow_wide_string.h"
#include "src/containers/simple_array.h"
#include "src/containers/skip_list.h"

namespace trellion {
namespace {

/// Spread over all 32 bits, with repeats.
std::vector<std::uint32_t> ScatteredKeys(int count) {
  // The fixed seed gives each run the same keys.
  RandomGenerator random(7);
  std::vector<std::uint32_t> keys(count);
  // The multiplier is odd, so different draws stay different modulo 2^32 and repeats come only
  // from equal draws.
  for (std::uint32_t& key : keys) key = static_cast<std::uint32_t>(random.Integer(0, count)) * 2654435761u;
  return keys;
}

TEST(HeapArray, GrowsByHalfAndReservesWholeUnits) {
  HeapArray<std::int32_t> numbers;
  std::set<int> capacities;
  // The 26th element is the first to need the third capacity. The sizes fit one and a half times
  // the count needed, rounded down: 17 gives 25 and 26 gives 39.
  for (int i = 0; i < 26; ++i) {
    ASSERT_TRUE(numbers.Add(i));
    capacities.insert(numbers.Capacity());
  }
  EXPECT_EQ(capacities, (std::set{16, 25, 39}));
  EXPECT_EQ(numbers[3], 3);

  // Reserving empties the array, and the capacity follows bytes: 256 elements of 4 bytes take 1024
  // and get 1088, while one more element leads to 2048.
  for (auto [asked, capacity] : {std::pair{0, 16}, {256, 272}, {257, 512}}) {
    ASSERT_TRUE(numbers.Reserve(asked));
    EXPECT_EQ(numbers.Capacity(), capacity);
    EXPECT_EQ(numbers.Count(), 0);
  }
  HeapArray<std::array<double, 3>> triples;
  // At 24 bytes each, 42 elements need 1008 bytes and 45 fit in 1088; 43 need 1032, and 85 fit in
  // 2048.
  for (auto [asked, capacity] : {std::pair{42, 45}, {43, 85}}) {
    ASSERT_TRUE(triples.Reserve(asked));
    EXPECT_EQ(triples.Capacity(), capacity);
  }
}

TEST(HeapArray, NeverGrowsABorrowedBuffer) {
  int room[2];
  HeapArray<int> numbers{std::span<int>(room)};
  EXPECT_TRUE(numbers.Add(5) && numbers.Add(6));
  // The two slots are the caller's, so a third element is refused by a throw rather than moved to
  // the heap.
  EXPECT_THROW(numbers.Add(7), const char*);
  EXPECT_EQ(room[1], 6);
}

TEST(HeapArray, SurvivesAFullHeap) {
  // Static, so that the lambdas can use them without a capture. `full` is set again below because
  // statics outlive one run of the test.
  static bool full;
  static int blocks;
  full = false;
  {
    HeapArray<std::int64_t> numbers(
        Heap{[](std::size_t bytes) { return full ? nullptr : (++blocks, std::malloc(bytes)); },
             [](void* block) { --blocks, std::free(block); }});
    // Eight elements fill the first block, so the ninth must allocate, and its failure must leave
    // the old elements readable.
    for (int i = 0; i < 8; ++i) numbers.Add(i);
    full = true;
    EXPECT_FALSE(numbers.Add(8));
    EXPECT_EQ(numbers[7], 7);
    EXPECT_FALSE(numbers.Reserve(100));
    full = false;
    EXPECT_TRUE(numbers.Add(1));
  }
  // Checked after the inner scope, once the array's destructor has given back its block.
  EXPECT_EQ(blocks, 0);
}

TEST(ChunkedArray, SortsAndFindsKeysFarApartWithoutMovingOnGrowth) {
  std::vector<std::uint32_t> keys = ScatteredKeys(20'000);
  ChunkedArray<std::uint32_t> array;
  EXPECT_FALSE(array.Sort());
  const std::uint32_t* first = array.Append(keys[0]);
  for (std::size_t i = 1; i < keys.size(); ++i) array.Append(keys[i]);
  EXPECT_EQ(array.At(0), first);
  EXPECT_EQ(array.At(array.Count()), nullptr);

  ASSERT_TRUE(array.Sort());
  std::sort(keys.begin(), keys.end());
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    ASSERT_EQ(array[i], keys[i]);
    // With repeated keys the search may land on any of the equal ones, so the value is compared,
    // not the index.
    ASSERT_EQ(array[array.BinarySearch(keys[i])], keys[i]);
  }
  EXPECT_EQ(array.BinarySearch(keys[9] + 1), -1);

  // 1025 elements reach just past 1024, so 2048 places stay and the chunks behind them go.
  array.Truncate(1025);
  array.FreeChunks();
  EXPECT_EQ(array.Capacity(), 2048u);
}

TEST(ChunkedArray, EqualKeysDoNotMakeSortingQuadratic) {
  ChunkedArray<std::uint32_t> array;
  for (int i = 0; i < 10'000; ++i) array.Append(1);
  int comparisons = 0;
  array.Sort([&](std::uint32_t, std::uint32_t) { return ++comparisons, 0; });
  // That is 30 comparisons per element; comparing every pair would take about 50 million.
  EXPECT_LT(comparisons, 300'000);
}

TEST(ChainedHashMap, GrowsThroughItsPrimesAndKeepsItsOrder) {
  ChainedHashMap<std::uint32_t, int> map;
  // Set returns false for a new key and true for one it overwrites. The third key takes the map
  // from 3 buckets to 7.
  for (auto [key, buckets] : {std::pair{48u, 3}, {1u, 3}, {2u, 7}, {3u, 7}}) {
    EXPECT_FALSE(map.Set(key, 0));
    EXPECT_EQ(map.BucketCount(), buckets);
  }
  EXPECT_TRUE(map.Set(2, 9));
  EXPECT_EQ(*map.Find(2u), 9);
  EXPECT_EQ(map.Find(4u), nullptr);

  std::vector<std::uint32_t> order;
  map.ForEach([&](std::uint32_t key, int) { order.push_back(key); });
  EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 1, 3, 48}));  // Growing reverses equal hashes.
}

TEST(ChainedHashMap, TextKeysAreCaseSensitive) {
  ChainedHashMap<String, int> map(128);
  map.Set(u"Name", 1);
  map.Set(u"name", 2);
  EXPECT_EQ(*map.Find(NarrowWideString("Name").GetWide()), 1);
  EXPECT_EQ(map.Find(u"NAME"), nullptr);
  map.Clear();
  EXPECT_EQ(map.Find(u"name"), nullptr);
  // Clearing drops the entries but not the buckets, of which there are 193 for the 128 asked for.
  EXPECT_EQ(map.BucketCount(), 193);
}

TEST(SkipList, AgreesWithAnOrderedSet) {
  SkipList<std::uint32_t> list;
  std::set<std::uint32_t> expected;
  for (const std::uint32_t key : ScatteredKeys(5000)) {
    bool found = false;
    const std::uint32_t* record = list.Find(key, &found);
    const auto bound = expected.lower_bound(key);
    // Find gives the first record not below the key, or null past the end, just as lower_bound
    // does.
    ASSERT_EQ(record ? std::optional(*record) : std::nullopt,
              bound == expected.end() ? std::nullopt : std::optional(*bound));
    // This check also inserts the key into the set, so it must stay after lower_bound and cannot
    // be dropped by itself.
    ASSERT_EQ(found, !expected.insert(key).second);
    if (!found) list.Insert(key);
  }
  std::vector<std::uint32_t> stored;
  list.ForEach([&](std::uint32_t key) { stored.push_back(key); });
  EXPECT_EQ(stored, std::vector(expected.begin(), expected.end()));
}

TEST(SimpleArray, KeepsItsElementsInPlaceAndReleasesTheLastFirst) {
  SimpleArray<std::shared_ptr<int>> array;
  for (const int count : {16, 17, 32, 1025}) {
    int held = count;
    // Expects the highest number first: with 16 elements, 15 and then down to 0. It refers to
    // `held`, so the array must be emptied before this round ends.
    const auto release = [&held](const int* number) {
      EXPECT_EQ(*number, --held);
      delete number;
    };
    std::vector<const std::shared_ptr<int>*> places;
    for (int number = 0; number < count; ++number) {
      array.Add({new int(number), release});
      places.push_back(&array[array.Count() - 1]);
    }
    // The addresses were taken while the array grew, so they hold only if growth moves no element.
    for (int number = 0; const auto* place : places) EXPECT_EQ(**place, number++);
    array.RemoveAll();
    EXPECT_EQ(held, 0);
  }
}

}  // namespace
}  // namespace trellion
