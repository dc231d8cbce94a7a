/*
 * Finds where lines and junction features meet and cuts the lines into the edges of a graph. The
 * two `Add` methods only check and collect shapes, and `Connect` does the rest once all are there.
 * It places the junction features, then the vertices of all paths, and only then cuts, because any
 * path may turn a vertex of an earlier one into a cut. Vertices that meet share a `Node`, and a
 * junction is made for a node when an edge first needs it.
 */
#include "host/network/builder/connectivity.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace trellion {

void Connectivity::Add(const Line& line, const Shape& shape) {
  if (!IsUsable(line.feature, shape)) return;

  const std::size_t first_path = paths_.size();
  for (std::size_t part = 0; part < shape.PartCount(); ++part) {
    Path path{line};
    // The line's levels belong to its two outer ends, so inner ends of a line in several parts
    // have none.
    if (part > 0) path.from_level = kNoLevel;
    if (part + 1 < shape.PartCount()) path.to_level = kNoLevel;
    AddPath(path, shape.Part(part));
  }

  // The span is taken after the last `AddPath`, since growing `paths_` may move its elements.
  const std::span<Path> paths = std::span(paths_).subspan(first_path);
  if (paths.empty()) log_.Add(line.feature, u"The line has no length, so it is left out.");
  if (paths.size() < 2) return;

  double whole = 0;
  for (const Path& path : paths) whole += Length(path.first, path.last);
  double covered = 0;
  for (std::size_t i = 1; i < paths.size() && whole > 0; ++i) {
    covered += Length(paths[i - 1].first, paths[i - 1].last);
    // Positions are shares of the whole line: parts of length 30 and 10 meet at 0.75. If the whole
    // length is 0, the loop does not run, which avoids dividing by it.
    paths[i - 1].to_position = paths[i].from_position = covered / whole;
  }
}

void Connectivity::Add(const JunctionFeature& junction, const Shape& shape) {
  if (!IsUsable(junction.feature, shape)) return;
  points_.push_back({junction, VertexOf(shape.points.front())});
  // The height replaces a level read from a field.
  if (settings_.levels_from_z) points_.back().level = points_.back().vertex.z;
}

engine::GraphData Connectivity::Connect() && {
  graph_.geographic = settings_.geographic;
  graph_.edges.reserve(paths_.size());
  graph_.vertices.reserve(vertices_.size());

  NodeIndex nodes(MostNodes(), settings_.tolerance);
  PlaceJunctionFeatures(nodes);
  // Junctions below this number come from features. Those added later are system junctions.
  const std::size_t feature_junctions = graph_.junctions.size();
  const std::vector<Node*> node_of_vertex = PlaceVertices(nodes);
  for (const Path& path : paths_) CutIntoEdges(path, node_of_vertex);
  LogLoneJunctions(feature_junctions);
  return std::move(graph_);
}

bool Connectivity::IsUsable(engine::FeatureRef feature, const Shape& shape) {
  // One bad coordinate leaves out the whole shape. A bad z counts only where levels come from z,
  // as `VertexOf` gives 0 otherwise.
  const bool usable = !shape.IsEmpty() && std::ranges::all_of(shape.points, [&](const Coordinate& point) {
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(VertexOf(point).z);
  });
  if (!usable) log_.Add(feature, u"The shape is empty or has a coordinate that is not a number, so it is left out.");
  return usable;
}

