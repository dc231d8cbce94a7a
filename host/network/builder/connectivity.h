#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/graph/graph_writer.h"
#include "host/api/network_definition.h"
#include "host/api/shape.h"
#include "host/network/builder/build_log.h"
#include "host/network/builder/node_index.h"

namespace trellion {

/// Gathers the shapes of edge and junction features, and then finds where they meet.
class Connectivity {
 public:
  struct Settings {
    double tolerance = 0;
    bool geographic = false;
    bool levels_from_z = false;
    std::int32_t system_junction_source = 0;
  };

  struct Line {
    engine::FeatureRef feature;
    std::int32_t group = 1;
    EdgeConnectivity policy = EdgeConnectivity::EndPoint;
    double from_level = kNoLevel;
    double to_level = kNoLevel;
  };

  struct JunctionFeature {
    engine::FeatureRef feature;
    std::span<const std::int32_t> groups;
    JunctionConnectivity policy = JunctionConnectivity::Honor;
    double level = kNoLevel;
  };

  Connectivity(const Settings& settings, BuildLog& log) : settings_(settings), log_(log) {}

  // A feature whose shape is of no use is logged and left out.
  void Add(const Line& line, const Shape& shape);
  void Add(const JunctionFeature& junction, const Shape& shape);

  /// The junctions and edges. The edges come in the order in which their features were added, and in order along each.
  /// The system junctions come after the others, with object IDs that count up from 1.
  engine::GraphData Connect() &&;

 private:
  /// One part of a line: the vertices from `first` to `last`.
  struct Path : Line {
    std::size_t first = 0;
    std::size_t last = 0;
    double from_position = 0;
    double to_position = 1;
  };

  struct PointFeature : JunctionFeature {
    engine::Vertex vertex;
  };

  bool IsUsable(engine::FeatureRef feature, const Shape& shape);
  void AddPath(Path path, std::span<const Coordinate> points);
  engine::Vertex VertexOf(const Coordinate& point) const;
  engine::Vertex VertexAt(std::size_t vertex) const;
  Place PlaceOf(const Path& path, std::size_t vertex) const;
  double Length(std::size_t first, std::size_t last) const;

  std::size_t MostNodes() const;
  void PlaceJunctionFeatures(NodeIndex& nodes);
  std::vector<Node*> PlaceVertices(NodeIndex& nodes) const;
  void CutIntoEdges(const Path& path, std::span<Node* const> node_of_vertex);
  engine::JunctionId JunctionAt(Node& node, std::size_t vertex);
  void AddEdge(const engine::Edge& edge, std::size_t first, std::size_t last);
  void LogLoneJunctions(std::size_t feature_junctions);

  Settings settings_;
  BuildLog& log_;
  std::vector<Path> paths_;
  std::vector<engine::Point> vertices_;
  std::vector<double> heights_;
  std::vector<PointFeature> points_;
  std::int32_t system_junctions_ = 0;
  engine::GraphData graph_;
};

}  // namespace trellion
