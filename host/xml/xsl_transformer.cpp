#include "host/xml/xsl_transformer.h"

#include <libxml/parser.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/files.h"

namespace trellion {
namespace {

template <auto Free>
struct Freer {
  void operator()(auto* object) const { Free(object); }
};

template <class T, auto Free>
using Owned = std::unique_ptr<T, Freer<Free>>;

/// Entities stay unexpanded and no document type is loaded, whatever the library would do by default.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

xmlDoc* LoadDocument(const xmlChar* uri, xmlDict* names, int /*options*/, void* /*context*/, xsltLoadType /*type*/) {
  const Owned<xmlParserCtxt, xmlFreeParserCtxt> parser(xmlNewParserCtxt());
  if (!parser) return nullptr;
  if (names) {
    // The processor compares names by address, so its documents must share its dictionary.
    xmlDictFree(parser->dict);
    parser->dict = names;
    xmlDictReference(names);
  }
  return xmlCtxtReadFile(parser.get(), reinterpret_cast<const char*>(uri), nullptr, kParseOptions);
}

/// Confines the libraries, and gathers their complaints instead of letting them print.
class Sandbox {
 public:
  Sandbox() {
    for (const xsltSecurityOption act : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                         XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK}) {
      xsltSetSecurityPrefs(rules_.get(), act, xsltSecurityForbid);
    }
    xsltSetDefaultSecurityPrefs(rules_.get());
    xsltSetLoaderFunc(LoadDocument);
    xsltSetGenericErrorFunc(this, Complain);
    xmlSetGenericErrorFunc(this, Complain);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  ~Sandbox() {
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xsltSetGenericErrorFunc(nullptr, nullptr);
    xsltSetLoaderFunc(nullptr);
    xsltSetDefaultSecurityPrefs(nullptr);
  }

  HRESULT Fail(StringView what) const { return Failure(E_FAIL, Concat(what, u" ", Trim(FromUtf8(complaints_)))); }

 private:
  static void Complain(void* sandbox, const char* format, ...) {
    std::array<char, 512> text{};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    std::string& complaints = static_cast<Sandbox*>(sandbox)->complaints_;
    if (complaints.size() < text.size()) complaints += text.data();
  }

  Owned<xsltSecurityPrefs, xsltFreeSecurityPrefs> rules_{xsltNewSecurityPrefs()};
  std::string complaints_;
};

using Document = Owned<xmlDoc, xmlFreeDoc>;

Document Parse(std::string_view bytes, const char* path) {
  return Document(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path, nullptr, kParseOptions));
}

}  // namespace

HRESULT XslTransformer::Transform(std::string_view xml, StringView stylesheet_path, StringView output_path) {
  std::string stylesheet_bytes;
  RETURN_IF_FAILED(ReadFile(stylesheet_path, &stylesheet_bytes));

  const Sandbox sandbox;
  Document rules = Parse(stylesheet_bytes, ToUtf8(AbsolutePath(stylesheet_path)).c_str());
  const Owned<xsltStylesheet, xsltFreeStylesheet> stylesheet(rules ? xsltParseStylesheetDoc(rules.get()) : nullptr);
  if (!stylesheet) return sandbox.Fail(Concat(stylesheet_path, u" is not a sound stylesheet."));
  static_cast<void>(rules.release());  // The stylesheet owns it now.

  const Document input = Parse(xml, nullptr);
  if (!input) return sandbox.Fail(u"The document to transform is not sound XML.");
  const Document result(xsltApplyStylesheet(stylesheet.get(), input.get(), nullptr));
  xmlChar* bytes = nullptr;
  int size = 0;
  if (!result || xsltSaveResultToString(&bytes, &size, result.get(), stylesheet.get()) != 0)
    return sandbox.Fail(Concat(u"The stylesheet ", stylesheet_path, u" failed."));

  const std::unique_ptr<xmlChar, xmlFreeFunc> output(bytes, xmlFree);
  return WriteFile(output_path, {reinterpret_cast<const char*>(output.get()), static_cast<std::size_t>(size)});
}

}  // namespace trellion
