/*
 * Presents a stored table or feature class to clients as an object that answers questions about
 * its schema, changes it and opens cursors on its rows. A `TableHandle` leads to the table's
 * current version and is brought up to date before reading or writing. Schema changes share one
 * path: a copy of the definition is edited, the SQL is run, and the copy is written to the
 * catalog, all in one transaction. Counts and searches without conditions may be answered straight
 * from a file whose rows are not yet in the database.
 */
#include "host/geodatabase/table.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "host/api/spatial_grid.h"
#include "host/geodatabase/cursors.h"
#include "host/geodatabase/dataset_base.h"
#include "host/geodatabase/files/vector_reader.h"
#include "host/geodatabase/geopackage.h"
#include "host/geodatabase/rows.h"
#include "host/geodatabase/schema.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr std::int32_t kNoClassId = -1;

ComPtr<ISpatialReference> ReferenceOf(const StoredTable& table) {
  const std::int32_t shape = table.GeometryField();
  return shape == kNoField ? nullptr : table.Fields()[shape].geometry.spatial_reference;
}

// An index counts as spatial as soon as the geometry field is among its fields.
bool IsSpatial(const StoredTable& table, const IndexDef& index) {
  const std::int32_t shape = table.GeometryField();
  return shape != kNoField && ContainsIgnoringCase(index.fields, table.Fields()[shape].name);
}

// SQLite keeps index names unique across the whole database, not per table, so the item's ID is
// worked in: "City_idx" on item 7 becomes "trellion_index_7_City_idx".
std::string IndexSql(const StoredTable& table, const IndexDef& index) {
  return Quoted(Format(u"trellion_index_%d_%s", table.Entry().id, index.name));
}

class Table final : public Implements<DatasetBase<IFeatureClass>, ISpatialGrid> {
 public:
  // The base is initialized first, so it reads `table` before the handle takes it over by the
  // move, and `store_` is ready for the handle.
  Table(Store& store, std::shared_ptr<StoredTable> table)
      : Implements(store, table->Entry(), ReferenceOf(*table)), table_(store_, std::move(table)) {}

  // The class derives from `IFeatureClass` even when the item is a plain table, so a request for
  // that interface has to be turned away from the usual lookup by the item's type.
  HRESULT InternalQueryInterface(const Guid& iid, void** object) override {
    const bool is_refused = iid == IFeatureClass::kIid && item_.type != DatasetType::FeatureClass;
    return is_refused ? ObjectRoot::InternalQueryInterface(iid, object)
                      : Implements::InternalQueryInterface(iid, object);
  }

  HRESULT Delete() override {
    RETURN_IF_FAILED(table_.Refresh());
    // The entry is copied, so that it stays valid even if the deletion lets go of the version that
    // holds it.
    return DeleteItem(*store_, Item(table_->Entry()));
  }

  // The fields are returned as a copy, which stays as it is when a later schema change brings a
  // new version.
  FieldDefs Fields() const override { return Current().Fields(); }
  String ObjectIdFieldName() const override { return FieldName(Current().IdField()); }
  std::int32_t ClassId() const override { return store_->MirrorsFiles() ? kNoClassId : item_.id; }
  bool IsWritable() const override { return store_->IsWritable(Current().Def()); }
  std::vector<IndexDef> Indexes() const override { return Current().Def().indexes; }
  String Alias() const override { return Current().Def().alias; }
  Subtypes GetSubtypes() const override { return Current().Def().subtypes; }
  ComPtr<IRowBuffer> CreateRowBuffer() const override {
    return MakeRowBuffer(Current().Fields(), Current().Entry().name);
  }

  FieldDef ShapeFieldDef() const override { return Fields()[Current().GeometryField()]; }
  String LengthFieldName() const override { return FieldName(Current().LengthField()); }

  // A failure to read the stamp is not passed on, as the signature has no place for it; the value
  // starts at 0.
  std::int64_t ChangeStamp() const override {
    std::int64_t stamp = 0;
    store_->ReadStamp(Current().Entry(), &stamp);
    return stamp;
  }

