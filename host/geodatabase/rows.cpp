/*
 * Keeps the values of rows in memory and writes changed ones back to their table. Both `RowBuffer`
 * and `Row` take new values through `Put`, which checks and converts them; `Row` also marks which
 * fields were set, and `Store` passes those marks on with the update.
 */
#include "host/geodatabase/rows.h"

#include "host/geodatabase/field_values.h"

namespace trellion::gdb {
namespace {

// An index out of range gives an empty value that lives as long as the process, so the reference
// stays valid.
const Variant& ValueAt(const std::vector<Variant>& values, std::int32_t index) {
  static const Variant kNone{};
  return index >= 0 && index < std::ssize(values) ? values[index] : kNone;
}

HRESULT Put(const FieldDefs& fields, std::vector<Variant>& values, std::int32_t index, Variant&& value,
            const RowName& row) {
  if (index < 0 || index >= fields.Count()) return Failure(E_INVALIDARG, u"The table has no such field.");
  // Passed over without an error, so a caller may set every field in turn.
  if (!fields[index].editable) return S_OK;
  // Converted before it is stored: a refused value leaves the old one in place.
  RETURN_IF_FAILED(Coerce(fields[index], value, row));
  values[index] = std::move(value);
  return S_OK;
}

class RowBuffer final : public ComObject<IRowBuffer> {
 public:
  RowBuffer(const FieldDefs& fields, StringView table) : fields_(fields), table_(table) {
    for (const FieldDef& field : fields) values_.push_back(field.editable ? InitialValue(field) : Variant::Null());
  }

  const FieldDefs& Fields() const override { return fields_; }
  const Variant& Value(std::int32_t index) const override { return ValueAt(values_, index); }
  HRESULT SetValue(std::int32_t index, Variant value) override {
    return Put(fields_, values_, index, std::move(value), {.table = table_});
  }

 private:
  FieldDefs fields_;
  String table_;
  std::vector<Variant> values_;
};

}  // namespace

ComPtr<IRowBuffer> MakeRowBuffer(const FieldDefs& fields, StringView table) {
  return MakeObject<RowBuffer>(fields, table);
}

// The count is read from `version_`, as the parameter is moved from by then; `version_` must stay
// declared before `values_`.
Row::Row(TableHandle table, std::shared_ptr<StoredTable> version)
    : table_(std::move(table)), version_(std::move(version)), values_(version_->Fields().Count()) {}

// Clears the marks, so that values filled in this way do not count as changes to store.
std::vector<Variant>& Row::Refill() {
  changed_.clear();
  return values_;
}

const Variant& Row::Value(std::int32_t index) const { return ValueAt(values_, index); }

HRESULT Row::SetValue(std::int32_t index, Variant value) {
  RETURN_IF_FAILED(Put(Fields(), values_, index, std::move(value), {.table = version_->Entry().name, .id = Id()}));
  // `Put` also succeeds for a field that cannot be edited, which must not be marked as changed.
  if (!Fields()[index].editable) return S_OK;
  changed_.resize(values_.size());
  changed_[index] = true;
  return S_OK;
}

ObjectId Row::Id() const { return static_cast<ObjectId>(values_[version_->IdField()].ToInt64().value_or(0)); }

template <class Write>
HRESULT Row::WriteAndSettle(Write write) {
  HRESULT result = table_.StartWriting();
  if (SUCCEEDED(result)) result = write();
  // Settles even after a failed write, and a failure to settle is returned in place of the write's
  // own.
  RETURN_IF_FAILED(table_.GetStore().Settle());
  return result;
}

HRESULT Row::Store() {
  if (changed_.empty()) return S_OK;
  RETURN_IF_FAILED(WriteAndSettle([&] { return version_->Update(Id(), *this, changed_); }));
  // Reached only after a successful write, so a failed one can be tried again with the same marks.
  changed_.clear();
  return S_OK;
}

HRESULT Row::Delete() {
  return WriteAndSettle([&] { return table_->Delete(Id()); });
}

}  // namespace trellion::gdb
