/*
 * Makes turn features from the rows of a turn table. ConvertTurnRows checks the inputs and finds
 * the columns, and TurnConverter then works through the row IDs in batches. It reads the rows of a
 * batch twice: first to gather the edges they name and fetch those lines into a cache, then to
 * find the junction of each turn and write the feature. A turn that cannot be placed goes to the
 * failure log and the run goes on, whereas a failed HRESULT ends it.
 */
#include "src/netdataset/turns/turn_conversion.h"

#include <algorithm>
#include <span>

#include "host/api/turn_description.h"
#include "host/api/workspaces.h"
#include "src/containers/heap_array.h"
#include "src/containers/skip_list.h"
#include "src/framework/edit_guards.h"
#include "src/netdataset/turns/failure_log.h"
#include "src/netdataset/turns/turn_tables.h"
#include "src/resources/turn_texts.h"

namespace trellion {
namespace {

// Bounds the edge cache, which lives for one batch: 100,000 turns name at most 200,000 different
// edges.
constexpr std::size_t kTurnsPerBatch = 100'000;
constexpr std::size_t kEdgesPerFetch = 1000;
constexpr std::int32_t kTurnsPerFlush = 1000;
constexpr std::int32_t kTurnsPerMessage = 10;
/// The share of each edge that a turn's line covers.
constexpr double kQuarter = 0.25;

// -1 stands for a number that the row does not give. Two missing numbers are equal, so MeetAtNode
// refuses such a first edge as closed.
struct NodePair {
  std::int32_t from = -1;
  std::int32_t to = -1;
};

// Entered with its ID alone and completed when the line is read, so an ID that matches no line
// keeps its null geometry.
struct EdgeCacheEntry {
  ObjectId id = 0;
  NodePair nodes = {};
  ComPtr<IGeometry> geometry = {};  ///< Null when there is no such feature.
};

struct ByEdgeId {
  int operator()(ObjectId id, const EdgeCacheEntry& entry) const { return CompareThreeWays(id, entry.id); }
};

using EdgeCache = SkipList<EdgeCacheEntry, ByEdgeId>;

/// At which end of each edge the turn's junction lies, or else why that is not known.
struct Meeting {
  bool at_end_of_first = false;
  bool at_end_of_second = false;
  const Text* problem = nullptr;
};

// Keeps the address of the text, so pass a constant that outlives the result, not a temporary.
Meeting Refused(const Text& problem) { return {.problem = &problem}; }

// Compares exactly, without a tolerance, and by x and y alone.
bool PointsCoincide(const Coordinate& a, const Coordinate& b) { return a.x == b.x && a.y == b.y; }

// Finds the ends by node number: node 5 with a first edge 3-5 and a second edge 5-8 gives true and
// false. `check_second` also refuses a second edge whose nodes are equal, before its junction is
// compared, so that the closed edge is the reason given.
Meeting MeetAtNode(std::int32_t node, const NodePair& first, const NodePair& second, bool check_second) {
  if (first.from == first.to) return Refused(text::kTurnOnClosedEdge);
  if (node != first.from && node != first.to) return Refused(text::kInvalidTurnJunction);
  if (check_second && second.from == second.to) return Refused(text::kTurnOnClosedEdge);
  if (node != second.from && node != second.to) return Refused(text::kInvalidTurnJunction);
  return {node != first.from, node != second.from};
}

/// A quarter of the first edge towards the junction, and a quarter of the second away from it.
Shape BuildTurnGeometry(const Shape& first, const Shape& second, const Meeting& meeting) {
  // The order of the fractions sets the direction. 0.75 to 1 follows the edge to its end, and 0.25
  // to 0 runs back to its start, so the piece stops at the junction either way.
  Shape line = meeting.at_end_of_first ? SubCurve(first, 1 - kQuarter, 1) : SubCurve(first, kQuarter, 0);
  // Has to start at the junction, where the first piece stopped: 1 to 0.75, or 0 to 0.25.
  AppendLine(line, meeting.at_end_of_second ? SubCurve(second, 1, 1 - kQuarter) : SubCurve(second, 0, kQuarter));
  return line;
}

// Refers to the conversion without copying it, so that must outlive the converter. Serves for one
// run, as the counters and mappings are not reset.
class TurnConverter {
 public:
  TurnConverter(const TurnConversion& conversion, const TurnTableColumns& columns, ITrackCancel* cancel,
                IGPMessages* messages)
      : job_(conversion),
        columns_(columns),
        cancel_(cancel),
        description_(conversion.turns->Fields()),
        // A shapefile numbers its features from 0, and a turn table its edges from 1.
        id_offset_(conversion.turns->Workspace()->Kind() == WorkspaceType::FileSystem ? -1 : 0),
        class_id_(conversion.reference_lines->ClassId()),
        from_node_field_(conversion.reference_lines->FindField(u"FNODE_")),
        to_node_field_(conversion.reference_lines->FindField(u"TNODE_")),
        log_(conversion.turn_table->Name(), text::kTurnsNotImported, messages) {}

