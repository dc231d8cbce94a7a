/*
 * Rewrites the rows of turn tables and stretch tables so that they name output edges instead of
 * input edges. A first pass over these tables marks the edges they name, so that only the change
 * log's rows for those edges are held in memory. A second pass copies each row, looks up where its
 * edges went, and converts IDs and positions in the copy before it is inserted. The change log
 * must therefore be complete, and reachable through the schema, before this runs.
 */
#include "src/dissolve/run/remap_references.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "host/api/bitmap.h"
#include "host/api/turn_description.h"
#include "src/containers/chunked_array.h"
#include "src/dissolve/rows/row_copier.h"
#include "src/dissolve/run/edge_references.h"
#include "src/dissolve/run/field_sets.h"

namespace trellion::dissolve {
namespace {

/// How far inside its edge a turn's position is kept. At the very end it could as well mean the neighbour.
constexpr double kTurnInset = 0.001;

bool IsRemapped(const CarriedTable& table) {
  return table.treatment == Treatment::RemapTurns || table.treatment == Treatment::RemapStretches;
}

// A turn's edge has one position, which serves as both ends of its reference, so MoveTurnPosition
// need only use `from`. For stretches, a prefix without an ID field is left out. The order
// matters: remapping stops at the first unused entry, and treats the first entry of a turn
// specially.
std::vector<ReferenceFields> ReferencesIn(const FieldDefs& fields, Treatment treatment) {
  std::vector<ReferenceFields> references;
  if (treatment == Treatment::RemapTurns) {
    const TurnDescription turns(fields);
    for (const auto& edge : turns.Edges())
      references.push_back({edge.class_id, edge.object_id, edge.position, edge.position});
    return references;
  }
  for (const StringView prefix : {u"Edge", u"Branch0", u"Branch1", u"Branch2"}) {
    const ReferenceFields reference = ReferenceFields::Find(fields, prefix);
    if (reference.object_id != kNoField) references.push_back(reference);
  }
  return references;
}

HRESULT MarkReferencedEdges(const CarriedTable& table, ObjectId highest_edge, LW::Bitmap& edges) {
  const StringView required = table.treatment == Treatment::RemapTurns ? TurnDescription::kEndField : u"EdgeFID";
  if (table.input->FindField(required) == kNoField) return MissingField(*table.input, required);

  const std::vector<ReferenceFields> references = ReferencesIn(table.input->Fields(), table.treatment);
  return ForEachRow(*table.input, {}, [&](const IRow& row) {
    for (const ReferenceFields& reference : references) {
      const ObjectId edge = row.Integer(reference.object_id).value_or(-1);
      // IDs beyond the input's highest edge are not marked, so a stray large number in a row does
      // not enter the bitmap. Their change log rows, if there were any, would not be read either.
      if (edge <= highest_edge) edges.Set(edge);
    }
    return S_OK;
  });
}

/// The change log's rows for the edges that some table names.
class Placements {
 public:
  HRESULT Read(ITable& change_log, const LW::Bitmap& wanted) {
    RETURN_IF_FAILED(ForEachRow(change_log, {}, [&](const IRow& row) {
      // A change log row with null positions stands for a whole edge drawn the same way, from 0 to
      // 1.
      const Placement place{row.Integer(kOriginalId).value_or(-1), row.Integer(kDissolvedId).value_or(0),
                            row.Number(kOriginalFrom).value_or(0), row.Number(kOriginalTo).value_or(1)};
      return !wanted.Get(place.original) || places_.Append(place) ? S_OK : E_OUTOFMEMORY;
    }));
    // Find uses a binary search, so it may be called only after this sort.
    places_.Sort();
    return S_OK;
  }

  /// An edge that the input does not have becomes edge 0.
  Placement Find(ObjectId original) const {
    const std::int32_t index = places_.BinarySearch(original);
    return index < 0 ? Placement() : places_[static_cast<std::uint32_t>(index)];
  }

