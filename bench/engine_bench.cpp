// Times the graph and the search on a grid of a million streets.

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/graph/spatial_queries.h"
#include "engine/search/matrix.h"
#include "tests/engine/test_graphs.h"

namespace trellion::engine {
namespace {

// Builds a square street grid in memory, writes it to a graph file, opens that file and prints how
// long each stage and several searches take. The stages share state and run in a fixed order: the
// opened graph serves all later work, and the located points feed the matrix and the reach.
constexpr std::size_t kSide = 708;
constexpr double kBlock = 100;

template <typename Step>
void Time(const char* what, const Step& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  std::printf("%-32s %8.3f s\n", what, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

GraphData Grid(std::mt19937& random) {
  GraphData data;
  for (std::size_t row = 0; row < kSide; ++row) {
    for (std::size_t column = 0; column < kSide; ++column)
      AddJunction(data, {kBlock * static_cast<double>(column), kBlock * static_cast<double>(row)});
  }
  std::vector<double>& minutes = data.attributes.emplace_back().arcs;
  for (std::size_t road = 0; road < 2 * kSide; ++road) {
    // Junctions were added row by row, so the first 708 roads are rows with step 1 and the rest
    // columns with step 708. Road 709 starts at junction 1 and goes on to 709, then 1417.
    const std::size_t first = road < kSide ? road * kSide : road - kSide;
    const std::size_t step = road < kSide ? 1 : kSide;
    for (std::size_t i = 1; i < kSide; ++i) AddEdge(data, first + (i - 1) * step, first + i * step);
    // Only the newly added arcs, two per edge, take the drawn value, so a whole road shares one
    // travel time in both directions.
    minutes.resize(2 * data.edges.size(), std::uniform_real_distribution(0.06, 0.3)(random));
  }
  return data;
}

void Measure() {
  std::mt19937 random(1);
  const GraphData data = Grid(random);
  const GraphFile file;
  std::shared_ptr<const Graph> graph;
  Time("write", [&] { WriteGraph(data, file.path); });
  Time("open", [&] { graph = Graph::Open(file.path); });

  std::vector<Location> places;
  Time("locate 100,000 points", [&] {
    const SpatialQueries queries(*graph);
    std::uniform_real_distribution coordinate(0.0, kBlock * (kSide - 1));
    while (places.size() < 100'000) {
      const EdgeHit hit = queries.NearestEdge({{coordinate(random), coordinate(random)}}).value();
      places.push_back(Location::On(hit.edge, hit.fraction));
    }
  });

  TravelRules rules;
  rules.costs = {graph->Attribute(0)};
  const CostModel model(*graph, rules);
  Time("corner to corner", [&] {
    const SearchSpace space(model);
    // The last edge added ends at junction 501,263, diagonally opposite junction 0, where the
    // first edge starts.
    const Location far = Location::On(static_cast<EdgeId>(graph->EdgeCount() - 1), 1);
    Search(space).FindTrips(Location::On(EdgeId{0}, 0), Targets(space, std::vector{far}), {}, Paths::Trace);
  });
  Time("200 by 200 matrix", [&] { TabulateTravel(SearchSpace(model), std::span(places).first(200)); });
  Time("reach of 30 minutes", [&] {
    const SearchSpace space(model);
    Search(space).FindReach(places[0], 30);
  });
}

}  // namespace
}  // namespace trellion::engine

int main() { trellion::engine::Measure(); }
