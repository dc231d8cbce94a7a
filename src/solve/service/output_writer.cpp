/*
 * Copies the records of one job output into a class of the layer. The constructor settles once
 * which field goes where and by what factor, and Write follows that plan for each record. Where
 * the records hold the match field, they update the rows it names. An output that has no match
 * field empties the class and fills it anew, and the new IDs are noted for the caller. A refused
 * value does not stop the copying.
 */
#include "src/solve/service/output_writer.h"

#include "platform/format.h"

namespace trellion {
namespace {

class OutputWriter {
 public:
  OutputWriter(const FieldDefs& fields, ITable& table, const OutputClass& output, const ServiceLayer& layer,
               IGPMessages& messages)
      : table_(table), output_(output), messages_(messages), match_(fields.Find(output.match_field)) {
    for (std::int32_t from = 0; from < fields.Count(); ++from) {
      const FieldDef& field = fields[from];
      // Geometry is paired by type, as its field may be named differently on the two sides. The
      // other fields go by name, after renaming.
      const std::int32_t to = field.type == FieldType::Geometry ? table.Fields().Find(FieldType::Geometry)
                                                                : table.FindField(Renamed(field.name, output.renames));
      if (to == kNoField || field.type == FieldType::ObjectId) continue;
      // Both tests are needed: a field that finds its namesake without a rename keeps its values.
      // With an impedance in hours, the factor is 1/60, and 90 minutes are stored as 1.5.
      const bool in_minutes = output.renames.contains(field.name) && EndsWithIgnoringCase(field.name, u"_Minutes");
      copies_.push_back({from, to, in_minutes ? ConvertUnits(1, NetworkUnits::Minutes, layer.units.impedance) : 1});
    }
    if (output.name != analysis_class::kCostMatrixLines) return;
    for (const StringView end : {u"OriginName", u"DestinationName"}) {
      if (fields.Find(end) != kNoField) name_parts_.push_back(fields.Find(end));
    }
  }

  HRESULT Write(ITable& records) {
    if (match_ != kNoField) return ForEachRow(records, {}, [&](const IRow& record) { return Update(record); });

    if (output_.match_field.empty()) RETURN_IF_FAILED(table_.Truncate());
    ComPtr<IInsertCursor> inserts;
    RETURN_IF_FAILED(table_.OpenInsertCursor(&inserts));
    const ComPtr<IRowBuffer> buffer = table_.CreateRowBuffer();
    const HRESULT written = ForEachRow(records, {}, [&](const IRow& record) {
      Fill(record, *buffer);
      ObjectId id = 0;
      RETURN_IF_FAILED(inserts->Insert(*buffer, &id));
      if (output_.new_ids) (*output_.new_ids)[record.Id()] = id;
      return S_OK;
    });
    // Flushed after a failure too, so that the rows inserted before it are not left in the cursor.
    // The failure of the writing is still the one returned.
    const HRESULT flushed = inserts->Flush();
    return FAILED(written) ? written : flushed;
  }

 private:
  struct FieldCopy {
    std::int32_t from = kNoField;
    std::int32_t to = kNoField;
    double factor = 1;  ///< From the service's minutes to the units of the impedance.
    bool was_refused = false;
  };

  HRESULT Update(const IRow& record) {
    const std::optional<ObjectId> id = record.Integer(match_);
    // A record without an ID points to no row and is passed over without a failure.
    if (!id) return S_OK;
    return ForEachRow(table_, {.object_ids = std::vector{*id}}, [&](IRow& row) {
      Fill(record, row);
      return row.Store();
    });
  }

  void Fill(const IRow& record, IRowBuffer& row) {
    for (FieldCopy& copy : copies_) {
      Variant value = record.Value(copy.from);
      if (value.Type() == VT_DATE) value = FromWeekdayOnlyDate(*value.ToDate());
      // Nulls and texts pass unchanged; only numbers are scaled.
      if (copy.factor != 1 && value.IsNumeric()) value = *value.ToDouble() * copy.factor;
      if (const HRESULT put = row.SetValue(copy.to, std::move(value)); FAILED(put)) Refused(put, copy, row);
    }
    if (name_parts_.empty()) return;
    StringArray names;
    // An end without a text is left out along with its separator: "Depot" and a null give just
    // "Depot".
    for (const std::int32_t part : name_parts_) {
      if (record.Value(part).IsText()) names.push_back(record.Text(part));
    }
    row.SetValue(row.Fields().Find(u"Name"), Join(names, u" - "));
  }

  void Refused(HRESULT result, FieldCopy& copy, IRowBuffer& row) {
    const String reason = DescribeFailure(result);
    // A row that is updated keeps its own value; the buffer for new rows still holds the last record's.
    if (match_ == kNoField) row.SetValue(copy.to, Variant::Null());
    // The exchange lets only the first refusal of a field through to the warning. The clearing
    // above must come before it, as it is needed for each record.
    if (std::exchange(copy.was_refused, true)) return;
    messages_.AddText(Format(u"Values that the service sent for %s of %s were left out. %s", row.Fields()[copy.to].name,
                             output_.name, reason),
                      Severity::Warning);
  }

  ITable& table_;
  const OutputClass& output_;
  IGPMessages& messages_;
  std::int32_t match_;
  std::vector<FieldCopy> copies_;
  std::vector<std::int32_t> name_parts_;  ///< A line of a cost matrix is named for its two ends.
};

}  // namespace

HRESULT WriteOutputClass(ITable& records, const OutputClass& output, const ServiceLayer& layer, IGPMessages& messages) {
  ComPtr<ITable> table;
  RETURN_IF_FAILED(layer.context->OpenClass(output.name, &table));
  return OutputWriter(records.Fields(), *table, output, layer, messages).Write(records);
}

}  // namespace trellion
