#pragma once

#include "host/api/network_context.h"
#include "src/framework/tool_base.h"

// The parameters of a network's attributes as a table, with a row for each: attribute, parameter and value.
namespace trellion {

/// E_FAIL when the network has no such parameter.
HRESULT GetAttributeParameterType(const NetworkDefinition& network, StringView attribute, StringView parameter,
                                  ParameterUsage* usage, VARTYPE* type);
/// The same for the network of an analysis layer value; the general usage when that has no network.
HRESULT GetAttributeParameterUsage(GPTQFunctionBase& tool, IGPValue* layer, StringView attribute, StringView parameter,
                                   ParameterUsage* usage);
/// Null when there is no such parameter, or its values have no text form.
const AttributeParameter* FindNetworkAttributeParameter(const NetworkDefinition& network, StringView attribute,
                                                        StringView parameter);

HRESULT BuildAttributeParameterValuesSchema(ComPtr<ITable>* records);

/// Gives a record set value the network's parameters with their defaults, sorted; no rows for a null `network`. A value
/// of another kind is left alone.
HRESULT FillAttributeParameterValuesTable(IGPValue* value, const IDENetworkDataset* network);

/// Gives the context's solver the values of the attributes that it uses. E_INVALIDARG for a table without the three
/// fields, and E_FAIL, with a message, at the first value that does not fit its parameter.
HRESULT ApplyAttributeParameterValuesTable(ToolContext& tool_context, INetworkContext& context, IGPValue* value,
                                           IGPMessages& messages);

}  // namespace trellion