  HRESULT Run() {
    if (description_.MaxEdges() < TurnDescription::kFewestEdges)
      return Failure(E_FAIL, job_.turns->Name() + u" is not a turn feature class.");
    RETURN_IF_FAILED(MapAttributes());
    std::vector<ObjectId> ids;
    RETURN_IF_FAILED(job_.turn_table->Select(job_.filter, &ids));
    total_ = ids.size();

    // Declared before the cursor, so that on an early return the cursor is released first.
    DatasetUpdateScope bulk_load;
    RETURN_IF_FAILED(bulk_load.Begin(job_.turns.Get()));
    buffer_ = job_.turns->CreateRowBuffer();
    ComPtr<IInsertCursor> cursor;
    RETURN_IF_FAILED(job_.turns->OpenInsertCursor(&cursor));
    ProgressScope progress(cancel_, {}, std::ssize(ids));
    for (std::size_t first = 0; first < ids.size(); first += kTurnsPerBatch) {
      const auto batch = std::span(ids).subspan(first, std::min(kTurnsPerBatch, ids.size() - first));
      RETURN_IF_FAILED(ConvertBatch({.object_ids = std::vector(batch.begin(), batch.end())}, *cursor, progress));
    }
    // Features written since the last multiple of 1000 have not been flushed yet, and this has to
    // happen before the bulk load ends.
    RETURN_IF_FAILED(cursor->Flush());
    return bulk_load.End();
  }

 private:
  struct Mapping {
    std::int32_t source;
    std::int32_t output;
  };

