#pragma once

namespace trellion::engine {

/// How many threads the machine runs at once, at least one. Read once, as the standard library reads the system's list
/// of the processors online at each call.
unsigned Cores();

}  // namespace trellion::engine