  HRESULT AddField(const FieldDef& given) override {
    if (given.type == FieldType::Geometry) {
      return Failure(E_INVALIDARG,
                     Format(u"The geometry field \"%s\" cannot be added to an existing table.", given.name));
    }
    return ChangeSchema([&](Definition& definition) {
      FieldDef field = given;
      RETURN_IF_FAILED(PrepareField(*store_, definition.fields, field));
      definition.fields.Add(field);
      RETURN_IF_FAILED(store_->NoteUnsaved(definition));
      // The column is made from the same prepared field that went into the definition, so that the
      // table and its catalog entry agree.
      return geopackage::AddColumn(store_->Database(), item_.name, field);
    });
  }

  HRESULT DeleteField(StringView name) override {
    return ChangeSchema([&](Definition& definition) {
      std::int32_t index = kNoField;
      RETURN_IF_FAILED(RequireField(*table_.Version(), name, &index));
      // Copied because the entry is removed from the definition before its column is dropped by
      // name.
      const FieldDef field = definition.fields[index];
      if (!field.editable || field.type == FieldType::Geometry) {
        return Failure(E_INVALIDARG, Format(u"\"%s\" cannot do without its field \"%s\".", item_.name, name));
      }
      // SQLite refuses to drop a column that an index still uses, so every index that includes the
      // field goes first, those on several fields too.
      RETURN_IF_FAILED(
          DropIndexes(definition, [&](const IndexDef& on) { return ContainsIgnoringCase(on.fields, name); }));
      // Subtypes that hang on the deleted field would name one that is gone, so they are cleared
      // with it.
      if (EqualsIgnoringCase(definition.subtypes.field, name)) definition.subtypes = {};
      definition.fields.Remove(index);
      // Dropping a column changes what the rows hold, not just the schema, so the change stamp is
      // renewed too.
      RETURN_IF_FAILED(store_->NoteChange(*table_.Version()));
      return geopackage::DropColumn(store_->Database(), item_.name, field.name);
    });
  }

  HRESULT AddIndex(const IndexDef& given) override {
    return ChangeSchema([&](Definition& definition) {
      const StoredTable& table = *table_.Version();
      IndexDef index = given;
      // An unnamed index on City and Street becomes "City_Street_idx".
      if (index.name.empty()) index.name = Join(index.fields, u"_") + u"_idx";
      const auto clashes = [&](const IndexDef& other) {
        // Two indexes clash by name, ignoring case, or by both being spatial: a table has at most
        // one spatial index, whatever it is called.
        return EqualsIgnoringCase(other.name, index.name) || (IsSpatial(table, other) && IsSpatial(table, index));
      };
      if (std::any_of(definition.indexes.begin(), definition.indexes.end(), clashes)) {
        return Failure(data_error::kIndexExists,
                       Format(u"\"%s\" already has the index \"%s\".", item_.name, index.name));
      }
      definition.indexes.push_back(index);
      // A spatial index is only entered in the definition; others are also built in SQL.
      return IsSpatial(table, index) ? S_OK : BuildIndex(index);
    });
  }

  HRESULT DeleteIndex(StringView name) override {
    return ChangeSchema([&](Definition& definition) {
      const std::size_t count = definition.indexes.size();
      RETURN_IF_FAILED(
          DropIndexes(definition, [&](const IndexDef& index) { return EqualsIgnoringCase(index.name, name); }));
      // `DropIndexes` succeeds even when nothing matches, so a count that has not fallen is the
      // sign that the name is unknown.
      if (definition.indexes.size() < count) return S_OK;
      return Failure(data_error::kNotFound, Format(u"\"%s\" has no index \"%s\".", item_.name, name));
    });
  }

  HRESULT SetGridSizes(const std::vector<double>& sizes) override {
    return ChangeSchema([&](Definition& definition) {
      const std::int32_t shape = definition.fields.Find(FieldType::Geometry);
      return shape == kNoField ? E_INVALIDARG : Return(&definition.fields.Edit(shape).geometry.grid_sizes, sizes);
    });
  }

