/*
 * Holds the comparators and asks them as one whether two edges may merge. They are collected
 * first, then checked against the fields of the edges, and bound to the fields of the table whose
 * rows will be compared. While merging, `CanDissolvePair` needs the consent of all entries, and
 * `WriteDissolvedValues` afterwards copies their results into the merged row. Each entry keeps its
 * field indexes beside its comparator, so sorting the entries does no harm.
 */
#include "src/dissolve/run/comparator_list.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "src/dissolve/messages.h"

namespace trellion::dissolve {
namespace {

// Sorting at intervals keeps its cost small beside that of the comparisons.
constexpr std::int64_t kComparisonsPerSort = 10'000;

}  // namespace

// Keeps the comparator's own order of fields, on which `WriteDissolvedValues` relies. The list is
// cleared first because each binding may give other indexes.
HRESULT ComparatorList::Entry::ReadFieldIndexes() {
  std::int32_t count = 0;
  RETURN_IF_FAILED(comparator->get_FieldCount(&count));
  fields.clear();
  for (std::int32_t i = 0; i < count; ++i) RETURN_IF_FAILED(comparator->get_FieldIndex(i, &fields.emplace_back()));
  return S_OK;
}

HRESULT ComparatorList::CollectComparators(IArray& comparators) {
  for (const ComPtr<IUnknown>& item : comparators.Items()) {
    // The tolerance interface is optional and stays null where it is not supported; the comparator
    // interface is required.
    entries_.push_back({As<IDissolveNetworkComparator>(item), As<IComparatorDissolveTolerance>(item)});
    if (!entries_.back().comparator) return E_INVALIDARG;
  }
  if (!entries_.empty()) return S_OK;
  return Failure(E_INVALIDARG, u"The network reads no field of its edges, so nothing says which of them may merge.");
}

HRESULT ComparatorList::CheckComparatorFields(const IFeatureClass& edges, IGPMessages& messages,
                                              std::vector<std::int32_t>* owned) {
  const FieldDefs fields = edges.Fields();
  const std::int32_t shape = fields.Find(FieldType::Geometry);
  const std::int32_t length = fields.Find(edges.LengthFieldName());

  for (Entry& entry : entries_) {
    // A comparator that cannot handle the shape is dropped below; other failures show when it is bound again.
    if (FAILED(entry.comparator->BindFields(&fields))) ClearErrorInfo();
    RETURN_IF_FAILED(entry.ReadFieldIndexes());
    for (const std::int32_t field : entry.fields) {
      if (field < 0 || field >= fields.Count())
        return Failure(E_FAIL, Format(u"The network names a field that %s does not have.", edges.Name()));
      const FieldDef& definition = fields[field];
      // Two rules would both write this field of the merged row, so a second owner is refused.
      if (std::ranges::count(*owned, field) > 0) return Refuse(messages, text::kFieldHasTwoRules, definition.name);
      if (definition.type == FieldType::ObjectId)
        return Refuse(messages, text::kSystemFieldInAttribute, definition.name);

      if (field != shape && field != length) {
        owned->push_back(field);
      } else if (entry.fields.size() > 1) {
        // A comparator that pairs the shape or length with another field cannot be dropped without
        // losing the rule on that other field.
        return Refuse(messages, field == length ? text::kLengthFieldWithOthers : text::kShapeFieldWithOthers);
      } else {
        // This entry has a single field, so the loop ends here and the empty entry is erased after
        // all have been checked.
        entry.comparator.Reset();
      }
    }
  }
  std::erase_if(entries_, [](const Entry& entry) { return !entry.comparator; });
  std::ranges::sort(*owned);
  return S_OK;
}

HRESULT ComparatorList::BindFields(const FieldDefs& fields) {
  for (Entry& entry : entries_) {
    RETURN_IF_FAILED(entry.comparator->BindFields(&fields));
    RETURN_IF_FAILED(entry.ReadFieldIndexes());
  }
  return S_OK;
}

HRESULT ComparatorList::StartMergedEdge() {
  for (const Entry& entry : entries_) {
    if (!entry.tolerance) continue;
    double tolerance = 0;
    RETURN_IF_FAILED(entry.tolerance->get_Tolerance(&tolerance));
    // Puts back the value just read: the setting stays the same, and the call is made for its
    // effect on the comparator.
    RETURN_IF_FAILED(entry.tolerance->put_Tolerance(tolerance));
  }
  return S_OK;
}

bool ComparatorList::CanDissolvePair(const ComparedEdge& a, const ComparedEdge& b) {
  // Asking first the comparator that refuses most settles most pairs with one call.
  if (++comparisons_ % kComparisonsPerSort == 0) std::ranges::sort(entries_, std::greater(), &Entry::refusals);

  for (Entry& entry : entries_) {
    bool accepted = false;
    // A failed comparison counts as a refusal of the pair, but not in the statistics that set the
    // order.
    if (FAILED(entry.comparator->Compare(&a.row, &b.row, a.along, b.along, a.length, b.length, &accepted)))
      return false;
    if (accepted) continue;
    ++entry.refusals;
    return false;
  }
  return true;
}

HRESULT ComparatorList::WriteDissolvedValues(IRowBuffer& row) const {
  for (const Entry& entry : entries_) {
    std::int32_t own_field = 0;
    for (const std::int32_t field : entry.fields) {
      Variant value;
      // `own_field` is the position within the comparator and `field` the column of the row. With
      // fields 7 and 4, value 0 goes to column 7 and value 1 to column 4.
      RETURN_IF_FAILED(entry.comparator->get_DissolvedValue(own_field++, &value));
      RETURN_IF_FAILED(row.SetValue(field, std::move(value)));
    }
  }
  return S_OK;
}

}  // namespace trellion::dissolve
