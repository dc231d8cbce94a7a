/*
 * Applies a stylesheet file to XML held in memory and writes the result to another file. Transform
 * finds libxml2 and libxslt at run time, then sets up a Sandbox that must be in place before the
 * first parse and outlive everything the libraries build. A CancelWatch runs only around the
 * transform itself. The result is turned into bytes in memory first, so the output file is not
 * touched until the transform has succeeded.
 */
#include "host/xml/xsl_transformer.h"

#include <libxml/parser.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "host/api/system_library.h"
#include "host/xml/libxml.h"
#include "platform/cancel.h"
#include "platform/files.h"

namespace trellion {
namespace {

// The one list of the functions used. It is expanded once to declare the table's members and once
// to look them up, so a function added here gets both.
#define TRELLION_XSLT_FUNCTIONS(F) \
  F(xsltSecurityForbid)            \
  F(xsltNewSecurityPrefs)          \
  F(xsltFreeSecurityPrefs)         \
  F(xsltSetSecurityPrefs)          \
  F(xsltSetDefaultSecurityPrefs)   \
  F(xsltSetLoaderFunc)             \
  F(xsltSetGenericErrorFunc)       \
  F(xsltParseStylesheetDoc)        \
  F(xsltFreeStylesheet)            \
  F(xsltNewTransformContext)       \
  F(xsltFreeTransformContext)      \
  F(xsltApplyStylesheetUser)       \
  F(xsltSaveResultToString)

/// libxslt's functions, found when a document is first transformed.
struct XsltFunctions {
// The pointer types come from libxslt's headers, and decltype does not evaluate its operand, so
// this needs no link to the library.
#define TRELLION_DECLARE(name) decltype(&::name) name;
  TRELLION_XSLT_FUNCTIONS(TRELLION_DECLARE)
#undef TRELLION_DECLARE
};

// The static is set up on the first call and reused afterwards. When the library cannot be used,
// the error carries the loader's own reason.
HRESULT LoadXslt(const XsltFunctions** functions) {
  static const SystemFunctions<XsltFunctions> library("libxslt.so.1", [](SystemLibrary& found, XsltFunctions& table) {
#define TRELLION_FIND(name) found.Find(table.name, #name);
    TRELLION_XSLT_FUNCTIONS(TRELLION_FIND)
#undef TRELLION_FIND
  });
  if (!library.Get()) return Failure(CO_E_DLLNOTFOUND, FromUtf8(library.Reason()));
  return Return(functions, library.Get());
}

using Document = std::unique_ptr<xmlDoc, decltype(xml::LibXml::xmlFreeDoc)>;

/// A stylesheet's path may name a device that never ends.
constexpr std::size_t kLargestStylesheet = std::size_t{16} << 20;

/// Entities stay unexpanded and no document type is loaded, whatever the library would do by default.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

// libxslt calls this for the documents that a stylesheet imports, includes or opens with
// document(). The options it suggests are ignored in favour of kParseOptions, so those documents
// follow the same rules as the main ones. The processor owns the returned document; null means
// that it could not be read.
xmlDoc* LoadDocument(const xmlChar* uri, xmlDict* names, int /*options*/, void* /*context*/, xsltLoadType /*type*/) {
  // Loaded already, by the transform that asks.
  const xml::LibXml* xml = nullptr;
  if (FAILED(xml::LoadLibXml(&xml))) return nullptr;
  using Parser = std::unique_ptr<xmlParserCtxt, decltype(xml::LibXml::xmlFreeParserCtxt)>;
  const Parser parser(xml->xmlNewParserCtxt(), xml->xmlFreeParserCtxt);
  if (!parser) return nullptr;
  if (names) {
    // The processor compares names by address, so its documents must share its dictionary.
    xml->xmlDictFree(parser->dict);
    parser->dict = names;
    // Freeing the parser gives up one reference to its dictionary, so it needs one of its own.
    // Without this, the processor's dictionary would be released while still in use.
    xml->xmlDictReference(names);
  }
  return xml->xmlCtxtReadFile(parser.get(), reinterpret_cast<const char*>(uri), nullptr, kParseOptions);
}

/// Confines the libraries, and gathers their complaints instead of letting them print.
class Sandbox {
 public:
  Sandbox(const xml::LibXml& xml, const XsltFunctions& xslt) : xml_(xml), xslt_(xslt) {
    // Reading local files is not in the list, so a stylesheet can still import its neighbours from
    // disk.
    for (const xsltSecurityOption act : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                         XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK}) {
      xslt.xsltSetSecurityPrefs(rules_.get(), act, xslt.xsltSecurityForbid);
    }
    // Imports are checked against the default rules and a new transform context picks them up, so
    // they must be set before the stylesheet is parsed.
    xslt.xsltSetDefaultSecurityPrefs(rules_.get());
    xslt.xsltSetLoaderFunc(LoadDocument);
    xslt.xsltSetGenericErrorFunc(this, Complain);
    xml.xmlSetGenericErrorFunc(this, Complain);
  }
  // The libraries hold this object's address as the target of their messages, so it must not be
  // copied.
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  // Null puts back each library's own default. This runs before the members are destroyed, so the
  // libraries let go of `rules_` before it is freed.
  ~Sandbox() {
    xml_.xmlSetGenericErrorFunc(nullptr, nullptr);
    xslt_.xsltSetGenericErrorFunc(nullptr, nullptr);
    xslt_.xsltSetLoaderFunc(nullptr);
    xslt_.xsltSetDefaultSecurityPrefs(nullptr);
  }