  HRESULT SetAlias(StringView alias) override {
    return ChangeSchema([&](Definition& definition) { return Return(&definition.alias, alias); });
  }

  HRESULT SetSubtypes(const Subtypes& subtypes) override {
    return ChangeSchema([&](Definition& definition) {
      std::int32_t index = kNoField;
      // An empty field name is accepted without a check, which lets a caller clear the subtypes.
      if (!subtypes.field.empty()) RETURN_IF_FAILED(RequireField(*table_.Version(), subtypes.field, &index));
      return Return(&definition.subtypes, subtypes);
    });
  }

  HRESULT RowCount(const QueryFilter& filter, std::int32_t* count) override {
    std::unique_ptr<FeatureReader> file;
    // Object IDs and where clauses are left to the database, as the file's reader is given no
    // filter. Without them the file may be counted directly, which spares mirroring its rows
    // first.
    if (!filter.object_ids && filter.where.empty()) RETURN_IF_FAILED(OpenPendingRows(&file));
    if (file) return CountFeatures(*file, count);
    RETURN_IF_FAILED(table_.StartReading());
    return CountRows(table_, filter, count);
  }

  HRESULT Select(const QueryFilter& filter, std::vector<ObjectId>* ids) override {
    RETURN_IF_FAILED(table_.StartReading());
    return SelectIds(table_, filter, ids);
  }

  HRESULT Search(const QueryFilter& filter, Recycling recycling, ComPtr<ICursor>* cursor) override {
    std::unique_ptr<FeatureReader> file;
    // Unlike a count, a search also depends on the order, and the file's cursor is given none, so
    // a sorted search goes to the database as well.
    if (!filter.object_ids && filter.where.empty() && filter.order_by.empty()) RETURN_IF_FAILED(OpenPendingRows(&file));
    if (file) return Return(cursor, MakeFileCursor(table_, std::move(file), recycling));
    RETURN_IF_FAILED(table_.StartReading());
    return OpenSearchCursor(table_, filter, recycling, cursor);
  }

  HRESULT GetRow(ObjectId id, ComPtr<IRow>* row) override {
    // Cleared first, so that after a failure the caller does not hold on to an earlier row.
    row->Reset();
    RETURN_IF_FAILED(table_.StartReading());
    // The row keeps the version under which it was fetched, so that its values go with the fields
    // of that version.
    const auto fetched = MakeObject<Row>(table_, table_.Version());
    RETURN_IF_FAILED(table_->Fetch(id, fetched->Refill()));
    return Return(row, fetched);
  }

  HRESULT OpenInsertCursor(ComPtr<IInsertCursor>* cursor) override {
    RETURN_IF_FAILED(table_.Refresh());
    // Checked on opening, so that a table that cannot be written is refused before the caller
    // fills any row.
    RETURN_IF_FAILED(store_->RequireWritable(item_, table_->Def()));
    return Return(cursor, MakeInsertCursor(table_));
  }

  HRESULT DeleteRows(const QueryFilter& filter) override {
    return store_->Atomically([&] {
      // The IDs are collected before the first deletion, so that the search does not run over rows
      // that are vanishing. Where nothing matches, writing is not started; where one deletion
      // fails, the transaction undoes the earlier ones.
      std::vector<ObjectId> ids;
      RETURN_IF_FAILED(Select(filter, &ids));
      if (!ids.empty()) RETURN_IF_FAILED(table_.StartWriting());
      for (const ObjectId id : ids) RETURN_IF_FAILED(table_->Delete(id));
      return S_OK;
    });
  }

  HRESULT Truncate() override {
    return store_->Atomically([&] {
      RETURN_IF_FAILED(table_.StartWriting());
      // Numbering restarts at the store's first ID: 0 in a folder, 1 elsewhere.
      return table_->Truncate(store_->FirstId());
    });
  }

  HRESULT SetBulkLoad(bool on) override {
    // The store counts bulk loads over all its tables, so only a real change of this table's flag
    // is passed on. Switching on twice counts once, and one switching off ends it.
    return std::exchange(bulk_load_, on) == on ? S_OK : store_->CountBulkLoad(on);
  }

