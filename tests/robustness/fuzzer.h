#pragma once

#include <functional>
#include <string>
#include <vector>

namespace trellion {

/// Takes one input, and answers whether it was accepted. It must neither crash nor hang, whatever the input.
using FuzzTarget = std::function<bool(const std::string& input)>;

/// Feeds `target` its seeds, which it must accept, and then mutations of them and of the mutations that it accepted.
///
/// By default that is a few hundred inputs, the same each time. With $TRELLION_FUZZ_SECONDS it goes on for that long
/// with new ones, and keeps the latest in "fuzz-input-NAME" in the working folder, where a crash leaves it.
void Fuzz(std::vector<std::string> seeds, const FuzzTarget& target);

}  // namespace trellion
