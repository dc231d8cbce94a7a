#pragma once

#include "tests/src/solve/loopback_portal.h"

// The five tasks of the loopback portal. They know the wire and the host's solvers, and nothing of the module's client.
namespace trellion {

/// The parameters of the task for service areas or of that for cost matrices.
nlohmann::json DescribeTask(std::string_view task);

/// Solves a submitted job. Gives the reason when it fails, and otherwise the outputs by name and, for routes, a zip.
std::string RunTask(Town& town, const WireRequest& request, nlohmann::json* outputs, std::string* route_data);

}  // namespace trellion
