#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/graph/graph.h"
#include "engine/graph/graph_writer.h"

namespace trellion::engine {

/// A path for a graph file, which is removed afterwards.
struct GraphFile {
  ~GraphFile() { std::filesystem::remove(path); }

  std::string path = std::filesystem::temp_directory_path() / ("trellion-" + std::to_string(getpid()) + ".graph");
};

inline std::shared_ptr<const Graph> Stored(const GraphData& data) {
  const GraphFile file;
  WriteGraph(data, file.path);
  return Graph::Open(file.path);
}

/// Its feature is that of source 0 with the junction's number in the data.
inline void AddJunction(GraphData& data, Point point) {
  data.junctions.push_back({{0, static_cast<std::int32_t>(data.junctions.size())}, {point}});
}

/// Its feature is that of source 1 with the edge's number.
inline void AddEdge(GraphData& data, std::size_t from, std::size_t to, const std::vector<Point>& bends = {}) {
  data.edges.push_back(
      {{1, static_cast<std::int32_t>(data.edges.size())}, static_cast<JunctionId>(from), static_cast<JunctionId>(to)});
  data.vertices.push_back(data.junctions[from].point);
  data.vertices.insert(data.vertices.end(), bends.begin(), bends.end());
  data.vertices.push_back(data.junctions[to].point);
  data.first_vertex.push_back(static_cast<std::uint32_t>(data.vertices.size()));
}

}  // namespace trellion::engine