  // Builds the error from all that has been gathered since the Sandbox was made, so it belongs
  // right after the step that failed.
  HRESULT Fail(StringView what) const {
    // The processor follows its word of a recursion too deep with a dump of its stacks of templates and variables.
    if (complaints_.find("infinite") != std::string::npos && complaints_.find("recursion") != std::string::npos) {
      return Failure(E_FAIL, Concat(what, u" Its templates call one another more deeply than the processor allows, "
                                          u"as a template that recurses without end does."));
    }
    return Failure(E_FAIL, Concat(what, u" ", Trim(FromUtf8(complaints_))));
  }

 private:
  static void Complain(void* sandbox, const char* format, ...) {
    std::array<char, 512> text{};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    std::string& complaints = static_cast<Sandbox*>(sandbox)->complaints_;
    // Bounds the memory: a piece is cut to 511 characters and added only while fewer than 512 are
    // held, so at most 511 + 511 = 1022 are kept. The first messages win, as they usually name the
    // cause.
    if (complaints.size() < text.size()) complaints += text.data();
  }

  const xml::LibXml& xml_;
  const XsltFunctions& xslt_;
  // Initialised from `xslt_`, so it must stay declared after it.
  const std::unique_ptr<xsltSecurityPrefs, decltype(xslt_.xsltFreeSecurityPrefs)> rules_{xslt_.xsltNewSecurityPrefs(),
                                                                                         xslt_.xsltFreeSecurityPrefs};
  std::string complaints_;
};

/// Stops a transform once the command is cancelled. The processor asks nobody while it works, and a stylesheet may
/// recurse for ever, so a watch beside it looks at the tracker.
class CancelWatch {
 public:
  // Without a tracker no thread is started, and the transform runs to its end.
  CancelWatch(xsltTransformContext* context, ITrackCancel* tracker) : tracker_(tracker) {
    if (!tracker) return;
    watch_ = std::jthread([context, tracker](std::stop_token stop) {
      while (!stop.stop_requested()) {
        // The processor looks at its state between instructions, and ends the transform once it reads "stopped".
        if (IsCancelled(tracker)) return static_cast<void>(context->state = XSLT_STATE_STOPPED);
        // A cancel is noticed after about 20 milliseconds at most, and leaving the scope may wait
        // as long for the thread to wake.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }

  bool Cancelled() const { return IsCancelled(tracker_); }

 private:
  ITrackCancel* tracker_;
  // Its destructor asks the thread to stop and joins it, so the thread cannot touch the context
  // once the watch is gone.
  std::jthread watch_;
};

// `path` becomes the document's base address, against which relative imports are resolved. The
// result is empty when the bytes cannot be parsed.
Document Parse(const xml::LibXml& xml, std::string_view bytes, const char* path) {
  return Document(xml.xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path, nullptr, kParseOptions),
                  xml.xmlFreeDoc);
}

}  // namespace

HRESULT XslTransformer::Transform(std::string_view document, StringView stylesheet_path, StringView output_path) {
  std::string stylesheet_bytes;
  const HRESULT read = ReadFile(stylesheet_path, &stylesheet_bytes, kLargestStylesheet);
  // S_FALSE counts as success, so RETURN_IF_FAILED would let an oversized file through; it has to
  // be tested first.
  if (read == S_FALSE)
    return Failure(E_INVALIDARG, Concat(stylesheet_path, u" holds more than 16 MB, more than any stylesheet needs."));
  RETURN_IF_FAILED(read);

  const xml::LibXml* xml = nullptr;
  RETURN_IF_FAILED(xml::LoadLibXml(&xml));
  const XsltFunctions* xslt = nullptr;
  RETURN_IF_FAILED(LoadXslt(&xslt));
  const Sandbox sandbox(*xml, *xslt);
  Document rules = Parse(*xml, stylesheet_bytes, ToUtf8(AbsolutePath(stylesheet_path)).c_str());
  // The stylesheet takes over the document only on success. After a failure `rules` still owns it
  // and frees it.
  const std::unique_ptr<xsltStylesheet, decltype(xslt->xsltFreeStylesheet)> stylesheet(
      rules ? xslt->xsltParseStylesheetDoc(rules.get()) : nullptr, xslt->xsltFreeStylesheet);
  if (!stylesheet) return sandbox.Fail(Concat(stylesheet_path, u" is not a sound stylesheet."));
  static_cast<void>(rules.release());  // The stylesheet owns it now.

  const Document input = Parse(*xml, document, nullptr);
  if (!input) return sandbox.Fail(u"The document to transform is not sound XML.");
  const std::unique_ptr<xsltTransformContext, decltype(xslt->xsltFreeTransformContext)> context(
      xslt->xsltNewTransformContext(stylesheet.get(), input.get()), xslt->xsltFreeTransformContext);
  if (!context) return E_OUTOFMEMORY;
  Document result(nullptr, xml->xmlFreeDoc);
  {
    // The watch needs a scope of its own: its thread is joined at the closing brace, while the
    // context it writes to still exists.
    const CancelWatch watch(context.get(), UntrackedWorkScope::Tracker());
    result.reset(
        xslt->xsltApplyStylesheetUser(stylesheet.get(), input.get(), nullptr, nullptr, nullptr, context.get()));
    // Tested before the result, since a stopped transform may leave a partial document or none,
    // and neither should be reported as a fault of the stylesheet.
    if (watch.Cancelled()) return Failure(E_ABORT, Concat(u"The stylesheet ", stylesheet_path, u" was stopped."));
  }
  xmlChar* bytes = nullptr;
  int size = 0;
  if (!result || xslt->xsltSaveResultToString(&bytes, &size, result.get(), stylesheet.get()) != 0)
    return sandbox.Fail(Concat(u"The stylesheet ", stylesheet_path, u" failed."));

  // libxml2 allocated the bytes, so its own free function must release them. An empty result gives
  // a null pointer and size 0, which writes an empty file.
  const std::unique_ptr<xmlChar, xmlFreeFunc> output(bytes, *xml->free_memory);
  return WriteFile(output_path, {reinterpret_cast<const char*>(output.get()), static_cast<std::size_t>(size)});
}

}  // namespace trellion
