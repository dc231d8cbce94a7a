/*
 * Tests the graph from file to query: lookups by feature and neighbour, shapes with heights,
 * nearest-element searches, and the refusal of bad data. The first four tests pass their data
 * through Stored, which writes a file and opens it again, so writer and reader are checked
 * together. The last two handle the file themselves, to see what a failed write leaves behind and
 * what damaged bytes do.
 */
#include "engine/graph/graph.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/graph/edge_shape.h"
#include "engine/graph/spatial_queries.h"
#include "engine/search/search.h"
#include "tests/engine/test_graphs.h"

namespace trellion::engine {
namespace {

using testing::ElementsAre;

//   +---1---2     Edges 1 and 0 are the two parts of one feature, and make a turn.
//   |
//   0
GraphData Hook() {
  GraphData data;
  for (const Point point : {Point{0, 0}, Point{30, 10}, Point{40, 10}}) AddJunction(data, point);
  AddEdge(data, 1, 2);
  AddEdge(data, 0, 1, {{0, 10}});
  // Edge 1 is 40 long and edge 0 is 10, so the shared feature is split at 40 / 50 = 0.8. A
  // position of 0.9 therefore lies on edge 0.
  data.edges[0].feature = data.edges[1].feature = {1, 7};
  data.edges[0].from_position = data.edges[1].to_position = 0.8;
  data.heights = {8, 8, 0, 2, 8};
  data.turns = {{{2, 5}, {Along(EdgeId{1}), Along(EdgeId{0})}}};
  data.attributes = {{"Minutes", {1, 2, 3, 4}, {10, 11, 12}, {6}}};
  return data;
}

TEST(Graph, FindsElementsByFeatureAndByNeighbour) {
  const auto graph = Stored(Hook());
  const JunctionId middle = graph->FindJunction({0, 1}).value();
  const AttributeValues& minutes = graph->Attribute(graph->FindAttribute("Minutes").value());

  EXPECT_THAT(std::vector(graph->EdgesOf({1, 7}).begin(), graph->EdgesOf({1, 7}).end()),
              ElementsAre(EdgeId{1}, EdgeId{0}));
  EXPECT_EQ(graph->FindEdge({1, 7}, 0.9), EdgeId{0});
  EXPECT_EQ(graph->FindEdge({1, 8}, 0.9), std::nullopt);
  EXPECT_EQ(graph->EdgeAt(EdgeId{1}).to, middle);
  EXPECT_EQ(graph->LinksFrom(middle).size(), 2U);
  EXPECT_THAT(graph->TurnsAt(middle), ElementsAre(graph->FindTurn({2, 5}).value()));
  EXPECT_EQ(minutes.Of(Against(EdgeId{1})), 4);
  for (const int junction : {0, 1, 2}) EXPECT_EQ(minutes.Of(graph->FindJunction({0, junction}).value()), 10 + junction);
}

TEST(Graph, CutsShapesAndProjectsOntoThem) {
  const auto graph = Stored(Hook());
  std::vector<Vertex> line;
  // Cuts from 25 back to 5 on an edge of length 40. The point (15, 10) is halfway between heights
  // 2 and 8, hence 5, and (0, 5) is halfway between 0 and 2, hence 1.
  AppendEdgeShape(*graph, EdgeId{1}, 0.625, 0.125, line);
  EXPECT_THAT(line, ElementsAre(Vertex{{15, 10}, 5}, Vertex{{0, 10}, 2}, Vertex{{0, 5}, 1}));

  const SpatialQueries queries(*graph);
  const EdgeHit hit = queries.NearestEdge({{15, 13}}).value();
  EXPECT_EQ(hit.fraction, 0.625);
  EXPECT_EQ(hit.side, Side::Left);
  EXPECT_EQ(queries.NearestEdge({{1, 3}})->side, Side::Right);
  EXPECT_FALSE(queries.NearestEdge({{15, 13}, 2.9}));
  // The edge passes 3 away in the plane at height 8, which is 4 below the probe's 12, so the
  // distance is 5.
  EXPECT_EQ(queries.NearestEdge({{35, 13}, 100, 12})->distance, 5);
}

TEST(Graph, MeasuresDegreesOnTheGround) {
  GraphData data;
  data.geographic = true;
  for (const Point point : {Point{10.0015, 60}, Point{10, 60.001}}) AddJunction(data, point);
  const auto graph = Stored(data);
  // In plain degrees the second junction is nearer, 0.001 against 0.0015. At latitude 60 a degree
  // of longitude is half as long as one of latitude, so the first is about 83 metres away and the
  // second about 111.
  const JunctionHit hit = SpatialQueries(*graph).NearestJunction({{10, 60}}).value();
  EXPECT_EQ(hit.junction, graph->FindJunction({0, 0}));
  EXPECT_NEAR(hit.distance, 83.4, 0.1);
}

TEST(Graph, IndexAgreesWithAScan) {
  std::mt19937 random(1);
  const auto near = [&](Point point, double range) {
    std::uniform_real_distribution offset(-range, range);
    return Point{point.x + offset(random), point.y + offset(random)};
  };
  // At 5,500,000 a float moves in steps of 0.5, so an index that rounded its boxes inward would
  // lose hits that the scan finds.
  constexpr Point kCentre{500'000, 5'500'000};
  GraphData data;
  for (std::size_t i = 0; i < 700; ++i) {
    AddJunction(data, near(kCentre, 100));
    AddJunction(data, near(data.junctions.back().point, 5));
    AddEdge(data, 2 * i, 2 * i + 1, {near(data.junctions.back().point, 5)});
  }
  const auto graph = Stored(data);
  const SpatialQueries queries(*graph);

  for (int round = 0; round < 50; ++round) {
    const Probe probe{near(kCentre, 120)};
    Box box;
    box.Include(probe.point);
    box.Include(near(probe.point, 40));
    double least = probe.radius;
    for (std::uint32_t edge = 0; edge < 700; edge += 3)
      least = std::min(least, queries.Project(probe, EdgeId{edge}).distance);
    const auto inside = std::ranges::count_if(data.junctions, [&](const Junction& junction) {
      const Point point = junction.point;
      return box.min_x <= point.x && point.x <= box.max_x && box.min_y <= point.y && point.y <= box.max_y;
    });
    EXPECT_EQ(queries.NearestEdge(probe, [](const EdgeHit& hit) { return Index(hit.edge) % 3 == 0; })->distance, least);
    EXPECT_EQ(std::ssize(queries.JunctionsIn(box)), inside);
  }
}

TEST(Graph, AFailedWriteKeepsTheOldFile) {
  const GraphFile file;
  WriteGraph({}, file.path);
  GraphData broken = Hook();
  // Against(EdgeId{0}) starts at junction 2, but the arc before it ends at junction 1, so the turn
  // is not continuous.
  broken.turns[0].arcs[1] = Against(EdgeId{0});
  EXPECT_THROW(WriteGraph(broken, file.path), GraphError);
  EXPECT_FALSE(SpatialQueries(*Graph::Open(file.path)).NearestEdge({}));
}

TEST(Graph, ADamagedFileIsRefusedOrHarmless) {
  const GraphFile file;
  WriteGraph(Hook(), file.path);
  std::ifstream stream(file.path, std::ios::binary);
  const std::string sound(std::istreambuf_iterator<char>(stream), {});
  const auto open = [&file](const std::string& bytes) {
    std::filesystem::remove(file.path);
    std::ofstream(file.path, std::ios::binary) << bytes;
    return Graph::Open(file.path);
  };

  for (std::size_t place = 0; place < sound.size(); ++place) {
    // No proper prefix may open, from the empty file up to one byte short.
    EXPECT_THROW(open(sound.substr(0, place)), GraphError);
    std::string damaged = sound;
    damaged[place] = static_cast<char>(~damaged[place]);
    // A flipped byte may go unnoticed, so opening is allowed to succeed. What counts is that the
    // queries then return or throw GraphError; any other exception fails the test.
    try {
      const auto graph = open(damaged);
      SpatialQueries(*graph).NearestEdge({{15, 13}});
      PointOnEdge(*graph, EdgeId{1}, 0.5);
      TravelRules rules;
      rules.costs = {graph->Attribute(0)};
      const CostModel model(*graph, rules);
      const SearchSpace space(model);
      Search(space).FindReach(Location::On(EdgeId{1}, 0.5), 100);
    } catch (const GraphError&) {
      continue;
    }
  }
}

}  // namespace
}  // namespace trellion::engine
