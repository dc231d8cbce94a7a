#pragma once

#include "platform/variant.h"

namespace trellion {

// In all three the destination may be the source.

/// `VariantChangeTypeEx`, except that a date becomes the locale's short date, with its time unless that is midnight,
/// and "<?>" when it is out of range.
HRESULT ChangeVariantTypeLocalized(Variant* destination, const Variant& source, Locale locale, VARTYPE type);

/// The same in the user's locale.
HRESULT VariantToDisplayString(Variant* destination, const Variant& source, VARTYPE type = VT_BSTR);

/// Reads a real number written with a decimal point or a decimal comma. A single comma is always a decimal one.
HRESULT ChangeVariantTypeTolerant(Variant* destination, const Variant& source, VARTYPE type);

}  // namespace trellion
