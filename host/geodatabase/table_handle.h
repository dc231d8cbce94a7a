#pragma once

#include <memory>
#include <utility>

#include "host/geodatabase/store.h"
#include "host/geodatabase/stored_table.h"

namespace trellion::gdb {

/// Keeps a store open and follows one of its tables through schema changes and rollbacks.
class TableHandle {
 public:
  TableHandle(std::shared_ptr<Store> store, std::shared_ptr<StoredTable> table)
      : store_(std::move(store)), table_(std::move(table)) {}

  Store& GetStore() const { return *store_; }
  /// The version that the last call below found.
  const std::shared_ptr<StoredTable>& Version() const { return table_; }
  StoredTable* operator->() const { return table_.get(); }

  /// Moves on to the current version; fails when the table is gone.
  HRESULT Refresh();
  HRESULT StartReading();
  /// Takes the write lock and counts the rows as changed. The store must be settled afterwards.
  HRESULT StartWriting();

 private:
  std::shared_ptr<Store> store_;
  std::shared_ptr<StoredTable> table_;
};

}  // namespace trellion::gdb
