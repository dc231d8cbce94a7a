#include "host/xml/libxml.h"

#include "host/api/system_library.h"
#include "platform/com.h"
#include "platform/text.h"

namespace trellion::xml {

HRESULT LoadLibXml(const LibXml** functions) {
  static const SystemFunctions<LibXml> library("libxml2.so.2", [](SystemLibrary& found, LibXml& table) {
#define TRELLION_FIND(name) found.Find(table.name, #name);
    TRELLION_LIBXML_FUNCTIONS(TRELLION_FIND)
#undef TRELLION_FIND
    found.Find(table.free_memory, "xmlFree");
  });
  if (!library.Get()) return Failure(CO_E_DLLNOTFOUND, FromUtf8(library.Reason()));
  return Return(functions, library.Get());
}

}  // namespace trellion::xml
