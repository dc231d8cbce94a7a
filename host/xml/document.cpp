#include "host/xml/document.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string_view>

#include "host/xml/libxml.h"
#include "platform/format.h"

namespace trellion::xml {
namespace {

using Document = std::unique_ptr<xmlDoc, decltype(LibXml::xmlFreeDoc)>;
using Parser = std::unique_ptr<xmlParserCtxt, decltype(LibXml::xmlFreeParserCtxt)>;
using OwnedText = std::unique_ptr<xmlChar, xmlFreeFunc>;

String FromXml(const xmlChar* text) { return text ? FromUtf8(reinterpret_cast<const char*>(text)) : String(); }

String QualifiedName(const xmlNs* space, const xmlChar* name) {
  return space && space->prefix ? FromXml(space->prefix) + u':' + FromXml(name) : FromXml(name);
}

/// A text as the library takes it.
class XmlText {
 public:
  explicit XmlText(String text) {
    const auto forbidden = [](char16_t c) {
      return c >= 0xFFFE || (c < u' ' && c != u'\t' && c != u'\n' && c != u'\r');
    };
    std::ranges::replace_if(text, forbidden, u'\uFFFD');
    bytes_ = ToUtf8(text);
  }

  const xmlChar* Get() const { return reinterpret_cast<const xmlChar*>(bytes_.c_str()); }

 private:
  std::string bytes_;
};

// The parser limits the depth of a document, and so of this recursion.
Element ReadElement(const LibXml& xml, const xmlNode& node) {
  Element element{.name = QualifiedName(node.ns, node.name), .line = static_cast<int>(xml.xmlGetLineNo(&node))};
  for (const xmlNs* space = node.nsDef; space; space = space->next) {
    element.Set(space->prefix ? u"xmlns:" + FromXml(space->prefix) : u"xmlns", FromXml(space->href));
  }
  for (const xmlAttr* attribute = node.properties; attribute; attribute = attribute->next) {
    const OwnedText value(xml.xmlNodeListGetString(node.doc, attribute->children, 1), *xml.free_memory);
    element.attributes.push_back({QualifiedName(attribute->ns, attribute->name), FromXml(value.get())});
  }
  for (const xmlNode* child = node.children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) element.children.push_back(ReadElement(xml, *child));
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) element.text += FromXml(child->content);
  }
  return element;
}

xmlNode* WriteElement(const LibXml& xml, xmlDoc& document, const Element& element) {
  xmlNode* node = xml.xmlNewDocNode(&document, nullptr, XmlText(element.name).Get(), nullptr);
  for (const auto& [name, value] : element.attributes) xml.xmlNewProp(node, XmlText(name).Get(), XmlText(value).Get());

  // The blanks between the children of an element that was read are only their old indentation.
  const StringView text = element.children.empty() ? StringView(element.text) : Trim(element.text);
  if (!text.empty()) xml.xmlAddChild(node, xml.xmlNewDocText(&document, XmlText(String(text)).Get()));
  for (const Element& child : element.children) xml.xmlAddChild(node, WriteElement(xml, document, child));
  return node;
}

/// What the parser's callbacks found wrong first.
String& Complaint(void* parser) { return *static_cast<String*>(static_cast<xmlParserCtxt*>(parser)->_private); }

/// Takes the place of the terminal for what the library tells of no parser, as of bytes that the encoding of the
/// document cannot read, which it would print there many times over; the first is kept, ahead of its parser's word
/// that the document ends early.
class EncodingComplaints {
 public:
  EncodingComplaints(const LibXml& xml, String& complaint) : xml_(xml) {
    xml.xmlSetStructuredErrorFunc(&complaint, [](void* complaint, auto* error) {
      String& first = *static_cast<String*>(complaint);
      if (!first.empty() || error->domain != XML_FROM_I18N) return;
      first = Format(u"The document holds bytes that are no text in its encoding (%s).",
                     Trim(FromUtf8(error->message ? error->message : "")));
    });
  }
  EncodingComplaints(const EncodingComplaints&) = delete;
  EncodingComplaints& operator=(const EncodingComplaints&) = delete;
  ~EncodingComplaints() { xml_.xmlSetStructuredErrorFunc(nullptr, nullptr); }

 private:
  const LibXml& xml_;
};

