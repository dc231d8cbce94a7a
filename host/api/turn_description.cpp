/*
 * Maps the numbered edge fields of a turn feature class to positions, and uses those positions to
 * read and write turns. FieldsOfEdge is the one source of names and types, shared by the code that
 * creates, checks, finds and adds fields. A TurnDescription looks the positions up once, at
 * construction, so one made before Widen does not see the fields that Widen adds. Read and Write
 * index rows by these positions, so they need a description whose IsTurnClass is true and rows
 * with the same field layout.
 */
#include "host/api/turn_description.h"

#include <algorithm>
#include <cstddef>

#include "host/api/workspaces.h"
#include "platform/format.h"

namespace trellion {
namespace {

// A field of the right name but another type counts as absent, so callers need only compare with
// kNoField.
std::int32_t FindOfType(const FieldDefs& fields, StringView name, FieldType type) {
  const std::int32_t index = fields.Find(name);
  return index != kNoField && fields[index].type == type ? index : kNoField;
}

/// The edges 1, 2 and so on, as far as all their fields are there.
std::vector<TurnDescription::EdgeFields> CompleteEdges(const FieldDefs& fields) {
  std::vector<TurnDescription::EdgeFields> edges;
  // The first incomplete edge ends the list, so entry i is always edge i + 1. With edges 1, 2 and
  // 4 complete but Edge3Pos missing, the result holds two edges and edge 4 is ignored.
  for (std::int32_t number = 1;; ++number) {
    const FieldDefs wanted = TurnDescription::FieldsOfEdge(number);
    const auto find = [&](std::int32_t which) { return FindOfType(fields, wanted[which].name, wanted[which].type); };
    const TurnDescription::EdgeFields edge{find(0), find(1), find(2)};
    if (edge.class_id == kNoField || edge.object_id == kNoField || edge.position == kNoField) return edges;
    edges.push_back(edge);
  }
}

}  // namespace

FieldDefs TurnDescription::FieldsOfEdge(std::int32_t number) {
  return {{Format(u"Edge%dFCID", number), FieldType::Long},
          {Format(u"Edge%dFID", number), FieldType::Long},
          {Format(u"Edge%dPos", number), FieldType::Double}};
}

// RequiredFields(2) gives 9 fields: the object ID, the shape, the end field and two sets of three.
FieldDefs TurnDescription::RequiredFields(std::int32_t max_edges) {
  FieldDefs fields{
      ObjectIdField(), ShapeField({GeometryType::Polyline}, kShapeField), {String(kEndField), FieldType::Text, 1}};
  for (std::int32_t number = 1; number <= max_edges; ++number) {
    for (const FieldDef& field : FieldsOfEdge(number)) fields.Add(field);
  }
  return fields;
}

const FieldDef* TurnDescription::MistypedEdgeField(const FieldDefs& fields, std::int32_t max_edges) {
  for (std::int32_t number = 1; number <= max_edges; ++number) {
    for (const FieldDef& wanted : FieldsOfEdge(number)) {
      const std::int32_t index = fields.Find(wanted.name);
      // The pointer leads into `fields`, so it is good only as long as that collection is.
      if (index != kNoField && fields[index].type != wanted.type) return &fields[index];
    }
  }
  return nullptr;
}

HRESULT TurnDescription::Widen(IFeatureClass& turns, std::int32_t max_edges) {
  const FieldDefs& fields = turns.Fields();
  const TurnDescription description(fields);
  if (!description.IsTurnClass()) return Failure(E_INVALIDARG, turns.Name() + u" is not a turn feature class.");
  // Edges 1 to `max_edges` are checked before the edit starts, so a refusal leaves the class
  // untouched.
  if (const FieldDef* mistyped = MistypedEdgeField(fields, max_edges)) {
    return Failure(E_INVALIDARG, Format(u"The field %s of %s is of type %s, which cannot name the edges of turns. "
                                        u"Rename or delete it, or ask for fewer edges.",
                                        mistyped->name, turns.Name(), FieldTypeName(mistyped->type)));
  }
  // An edge may be partly there. Going from 2 edges to 4 normally adds 6 fields, but only 5 when a
  // Long Edge3FID already exists. When `max_edges` is no more than the present count, the list
  // stays empty.
  FieldDefs missing;
  for (std::int32_t number = description.MaxEdges() + 1; number <= max_edges; ++number) {
    for (const FieldDef& field : FieldsOfEdge(number))
      if (fields.Find(field.name) == kNoField) missing.Add(field);
  }
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(turns));
  // A field that cannot be added returns before Save is reached.
  for (const FieldDef& field : missing) RETURN_IF_FAILED(turns.AddField(field));
  return edits.Save();
}

TurnDescription::TurnDescription(const FieldDefs& fields)
    : end_field_(FindOfType(fields, kEndField, FieldType::Text)), edges_(CompleteEdges(fields)) {
  // Clearing the edges is what makes IsTurnClass false. It has to come before the loop below: with
  // only edge 1 complete, its editable fields are then listed as ordinary attributes.
  if (end_field_ == kNoField || MaxEdges() < kFewestEdges) edges_.clear();

  for (std::int32_t index = 0; index < fields.Count(); ++index) {
    const bool of_an_edge = std::ranges::any_of(edges_, [&](const EdgeFields& edge) {
      return index == edge.class_id || index == edge.object_id || index == edge.position;
    });
    if (of_an_edge || index == end_field_ || !fields[index].editable) continue;
    if (fields[index].type != FieldType::Geometry) attribute_fields_.push_back(index);
  }
}

TurnEdges TurnDescription::Read(const IRowBuffer& row) const {
  // Only "N", in either case, means the start of the first edge; any other text reads as the end.
  TurnEdges turn{.at_end_of_first = !EqualsIgnoringCase(row.Text(end_field_), u"N")};
  for (const EdgeFields& fields : edges_) {
    const std::int32_t class_id = row.Integer(fields.class_id).value_or(0);
    // Later edges are dropped even if they are filled in: class IDs 5, 0, 7 give a turn of one
    // edge.
    if (class_id == 0) break;
    turn.edges.push_back({class_id, row.Integer(fields.object_id).value_or(-1),
                          row.Number(fields.position).value_or(TurnEdge().position)});
  }
  return turn;
}

HRESULT TurnDescription::Write(const TurnEdges& turn, IRowBuffer& row) const {
  // Checked before the first SetValue, so a turn that is too long leaves the row as it was.
  if (turn.edges.size() > edges_.size()) {
    return Failure(E_INVALIDARG, Format(u"The turn has %d edges, and its feature class has fields for %d. "
                                        u"Run IncreaseMaximumEdges.",
                                        turn.edges.size(), edges_.size()));
  }
  RETURN_IF_FAILED(row.SetValue(end_field_, turn.at_end_of_first ? u"Y" : u"N"));
  // The loop runs over the edges of the class, not of the turn. Writing 2 edges where there is
  // room for 5 sets edges 3 to 5 to null, so that Read stops there instead of picking up edges of
  // a former turn.
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    const TurnEdge* edge = i < turn.edges.size() ? &turn.edges[i] : nullptr;
    RETURN_IF_FAILED(row.SetValue(edges_[i].class_id, edge ? edge->class_id : Variant::Null()));
    RETURN_IF_FAILED(row.SetValue(edges_[i].object_id, edge ? edge->object_id : Variant::Null()));
    RETURN_IF_FAILED(row.SetValue(edges_[i].position, edge ? edge->position : Variant::Null()));
  }
  return S_OK;
}

}  // namespace trellion