 private:
  /// The last known version, when the table is gone.
  const StoredTable& Current() const {
    // The result is ignored on purpose: the getters that rely on this cannot report a failure, and
    // still have the last version to answer from.
    table_.Refresh();
    return *table_.Version();
  }

  String FieldName(std::int32_t index) const { return index == kNoField ? String() : table_->Fields()[index].name; }

  // A client may let go of the table in the middle of a bulk load. Its count must be given back
  // then, or the store would go on holding back the commits of `Settle`.
  void FinalRelease() override { SetBulkLoad(false); }

  // The version is brought up to date inside the transaction before its definition is copied, so
  // that the change builds on the present schema. `change` edits the copy and runs its SQL; if it
  // fails, the copy is dropped and the transaction takes back the SQL. The definition is written
  // last, once everything else has succeeded.
  HRESULT ChangeSchema(const std::function<HRESULT(Definition&)>& change) {
    return store_->Atomically([&] {
      RETURN_IF_FAILED(store_->RequireWritable(item_, table_->Def()));
      RETURN_IF_FAILED(table_.StartReading());
      Definition definition = table_->Def();
      RETURN_IF_FAILED(change(definition));
      return store_->WriteDefinition(table_->Entry(), definition);
    });
  }

  /// A reader of the rows that the table's file still holds alone, or none.
  HRESULT OpenPendingRows(std::unique_ptr<FeatureReader>* file) {
    RETURN_IF_FAILED(table_.Refresh());
    const HRESULT opened = store_->OpenPendingRows(*table_.Version(), file);
    // S_FALSE, which means that the rows must be mirrored first, becomes S_OK with no reader, so
    // callers test `file` and not the result.
    return FAILED(opened) ? opened : S_OK;
  }

  HRESULT BuildIndex(const IndexDef& index) {
    const StoredTable& table = *table_.Version();
    std::string columns;
    for (const String& name : index.fields) {
      // Each name is looked up in the table, so an unknown field fails before any SQL runs, and
      // the field's stored spelling is used. The columns keep the order given in the index.
      std::int32_t field = kNoField;
      RETURN_IF_FAILED(RequireField(table, name, &field));
      columns += (columns.empty() ? "" : ", ") + Quoted(FieldName(field));
    }
    return store_->Database().Run((index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + IndexSql(table, index) +
                                  " ON " + table.TableSql() + " (" + columns + ")");
  }

  HRESULT DropIndexes(Definition& definition, const std::function<bool(const IndexDef&)>& is_doomed) {
    for (const IndexDef& index : definition.indexes) {
      if (!is_doomed(index)) continue;
      // A spatial index has no SQL index under this name, so its absence must not count as an
      // error.
      RETURN_IF_FAILED(store_->Database().Run("DROP INDEX IF EXISTS " + IndexSql(*table_.Version(), index)));
    }
    // Erased only after the loop, which is still walking the same list while it drops the indexes.
    std::erase_if(definition.indexes, is_doomed);
    return S_OK;
  }

  // Mutable, since the const getters refresh it before they answer.
  mutable TableHandle table_;
  bool bulk_load_ = false;
};

}  // namespace

// Objects opened on the same item share the store's version of the table, but each has its own
// handle and its own bulk load flag.
HRESULT OpenTableItem(Store& store, const Item& item, ComPtr<ITable>* table) {
  std::shared_ptr<StoredTable> stored;
  RETURN_IF_FAILED(store.OpenTable(item, &stored));
  return Return(table, MakeObject<Table>(store, std::move(stored)));
}

HRESULT OpenNewTableItem(Store& store, const Item& item, Definition definition, ComPtr<ITable>* table) {
  std::shared_ptr<StoredTable> stored;
  RETURN_IF_FAILED(store.OpenNewTable(item, std::move(definition), &stored));
  return Return(table, MakeObject<Table>(store, std::move(stored)));
}

}  // namespace trellion::gdb
