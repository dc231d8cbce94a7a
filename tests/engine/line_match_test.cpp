/*
 * Checks that matching a drawn line to the graph keeps a real turn onto a very short edge but
 * drops a slight overshoot past a junction.
 */
#include "engine/graph/line_match.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/engine/test_graphs.h"

namespace trellion::engine {
namespace {

TEST(LineMatch, TellsATurnOntoATinyEdgeFromALineThatOvershootsAJunction) {
  GraphData data;
  for (const Point point : {Point{0, 0}, {100, 0}, {100, 0.02}, {200, 0}}) AddJunction(data, point);
  AddEdge(data, 0, 1);
  AddEdge(data, 1, 2);
  AddEdge(data, 1, 3);
  const auto graph = Stored(data);
  const Arc street = Along(EdgeId{0}), tiny = Along(EdgeId{1});

  // The same 0.005 decides differently: on the tiny edge it is a quarter of the length and gives a
  // run of its own, while past the junction on the edge of 100 it gives none.
  const std::vector<std::pair<std::vector<Point>, std::vector<Arc>>> cases = {
      {{{50, 0}, {100, 0}, {100, 0.005}}, {street, tiny}},
      {{{100, 0.005}, {100, 0}, {50, 0}}, {Reverse(tiny), Reverse(street)}},
      {{{100, 0.005}, {100, 0}, {100, 0.005}}, {Reverse(tiny), tiny}},
      {{{50, 0}, {100.005, 0}}, {street}},
  };
  for (const auto& [line, expected] : cases) {
    std::vector<Arc> arcs;
    for (const LineMatch::Run& run : MatchLine(*graph, SpatialQueries(*graph), line, 5).runs) arcs.push_back(run.arc);
    EXPECT_EQ(arcs, expected);
  }
}

}  // namespace
}  // namespace trellion::engine
