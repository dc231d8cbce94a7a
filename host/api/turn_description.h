#pragma once

#include <cstdint>
#include <vector>

#include "host/api/fields.h"
#include "host/api/tables.h"
#include "platform/text.h"

namespace trellion {

/// How a turn names one of its edges.
struct TurnEdge {
  std::int32_t class_id = 0;
  ObjectId object_id = 0;
  /// A place on the edge, as a share of the feature's length. It tells apart the edges of a feature that is split.
  double position = 0.5;

  bool operator==(const TurnEdge&) const = default;
};

/// What a turn feature's fields say.
struct TurnEdges {
  /// Whether the turn runs along its first edge to that edge's end ("Y"), or against it to its start ("N").
  bool at_end_of_first = true;
  std::vector<TurnEdge> edges;

  bool operator==(const TurnEdges&) const = default;
};

/// The fields of a turn feature class. Stands for the class {2A256369-A2B7-48A3-AAFE-EFDAE2B0036F} with its faces
/// {6FA45C02} and {6A68BEBC}.
class TurnDescription {
 public:
  static constexpr StringView kShapeField = u"SHAPE";
  static constexpr StringView kEndField = u"Edge1End";
  static constexpr std::int32_t kFewestEdges = 2;
  static constexpr std::int32_t kMostEdges = 50;

  /// The positions of the three fields of one edge.
  struct EdgeFields {
    std::int32_t class_id = kNoField;
    std::int32_t object_id = kNoField;
    std::int32_t position = kNoField;
  };

  /// "Edge1FCID", "Edge1FID" and "Edge1Pos" for edge 1, and so on.
  static FieldDefs FieldsOfEdge(std::int32_t number);
  /// The object ID, a polyline without a spatial reference, the end field and the fields of each edge.
  static FieldDefs RequiredFields(std::int32_t max_edges);
  /// A field that has the name of a field of the edges up to `max_edges` but another type; null when there is none.
  static const FieldDef* MistypedEdgeField(const FieldDefs& fields, std::int32_t max_edges);
  /// Adds the fields of further edges that a turn feature class lacks, all or none. A field of such a name that is
  /// already there serves as it is, and one of another type is refused.
  static HRESULT Widen(IFeatureClass& turns, std::int32_t max_edges);

  explicit TurnDescription(const FieldDefs& fields);

  /// Whether the fields are those of a turn feature class. The type of the shapes is not looked at.
  bool IsTurnClass() const { return !edges_.empty(); }
  /// 0 unless `IsTurnClass`.
  std::int32_t MaxEdges() const { return static_cast<std::int32_t>(edges_.size()); }
  const std::vector<EdgeFields>& Edges() const { return edges_; }
  /// The positions of the fields that are neither the turn's own nor filled by the store.
  const std::vector<std::int32_t>& AttributeFields() const { return attribute_fields_; }

  /// The list of edges ends at the first class ID that is null or 0. A null object ID reads as -1.
  TurnEdges Read(const IRowBuffer& row) const;
  /// Sets the fields of the edges that the turn does not have to null. Fails for a turn with too many edges.
  HRESULT Write(const TurnEdges& turn, IRowBuffer& row) const;

 private:
  std::int32_t end_field_ = kNoField;
  std::vector<EdgeFields> edges_;
  std::vector<std::int32_t> attribute_fields_;
};

}  // namespace trellion
