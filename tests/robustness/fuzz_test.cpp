/*
 * Runs each subject from the shared table through two parameterized tests. One hands its seeds and
 * target to the mutation loop, the other replays the files in the corpus folder that bears its
 * name. Both build a new subject and keep it for the whole test, so its fixture outlives the calls
 * to its target.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/robustness/fuzz_subjects.h"

namespace trellion {
namespace {

namespace fs = std::filesystem;

class Fuzz : public testing::TestWithParam<FuzzSubjectRow> {};

TEST_P(Fuzz, Mutations) {
  const FuzzSubject subject = GetParam().make();
  // Qualified because plain Fuzz here names the test class.
  trellion::Fuzz(subject.seeds, subject.target);
}

/// The inputs kept from coverage-guided runs, among them each that once found a fault, are read without a crash.
TEST_P(Fuzz, Corpus) {
  const fs::path folder = fs::path(TRELLION_SOURCE_DIR "/tests/robustness/corpus") / GetParam().name;
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  const FuzzSubject subject = GetParam().make();
  std::size_t count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::ostringstream bytes;
    bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    SCOPED_TRACE(entry.path().filename().string());
    // The answer is ignored, since a kept input may rightly be rejected.
    subject.target(bytes.str());
    ++count;
  }
  EXPECT_GT(count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Readers, Fuzz, testing::ValuesIn(FuzzSubjects()),
                         [](const testing::TestParamInfo<FuzzSubjectRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trellion
