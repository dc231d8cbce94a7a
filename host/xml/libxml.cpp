#include "host/xml/libxml.h"

#include <system_error>

#include "host/xml/libxml_ahead.h"

#include "host/api/system_library.h"
#include "platform/com.h"
#include "platform/text.h"
#include "platform/thread_elsewhere.h"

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

LibXmlAhead::LibXmlAhead() {
  try {
    loading_ = StartElsewhere([] {
      const LibXml* functions = nullptr;
      // The load keeps what went wrong, for the first to need the library to tell.
      if (FAILED(LoadLibXml(&functions))) ClearErrorInfo();
    });
  } catch (const std::system_error&) {
    // Loaded when it is first needed, as it is without this.
  }
}

LibXmlAhead::~LibXmlAhead() {
  if (loading_.joinable()) loading_.join();
}

}  // namespace trellion::xml
