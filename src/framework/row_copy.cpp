#include "src/framework/row_copy.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/format.h"

namespace trellion {
namespace {

constexpr std::pair<StringView, StringView> kFieldsPairedByMeaning[] = {
    {u"FacilityOID", u"FacilityID"}, {u"IncidentOID", u"IncidentID"}, {u"StopOID", u"StopID"}};

struct FieldCopy {
  std::int32_t from = kNoField;
  std::int32_t to = kNoField;
  const ObjectIdMap* ids = nullptr;
};

std::vector<FieldCopy> PlanCopy(const FieldDefs& target, const FieldDefs& source, const IdTranslation& first,
                                const IdTranslation& second) {
  std::vector<FieldCopy> plan;
  for (std::int32_t index = 0; index < source.Count(); ++index) {
    // The object ID, the length and the area are the target's own business.
    if (!source[index].editable) continue;
    const String& name = source[index].name;
    FieldCopy copy{index, target.Find(name)};
    for (const auto& [from, to] : kFieldsPairedByMeaning) {
      if (first.ids && EqualsIgnoringCase(name, from) && target.Find(to) != kNoField) copy.to = target.Find(to);
    }
    for (const IdTranslation& translation : {second, first}) {
      if (translation.ids && EqualsIgnoringCase(name, translation.field)) copy.ids = translation.ids;
    }
    if (copy.to != kNoField) plan.push_back(copy);
  }
  return plan;
}

HRESULT CopyValue(const FieldCopy& copy, const IRow& row, IRowBuffer& buffer) {
  if (!copy.ids || row.IsNull(copy.from)) return buffer.SetValue(copy.to, row.Value(copy.from));
  const std::optional<std::int32_t> old_id = row.Integer(copy.from);
  if (old_id && copy.ids->contains(*old_id)) return buffer.SetValue(copy.to, copy.ids->at(*old_id));
  return Failure(E_FAIL, Format(u"The %s of row %d is %s, which names no row.", row.Fields()[copy.from].name, row.Id(),
                                row.Text(copy.from)));
}

}  // namespace

HRESULT CopyRowsThroughBuffer(ITable* target, ITable* source, ObjectIdMap* new_ids, const IdTranslation& first,
                              const IdTranslation& second) {
  if (!target || !source) return E_INVALIDARG;
  const std::vector<FieldCopy> plan = PlanCopy(target->Fields(), source->Fields(), first, second);
  const ComPtr<IRowBuffer> buffer = target->CreateRowBuffer();
  ComPtr<IInsertCursor> inserts;
  RETURN_IF_FAILED(target->OpenInsertCursor(&inserts));

  const auto copy_row = [&](const IRow& row) {
    for (const FieldCopy& copy : plan) RETURN_IF_FAILED(CopyValue(copy, row, *buffer));
    ObjectId id = 0;
    RETURN_IF_FAILED(inserts->Insert(*buffer, &id));
    if (new_ids) (*new_ids)[row.Id()] = id;
    return S_OK;
  };
  RETURN_IF_FAILED(ForEachRow(*source, {}, copy_row));
  return inserts->Flush();
}

}  // namespace trellion
