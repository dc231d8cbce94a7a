/*
 * Checks what is to be created in a store and creates its tables. `CreateTableItems` does the work
 * in one transaction: it places each table, checks its name against the catalog and the tables
 * before it, completes its fields, and then adds all of them at once. The other ways to create a
 * table lead there, and `ReplaceTableItem` first deletes the old table in a transaction around it.
 * Fields pass through `PrepareField`, which also writes their domains to the database.
 */
#include "host/geodatabase/schema.h"

#include <algorithm>

#include "host/api/catalog.h"
#include "host/geodatabase/field_values.h"
#include "host/geodatabase/geopackage.h"
#include "host/geodatabase/names.h"
#include "host/geodatabase/table.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

bool IsGeodatabase(const Store& store) { return !store.MirrorsFiles() && store.Kind() != StoreKind::RecordSet; }

std::size_t LongestFieldName(const Store& store) {
  return store.Kind() == StoreKind::Folder ? kLongestDbaseFieldName : kLongestName;
}

// The error code follows from what was to be created, not from what holds the name; whatever is
// neither a table nor a feature dataset counts as a network.
HRESULT NameTaken(Store& store, const Item& wanted, const Item& existing) {
  const HRESULT result = wanted.IsTable()                             ? data_error::kTableExists
                         : wanted.type == DatasetType::FeatureDataset ? data_error::kFeatureDatasetExists
                                                                      : data_error::kNetworkExists;
  return Failure(result,
                 Format(u"The name \"%s\" is taken by \"%s\". Choose another.", wanted.name, store.PathOf(existing)));
}

HRESULT CheckFieldName(const Store& store, const FieldDefs& fields, const FieldDef& field) {
  if (fields.Find(field.name) != kNoField) {
    return Failure(E_INVALIDARG, Format(u"There is already a field named \"%s\".", field.name));
  }
  // A dBASE table holds neither the object ID nor the shape.
  const bool is_attribute = field.type != FieldType::ObjectId && field.type != FieldType::Geometry;
  // A name is acceptable when `ValidName` leaves it as it is; otherwise the repaired name serves
  // as the suggestion in the message. A record set takes any name that is not there yet.
  const String valid = ValidName(field.name, is_attribute ? LongestFieldName(store) : kLongestName);
  if (store.Kind() == StoreKind::RecordSet || valid == field.name) return S_OK;
  return Failure(E_INVALIDARG, Format(u"\"%s\" cannot be the name of a field here: it takes at most %d letters, digits "
                                      u"and underscores, as in \"%s\".",
                                      field.name, LongestFieldName(store), valid));
}

/// The fields that a geodatabase fills itself from the shapes of `fields`: their length, and the area of polygons.
StringArray MeasureNames(const Store& store, const FieldDefs& fields) {
  const std::int32_t index = fields.Find(FieldType::Geometry);
  if (index == kNoField || !IsGeodatabase(store)) return {};
  const FieldDef& shape = fields[index];
  StringArray names;
  // Relies on the order of `GeometryType`: types before `Polyline` get no length. A polygon field
  // gets both names, a polyline field only the first.
  if (shape.geometry.type >= GeometryType::Polyline) names.push_back(Concat(shape.name, kLengthSuffix));
  if (shape.geometry.type == GeometryType::Polygon) names.push_back(Concat(shape.name, kAreaSuffix));
  return names;
}

/// Hands the field of the shape's length or area to the store, adding it when it is missing. A field of another type
/// under its name would leave the class without it, and every row without its length.
HRESULT KeepMeasure(FieldDefs& fields, const String& name) {
  // Looked up again below, as the field may only just have been added.
  if (fields.Find(name) == kNoField) fields.Add({name, FieldType::Double});
  FieldDef& field = fields.Edit(fields.Find(name));
  if (field.type != FieldType::Double) {
    return Failure(E_INVALIDARG, Format(u"The field \"%s\" is of type %s, but the geodatabase keeps that name for the "
                                        u"measure of the shapes. Rename it, as in \"%s\".",
                                        field.name, FieldTypeName(field.type), UnusedFieldName(fields, field.name)));
  }
  field.editable = false;
  return S_OK;
}

