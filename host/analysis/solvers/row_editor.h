#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/api/network_context.h"
#include "host/api/tables.h"

namespace trellion {

/// Fills a row, and keeps the first failure for the end. Which fields a class has depends on the settings, so a field
/// that is not there is passed over. A text that is too long for its field is cut.
class RowEditor {
 public:
  explicit RowEditor(IRowBuffer& row) : row_(&row) {}

  /// The field is looked up once for each name, since there may be millions of rows.
  void Set(StringView field, Variant value) { Set(FieldOf(field), std::move(value)); }
  /// For many rows, find the field once.
  void Set(std::int32_t field, Variant value);
  /// Sets the field `prefix` + name of each attribute; to null where `amounts` runs out.
  void SetAmounts(StringView prefix, std::span<const String> attributes, std::span<const double> amounts);
  /// An empty shape is stored as null.
  void SetShape(Shape shape, ISpatialReference* reference);

  HRESULT Outcome() const { return outcome_; }

 protected:
  RowEditor() = default;

  IRowBuffer* row_ = nullptr;
  /// For a new row buffer.
  void ForgetFields() {
    fields_.clear();
    amount_fields_.clear();
  }

 private:
  struct AmountFields {
    std::vector<String> attributes;
    std::vector<std::int32_t> fields;
  };

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(StringView name) const { return std::hash<StringView>{}(name); }
  };
  template <class Value>
  using ByName = std::unordered_map<String, Value, NameHash, std::equal_to<>>;

  std::int32_t FieldOf(StringView name);

  HRESULT outcome_ = S_OK;
  ByName<std::int32_t> fields_;
  ByName<AmountFields> amount_fields_;  ///< By prefix.
};

/// Adds rows to a table. A field keeps its value from one row to the next.
class OutputRows : public RowEditor {
 public:
  OutputRows() = default;

  /// Empties a class of the analysis, and opens it.
  HRESULT Replace(INetworkContext& context, StringView class_name);
  /// Opens a class of the analysis whose rows are to be replaced, and `EmptyOpened` empties it: rows for it may be
  /// made meanwhile, as emptying a large table takes a while, and are inserted once it is empty.
  HRESULT OpenToReplace(INetworkContext& context, StringView class_name);
  HRESULT EmptyOpened();
  HRESULT Open(ITable& table);

  const FieldDefs& Fields() const { return buffer_->Fields(); }
  HRESULT Insert(ObjectId* id = nullptr);
  HRESULT Flush() { return cursor_->Flush(); }

  /// Rows that any thread may fill, to be inserted with `InsertBatch` after those inserted so far.
  std::unique_ptr<RowBatch> MakeBatch() { return cursor_->MakeBatch(); }
  HRESULT InsertBatch(std::unique_ptr<RowBatch> rows) {
    RETURN_IF_FAILED(Outcome());
    return cursor_->InsertBatch(std::move(rows));
  }

 private:
  ComPtr<ITable> replaced_;  ///< Opened to be emptied.
  ComPtr<IRowBuffer> buffer_;
  ComPtr<IInsertCursor> cursor_;
};

}  // namespace trellion
