#pragma once

#include <exception>
#include <functional>

namespace trellion::engine {

/// Asked now and then, on the caller's thread, whether to give up. An empty one never does.
using CancelCheck = std::function<bool()>;

/// Leaves a search whose `CancelCheck` said so.
class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

inline void ThrowIfCancelled(const CancelCheck& cancelled) {
  if (cancelled && cancelled()) throw Cancelled();
}

}  // namespace trellion::engine
