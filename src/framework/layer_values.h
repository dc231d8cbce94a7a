#pragma once

#include "trellion/layer_value.h"

// Makes an analysis layer value show what a context holds.
namespace trellion {

/// Replaces all that `value` holds.
HRESULT FillLayerValue(INetworkContext& context, StringView layer_name, IGPTQLayer2& value);

/// Adds a child layer or a table view, and a class definition, for each class of the context.
HRESULT BuildLayerValueSubLayers(INetworkContext& context, IGPTQLayer2& value);

// A feature layer for a class with shapes, and a table view for one without, named "Layer\Class". `path` may be empty.
HRESULT CreateClassLayerObject(const ClassDefinition& definition, StringView layer_name, StringView path,
                               ComPtr<IGPLayer>* layer);
HRESULT CreateClassTableObject(const ClassDefinition& definition, StringView layer_name, StringView path,
                               ComPtr<IGPLayer>* view);

HRESULT CopyLocatorSettingsToLayerValue(INetworkContext& context, IGPTQLayer2& value);

/// The definition of the sub-layer of that name, in any letter case. E_FAIL when there is none.
HRESULT FindClassSubLayer(StringView class_name, IGPTQLayer& layer, ClassDefinition* definition);

/// Whether any stop of the context has a time window. False when it has no such class or fields.
bool HasTimeWindows(INetworkContext& context);

}  // namespace trellion
