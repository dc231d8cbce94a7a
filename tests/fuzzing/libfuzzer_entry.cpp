// The entry points of a coverage-guided fuzzer for one of the readers in tests/robustness, chosen by
// $TRELLION_FUZZ_SUBJECT. The checks that a subject makes of what it read end the run as a crash does.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/robustness/fuzz_subjects.h"

namespace trellion {
namespace {

class AbortOnFailure : public testing::EmptyTestEventListener {
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed()) return;
    std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                 result.message());
    std::abort();
  }
};

/// Never destroyed: the fuzzer ends the process with `exit`, after the host's own statics are gone.
FuzzSubject* subject = nullptr;

}  // namespace
}  // namespace trellion

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace trellion;
  const char* const name = std::getenv("TRELLION_FUZZ_SUBJECT");
  if (!name) {
    std::fputs("Set TRELLION_FUZZ_SUBJECT to one of:", stderr);
    for (const FuzzSubjectRow& row : FuzzSubjects()) std::fprintf(stderr, " %.*s", int(row.name.size()), row.name.data());
    std::fputs("\n", stderr);
    std::exit(2);
  }
  testing::UnitTest::GetInstance()->listeners().Append(new AbortOnFailure);
  subject = new FuzzSubject(MakeFuzzSubject(name));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trellion::subject->target(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