// Builds the fields in the order given, then adds an object ID in front if there is none, and last
// the measures, whose names depend on the finished shape field.
HRESULT CompleteFields(Store& store, const FieldDefs& given, FieldDefs* fields, std::vector<FieldDomain>* registered) {
  for (FieldDef field : given) {
    // A double that cannot be edited is taken for a measure of the table that the fields came
    // from. Stores that mirror files drop it. Elsewhere `PrepareField` makes it editable, and
    // `KeepMeasure` turns that back only for a name that belongs to this table's shape.
    const bool is_measure = !field.editable && field.type == FieldType::Double;
    if (is_measure && store.MirrorsFiles()) continue;
    RETURN_IF_FAILED(PrepareField(store, *fields, field, registered));
    fields->Add(std::move(field));
  }
  if (fields->Find(FieldType::ObjectId) == kNoField) {
    fields->Insert(0, ObjectIdField(UnusedFieldName(*fields, store.MirrorsFiles() ? u"FID" : u"ObjectID")));
  }
  for (const String& name : MeasureNames(store, *fields)) RETURN_IF_FAILED(KeepMeasure(*fields, name));
  return S_OK;
}

/// Fails when the last of the tables to be made shares its name with one before it, which the catalog cannot yet know.
HRESULT CheckNamedOnce(const std::vector<Item>& items) {
  // Needs at least one item. Called after each one is added, it compares every pair: of "Roads",
  // "Rivers" and "roads", the third is refused.
  const Item& last = items.back();
  const auto same = [&](const Item& other) { return EqualsIgnoringCase(other.name, last.name); };
  if (std::none_of(items.begin(), items.end() - 1, same)) return S_OK;
  return Failure(data_error::kTableExists,
                 Format(u"The name \"%s\" is given to two tables. Choose another.", last.name));
}

}  // namespace

// Where tables are files, a name that can be a file's is kept as it is; any other is repaired.
// `CheckNewItem` accepts only names that come back unchanged.
String ValidDatasetName(const Store& store, StringView name) {
  const bool is_file_name =
      store.MirrorsFiles() && IsPlainName(name) && std::none_of(name.begin(), name.end(), IsUnnameable);
  return is_file_name ? String(name) : ValidTableName(name);
}

FieldDefs WithValidNames(const Store& store, const FieldDefs& fields) {
  return WithValidNames(fields, LongestFieldName(store), MeasureNames(store, fields));
}

HRESULT CheckNewItem(Store& store, const Item& item) {
  if (const String valid = ValidDatasetName(store, item.name); valid != item.name) {
    return Failure(E_INVALIDARG, Format(u"\"%s\" cannot be the name of a dataset. Try \"%s\".", item.name, valid));
  }
  Item dataset;
  Item other;
  // A name may belong to a feature dataset and to something else at once, so both are looked up.
  // Once failures are returned, `S_OK` means found.
  const HRESULT has_dataset = store.Find(item.name, true, &dataset);
  const HRESULT has_other = store.Find(item.name, false, &other);
  RETURN_IF_FAILED(has_dataset);
  RETURN_IF_FAILED(has_other);
  // A feature dataset may share its name with anything whose catalog path differs.
  if (has_dataset == S_OK && item.feature_dataset.empty()) return NameTaken(store, item, dataset);
  // A feature dataset "Roads" may stand beside a class "Roads" that lies in another feature
  // dataset, but not beside one at the top. A table clashes with the other item wherever that
  // lies.
  if (has_other == S_OK && (item.type != DatasetType::FeatureDataset || other.feature_dataset.empty())) {
    return NameTaken(store, item, other);
  }
  if (item.feature_dataset.empty() || store.Find(item.feature_dataset, true, &dataset) == S_OK) return S_OK;
  return NotFound(JoinPath(store.Path(), item.feature_dataset));
}

// Changes `field` itself: sets whether it can be edited, drops a default that its type cannot
// have, and converts the one that remains. `fields` holds only those accepted before, so the new
// field must not be among them yet.
HRESULT PrepareField(Store& store, const FieldDefs& fields, FieldDef& field, std::vector<FieldDomain>* registered) {
  RETURN_IF_FAILED(CheckFieldName(store, fields, field));
  const bool is_shape = field.type == FieldType::Geometry;
  if ((is_shape || field.type == FieldType::ObjectId) && fields.Find(field.type) != kNoField) {
    return Failure(E_INVALIDARG, Format(u"\"%s\" would be a second %s field.", field.name, FieldTypeName(field.type)));
  }
  // An empty type name marks a type that cannot be stored.
  if (FieldTypeName(field.type).empty() || (is_shape && GeometryTypeName(field.geometry.type).empty()) ||
      (field.type == FieldType::Blob && store.MirrorsFiles())) {
    return Failure(E_INVALIDARG, Format(u"The field \"%s\" has no type that can be stored here.", field.name));
  }
  field.editable = field.type != FieldType::ObjectId;
  if (is_shape || field.type == FieldType::Blob) field.default_value = {};
  if (field.default_value.HasValue()) RETURN_IF_FAILED(Coerce(field, field.default_value));
  if (!field.domain) return S_OK;
  // Compares the whole domain, not just its name: one of the same name with other contents is
  // written again.
  if (registered && std::ranges::find(*registered, *field.domain) != registered->end()) return S_OK;
  RETURN_IF_FAILED(geopackage::WriteDomain(store.Database(), *field.domain));
  if (registered) {
    // Keeps one entry for each name, the one written last. If "Width" from 0 to 10 gives way to 0
    // to 20, a later field with 0 to 10 is written anew rather than skipped.
    std::erase_if(*registered, [&](const FieldDomain& other) { return other.name == field.domain->name; });
    registered->push_back(*field.domain);
  }
  return S_OK;
}

