#pragma once

namespace trellion {

/// Makes this folder's classes creatable by class identifier.
void RegisterTrafficClasses();

}  // namespace trellion
