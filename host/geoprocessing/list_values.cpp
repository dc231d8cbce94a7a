/*
 * Implements values made of other values: a list with one member type and a table with a type for
 * each column. Both are copied, and turned into text and back, through one text form, in which
 * semicolons part items or rows and blanks part cells. Reading that text needs the member types,
 * so the shared base restores the types before the text wherever a value is copied or loaded. Both
 * classes work on the base's types_ but hold their own members.
 */
#include "host/api/value_text.h"
#include "host/geoprocessing/text_value.h"
#include "host/geoprocessing/value_classes.h"
#include "platform/collections.h"

namespace trellion {
namespace {

/// A value made of other values. Their types are stored, as an empty value of each, ahead of the text form.
class Collection : public TextValue {
 public:
  HRESULT Assign(IClone* source) override {
    const auto* other = dynamic_cast<const Collection*>(source);
    if (!other) return E_INVALIDARG;
    // The types go first, because SetAsText creates the members from types_. The members
    // themselves are made anew from text, not shared with the source.
    types_ = other->types_;
    return SetAsText(other->GetAsText()).IsError() ? E_INVALIDARG : S_OK;
  }

  HRESULT Save(IStream* stream, bool clear_dirty) override {
    if (!stream) return E_POINTER;
    // The types precede the text, as Load needs them before it can read any member.
    RETURN_IF_FAILED(WriteValues(*stream, Samples()));
    return TextValue::Save(stream, clear_dirty);
  }

  HRESULT Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    ComPtr<IUnknown> samples;
    RETURN_IF_FAILED(ReadValues(*stream, &samples));
    RETURN_IF_FAILED(TakeTypesOf(samples));
    return TextValue::Load(stream);
  }

  HRESULT Serialize(IXMLSerializeData& data) override {
    RETURN_IF_FAILED(data.AddObject(u"Types", Samples().Get()));
    return TextValue::Serialize(data);
  }

  HRESULT Deserialize(IXMLSerializeData& data) override {
    ComPtr<IUnknown> samples;
    RETURN_IF_FAILED(data.GetObject(u"Types", &samples));
    RETURN_IF_FAILED(TakeTypesOf(samples));
    return TextValue::Deserialize(data);
  }

 protected:
  std::vector<ComPtr<IGPDataType>> types_;

 private:
  ComPtr<IArray> Samples() const {
    const auto samples = MakeArray();
    // A type is stored by way of an empty value of it, which can name its type when read back.
    for (const auto& type : types_) samples->Add(type->CreateValue());
    return samples;
  }

  HRESULT TakeTypesOf(const ComPtr<IUnknown>& samples) {
    ComPtr<IArray> list;
    RETURN_IF_FAILED(Query(samples, &list));
    types_.clear();
    for (const auto& sample : list->Items()) {
      const auto value = As<IGPValue>(sample);
      // emplace_back returns the new element, so one test covers both a sample that is no value
      // and a value without a type.
      if (!value || !types_.emplace_back(value->DataType())) return E_NOINTERFACE;
    }
    return S_OK;
  }
};

class MultiValue final : public ComObject<Collection, IGPMultiValue> {
 public:
  MultiValue() { Identify(clsid::kGPMultiValue, clsid::kGPMultiValueType); }

  // Replaces the type for later text; values already in the list stay as they are.
  void SetMemberDataType(ComPtr<IGPDataType> type) override { types_ = {std::move(type)}; }
  const std::vector<ComPtr<IGPValue>>& Values() const override { return values_; }

  bool IsEmpty() const override { return values_.empty(); }
  void Empty() override { values_.clear(); }

  String GetAsText() const override {
    StringArray items;
    // Quoted one by one, so that an item containing a semicolon is not split when the text is read
    // back.
    for (const auto& value : values_) items.push_back(QuoteItem(value->GetAsText()));
    return Join(items, u";");
  }

