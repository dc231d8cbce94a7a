#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "host/api/tables.h"
#include "host/geodatabase/table_handle.h"
#include "platform/object.h"

namespace trellion::gdb {

/// A buffer that holds the fields' defaults and converts what is put into it. A refusal names `table`, where it is for
/// a row of one.
ComPtr<IRowBuffer> MakeRowBuffer(const FieldDefs& fields, StringView table = {});

/// A row of one version of a table. Its maker fills the values.
class Row final : public ComObject<IRow> {
 public:
  Row(TableHandle table, std::shared_ptr<StoredTable> version);

  /// The values, to be overwritten with those of a stored row.
  std::vector<Variant>& Refill();

  const FieldDefs& Fields() const override { return version_->Fields(); }
  const Variant& Value(std::int32_t index) const override;
  HRESULT SetValue(std::int32_t index, Variant value) override;
  ObjectId Id() const override;
  HRESULT Store() override;
  HRESULT Delete() override;

 private:
  template <class Write>
  HRESULT WriteAndSettle(Write write);

  TableHandle table_;
  std::shared_ptr<StoredTable> version_;
  std::vector<Variant> values_;
  FieldMask changed_;  ///< Empty while nothing has been set.
};

}  // namespace trellion::gdb
