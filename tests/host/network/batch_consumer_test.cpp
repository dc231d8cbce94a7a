#include "host/network/builder/batch_consumer.h"

#include <gtest/gtest.h>

#include <vector>

namespace trellion {
namespace {

// The thread that hands the batches over must hear of a failure as if it had taken the batch itself, and an early stop
// must neither wait for the batches left nor take them.
TEST(BatchConsumer, TakesBatchesInOrderAndHandsBackTheFirstFailureWithItsText) {
  for (const int failing : {-1, 0, 7}) {
    SCOPED_TRACE(failing);
    std::vector<int> taken;
    HRESULT outcome = S_OK;
    {
      BatchConsumer<std::vector<int>> consumer([&](std::vector<int>& batch) {
        for (const int item : batch) {
          if (item == failing) return Failure(E_INVALIDARG, u"batch " + std::u16string(1, u'0' + item) + u" is bad");
          taken.push_back(item);
        }
        return S_OK;
      });
      for (int batch = 0; batch < 10 && SUCCEEDED(outcome); ++batch) outcome = consumer.Add({batch});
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
  BatchConsumer<int> dropped([](int&) { return S_OK; });
  for (int batch = 0; batch < 3; ++batch) EXPECT_EQ(dropped.Add(batch), S_OK);
}

}  // namespace
}  // namespace trellion
