/*
 * Runs one description of an element, the `Body`, in both directions: `Read` fills values from an
 * element, and `Write` builds an element from values. While reading, the body's calls also record
 * which attributes, tags and text the element may have, and whatever was not recorded is refused
 * afterwards. Groups nest by running `Read` or `Write` again for the child.
 */
#include "host/network/template_form.h"

#include <algorithm>
#include <utility>

namespace trellion {
namespace {

[[noreturn]] void FailAt(const xml::Element& element, StringView problem) {
  throw TemplateError{Format(u"Line %d, <%s>: %s.", element.line, element.name, problem)};
}

String Listed(const std::set<StringView>& names) {
  return names.empty() ? u"none" : Join(StringArray(names.begin(), names.end()), u", ");
}

}  // namespace

void TemplateForm::Read(const xml::Element& element, const Body& body) {
  TemplateForm form;
  form.input_ = &element;
  body(form);
  // Has to follow the body, which is what fills the sets of known names. A body that skips a
  // setting thereby forbids it.
  form.RefuseUnknownParts();
}

xml::Element TemplateForm::Write(StringView tag, const Body& body) {
  TemplateForm form;
  form.output_.name = tag;
  body(form);
  return std::move(form.output_);
}

void TemplateForm::Fail(StringView problem) const { FailAt(IsReading() ? *input_ : output_, problem); }

void TemplateForm::Attribute(StringView name, std::optional<String>& text) {
  if (IsReading()) {
    // Recorded even when the attribute is absent, so that error messages can list it.
    known_attributes_.insert(name);
    const String* given = input_->FindAttribute(name);
    text = given ? std::optional(*given) : std::nullopt;
  } else if (text) {
    output_.Set(name, *text);
  }
}

void TemplateForm::Content(String& text) {
  takes_content_ = true;
  if (IsReading()) {
    text = Trim(input_->text);
  } else {
    output_.text = text;
  }
}

void TemplateForm::Group(StringView tag, const Body& body) {
  if (IsReading()) {
    // Without the child the body does not run, and the values it would set stay as they were.
    if (const xml::Element* child = OnlyChild(tag)) Read(*child, body);
    return;
  }
  xml::Element child = Write(tag, body);
  // A child that says nothing is dropped; reading then takes the group for absent.
  if (child.attributes.empty() && child.children.empty() && child.text.empty()) return;
  output_.children.push_back(std::move(child));
}

bool TemplateForm::Parse(const String& text, String& value) {
  value = text;
  return true;
}

bool TemplateForm::Parse(const String& text, bool& flag) {
  const std::optional<bool> found = kFlagKeywords.Find(text);
  flag = found.value_or(false);
  return found.has_value();
}

bool TemplateForm::Parse(const String& text, std::int32_t& number) {
  const std::optional<std::int32_t> found = ParseInt32(text);
  number = found.value_or(0);
  return found.has_value();
}

bool TemplateForm::Parse(const String& text, double& number) {
  // A flag keyword is accepted where a number is wanted and counts as 1 or 0.
  const std::optional<bool> flag = kFlagKeywords.Find(text);
  const std::optional<double> found = flag ? (*flag ? 1.0 : 0.0) : ParseDouble(text);
  number = found.value_or(0);
  return found.has_value();
}

const xml::Element* TemplateForm::OnlyChild(StringView tag) {
  known_tags_.insert(tag);
  // `FindChild` gives a single element, so a second one would go unread without this check.
  if (std::ranges::count(input_->children, tag, &xml::Element::name) > 1) Fail(Format(u"<%s> is given twice", tag));
  return input_->FindChild(tag);
}

void TemplateForm::RefuseUnknownParts() const {
  for (const xml::Element::Attribute& attribute : input_->attributes) {
    if (known_attributes_.contains(attribute.name)) continue;
    Fail(Format(u"there is no setting %s; the settings are %s", attribute.name, Listed(known_attributes_)));
  }
  for (const xml::Element& child : input_->children) {
    if (known_tags_.contains(child.name)) continue;
    // Reports the child's own line, not that of the element around it.
    FailAt(child, Format(u"this does not belong in <%s>, whose elements are %s", input_->name, Listed(known_tags_)));
  }
  if (!takes_content_ && !Trim(input_->text).empty()) Fail(u"this element takes no text");
}

}  // namespace trellion