  GPMessage SetAsText(StringView text) override {
    // A list that was given no member type reads its items as strings.
    const auto type = types_.empty() ? Create<IGPDataType>(clsid::kGPStringType) : types_.front();
    // The old values go before the text is checked. After an error the list holds just the items
    // read before the bad one, or none if an item was left empty.
    values_.clear();
    // An item left empty between two semicolons is more likely a slip than a value meant to be none, which is #.
    const StringArray items = SplitItems(text, u';', true);
    // A single empty item is allowed, since that is the text of an empty list. By contrast, a;;b
    // has three items with an empty one in the middle and is refused.
    if (items.size() > 1 && std::ranges::any_of(items, &String::empty))
      return GPMessage::Error(message::kListItemEmpty, {String(text)});
    for (const String& item : items) {
      GPMessage problem;
      const auto value = type->CreateValue(UnquoteItem(item), &problem);
      if (problem.IsError()) return problem;
      // An item that reads as no value passes the check but is not kept, so it does not count as a
      // member.
      if (!value->IsEmpty()) values_.push_back(value);
    }
    return {};
  }

 private:
  std::vector<ComPtr<IGPValue>> values_;
};

class ValueTable final : public ComObject<Collection, IGPValueTable> {
 public:
  ValueTable() { Identify(clsid::kGPValueTable, clsid::kGPValueTableType); }

  void AddDataType(ComPtr<IGPDataType> column_type) override {
    // Existing rows get an empty cell for the new column, which keeps every row as long as types_.
    // This has to come before the type is moved away below.
    for (Row& row : rows_) row.push_back(column_type->CreateValue());
    types_.push_back(std::move(column_type));
  }

  const std::vector<Row>& Rows() const override { return rows_; }
  void RemoveAllRows() override { rows_.clear(); }

  GPMessage AddRow(const StringArray& cells) override {
    // Too many cells are an error, while missing ones are filled in: with three columns, two cells
    // leave the third to be created from empty text.
    if (cells.size() > types_.size()) return Unreadable(Join(cells, u" "));
    Row row;
    for (const auto& type : types_) {
      GPMessage problem;
      // The row's size before the push is the index of the column being read.
      row.push_back(type->CreateValue(row.size() < cells.size() ? cells[row.size()] : String(), &problem));
      if (problem.IsError()) return problem;
    }
    // The row is added only when all its cells could be read, so a failed call leaves the table
    // unchanged.
    rows_.push_back(std::move(row));
    return {};
  }

  bool IsEmpty() const override { return rows_.empty(); }
  void Empty() override { rows_.clear(); }

  String GetAsText() const override {
    StringArray lines;
    for (const Row& row : rows_) {
      StringArray cells;
      for (const auto& cell : row) cells.push_back(QuoteItem(cell->GetAsText()));
      lines.push_back(Join(cells, u" "));
    }
    return Join(lines, u";");
  }

  GPMessage SetAsText(StringView text) override {
    rows_.clear();
    // Rows read before a faulty line stay in the table when its error is returned.
    for (const String& line : SplitItems(text, u';'))
      if (GPMessage problem = AddRow(CellsOf(line)); problem.IsError()) return problem;
    return {};
  }

 private:
  /// The last column takes the rest of the line, so that a where clause needs no quotes around it.
  StringArray CellsOf(StringView line) const {
    StringArray cells;
    for (const String& word : SplitItems(line, u' ')) {
      line = Trim(line);
      // With two columns, the line Roads SPEED > 50 gives Roads and then, for the last column, all
      // of SPEED > 50. With one column or none, the whole line is a single cell, which AddRow then
      // refuses if there are no columns.
      const bool is_last = cells.size() + 1 >= types_.size();
      cells.push_back(UnquoteItem(is_last ? line : word));
      if (is_last) break;
      // The word is still in its raw form with any quotes, so its length is what has to be cut
      // from the trimmed line.
      line.remove_prefix(word.size());
    }
    return cells;
  }

  std::vector<Row> rows_;
};

}  // namespace

void RegisterListValues() {
  RegisterHostClass<MultiValue>(clsid::kGPMultiValue);
  RegisterHostClass<ValueTable>(clsid::kGPValueTable);
}

}  // namespace trellion