/// The library tells a document that ends too soon by what it expected next, as the value of an attribute, in a phrase
/// of its own, once it has read all but the byte or two that it looks ahead. Where it ends on a wrong closing tag, on
/// nothing, or on more after the root, the library's words name the fault.
bool IsCutShort(const xmlParserCtxt& parser, int code) {
  constexpr std::ptrdiff_t kLookAhead = 2;
  if (code == XML_ERR_DOCUMENT_EMPTY || code == XML_ERR_DOCUMENT_END || code == XML_ERR_TAG_NAME_MISMATCH) return false;
  return parser.input && parser.input->end - parser.input->cur <= kLookAhead;
}

}  // namespace

const String* Element::FindAttribute(StringView attribute) const {
  const auto found = std::ranges::find(attributes, attribute, &Attribute::name);
  return found == attributes.end() ? nullptr : &found->value;
}

const Element* Element::FindChild(StringView child) const {
  const auto found = std::ranges::find(children, child, &Element::name);
  return found == children.end() ? nullptr : &*found;
}

Element& Element::Set(StringView attribute, StringView value) {
  std::erase_if(attributes, [&](const Attribute& old) { return old.name == attribute; });
  attributes.push_back({String(attribute), String(value)});
  return *this;
}

Element& Element::AddChild(StringView child, StringView child_text) {
  return children.emplace_back(Element{String(child), String(child_text)});
}

HRESULT Parse(std::string_view bytes, Element* root) {
  if (bytes.size() > INT_MAX) return Failure(E_INVALIDARG, u"The XML document is too large.");
  const LibXml* xml = nullptr;
  RETURN_IF_FAILED(LoadLibXml(&xml));
  const Parser parser(xml->xmlNewParserCtxt(), xml->xmlFreeParserCtxt);
  if (!parser) return E_OUTOFMEMORY;

  String complaint;
  parser->_private = &complaint;
  parser->sax->internalSubset = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    Complaint(context) = u"An XML document with a DOCTYPE is not accepted.";
    // Loaded already, as the parser that calls is the library's.
    const LibXml* loaded = nullptr;
    if (SUCCEEDED(LoadLibXml(&loaded))) loaded->xmlStopParser(static_cast<xmlParserCtxt*>(context));
  };
  parser->sax->serror = [](void* context, auto* error) {
    if (error->level != XML_ERR_FATAL || !Complaint(context).empty()) return;
    const std::string_view message = error->message ? error->message : "";
    // The library's words for its limit on nesting advise a programmer how to lift it.
    if (message.starts_with("Excessive depth")) {
      Complaint(context) = Format(u"Line %d: the document nests elements deeper than %d levels, which is refused.",
                                  error->line, error->int1);
      return;
    }
    if (IsCutShort(*static_cast<xmlParserCtxt*>(context), error->code)) {
      Complaint(context) = Format(u"Line %d: the document ends there, before it is whole, as if it were cut short.",
                                  error->line);
      return;
    }
    Complaint(context) = Format(u"Line %d: %s.", error->line, Trim(FromUtf8(message)));
  };

  const EncodingComplaints encoding(*xml, complaint);
  const Document document(xml->xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                                 nullptr, XML_PARSE_NONET | XML_PARSE_BIG_LINES),
                          xml->xmlFreeDoc);
  if (!complaint.empty()) return Failure(E_INVALIDARG, complaint);
  const xmlNode* node = document ? xml->xmlDocGetRootElement(document.get()) : nullptr;
  if (!node) return Failure(E_INVALIDARG, u"The text is not an XML document.");
  *root = ReadElement(*xml, *node);
  return S_OK;
}

HRESULT Write(const Element& root, std::string* bytes) {
  const LibXml* xml = nullptr;
  RETURN_IF_FAILED(LoadLibXml(&xml));
  const Document document(xml->xmlNewDoc(nullptr), xml->xmlFreeDoc);
  if (!document) return E_OUTOFMEMORY;
  document->encoding = xml->xmlCharStrdup("UTF-8");
  xml->xmlDocSetRootElement(document.get(), WriteElement(*xml, *document, root));

  xmlChar* written = nullptr;
  int size = 0;
  xml->xmlDocDumpFormatMemoryEnc(document.get(), &written, &size, "UTF-8", 1);
  const OwnedText owner(written, *xml->free_memory);
  bytes->assign(reinterpret_cast<const char*>(written), static_cast<std::size_t>(size));
  return S_OK;
}

}  // namespace trellion::xml
