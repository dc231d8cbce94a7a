#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/result.h"

namespace trellion::xml {

#define TRELLION_LIBXML_FUNCTIONS(F) \
  F(xmlNewParserCtxt)                \
  F(xmlFreeParserCtxt)               \
  F(xmlCtxtReadMemory)               \
  F(xmlCtxtReadFile)                 \
  F(xmlReadMemory)                   \
  F(xmlStopParser)                   \
  F(xmlFreeDoc)                      \
  F(xmlNewDoc)                       \
  F(xmlDocGetRootElement)            \
  F(xmlDocSetRootElement)            \
  F(xmlNewDocNode)                   \
  F(xmlNewDocText)                   \
  F(xmlNewProp)                      \
  F(xmlAddChild)                     \
  F(xmlGetLineNo)                    \
  F(xmlNodeListGetString)            \
  F(xmlDocDumpFormatMemoryEnc)       \
  F(xmlCharStrdup)                   \
  F(xmlDictFree)                     \
  F(xmlDictReference)                \
  F(xmlSetGenericErrorFunc)          \
  F(xmlSetStructuredErrorFunc)

/// libxml2's functions, found when a document is first read or written rather than as the command starts: the library
/// and ICU, which it loads in turn, take about a millisecond to load, more than the rest of `trellion list` takes
/// beside the command's start and end, and most commands read no XML at all.
struct LibXml {
#define TRELLION_DECLARE(name) decltype(&::name) name;
  TRELLION_LIBXML_FUNCTIONS(TRELLION_DECLARE)
#undef TRELLION_DECLARE
  /// What frees the memory that the library hands out, which it keeps in a variable and not in a function.
  xmlFreeFunc* free_memory;
};

/// Loads the library the first time. Fails, saying why, where it or one of its functions is missing.
HRESULT LoadLibXml(const LibXml** functions);

}  // namespace trellion::xml
