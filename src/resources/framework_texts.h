#pragma once

#include "src/resources/string_table.h"

namespace trellion::text {}  // namespace trellion::text
