#include "host/network/builder/batch_consumer.h"

#include <gtest/gtest.h>

#include <vector>

namespace trellion {
namespace {

struct Numbers {
  std::vector<int> items;
  void Clear() { items.clear(); }
};

// The thread that hands the batches over must hear of a failure as if it had taken the batch itself, get each batch
// back empty to fill again, and stop early without waiting for the batches left or taking them.
TEST(BatchConsumer, TakesBatchesInOrderAndHandsBackTheFirstFailureWithItsText) {
  for (const int failing : {-1, 0, 7}) {
    SCOPED_TRACE(failing);
    std::vector<int> taken;
    HRESULT outcome = S_OK;
    {
      BatchConsumer<Numbers> consumer([&](Numbers& batch) {
        for (const int item : batch.items) {
          if (item == failing) return Failure(E_INVALIDARG, u"batch " + std::u16string(1, u'0' + item) + u" is bad");
          taken.push_back(item);
        }
        return S_OK;
      });
      Numbers batch;
      for (int next = 0; next < 10 && SUCCEEDED(outcome); ++next) {
        batch.items.push_back(next);
        outcome = consumer.Add(batch);
        EXPECT_TRUE(FAILED(outcome) || batch.items.empty());
      }
      if (SUCCEEDED(outcome)) outcome = consumer.Finish();
    }
    if (failing < 0) {
      EXPECT_EQ(outcome, S_OK);
      EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
      continue;
    }
    EXPECT_EQ(outcome, E_INVALIDARG);
    EXPECT_EQ(DescribeFailure(outcome), u"batch " + std::u16string(1, u'0' + failing) + u" is bad");
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(failing));
    for (int i = 0; i < failing; ++i) EXPECT_EQ(taken[i], i);
  }

  // Dropped while batches wait, as a cancelled build drops it, it returns at once.
  BatchConsumer<Numbers> dropped([](Numbers&) { return S_OK; });
  for (int next = 0; next < 3; ++next) {
    Numbers batch{{next}};
    EXPECT_EQ(dropped.Add(batch), S_OK);
  }
}

}  // namespace
}  // namespace trellion
