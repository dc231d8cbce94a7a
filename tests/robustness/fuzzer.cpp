/*
 * Drives a reader with randomly damaged input. Every seed must first be accepted; then each round
 * copies a parent, changes it one to three times and passes it to the target. Accepted results
 * join a bounded corpus, which supplies both later parents and the text spliced into them, so
 * changes build up over the rounds. The loop needs at least one seed.
 */
#include "tests/robustness/fuzzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <random>

#include "engine/random.h"
#include "platform/files.h"

namespace trellion {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t kUsualRounds = 300;
constexpr std::size_t kLargestCorpus = 500;
constexpr std::size_t kLongestInput = 1 << 17;

/// What readers tend to trip over, as text and as little-endian numbers.
constexpr std::string_view kSnags[] = {"(",
                                       ")",
                                       "'",
                                       "\"",
                                       ";",
                                       "[",
                                       "{",
                                       "<",
                                       "&",
                                       "%s%n",
                                       "../",
                                       "/",
                                       "\\",
                                       "#",
                                       " ",
                                       "\n",
                                       "\0"sv,
                                       "-",
                                       "0",
                                       "-1",
                                       "1e999",
                                       "nan",
                                       "2147483648",
                                       "99999999999999999999",
                                       "\xED\xA0\x80",
                                       "\xFF\xFF\xFF\xFF",
                                       "\xFF\xFF\xFF\x7F",
                                       "\0\0\0\x80"sv,
                                       "\0\0\0\0"sv,
                                       "\x01\0\0\0"sv,
                                       "\0\0\0\0\0\0\xF8\x7F"sv,
                                       "\0\0\0\0\0\0\xF0\xFF"sv};

void Mutate(std::string& input, const std::string& other, engine::Random& random) {
  const std::size_t at = random.Below(input.size() + 1);
  // Between 1 and 64 bytes, with short lengths the likelier: a shift of 0 always gives 1, a shift
  // of 6 gives 1 to 64.
  const std::size_t length = 1 + random.Below(std::size_t{1} << random.Below(7));
  const std::string_view snag = kSnags[random.Below(std::size(kSnags))];
  switch (random.Below(9)) {
    case 0:
      input.erase(at, length);
      break;
    case 1:
      input.insert(at, snag);
      break;
    case 2:
      input.insert(at, other, random.Below(other.size() + 1), length);
      break;
    case 3:  // Deep nesting and long lists.
      // Up to 4096 repeats. With 3 bytes left after the position and a length of 10, the tail
      // grows to 6, then 12, then by 10 a time. The size is checked before each insertion, so the
      // last may pass the limit by a few bytes.
      for (std::size_t times = std::size_t{1} << random.Below(13); times > 0 && input.size() < kLongestInput; --times)
        input.insert(at, input.substr(at, length));
      break;
    case 4:
      input.replace(at, snag.size(), snag);
      break;
    case 5:
      // Rounds down to a multiple of four, 11 to 8, so that a snag can cover a whole aligned
      // number.
      input.replace(at / 4 * 4, snag.size(), snag);
      break;
    case 6:
      input.replace(at, length, other, random.Below(other.size() + 1), length);
      break;
    default:
      // Flips one bit, as the shift binds tighter than the xor. The position may equal the size,
      // where there is no byte to flip.
      if (at < input.size()) input[at] = static_cast<char>(input[at] ^ 1 << random.Below(8));
  }
}

}  // namespace

void Fuzz(std::vector<std::string> seeds, const FuzzTarget& target) {
  for (const std::string& seed : seeds) ASSERT_TRUE(target(seed)) << seed << ToUtf8(DescribeFailure(E_FAIL));

  const std::int64_t seconds = ParseInteger(EnvironmentVariable("TRELLION_FUZZ_SECONDS")).value_or(0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string kept = std::string("fuzz-input-") + testing::UnitTest::GetInstance()->current_test_info()->name();
  // A parameterized test has a slash in its name, which would otherwise point into a folder.
  std::ranges::replace(kept, '/', '-');
  engine::Random random(seconds > 0 ? std::random_device()() : 1);
  std::vector<std::string> corpus = seeds;
  std::size_t round = 0, accepted = 0;
  // The usual rounds are run even when the time is shorter, and a failure recorded by the target
  // ends the loop.
  for (; (round < kUsualRounds || std::chrono::steady_clock::now() < end) && !testing::Test::HasFailure(); ++round) {
    // About half the parents are untouched seeds, even once the corpus has replaced its own copies
    // of them.
    const std::vector<std::string>& parents = random.Below(2) ? seeds : corpus;
    std::string input = parents[random.Below(parents.size())];
    for (std::size_t changes = 1 + random.Below(3); changes > 0; --changes)
      Mutate(input, corpus[random.Below(corpus.size())], random);
    // Written and closed before the target runs, so a crash leaves the input that caused it.
    if (seconds > 0) std::ofstream(kept, std::ios::binary) << input;
    if (!target(input)) continue;
    ++accepted;
    (corpus.size() < kLargestCorpus ? corpus.emplace_back() : corpus[random.Below(corpus.size())]) = std::move(input);
  }
  if (seconds > 0) std::cout << round << " inputs, " << accepted << " accepted\n";
}

}  // namespace trellion
