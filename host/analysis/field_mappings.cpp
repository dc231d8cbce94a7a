/*
 * Keeps a list that pairs each target field with an input field and a default value, and turns it
 * into text, stream and XML and back. Text is the hub: XML stores what GetAsText gives and reads
 * it through SetAsText, while the binary stream writes the entries directly. Initialize, SetAsText
 * and outside callers add entries through Edit, which compares field names without regard to case,
 * so a name gets one entry there.
 */
#include "host/analysis/field_mappings.h"

#include <algorithm>

#include "host/api/value_text.h"

namespace trellion {
namespace {

constexpr StringView kMappingsElement = u"Mappings";

// The predicate holds only a view of the name, so it must be used while the caller's text still
// exists.
auto IsFor(StringView field) {
  return [field](const FieldMapping& entry) { return EqualsIgnoringCase(entry.field, field); };
}

}  // namespace

// The pointer leads into the vector, so adding or removing entries can leave it dangling.
const FieldMapping* GPClassFieldMappings::Find(StringView field) const {
  const auto found = std::ranges::find_if(entries_, IsFor(field));
  return found == entries_.end() ? nullptr : &*found;
}

// Marks the value modified before handing out the entry, since changes made later through the
// reference go unseen. The reference lasts only until entries are next added or removed.
FieldMapping& GPClassFieldMappings::Edit(StringView field) {
  SetModified();
  const auto found = std::ranges::find_if(entries_, IsFor(field));
  return found == entries_.end() ? entries_.emplace_back(FieldMapping{String(field)}) : *found;
}

void GPClassFieldMappings::Remove(StringView field) { std::erase_if(entries_, IsFor(field)); }

void GPClassFieldMappings::Initialize(const ClassDefinition& target) {
  entries_.clear();
  // The comparison relies on the order of FieldType: types that come after Date get no entry.
  for (const FieldDef& field : target.fields) {
    if (field.type <= FieldType::Date && target.IsMappable(field.name))
      Edit(field.name).default_value = field.default_value;
  }
}

void GPClassFieldMappings::Refresh(const ClassDefinition& target, const FieldDefs& input) {
  std::erase_if(entries_, [&](const FieldMapping& entry) {
    // An entry without an input field stays, because it can still supply its default value; it
    // goes only when the target loses its field.
    return target.fields.Find(entry.field) == kNoField ||
           (!entry.input_field.empty() && input.Find(entry.input_field) == kNoField);
  });
}

String GPClassFieldMappings::GetAsText() const {
  StringArray items;
  for (const auto& [field, input_field, default_value] : entries_)
    items.push_back(Concat(QuoteItem(field), u" ", QuoteItem(input_field), u" ", QuoteItem(default_value.ToText())));
  return Join(items, u";");
}

GPMessage GPClassFieldMappings::SetAsText(StringView text) {
  Empty();
  for (const String& item : SplitItems(text, u';')) {
    StringArray cells = SplitItems(item, u' ');
    if (cells.size() > 3) {
      Empty();
      return GPMessage::Error(message::kMustBe, {Concat(u"The mapping \"", item, u"\""),
                                                 u"a field, an input field and a default, such as \"Name Address #\""});
    }
    // Missing cells become empty strings, so an item that names only a field still has three cells
    // to read.
    cells.resize(3);
    // A field named twice in the text keeps one entry, and the later item overwrites the earlier.
    FieldMapping& entry = Edit(UnquoteItem(cells[0]));
    entry.input_field = UnquoteItem(cells[1]);
    const String default_text = UnquoteItem(cells[2]);
    entry.default_value = default_text.empty() ? Variant() : default_text;
  }
  return {};
}

HRESULT GPClassFieldMappings::Assign(IClone* source) {
  const auto other = As<IGPClassFieldMappings>(source);
  return other ? Return(&entries_, other->Entries()) : E_INVALIDARG;
}

HRESULT GPClassFieldMappings::Save(IStream* stream, bool clear_dirty) {
  RETURN_IF_FAILED(GPValue::Save(stream, clear_dirty));
  return WriteValues(*stream, entries_);
}

HRESULT GPClassFieldMappings::Load(IStream* stream) {
  RETURN_IF_FAILED(GPValue::Load(stream));
  return ReadValues(*stream, &entries_);
}

HRESULT GPClassFieldMappings::Serialize(IXMLSerializeData& data) {
  data.AddString(kMappingsElement, GetAsText());
  return S_OK;
}

HRESULT GPClassFieldMappings::Deserialize(IXMLSerializeData& data) {
  String text;
  RETURN_IF_FAILED(data.GetString(kMappingsElement, &text));
  // Callers get only a failure code here; the message that SetAsText composes is dropped.
  return SetAsText(text).IsError() ? E_INVALIDARG : S_OK;
}

}  // namespace trellion