  // Pairs the attribute fields of the class with their source columns. `fields` and `source_names`
  // run parallel, so the position of a name in the first is the index into the second. A field
  // without a listed name or a column in the table is left unmapped.
  HRESULT MapAttributes() {
    const FieldDefs fields = job_.turns->Fields();
    for (const std::int32_t output : description_.AttributeFields()) {
      const std::int32_t listed = job_.attributes.fields.Find(fields[output].name);
      if (listed == kNoField || listed >= std::ssize(job_.attributes.source_names)) continue;
      const std::int32_t source = job_.turn_table->FindField(job_.attributes.source_names[listed]);
      if (source != kNoField && !mappings_.Add({source, output})) return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  /// Nothing for a null, which refers to no edge.
  std::optional<ObjectId> EdgeId(const IRow& turn, std::int32_t field) const {
    // An empty optional compares below 0, so a null and a negative number both give nothing. Edge
    // 7 becomes ID 6 in a shapefile and stays 7 elsewhere.
    const std::optional<std::int32_t> id = turn.Integer(field);
    return id >= 0 ? std::optional(*id + id_offset_) : std::nullopt;
  }

  HRESULT FillEdgeCache(const QueryFilter& batch, EdgeCache& cache) const {
    RETURN_IF_FAILED(ForEachRow(*job_.turn_table, batch, [&](const IRow& turn) {
      for (const std::optional<ObjectId> id : {EdgeId(turn, columns_.from_edge), EdgeId(turn, columns_.to_edge)}) {
        // A missing ID counts as found, which keeps `*id` from being read in the insertion below.
        bool found = !id;
        if (id) cache.Find(*id, &found);
        if (!found && !cache.Insert({*id})) return E_OUTOFMEMORY;
      }
      return IsCancelled(cancel_) ? E_ABORT : S_OK;
    }));

    std::vector<std::vector<ObjectId>> blocks;
    cache.ForEach([&](const EdgeCacheEntry& entry) {
      if (blocks.empty() || blocks.back().size() == kEdgesPerFetch) blocks.emplace_back();
      blocks.back().push_back(entry.id);
    });
    for (const std::vector<ObjectId>& block : blocks) {
      // The query asks only for IDs that are in the cache, so Find has an entry to complete for
      // each line.
      RETURN_IF_FAILED(ForEachRow(*job_.reference_lines, {.object_ids = block}, [&](const IRow& line) {
        *cache.Find(line.Id()) = {
            line.Id(),
            {line.Integer(from_node_field_).value_or(-1), line.Integer(to_node_field_).value_or(-1)},
            line.Geometry()};
        return IsCancelled(cancel_) ? E_ABORT : S_OK;
      }));
    }
    return S_OK;
  }

  HRESULT ConvertBatch(const QueryFilter& batch, IInsertCursor& cursor, ProgressScope& progress) {
    EdgeCache cache;
    RETURN_IF_FAILED(FillEdgeCache(batch, cache));
    // Null for an edge that is not given, has no feature or has no coordinates. EvaluateTurn
    // relies on this, as it takes the first and last points unchecked. Nothing is added to the
    // cache from here on, so the pointers stay good.
    const auto edge_of = [&](const IRow& turn, std::int32_t field) -> const EdgeCacheEntry* {
      const std::optional<ObjectId> id = EdgeId(turn, field);
      const EdgeCacheEntry* entry = id ? cache.Find(*id) : nullptr;
      return entry && entry->geometry && !entry->geometry->Coordinates().IsEmpty() ? entry : nullptr;
    };
    return ForEachRow(*job_.turn_table, batch, [&](const IRow& turn) {
      const EdgeCacheEntry* first = edge_of(turn, columns_.from_edge);
      const EdgeCacheEntry* second = edge_of(turn, columns_.to_edge);
      Meeting meeting = Refused(text::kInvalidTurnEdge);
      if (first && second)
        RETURN_IF_FAILED(EvaluateTurn(*first, *second, turn.Integer(columns_.node).value_or(-1), &meeting));
      if (meeting.problem) {
        log_.WriteTurnFailureLogLine(turn.Id(), LoadText(*meeting.problem));
      } else {
        RETURN_IF_FAILED(WriteTurn(turn, *first, *second, meeting, cursor));
      }
      if (++read_ % kTurnsPerMessage == 0) ShowCount();
      return progress.Step();
    });
  }

  void ShowCount() const {
    if (const auto progressor = cancel_ ? cancel_->Progressor() : nullptr)
      progressor->SetMessage(FormatMessage(text::kProcessingTurns, read_, total_));
  }

  /// The shapes decide where they can. Node IDs are needed for a U-turn, and for edges that touch at both ends.
  HRESULT EvaluateTurn(const EdgeCacheEntry& first, const EdgeCacheEntry& second, std::int32_t node,
                       Meeting* meeting) const {
    const std::vector<Coordinate>& a = first.geometry->Coordinates().points;
    const std::vector<Coordinate>& b = second.geometry->Coordinates().points;
    // A closed line starts and ends at one point, so coordinates cannot tell which of its ends is
    // meant.
    if (PointsCoincide(a.front(), a.back()) || PointsCoincide(b.front(), b.back()))
      return Return(meeting, Refused(text::kTurnOnClosedEdge));

    // With closed lines gone, at most two of the four pairs match. A U-turn on one edge gives 2:
    // start with start, and end with end.
    std::int32_t shared_ends = 0;
    for (const Meeting ends :
         {Meeting{false, false}, Meeting{false, true}, Meeting{true, false}, Meeting{true, true}}) {
      if (!PointsCoincide(ends.at_end_of_first ? a.back() : a.front(), ends.at_end_of_second ? b.back() : b.front()))
        continue;
      ++shared_ends;
      *meeting = ends;
    }
    if (shared_ends == 0) return Return(meeting, Refused(text::kTurnEdgesNotConnected));
    if (shared_ends == 1) return S_OK;
    // The nodes table has precedence: when it refuses a turn, the node fields of the lines are not
    // tried.
    if (job_.reference_nodes) return LocateJunctionInNodesTable(first.id, second.id, node, meeting);
    const bool has_node_fields = !job_.general_layout && from_node_field_ != kNoField && to_node_field_ != kNoField;
    return Return(meeting, has_node_fields ? MeetAtNode(node, first.nodes, second.nodes, false)
                                           : Refused(text::kTurnJunctionUnknown));
  }

  HRESULT LocateJunctionInNodesTable(ObjectId first, ObjectId second, std::int32_t node, Meeting* meeting) const {
    const auto read = [this](ObjectId edge, NodePair* nodes) {
      ComPtr<IRow> row;
      // Undoes the offset and then counts rows from 0. Edge 7 of the turn table reads row 6 in
      // both cases: 6 + 1 - 1 with a shapefile, 7 - 0 - 1 otherwise.
      RETURN_IF_FAILED(job_.reference_nodes->GetRow(edge - id_offset_ - 1, &row));
      return Return(nodes, NodePair{row->Integer(1).value_or(-1), row->Integer(2).value_or(-1)});
    };
    NodePair first_nodes, second_nodes;
    RETURN_IF_FAILED(read(first, &first_nodes));
    // The first edge alone may rule the turn out, and then the row of the second is not needed.
    if (const Meeting alone = MeetAtNode(node, first_nodes, first_nodes, false); alone.problem)
      return Return(meeting, alone);
    RETURN_IF_FAILED(read(second, &second_nodes));
    return Return(meeting, MeetAtNode(node, first_nodes, second_nodes, true));
  }

  HRESULT WriteTurn(const IRow& turn, const EdgeCacheEntry& first, const EdgeCacheEntry& second, const Meeting& meeting,
                    IInsertCursor& cursor) {
    // Has to agree with BuildTurnGeometry: the drawn turn starts and stops at these same points,
    // 0.75 along an edge met at its end and 0.25 along one met at its start.
    const auto position = [](bool at_end) { return at_end ? 1 - kQuarter : kQuarter; };
    RETURN_IF_FAILED(description_.Write({meeting.at_end_of_first,
                                         {{class_id_, first.id, position(meeting.at_end_of_first)},
                                          {class_id_, second.id, position(meeting.at_end_of_second)}}},
                                        *buffer_));
    for (const auto [source, output] : mappings_) RETURN_IF_FAILED(buffer_->SetValue(output, turn.Value(source)));
    RETURN_IF_FAILED(
        buffer_->SetShape(BuildTurnGeometry(first.geometry->Coordinates(), second.geometry->Coordinates(), meeting)));
    RETURN_IF_FAILED(cursor.Insert(*buffer_));
    return ++written_ % kTurnsPerFlush == 0 ? cursor.Flush() : S_OK;
  }

  const TurnConversion& job_;
  const TurnTableColumns columns_;
  ITrackCancel* cancel_;
  const TurnDescription description_;
  const std::int32_t id_offset_;
  const std::int32_t class_id_;
  const std::int32_t from_node_field_;
  const std::int32_t to_node_field_;
  TurnFailureLog log_;
  HeapArray<Mapping> mappings_;
  ComPtr<IRowBuffer> buffer_;
  std::size_t total_ = 0;
  std::int32_t read_ = 0;
  std::int32_t written_ = 0;
};

}  // namespace

HRESULT ConvertTurnRows(const TurnConversion& conversion, ITrackCancel* cancel, IGPMessages* messages) {
  // The converter's constructor dereferences all three. A nodes table is optional, so it is not
  // asked for here.
  if (!conversion.turn_table || !conversion.reference_lines || !conversion.turns) return E_INVALIDARG;
  const std::optional<TurnTableColumns> columns =
      FindTurnTableColumns(conversion.turn_table->Fields(), conversion.general_layout);
  if (!columns) return Failure(E_INVALIDARG, conversion.turn_table->Name() + u" is not a turn table.");
  return TurnConverter(conversion, *columns, cancel, messages).Run();
}

}  // namespace trellion
