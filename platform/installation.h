#pragma once

#include "platform/text.h"

namespace trellion {

/// Names an installation, of which several may lie side by side.
struct Installation {
  StringView product;
  StringView version;
  bool uses_versioned_keys = false;
};

constexpr Installation GetCurrentInstallation() { return {u"Command", u"1"}; }

}  // namespace trellion
