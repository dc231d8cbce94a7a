#pragma once

#include "host/api/gp_layers.h"
#include "host/api/gp_parameters.h"

// Finds what a name or a value stands for. IGPUtilities tells the order of the search and what each of these gives.

namespace trellion {

/// Whether a value refers to a layer, a dataset or a file, rather than being a datum itself.
bool NamesData(IGPValue& value);
bool DataExists(IGPValue& value);

/// A map layer that shows one dataset gives that dataset; any other gives itself.
HRESULT OpenByName(StringView name, ComPtr<IUnknown>* object);
HRESULT OpenByValue(IGPValue& value, ComPtr<IUnknown>* object);
HRESULT DecodeData(IGPValue& value, ComPtr<IGPValue>* decoded);
HRESULT DeleteData(IGPValue& value);

/// The error for data that could not be opened: that nothing is there, or else the reason why it cannot be read.
GPMessage NotAvailable(StringView subject, StringView name, HRESULT failure);

/// " The workspace "W" does not exist." where a name that finds nothing would be looked up in the workspace and could
/// have been a layer or a table there, and the workspace that the user gave was missing as the command began, or that
/// none was given where the user gave none; empty otherwise.
String MissingWorkspaceNote(StringView name);

/// For a folder, workspace or feature dataset that a parameter names and that does not exist, what is missing and,
/// where the parameter admits what would be made, how to make it: " The geodatabase "out.gdb" does not exist. ...".
/// Empty for any other value, and for a name that may mean a feature dataset in the workspace.
String MissingPlaceNote(const GPParameter& parameter);

/// " Did you mean A or B?" with the layers of the map whose names are nearest to a name that finds nothing; empty when
/// none is near, or the name is a path.
String NearestLayerNames(StringView name);

}  // namespace trellion
