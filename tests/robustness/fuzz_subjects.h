#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/robustness/fuzzer.h"

namespace trellion {

/// A reader of outside input set up to be fuzzed: what it reads from, the inputs it must accept, and the target itself.
struct FuzzSubject {
  std::shared_ptr<void> fixture;
  std::vector<std::string> seeds;
  FuzzTarget target;
};

struct FuzzSubjectRow {
  std::string_view name;
  FuzzSubject (*make)();
};

/// Each subject, by the name of its corpus folder in tests/robustness/corpus.
std::span<const FuzzSubjectRow> FuzzSubjects();

/// The subject of that name; throws when there is none.
FuzzSubject MakeFuzzSubject(std::string_view name);

}  // namespace trellion
