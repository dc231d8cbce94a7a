#pragma once

#include <unordered_map>

#include "host/api/tables.h"
#include "platform/text.h"

namespace trellion {

/// The object IDs that copied rows got, by those that they had.
using ObjectIdMap = std::unordered_map<ObjectId, ObjectId>;

/// A field of the source that holds the IDs of rows that were copied earlier.
struct IdTranslation {
  const ObjectIdMap* ids = nullptr;
  StringView field = {};
};

/// Appends the source's rows to the target, matching fields by name. With a first translation, "FacilityOID",
/// "IncidentOID" and "StopOID" go to "FacilityID", "IncidentID" and "StopID". An ID that its translation lacks gives
/// E_FAIL, and a null stays null.
HRESULT CopyRowsThroughBuffer(ITable* target, ITable* source, ObjectIdMap* new_ids = nullptr,
                              const IdTranslation& first = {}, const IdTranslation& second = {});

}  // namespace trellion
