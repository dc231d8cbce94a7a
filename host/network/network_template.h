#pragma once

#include "host/api/network_definition.h"
#include "host/xml/document.h"
#include "platform/text.h"

namespace trellion {

/// All that a template says. docs/templates.md describes the format.
struct NetworkTemplate {
  String name;
  NetworkDefinition definition;
  String catalog_path = {};
  String spatial_reference = {};  ///< As well-known text.
};

/// Checks the form of the template; `CheckDefinition` checks its sense.
HRESULT ReadNetworkTemplate(const xml::Element& root, NetworkTemplate* contents);

/// Fails only for a COM evaluator that does not say how it is to be saved.
HRESULT WriteNetworkTemplate(NetworkTemplate contents, xml::Element* root);

}  // namespace trellion
