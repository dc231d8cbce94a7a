#pragma once

#include <cstdint>

#include "src/framework/tool_base.h"

// The tables and feature classes that tools make at the paths of their outputs.
namespace trellion {

/// Makes a feature class for a value that describes one, in `reference` when that is given, and otherwise a table.
/// E_INVALIDARG for a name that the workspace does not accept. No workspace has configuration keywords.
HRESULT CreateOutputClass(IGPValue& output, FieldDefs fields, ISpatialReference* reference, ComPtr<ITable>* table);

/// The same at a catalog path, where it takes the place of any dataset.
HRESULT CreateOutputClassAtPath(StringView catalog_path, const FieldDefs& fields, ComPtr<ITable>* table);

/// E_FAIL, with an error, when the workspace would not accept the name of that output.
HRESULT CheckOutputClassName(GPTQFunctionBase& tool, const GPParameters& parameters, std::int32_t index,
                             IGPMessages& messages);

/// Null when none is set.
ComPtr<ISpatialReference> GetOutputCoordinateSystem(IGPEnvironmentManager& environment);

}  // namespace trellion