HRESULT CreateTableItem(Store& store, Item item, ISpatialReference* reference, const FieldDefs& fields,
                        ComPtr<ITable>* table) {
  const NewTable wanted{std::move(item), &fields};
  std::vector<ComPtr<ITable>> made;
  RETURN_IF_FAILED(CreateTableItems(store, {&wanted, 1}, reference, &made));
  return Return(table, made.front());
}

HRESULT CreateTableItems(Store& store, std::span<const NewTable> wanted, ISpatialReference* reference,
                         std::vector<ComPtr<ITable>>* tables) {
  // Declared outside the transaction, as the tables are opened from both lists after it; entry for
  // entry they belong together.
  std::vector<Item> items;
  std::vector<Definition> definitions;
  // The classes of a layer name the same few domains again and again.
  std::vector<FieldDomain> registered;
  RETURN_IF_FAILED(store.Atomically([&] {
    for (const NewTable& table : wanted) {
      // Both references hold only for this round, as adding the next entry may move the earlier
      // ones.
      Item& item = items.emplace_back(table.item);
      Definition& definition = definitions.emplace_back();
      // Set before the checks, since `CheckNewItem` and its messages go by the type.
      item.type = TableTypeFor(*table.fields);
      RETURN_IF_FAILED(store.PlaceTable(item, definition));
      RETURN_IF_FAILED(CheckNewItem(store, item));
      RETURN_IF_FAILED(CheckNamedOnce(items));
      RETURN_IF_FAILED(CompleteFields(store, *table.fields, &definition.fields, &registered));
      // The feature dataset's reference replaces whatever the fields brought along; without one,
      // theirs stays.
      if (reference) definition.fields.SetSpatialReference(reference);
      RETURN_IF_FAILED(store.NoteUnsaved(definition));
    }
    return store.AddTables(items, definitions);
  }));
  // Each is opened from the definition that was written for it, which reading it back would only decode again.
  tables->clear();
  for (std::size_t index = 0; index < items.size(); ++index) {
    RETURN_IF_FAILED(OpenNewTableItem(store, items[index], std::move(definitions[index]), &tables->emplace_back()));
  }
  return S_OK;
}

HRESULT ReplaceTableItem(Store& store, IDatasetContainer& container, StringView name, const FieldDefs& fields,
                         ComPtr<ITable>* table) {
  // Deletion and creation share this transaction, so that a failure to create the new table also
  // brings the old one back.
  return store.Atomically([&] {
    ComPtr<ITable> old;
    Item item;
    // A replacement needs nothing of the old table, so one that cannot be read is replaced all the same.
    if (const HRESULT opened = container.OpenTable(name, &old); FAILED(opened)) {
      // Taken before `DeleteUnread` runs, which could leave a message of its own in its place.
      const String reason = TakeErrorInfo(opened);
      // A table that is not there counts as not deleted, so its "not found" is returned and
      // nothing is created.
      const HRESULT deleted = opened == data_error::kNotFound ? S_FALSE : store.DeleteUnread(name);
      if (deleted != S_OK) return FAILED(deleted) ? deleted : Failure(opened, reason);
      // Only the name is known of a table that could not be opened, so the new one is made without
      // an ID or a feature dataset.
      return CreateTableItem(store, Item{.name = String(name)}, nullptr, fields, table);
    }
    // The catalog line and the feature dataset are read before the deletion; the new table then
    // takes the old one's ID and place from `item`.
    RETURN_IF_FAILED(store.Find(name, false, &item));
    const ComPtr<IFeatureDataset> dataset = old->FeatureDataset();
    RETURN_IF_FAILED(old->Delete());
    return CreateTableItem(store, item, dataset ? dataset->SpatialReference().Get() : nullptr, fields, table);
  });
}

}  // namespace trellion::gdb
