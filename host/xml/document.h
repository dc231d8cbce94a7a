#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/text.h"

namespace trellion::xml {

/// An element with all that it holds. Names keep their prefixes, and namespace declarations are plain attributes.
struct Element {
  struct Attribute {
    String name;
    String value;
  };

  String name;
  String text = {};  ///< All the text directly inside, as it stands.
  std::vector<Attribute> attributes = {};
  std::vector<Element> children = {};
  int line = 0;  ///< In the document that it was read from.

  /// Null when there is none.
  const String* FindAttribute(StringView attribute) const;
  /// The first child of that name, or null.
  const Element* FindChild(StringView child) const;

  Element& Set(StringView attribute, StringView value);
  /// The reference lasts until the next child is added.
  Element& AddChild(StringView child, StringView child_text = {});
};

/// Reads a document's root element. A document type is refused, so nothing is ever fetched or expanded. A failure
/// leaves a text that gives the line at fault.
HRESULT Parse(std::string_view bytes, Element* root);

/// An indented UTF-8 document. Characters that XML cannot hold become U+FFFD.
HRESULT Write(const Element& root, std::string* bytes);

}  // namespace trellion::xml