// A vertex that repeats its neighbour is dropped: it would count as the line meeting itself.
void Connectivity::AddPath(Path path, std::span<const Coordinate> points) {
  if (points.size() < 2) return;
  const auto same = [&](const engine::Vertex& a, const engine::Vertex& b) {
    return Coincide(a, b, settings_.tolerance) && SameLevel(a.z, b.z);
  };
  const auto keep = [&](const engine::Vertex& vertex) {
    vertices_.push_back(vertex);
    if (settings_.levels_from_z) heights_.push_back(vertex.z);
  };

  // Points at the tail that coincide with the end are removed first and the end is added last, so
  // the path ends exactly on the line's last point. If nothing is left, the whole line lies at one
  // place.
  const engine::Vertex start = VertexOf(points.front());
  const engine::Vertex end = VertexOf(points.back());
  while (!points.empty() && same(VertexOf(points.back()), end)) points = points.first(points.size() - 1);
  // A line without length is still of use when it joins two levels, as a lift does.
  if (points.empty() && SameLevel(path.from_level, path.to_level)) return;

  path.first = vertices_.size();
  keep(start);
  for (const Coordinate& point : points) {
    // The comparison is with the last vertex kept, not the previous point. With a tolerance of
    // 0.001 and x at 0, 0.0007 and 0.0014, the second is dropped and the third kept, so small
    // steps cannot add up unseen.
    if (!same(VertexOf(point), VertexAt(vertices_.size() - 1))) keep(VertexOf(point));
  }
  path.last = vertices_.size();
  // Start and end are both kept even if they coincide, so `first < last` holds for each path.
  keep(end);
  paths_.push_back(path);
}

engine::Vertex Connectivity::VertexOf(const Coordinate& point) const {
  return {{point.x, point.y}, settings_.levels_from_z ? point.z : 0};
}

engine::Vertex Connectivity::VertexAt(std::size_t vertex) const {
  return {vertices_[vertex], settings_.levels_from_z ? heights_[vertex] : 0};
}

Place Connectivity::PlaceOf(const Path& path, std::size_t vertex) const {
  // Inner vertices have no level unless it comes from z, which then also overrides the levels of
  // the ends.
  Place place{vertices_[vertex], kNoLevel, path.group};
  if (vertex == path.first) place.level = path.from_level;
  if (vertex == path.last) place.level = path.to_level;
  if (settings_.levels_from_z) place.level = heights_[vertex];
  return place;
}

/// In any unit, since only shares of it are used.
double Connectivity::Length(std::size_t first, std::size_t last) const {
  double length = 0;
  for (std::size_t vertex = first; vertex < last; ++vertex) {
    const engine::Point from = vertices_[vertex];
    const engine::Point to = vertices_[vertex + 1];
    // A degree of longitude shrinks towards the poles: at latitude 60 the factor is 0.5, so 2
    // degrees east count as 1 degree north.
    const double x_scale = settings_.geographic ? std::cos((from.y + to.y) / 2 * std::numbers::pi / 180) : 1;
    length += std::hypot((to.x - from.x) * x_scale, to.y - from.y);
  }
  return length;
}

// An upper bound that must keep up with `PlaceJunctionFeatures` and `PlaceVertices`, where nodes
// are added.
std::size_t Connectivity::MostNodes() const {
  std::size_t most = 0;
  for (const PointFeature& point : points_) most += point.groups.size();
  for (const Path& path : paths_) most += path.policy == EdgeConnectivity::AnyVertex ? path.last - path.first + 1 : 2;
  return most;
}

void Connectivity::PlaceJunctionFeatures(NodeIndex& nodes) {
  for (const PointFeature& point : points_) {
    bool placed = false;
    for (const std::int32_t group : point.groups) {
      const Place place{point.vertex, point.level, group};
      if (nodes.Find(place)) continue;
      // There is one node for each group, all with the same junction, which is how a junction
      // feature links groups. The ID is the index that the junction gets below, once a group has
      // found a free place.
      nodes.Add(place) = {.place = place,
                          .junction = static_cast<engine::JunctionId>(graph_.junctions.size()),
                          .is_cut = true,
                          .overrides = point.policy == JunctionConnectivity::Override};
      placed = true;
    }
    if (placed) {
      graph_.junctions.push_back({point.feature, point.vertex});
    } else {
      log_.Add(point.feature, u"Another junction feature lies at the same place, so this one is left out.");
    }
  }
}

