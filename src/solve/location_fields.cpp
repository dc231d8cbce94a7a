/*
 * Ties nine location fields to nine consecutive tool parameters through one table of names and
 * types. Default names go into the parameters first; the names found there then decide which
 * fields the schema and the table gain and which columns are looked up for writing. Schema and
 * table share MissingFields, so both follow the same rule. RemoveFieldsAddedSince undoes the
 * adding by comparing the table with a field list taken before it.
 */
#include "src/solve/location_fields.h"

#include "host/api/analysis_classes.h"
#include "platform/scope_exit.h"
#include "src/resources/framework_texts.h"

namespace trellion {
namespace {

struct FieldRow {
  LocationField field;
  StringView name;
  FieldType type;
  std::int32_t length;
};

constexpr FieldRow kFields[kLocationFieldCount] = {
    {LocationField::SourceId, location_field::kSourceId, FieldType::Long, 4},
    {LocationField::SourceOid, location_field::kSourceOid, FieldType::Long, 4},
    {LocationField::Position, location_field::kPosition, FieldType::Double, 8},
    {LocationField::Side, location_field::kSide, FieldType::Long, 4},
    {LocationField::SnapX, location_field::kSnapX, FieldType::Double, 8},
    {LocationField::SnapY, location_field::kSnapY, FieldType::Double, 8},
    {LocationField::Distance, location_field::kDistance, FieldType::Double, 8},
    {LocationField::SnapZ, u"SnapZ", FieldType::Double, 8},
    {LocationField::Ranges, location_field::kRanges, FieldType::Blob, 0},
};

/// A shapefile's names have ten characters at most.
constexpr StringView kShortDistanceName = u"Distance";

// Position has the value 2, so its parameter is 5 + 2 = 7; Ranges, with 8, has 13.
std::int32_t ParameterOf(const FieldRow& row) {
  return kFirstLocationFieldParameter + static_cast<std::int32_t>(row.field);
}

// Points get everything but Ranges, with SnapZ only on a network that has z; other shapes get
// Ranges alone.
bool Suits(LocationField field, const LocatedInput& input) {
  if (field == LocationField::Ranges) return !input.is_point;
  return input.is_point && (field != LocationField::SnapZ || input.network_has_z);
}

/// Under their names as given. One that two parameters name is listed once.
FieldDefs MissingFields(const GPParameters& parameters, const FieldDefs& present) {
  FieldDefs missing;
  for (const FieldRow& row : kFields) {
    const String name = parameters[ParameterOf(row)].Text();
    // A blank name means the field is not wanted. Fields that do not suit the input drop out the
    // same way, since SetDefaultLocationFields empties their parameters.
    if (!Trim(name).empty() && present.Find(Trim(name)) == kNoField && missing.Find(name) == kNoField)
      missing.Add({name, row.type, row.length});
  }
  return missing;
}

HRESULT AddFields(const FieldDefs& fields, ITable& table, ITrackCancel* cancel, IGPMessages& messages) {
  for (const FieldDef& field : fields) {
    messages.AddText(Format(text::kAddingField, Trim(field.name)));
    if (const HRESULT added = table.AddField(field); FAILED(added)) {
      messages.AddError(message::kCannotAddField, {field.name});
      return added;
    }
    // Ending here still gives S_OK, so the fields added so far are saved and the cancel has to be
    // tested for further up.
    if (IsCancelled(cancel)) break;
  }
  return S_OK;
}

}  // namespace

void SetDefaultLocationFields(GPParameters& parameters, const LocatedInput& input) {
  for (const FieldRow& row : kFields) {
    GPParameter& parameter = parameters[ParameterOf(row)];
    parameter.enabled = Suits(row.field, input);
    if (!parameter.enabled) {
      parameter.value->Empty();
    } else if (!parameter.altered && parameter.IsEmpty()) {
      // A name the user has cleared counts as altered and stays blank, which leaves that field
      // out.
      parameter.SetText(row.field == LocationField::Distance && input.is_shapefile ? kShortDistanceName : row.name);
    }
  }
}

void AddLocationFieldsToSchema(const GPParameters& parameters, FieldDefs& fields) {
  for (const FieldDef& field : MissingFields(parameters, fields)) fields.Add(field);
}

HRESULT AddLocationFieldsToInput(const GPParameters& parameters, ITable& table, const String& name,
                                 ITrackCancel* cancel, IGPMessages& messages) {
  const FieldDefs missing = MissingFields(parameters, table.Fields());
  // Tested before the write check, so a read-only table that already has the fields passes.
  if (missing.Count() == 0) return S_OK;
  if (!table.IsWritable()) {
    messages.AddError(message::kReadOnlyInput, {name});
    return E_FAIL;
  }
  if (const HRESULT locked = table.ChangeSchemaLock(SchemaLock::Exclusive); FAILED(locked)) {
    // Only another program's use is told as such: a workspace that cannot be written says so itself.
    if (locked == data_error::kLocked) messages.AddError(message::kCannotLockSchema);
    return locked;
  }
  // Declared before the edit session and so destroyed after it: the lock is lowered once the
  // session has ended.
  const ScopeExit unlock([&] { table.ChangeSchemaLock(SchemaLock::Shared); });

  // One session for all, since a shapefile is written afresh at each save.
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(table));
  const HRESULT added = AddFields(missing, table, cancel, messages);
  // Taken before Save, which could replace the error info of the failed field. Save runs after a
  // failure too, and so keeps the fields added before it.
  String reason = TakeErrorInfo(added);
  const HRESULT saved = edits.Save();
  return FAILED(added) ? Failure(added, std::move(reason)) : saved;
}

// Any field not in earlier goes, location field or not, so earlier has to be read just before the
// fields are added.
HRESULT RemoveFieldsAddedSince(ITable& table, const FieldDefs& earlier) {
  StringArray added;
  const FieldDefs fields = table.Fields();
  for (std::int32_t index = 0; index < fields.Count(); ++index)
    if (earlier.Find(fields[index].name) == kNoField) added.push_back(fields[index].name);
  if (added.empty()) return S_OK;
  RETURN_IF_FAILED(table.ChangeSchemaLock(SchemaLock::Exclusive));
  const ScopeExit unlock([&] { table.ChangeSchemaLock(SchemaLock::Shared); });
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(table));
  for (const String& name : added) RETURN_IF_FAILED(table.DeleteField(name));
  return edits.Save();
}

// The indices hold for rows with the same field list, so pass the fields of the cursor that will
// supply the rows.
LocationFieldIndices FindLocationFieldIndices(const GPParameters& parameters, const FieldDefs& fields) {
  LocationFieldIndices found;
  for (const FieldRow& row : kFields)
    found.indices[static_cast<std::size_t>(row.field)] = fields.Find(Trim(parameters[ParameterOf(row)].Text()));
  return found;
}

}  // namespace trellion
