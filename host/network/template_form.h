#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

#include "host/api/keywords.h"
#include "host/xml/document.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trellion {

struct TemplateError {
  String message;
};

/// One element of a template, while it is being read or written. The format is stated once, as calls that tie the
/// element's parts to variables, so whatever is written can be read back. Reading throws `TemplateError`.
class TemplateForm {
 public:
  using Body = std::function<void(TemplateForm&)>;

  /// Sets the variables from the element, and refuses any part of it that `body` does not tie to one.
  static void Read(const xml::Element& element, const Body& body);
  static xml::Element Write(StringView tag, const Body& body);

  bool IsReading() const { return input_ != nullptr; }
  [[noreturn]] void Fail(StringView problem) const;

  /// An attribute that is left out exactly when the variable is unset.
  void Attribute(StringView name, std::optional<String>& text);
  /// The text inside the element, trimmed.
  void Content(String& text);

  template <typename Value>
  void Required(StringView name, Value& value) {
    std::optional<String> text = TextOf(value);
    Attribute(name, text);
    if (!text) Fail(Format(u"%s is missing", name));
    Convert(name, *text, value);
  }

  /// An attribute that is left out when it has its usual value.
  template <typename Value>
  void Attribute(StringView name, Value& value, const std::type_identity_t<Value>& usual = {}) {
    std::optional<String> text = value == usual ? std::nullopt : std::optional(TextOf(value));
    Attribute(name, text);
    if (!IsReading()) return;
    value = usual;
    if (text) Convert(name, *text, value);
  }

  template <typename Enum>
  void Choice(StringView name, std::optional<Enum>& value, const Keywords<Enum>& keywords) {
    std::optional<String> text = value ? std::optional<String>(keywords.TextOf(*value)) : std::nullopt;
    Attribute(name, text);
    value = text ? keywords.Find(*text) : std::nullopt;
    if (text && !value)
      Fail(Format(u"%s is \"%s\", but must be one of %s", name, *text, Join(keywords.Texts(), u", ")));
  }

  template <typename Enum>
  void Choice(StringView name, Enum& value, const Keywords<Enum>& keywords, Enum usual) {
    std::optional<Enum> unusual = value == usual ? std::nullopt : std::optional(value);
    Choice(name, unusual, keywords);
    value = unusual.value_or(usual);
  }

  /// A child that only gathers settings. It is not written when it would be empty.
  void Group(StringView tag, const Body& body);

  /// A child that is there exactly when the variable is set. `map` takes a form and the value.
  template <typename Value, typename Map>
  void Child(StringView tag, std::optional<Value>& value, const Map& map) {
    if (!IsReading()) {
      if (value) output_.children.push_back(Write(tag, [&](TemplateForm& form) { map(form, *value); }));
    } else if (const xml::Element* child = OnlyChild(tag)) {
      Read(*child, [&](TemplateForm& form) { map(form, value.emplace()); });
    }
  }

  /// A child for each item, whose tag stands for the item's `kind`.
  template <typename Item, typename Kind, typename KindOf, typename Map>
  void Children(const Keywords<Kind>& tags, const KindOf& kind, std::vector<Item>& items, const Map& map) {
    if (!IsReading()) {
      for (Item& item : items) {
        const StringView tag = tags.TextOf(std::invoke(kind, item));
        output_.children.push_back(Write(tag, [&](TemplateForm& form) { map(form, item); }));
      }
      return;
    }
    for (const Keyword<Kind>& tag : tags) known_tags_.insert(tag.text);
    for (const xml::Element& child : input_->children) {
      const std::optional<Kind> found = tags.Find(child.name);
      if (!found) continue;
      std::invoke(kind, items.emplace_back()) = *found;
      Read(child, [&](TemplateForm& form) { map(form, items.back()); });
    }
  }

  template <typename Item, typename Map>
  void Children(StringView tag, std::vector<Item>& items, const Map& map) {
    bool only_kind = true;
    Children(
        Keywords<bool>{{tag, true}}, [&](Item&) -> bool& { return only_kind; }, items, map);
  }

 private:
  static String TextOf(const String& text) { return text; }
  static String TextOf(bool flag) { return flag ? u"true" : u"false"; }
  static String TextOf(std::int32_t number) { return ToString(number); }
  static String TextOf(double number) { return ToString(number); }
  static String TextOf(const std::optional<double>& number) { return ToString(*number); }
  template <typename Item>
  static String TextOf(const std::vector<Item>& items) {
    StringArray texts;
    for (const Item& item : items) texts.push_back(TextOf(item));
    return Join(texts, u";");
  }

  static bool Parse(const String& text, String& value);
  static bool Parse(const String& text, bool& flag);
  static bool Parse(const String& text, std::int32_t& number);
  /// Also takes "true" and "false".
  static bool Parse(const String& text, double& number);
  static bool Parse(const String& text, std::optional<double>& number) { return Parse(text, number.emplace()); }
  template <typename Item>
  static bool Parse(const String& text, std::vector<Item>& items) {
    items.clear();
    for (const String& item : DelimitedList(text, u';')) {
      if (!Parse(item, items.emplace_back())) return false;
    }
    return true;
  }

  template <typename Value>
  void Convert(StringView name, const String& text, Value& value) const {
    if (!Parse(text, value)) Fail(Format(u"%s cannot be \"%s\"", name, text));
  }

  const xml::Element* OnlyChild(StringView tag);
  void RefuseUnknownParts() const;

  const xml::Element* input_ = nullptr;
  xml::Element output_;
  std::set<StringView> known_attributes_;
  std::set<StringView> known_tags_;
  bool takes_content_ = false;
};

}  // namespace trellion
