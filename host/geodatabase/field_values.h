#pragma once

#include <cstdint>

#include "host/api/fields.h"
#include "host/geodatabase/sqlite.h"
#include "platform/variant.h"

namespace trellion::gdb {

/// What a new row holds: the field's default, or else null, or zero or "" where null is not allowed.
Variant InitialValue(const FieldDef& field);

/// Whether the value can be stored as it is.
bool Fits(const FieldDef& field, const Variant& value);

/// Converts a value so that it fits the field, or says why it cannot.
HRESULT Coerce(const FieldDef& field, Variant& value);

class ValueRows;

/// Binds a value that fits its field to a `Statement` or to `ValueRows`. `srs_id` is the GeoPackage's number for the
/// table's spatial reference.
template <class Parameters>
void BindValue(Parameters& statement, int parameter, const FieldDef& field, const Variant& value, std::int32_t srs_id);

HRESULT ReadValue(const Statement& statement, int column, const FieldDef& field, Variant* value);

}  // namespace trellion::gdb