/// Null for a vertex that cannot connect.
std::vector<Node*> Connectivity::PlaceVertices(NodeIndex& nodes) const {
  std::vector<Node*> node_of_vertex(vertices_.size());
  for (const Path& path : paths_) {
    for (std::size_t vertex = path.first; vertex <= path.last; ++vertex) {
      const bool is_end = vertex == path.first || vertex == path.last;
      if (is_end || path.policy == EdgeConnectivity::AnyVertex) {
        const Place place = PlaceOf(path, vertex);
        Node* met = nodes.Find(place);
        node_of_vertex[vertex] = met ? met : &nodes.Add(place);
        // An inner vertex starts as a node without a cut. The next vertex to arrive there marks
        // the shared node, which cuts both lines, even when both vertices belong to one line.
        if (met || is_end) node_of_vertex[vertex]->is_cut = true;
      } else if (!points_.empty()) {
        Node* met = nodes.Find(PlaceOf(path, vertex));
        // A line that connects at its ends only is cut inside just by a junction feature that
        // overrides this. Other nodes are ignored here.
        if (met && met->overrides) node_of_vertex[vertex] = met;
      }
    }
  }
  return node_of_vertex;
}

void Connectivity::CutIntoEdges(const Path& path, std::span<Node* const> node_of_vertex) {
  const double length = Length(path.first, path.last);
  const double extent = path.to_position - path.from_position;
  double position = path.from_position;
  std::size_t start = path.first;
  for (std::size_t end = start + 1; end <= path.last; ++end) {
    // The last vertex of a path is an end and so always a cut, which means that the loop closes
    // the final edge.
    if (!node_of_vertex[end] || !node_of_vertex[end]->is_cut) continue;

    engine::Edge edge{.feature = path.feature, .from_position = position, .to_position = path.to_position};
    edge.from = JunctionAt(*node_of_vertex[start], start);
    edge.to = JunctionAt(*node_of_vertex[end], end);
    if (end < path.last) {
      const double share = length > 0 ? Length(start, end) / length : 0;
      // On a path from 0 to 1 of length 40, a cut after 10 gives 0.25, where the next edge starts.
      // The final edge keeps the path's own end, so rounding leaves no gap there.
      edge.to_position = position = std::min(position + extent * share, path.to_position);
    }
    // `start` moves on to this cut while its old value is passed as the edge's first vertex.
    AddEdge(edge, std::exchange(start, end), end);
  }
}

engine::JunctionId Connectivity::JunctionAt(Node& node, std::size_t vertex) {
  if (!node.junction) {
    node.junction = static_cast<engine::JunctionId>(graph_.junctions.size());
    // The junction lies at the vertex that first asked for it; other lines are drawn to it in
    // `AddEdge`. `WriteSystemJunctions` later inserts rows under these IDs.
    graph_.junctions.push_back({{settings_.system_junction_source, ++system_junctions_}, VertexAt(vertex)});
  }
  return *node.junction;
}

// The ends are moved onto their junctions, so that a route's shape has no gaps.
void Connectivity::AddEdge(const engine::Edge& edge, std::size_t first, std::size_t last) {
  const auto add = [&](const engine::Vertex& vertex) {
    graph_.vertices.push_back(vertex);
    if (settings_.levels_from_z) graph_.heights.push_back(vertex.z);
  };
  add(graph_.junctions[Index(edge.from)].point);
  for (std::size_t vertex = first + 1; vertex < last; ++vertex) add(VertexAt(vertex));
  add(graph_.junctions[Index(edge.to)].point);
  // Records where the vertices of the next edge begin, so it has to follow the last vertex of this
  // one.
  graph_.first_vertex.push_back(static_cast<std::uint32_t>(graph_.vertices.size()));
  graph_.edges.push_back(edge);
}

void Connectivity::LogLoneJunctions(std::size_t feature_junctions) {
  std::vector<bool> touched(graph_.junctions.size());
  for (const engine::Edge& edge : graph_.edges) touched[Index(edge.from)] = touched[Index(edge.to)] = true;
  // System junctions need no check, since they are made only for the end of an edge.
  for (std::size_t junction = 0; junction < feature_junctions; ++junction) {
    if (!touched[junction]) log_.Add(graph_.junctions[junction].feature, u"The junction connects to no edge.");
  }
}

}  // namespace trellion
