#pragma once

#include "host/api/gp_layers.h"

namespace trellion {

/// Describes an open workspace or dataset.
HRESULT MakeElement(IDataset& dataset, ComPtr<IDataElement>* element);

/// The layer value called `name` that shows a table, a feature class or a network dataset.
HRESULT MakeLayerValue(IDataset& dataset, StringView name, ComPtr<IGPValue>* value);

}  // namespace trellion
