#pragma once

#include "host/api/gp_messages.h"
#include "host/api/network_definition.h"
#include "src/dissolve/rules/rule_book.h"

namespace trellion::dissolve {

/// Adds the rules that keep each attribute right on merged edges: first those of one-way restrictions, then those of
/// the other attributes that are not costs, then those of the costs.
HRESULT AddAttributeRules(const NetworkDefinition& network, const NetworkSource& edge_source, RuleBook& rules,
                          IGPMessages& messages);

}  // namespace trellion::dissolve