 private:
  ChunkedArray<Placement> places_;
};

/// A negative position stands for none, and stays.
double Along(const Placement& place, double position) {
  // A reversed edge needs no special case, since its `from` is the larger. With a place from 0.75
  // to 0.25, position 0.2 becomes 0.75 - 0.5 * 0.2 = 0.65.
  return position < 0 ? position : place.from + (place.to - place.from) * position;
}

HRESULT MoveStretch(IRowBuffer& row, const ReferenceFields& fields, const Placement& place) {
  const double from = row.Number(fields.from).value_or(0);
  const double to = row.Number(fields.to).value_or(1);
  const auto is_inside = [](double position) { return position != 0 && position != 1; };
  // When an edge is turned round, a missing end has to change sides. A stretch from -1 to 0.4 on a
  // place from 1 to 0 is written as from 0.6 to -1.
  const bool exchange = place.IsReversed() && (from < 0 || to < 0 || (from > to && is_inside(from) && is_inside(to)));
  return fields.WriteStretch(row, Along(place, exchange ? to : from), Along(place, exchange ? from : to));
}

HRESULT MoveTurnPosition(IRowBuffer& row, const ReferenceFields& fields, const Placement& place) {
  const double given = row.Number(fields.from).value_or(TurnEdge().position);
  // The clamp comes before the mapping, so the inset is a share of the input edge. Position 1 on a
  // place from 0.25 to 0.5 becomes 0.999 and then 0.49975, still short of the next edge's part.
  return row.SetValue(fields.from, Along(place, given < 0 ? given : std::clamp(given, kTurnInset, 1 - kTurnInset)));
}

HRESULT SwapTurnEnd(IRowBuffer& row) {
  const std::int32_t field = row.Fields().Find(TurnDescription::kEndField);
  const String end = row.Text(field);
  // Only the two known letters are exchanged; any other text is left as it was.
  return end == u"Y" || end == u"N" ? row.SetValue(field, end == u"Y" ? u"N" : u"Y") : S_OK;
}

HRESULT RemapReferencingRows(const CarriedTable& table, std::int32_t edge_class, const Placements& placements) {
  const bool is_turn = table.treatment == Treatment::RemapTurns;
  const std::vector<ReferenceFields> references = ReferencesIn(table.output->Fields(), table.treatment);

  const auto remap = [&](IRowBuffer& row) {
    for (const ReferenceFields& fields : references) {
      // A row's list of edges ends at the first class ID that is null or 0.
      if (row.Integer(fields.class_id).value_or(0) == 0) break;
      // The ID must be read before WriteEdge replaces it in the same buffer.
      const Placement place = placements.Find(row.Integer(fields.object_id).value_or(-1));
      RETURN_IF_FAILED(fields.WriteEdge(row, edge_class, place.dissolved));
      // An edge that kept its full length and direction needs only the new ID. Its positions stay
      // exactly as given, without the turn inset. A whole edge that was reversed runs from 1 to 0
      // and goes on to the next step.
      if (place.from == 0 && place.to == 1) continue;
      RETURN_IF_FAILED(is_turn ? MoveTurnPosition(row, fields, place) : MoveStretch(row, fields, place));
      // The end field says something about the turn's first edge alone, and there is one per row.
      // Reversing a later edge must not flip it.
      if (is_turn && place.IsReversed() && &fields == &references.front()) RETURN_IF_FAILED(SwapTurnEnd(row));
    }
    return S_OK;
  };

  RowCopier copier;
  RETURN_IF_FAILED(copier.Open(table.input->Fields(), *table.output));
  // Load fills the buffer from the input row, so the references can be changed only after it and
  // before Insert. They are found by the output's fields because the buffer is written to that
  // table.
  RETURN_IF_FAILED(ForEachRow(*table.input, {}, [&](const IRow& row) {
    RETURN_IF_FAILED(copier.Load(row));
    RETURN_IF_FAILED(remap(copier.Buffer()));
    return copier.Insert();
  }));
  return copier.Cursor().Flush();
}

}  // namespace

HRESULT CopyTurnsSignpostsTraffic(const OutputSchema& schema, ObjectId highest_input_edge) {
  if (std::ranges::none_of(schema.carried, IsRemapped)) return S_FALSE;
  LW::Bitmap referenced;
  // One bitmap gathers the edges of all these tables before the change log is read, so a single
  // reading serves every table.
  for (const CarriedTable& table : schema.carried) {
    if (IsRemapped(table)) RETURN_IF_FAILED(MarkReferencedEdges(table, highest_input_edge, referenced));
  }

  Placements placements;
  RETURN_IF_FAILED(placements.Read(*schema.change_log, referenced));
  for (const CarriedTable& table : schema.carried) {
    if (IsRemapped(table)) RETURN_IF_FAILED(RemapReferencingRows(table, schema.edges->ClassId(), placements));
  }
  return S_OK;
}

}  // namespace trellion::dissolve
