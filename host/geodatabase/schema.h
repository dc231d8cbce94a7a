#pragma once

#include <span>
#include <vector>

#include "host/api/tables.h"
#include "host/geodatabase/store.h"

/// The rules for what may be created in a store.
namespace trellion::gdb {

String ValidDatasetName(const Store& store, StringView name);
FieldDefs WithValidNames(const Store& store, const FieldDefs& fields);

/// Fails unless the item's name is acceptable and free, and its feature dataset is there.
HRESULT CheckNewItem(Store& store, const Item& item);

/// Checks a field that is to join `fields`, converts its default and registers its domain, unless `registered`, the
/// domains that the same transaction registered before, holds it; it then holds it.
HRESULT PrepareField(Store& store, const FieldDefs& fields, FieldDef& field,
                     std::vector<FieldDomain>* registered = nullptr);

/// Creates the table that `item` names, under its ID if it has one. `reference` is that of its feature dataset.
HRESULT CreateTableItem(Store& store, Item item, ISpatialReference* reference, const FieldDefs& fields,
                        ComPtr<ITable>* table);

/// A table for `CreateTableItems` to make: its line in the catalog, under its ID if it has one, and its fields.
struct NewTable {
  Item item;
  const FieldDefs* fields;
};

/// Creates the tables in one transaction, which a failure of any one undoes whole, and opens them in their order.
HRESULT CreateTableItems(Store& store, std::span<const NewTable> wanted, ISpatialReference* reference,
                         std::vector<ComPtr<ITable>>* tables);
HRESULT ReplaceTableItem(Store& store, IDatasetContainer& container, StringView name, const FieldDefs& fields,
                         ComPtr<ITable>* table);

}  // namespace trellion::gdb
