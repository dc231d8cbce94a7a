#pragma once

#include "host/api/tables.h"
#include "host/web/json_document.h"

// Record sets in the form that docs/routing-services.md gives.
namespace trellion {

/// Leaves out blobs, and the lengths and areas that a store works out. Fails for a number that JSON cannot hold.
HRESULT EncodeRecordSet(ITable& records, JsonNode* document);

HRESULT DecodeRecordSet(const JsonNode& document, ComPtr<ITable>* records);

}  // namespace trellion
