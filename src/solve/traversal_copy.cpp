/*
 * Copies the elements that a solve traversed into a table that gives each source by name and type
 * instead of by number. BuildCopyFields lays out the table and records each wanted name as an
 * alias. CopyTraversedRows finds its columns by those aliases, so the target must have been made
 * from that layout.
 */
#include "src/solve/traversal_copy.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "host/api/analysis_classes.h"
#include "host/api/keywords.h"

namespace trellion {
namespace {

constexpr StringView kSourceName = u"SourceName";
constexpr StringView kSourceType = u"SourceType";

constexpr Keywords<TraversalSource::Kind> kSourceTypes = {
    {u"NETWORK", TraversalSource::Kind::Network},
    {u"TQ_CLASS", TraversalSource::Kind::AnalysisClass},
    {u"VIRTUAL", TraversalSource::Kind::Virtual},
};

// Searches aliases because a workspace may have altered the names themselves.
std::int32_t FindByAlias(const FieldDefs& fields, StringView alias) {
  const auto found = std::ranges::find(fields, alias, &FieldDef::alias);
  return found == fields.end() ? kNoField : static_cast<std::int32_t>(found - fields.begin());
}

/// Positions in the source and in the target.
std::vector<std::pair<std::int32_t, std::int32_t>> MatchFields(const FieldDefs& from, const FieldDefs& to) {
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
  for (std::int32_t index = 0; index < from.Count(); ++index) {
    const std::int32_t match = FindByAlias(to, from[index].name);
    // The source's number finds no match here, as the copy has a source name in its place; that
    // column is filled row by row.
    if (match != kNoField && to[match].editable) pairs.emplace_back(index, match);
  }
  return pairs;
}

}  // namespace

FieldDefs BuildCopyFields(const FieldDefs& traversed, const IWorkspace* workspace) {
  FieldDefs wanted;
  for (const FieldDef& field : traversed) {
    wanted.Add(field.name == location_field::kSourceId ? FieldDef{String(kSourceName), FieldType::Text, 255} : field);
    // The type column directly follows the source's object ID, and exists only if that field does.
    if (field.name == location_field::kSourceOid) wanted.Add({String(kSourceType), FieldType::Text, 10});
  }
  FieldDefs fields = workspace ? workspace->ValidFields(wanted) : wanted;
  // Pairs the lists by position, so ValidFields has to keep the number and order of the fields.
  for (std::int32_t index = 0; index < fields.Count(); ++index) fields.Edit(index).alias = wanted[index].name;
  return fields;
}

HRESULT CopyTraversedRows(const ITraversalResult& result, ITable& elements, ITable& target, ITrackCancel* cancel,
                          std::int32_t* count) {
  const ComPtr<IRowBuffer> copy = target.CreateRowBuffer();
  const auto pairs = MatchFields(elements.Fields(), copy->Fields());
  const std::int32_t source_id = elements.FindField(location_field::kSourceId);
  const std::int32_t source_name = FindByAlias(copy->Fields(), kSourceName);
  const std::int32_t source_type = FindByAlias(copy->Fields(), kSourceType);
  ComPtr<IInsertCursor> inserts;
  RETURN_IF_FAILED(target.OpenInsertCursor(&inserts));

  *count = 0;
  // The source of the row before, for which the buffer still holds the name and type.
  std::optional<std::int32_t> last_id;
  RETURN_IF_FAILED(ForEachRow(elements, {}, [&](const IRow& row) {
    if (IsCancelled(cancel)) return E_ABORT;
    for (const auto& [from, to] : pairs)
      RETURN_IF_FAILED(copy->SetValue(to, row.IsNull(from) ? Variant::Null() : row.Value(from)));
    // Looks a source up only when it changes: IDs 3, 3, 5 take two lookups. This works because one
    // buffer serves all rows and the pairs above leave these two columns alone.
    if (const std::optional<std::int32_t> id = row.Integer(source_id); id != std::exchange(last_id, id)) {
      TraversalSource source;
      if (id) RETURN_IF_FAILED(result.FindSource(*id, &source));
      RETURN_IF_FAILED(copy->SetValue(source_name, id ? Variant(source.name) : Variant::Null()));
      RETURN_IF_FAILED(copy->SetValue(source_type, id ? Variant(kSourceTypes.TextOf(source.kind)) : Variant::Null()));
    }
    RETURN_IF_FAILED(inserts->Insert(*copy));
    // Counts as rows go in, so after a failure it tells how many were inserted before it.
    ++*count;
    return S_OK;
  }));
  return inserts->Flush();
}

}  // namespace trellion
