/*
 * Finds libarchive's functions by name at run time and hands out one shared table of them.
 */
#include "host/archive/libarchive.h"

#include "host/api/system_library.h"
#include "platform/result.h"
#include "platform/text.h"

namespace trellion {

HRESULT LoadLibarchive(const Libarchive** library) {
  // Being static, this is constructed once, even if several threads arrive first together.
  static const SystemFunctions<Libarchive> functions("libarchive.so.13", [](SystemLibrary& found, Libarchive& table) {
#define TRELLION_FIND(name) found.Find(table.name, #name);
    TRELLION_LIBARCHIVE_FUNCTIONS(TRELLION_FIND)
#undef TRELLION_FIND
  });
  if (!functions.Get()) return Failure(CO_E_DLLNOTFOUND, FromUtf8(functions.Reason()));
  return Return(library, functions.Get());
}

}  // namespace trellion
