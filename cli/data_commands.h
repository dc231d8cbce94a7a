#pragma once

#include "cli/command.h"

namespace trellion::cli {

// `trellion describe` and `copy`. Each returns the exit status.
int Describe(const CommandContext& context, StringView name);
int Copy(const CommandContext& context, StringView source, StringView target, bool append);

}  // namespace trellion::cli
