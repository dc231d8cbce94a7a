/*
 * Builds random networks, dissolves them and checks that the cheapest ways cost the same before
 * and after. RandomTown draws the roads and writes lines, junction points and banned turns. The
 * change log then gives, for a spot on each input line, the matching spot on the dissolved line.
 * Oracle searches both networks on its own, working from their elements, and the two tables of
 * costs are compared pair by pair.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "host/api/turn_description.h"
#include "tests/src/dissolve/dissolved_town.h"

namespace trellion {
namespace {

// Stands both for a closed edge and for a place that cannot be reached.
constexpr double kNoWay = std::numeric_limits<double>::infinity();

/// The cost has no units, so only streets of equal speed merge and the answers must agree exactly.
constexpr std::string_view kTemplate = R"xml(
<NetworkDataset name="Roads">
  <Sources>
    <EdgeSource name="Lines" fromElevationField="FromLevel" toElevationField="ToLevel"/>
    <JunctionSource name="Gates" connectivity="Override"/>
    <TurnSource name="Turns"/>
  </Sources>
  <Attributes>
    <Attribute name="Cost" usage="Cost">
      <Evaluator source="Lines" direction="FromTo" expression="[There]"/>
      <Evaluator source="Lines" direction="ToFrom" expression="[Back]"/>
    </Attribute>
    <Attribute name="Oneway" usage="Restriction">
      <Evaluator source="Lines" direction="FromTo" expression='[Oneway] = "TF"'/>
      <Evaluator source="Lines" direction="ToFrom" expression='[Oneway] = "FT"'/>
    </Attribute>
  </Attributes>
  <Directions><Source name="Lines" streetNameField="Name"/></Directions>
</NetworkDataset>)xml";

// The position is a share of the whole line from 0 to 1, not of the edge that lies there.
struct Place {
  ObjectId line;
  double position;
};

/// Cheapest ways without U-turns, found from a network's elements alone. Every turn is a banned one.
class Oracle {
 public:
  explicit Oracle(INetworkDataset& network) : source_(network.Definition().FindSource(u"Lines")->id) {
    Must(network.OpenQuery(&elements_));
    for (ElementId id = 1; id <= elements_->ElementCount(ElementType::Turn); ++id) {
      TurnElement turn;
      Must(elements_->QueryTurn(id, &turn));
      // A ban is kept as a pair of directed edges, so the same junction can still be passed in
      // other ways.
      banned_.emplace(ArcOf(turn.edges.at(0)), ArcOf(turn.edges.at(1)));
    }
  }

  // A target counts from both sides of its edge, and the cheaper one wins.
  std::vector<double> CostsFrom(Place origin, const std::vector<Place>& targets) {
    const std::map<int, double> entered = Search(origin);
    std::vector<double> costs;
    for (const Place& target : targets) {
      double& best = costs.emplace_back(kNoWay);
      for (const EdgeElement& edge : EdgesAt(target)) {
        const double share = ShareOf(edge, target);
        if (const auto found = entered.find(ArcOf(edge)); found != entered.end())
          best = std::min(best, found->second + share * Cost(edge));
        // A target further on along the origin's own edge is reached without leaving it. From 0.25
        // to 0.75 on an edge that costs 100, this gives 0.5 * 100 = 50. Seen from the other
        // direction the target lies behind, and this way is not taken.
        if (edge.id == EdgesAt(origin).front().id && share > ShareOf(edge, origin))
          best = std::min(best, (share - ShareOf(edge, origin)) * Cost(edge));
      }
    }
    return costs;
  }

 private:
  // The sign holds the direction. This works because element IDs start at 1, so no edge has the
  // same number both ways.
  static int ArcOf(const EdgeElement& edge) { return edge.direction == EdgeDirection::Along ? edge.id : -edge.id; }
  // The share is counted in the direction of travel. On an edge from 1 to 0.5, position 0.9 gives
  // (0.9 - 1) / (0.5 - 1) = 0.2.
  static double ShareOf(const EdgeElement& edge, Place place) {
    return (place.position - edge.from_position) / (edge.to_position - edge.from_position);
  }

  EdgeElement EdgeOf(int arc) {
    EdgeElement edge;
    Must(elements_->QueryEdge(std::abs(arc), arc > 0 ? EdgeDirection::Along : EdgeDirection::Against, &edge));
    return edge;
  }

  std::vector<EdgeElement> EdgesAt(Place place) {
    EdgeElement edge;
    Must(elements_->FindEdge(source_, place.line, place.position, &edge));
    // The pair covers both directions only if FindEdge returns the edge along its line, since the
    // second entry is the one against it.
    return {edge, EdgeOf(-edge.id)};
  }

  double Cost(const EdgeElement& edge) {
    Variant cost;
    Variant closed;
    // The indices 0 and 1 follow the order of the attributes in kTemplate. A missing cost counts
    // as 0.
    Must(elements_->AttributeValue(edge, 0, &cost));
    Must(elements_->AttributeValue(edge, 1, &closed));
    return closed == true ? kNoWay : cost.ToDouble().value_or(0);
  }

  /// The cost at which each arc is first entered.
  std::map<int, double> Search(Place origin) {
    // Dijkstra's search over directed edges instead of junctions, because a banned turn depends on
    // the edge one comes from. The origin's edge starts with the part still ahead, in both
    // directions, and is not marked as entered, so a way round a loop may come back to it.
    std::map<int, double> entered;
    std::priority_queue<std::pair<double, int>, std::vector<std::pair<double, int>>, std::greater<>> left;
    for (const EdgeElement& edge : EdgesAt(origin)) left.emplace((1 - ShareOf(edge, origin)) * Cost(edge), ArcOf(edge));
    // Once the cheapest entry left is infinite, nothing else can be reached.
    while (!left.empty() && left.top().first < kNoWay) {
      const auto [cost, arc] = left.top();
      left.pop();
      const EdgeElement edge = EdgeOf(arc);
      std::vector<EdgeElement> onward;
      Must(elements_->QueryAdjacentEdges(edge.to_junction, &edge, &onward));
      // The price of entering an edge is the cost up to the end of the previous one. Entries leave
      // the queue cheapest first, so the first entry is the best and later ones are ignored.
      for (const EdgeElement& next : onward) {
        if (!banned_.contains({arc, ArcOf(next)}) && entered.emplace(ArcOf(next), cost).second)
          left.emplace(cost + Cost(next), ArcOf(next));
      }
    }
    return entered;
  }

  std::int32_t source_;
  ComPtr<INetworkQuery> elements_;
  std::set<std::pair<int, int>> banned_;
};

/// Roads that wander over a small lattice, so that they cross, touch, double back and close on themselves. Each is cut
/// into lines that are drawn either way.
class RandomTown : public DissolvedTown {
 public:
  // The seed drives all the draws, so adding or moving one changes what the later draws give.
  // Seven roads of eight pieces make 56 lines, and the shuffle keeps their IDs from following the
  // roads. The turns come last, because they are picked from the edges of the finished network.
  explicit RandomTown(unsigned seed) : DissolvedTown("A---B"), random_(seed) {
    for (int road = 0; road < 7; ++road) AddRoad(road);
    std::ranges::shuffle(lines, random_);
    Definition() = DefinitionFrom(kTemplate);
    WriteLinesWithGaps();
    WriteFeatures({{PointShape(Anywhere())}, {PointShape(Anywhere())}}, u"Gates");
    BanSomeTurns();
  }

  std::vector<Feature> lines;

 private:
  static constexpr int kSide = 7;

  int Below(int limit) { return static_cast<int>(random_() % static_cast<unsigned>(limit)); }
  bool OneIn(int odds) { return Below(odds) == 0; }
  Coordinate Anywhere() { return {100.0 * Below(kSide), 100.0 * Below(kSide)}; }

  // Draws again until the place is one of the neighbours, diagonals included. Even a corner of the
  // lattice has three, so the loop can end.
  Coordinate StepFrom(const Coordinate& here) {
    while (true) {
      const Coordinate there = Anywhere();
      if (there != here && std::abs(there.x - here.x) <= 100 && std::abs(there.y - here.y) <= 100) return there;
    }
  }

  void AddRoad(int number) {
    Coordinate here = Anywhere();
    const bool oneway = OneIn(3);
    // Travel in the road's direction may cost twice as much as travel back, to show up costs that
    // were swapped.
    const double uphill = OneIn(2) ? 2 : 1;
    int level = 0;
    for (int piece = 0; piece < 8; ++piece) {
      Shape shape = LineShape({here});
      for (int steps = OneIn(4) ? 2 + Below(4) : 1; steps > 0; --steps) shape.points.push_back(here = StepFrom(here));
      // The braces are evaluated from left to right, so the second point is a step from the new
      // place, and the road goes on from there.
      if (OneIn(25)) shape.AddPart(std::vector{here = Anywhere(), here = StepFrom(here)});

      // A tripled cost now and then makes a line that differs from its neighbours in cost per
      // length.
      const double meters = LengthOf(shape) * (OneIn(12) ? 3 : 1);
      // The level at the end of one piece is also the level at the start of the next, so a road
      // stays connected to itself.
      const int start_level = std::exchange(level, OneIn(10) ? 1 : 0);
      const bool back = OneIn(2);
      // A line drawn backwards swaps its fields so that the road itself stays the same. For 100
      // metres with uphill 2, a forward line has There 200 and Back 100, a reversed one There 100
      // and Back 200. The one-way mark changes from FT to TF in the same way.
      lines.push_back({back ? Reversed(shape) : shape,
                       {{u"Name", ToString(number % 4)},
                        {u"Oneway", !oneway ? u"" : (back ? u"TF" : u"FT")},
                        {back ? u"Back" : u"There", meters * uphill},
                        {back ? u"There" : u"Back", meters},
                        {back ? u"ToLevel" : u"FromLevel", start_level},
                        {back ? u"FromLevel" : u"ToLevel", level}}});
    }
  }

  /// The scratch copy numbers the edges afresh, so the input's object IDs have gaps that it must not close.
  void WriteLinesWithGaps() {
    std::vector<Feature> written;
    std::vector<ObjectId> gaps;
    for (const Feature& line : lines) {
      // About a third of the lines are written twice, and the first copy is deleted later. If that
      // happens to the first line, rows 1 and 2 hold it, row 1 goes and the line keeps ID 2.
      if (OneIn(3)) {
        written.push_back(line);
        gaps.push_back(static_cast<ObjectId>(written.size()));
      }
      written.push_back(line);
    }
    WriteFeatures(written, u"Lines");

    ComPtr<ITable> table;
    EditSession edits;
    Must(Sources().OpenTable(u"Lines", &table));
    Must(edits.Start(*table));
    Must(table->DeleteRows({.object_ids = gaps}));
    Must(edits.Save());
  }

  /// A line that is one edge is also named by its very ends.
  double PositionOn(const EdgeElement& edge) {
    // On a closed line the two ends are one junction, so an end position would not say which end
    // is meant; such a line gets the inner position.
    const bool is_whole =
        std::abs(edge.to_position - edge.from_position) == 1 && edge.from_junction != edge.to_junction;
    return is_whole ? Below(3) / 2.0 : std::lerp(edge.from_position, edge.to_position, 0.4);
  }

  void BanSomeTurns() {
    ComPtr<INetworkQuery> elements;
    ComPtr<IFeatureClass> turns;
    ComPtr<IInsertCursor> cursor;
    Must(Network().OpenQuery(&elements));
    Must(Network().OpenSource(u"Turns", &turns));
    const std::int32_t line_class = Network().Definition().FindSource(u"Lines")->class_id;
    Must(turns->OpenInsertCursor(&cursor));

    for (int count = 0; count < 12; ++count) {
      EdgeElement first;
      std::vector<EdgeElement> onward;
      const bool along = OneIn(2);
      Must(elements->QueryEdge(1 + Below(elements->ElementCount(ElementType::Edge)),
                               along ? EdgeDirection::Along : EdgeDirection::Against, &first));
      Must(elements->QueryAdjacentEdges(first.to_junction, &first, &onward));
      // A dead end has no turn to ban, so there can be fewer than twelve. The same turn may be
      // drawn twice.
      if (onward.empty()) continue;
      const EdgeElement& second = onward[random_() % onward.size()];
      const ComPtr<IRowBuffer> row = turns->CreateRowBuffer();
      const TurnEdges turn{
          along,
          {{line_class, first.object_id, PositionOn(first)}, {line_class, second.object_id, PositionOn(second)}}};
      Must(TurnDescription(turns->Fields()).Write(turn, *row));
      Must(cursor->Insert(*row));
    }
    Must(cursor->Flush());
  }

  std::mt19937 random_;
};

TEST(Dissolve, GivesTheSameCostsOnRandomNetworks) {
  // A spot well inside a line, because at an end it would also lie on the neighbouring lines.
  constexpr double kProbe = 0.3719;
  std::int32_t lines_saved = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    RandomTown town(seed);
    const ToolRun run = town.Dissolve();
    ASSERT_TRUE(run.Succeeded()) << run;

    std::vector<Place> before;
    std::vector<Place> after;
    std::set<ObjectId> originals;
    std::set<ObjectId> dissolved;
    Must(ForEachRow(*town.OutputTable(u"Lines_ChangeLog"), {}, [&](const IRow& row) {
      before.push_back({row.Integer(1).value(), kProbe});
      // The same spot on the new line: for a line that lies from 1 to 0.75 it is 1 - 0.25 * 0.3719
      // = 0.907025. `before` and `after` are filled together, so equal indices mean the same spot.
      after.push_back({row.Integer(2).value(), std::lerp(row.Number(3).value(), row.Number(4).value(), kProbe)});
      originals.insert(before.back().line);
      dissolved.insert(after.back().line);
      return S_OK;
    }));
    std::set<ObjectId> inputs;
    ComPtr<ITable> lines;
    Must(town.Sources().OpenTable(u"Lines", &lines));
    Must(ForEachRow(*lines, {}, [&](const IRow& row) {
      inputs.insert(row.Id());
      return S_OK;
    }));
    // The log must name each remaining input line once: the equal counts rule out doubles, and the
    // equal sets rule out lost or invented IDs.
    ASSERT_EQ(inputs.size(), town.lines.size());
    ASSERT_EQ(before.size(), town.lines.size());
    ASSERT_EQ(originals, inputs);
    lines_saved += static_cast<std::int32_t>(originals.size() - dissolved.size());

    Oracle input(town.Network());
    Oracle output(*town.BuildOutput());
    for (std::size_t from = 0; from < before.size(); ++from) {
      const std::vector<double> expected = input.CostsFrom(before[from], before);
      const std::vector<double> costs = output.CostsFrom(after[from], after);
      for (std::size_t to = 0; to < before.size(); ++to) {
        // The plain comparison is needed for places that neither network reaches, as infinity
        // minus infinity is not a number and would fail the tolerance check. The way from a place
        // to itself is not compared.
        ASSERT_TRUE(from == to || costs[to] == expected[to] || std::abs(costs[to] - expected[to]) < 1e-6)
            << before[from].line << " to " << before[to].line << ": " << costs[to] << ", not " << expected[to];
      }
    }
  }
  // A tool that merged nothing would give equal costs as well, so the 30 towns together must lose
  // more than 100 of their 1680 lines.
  EXPECT_GT(lines_saved, 100);
}

}  // namespace
}  // namespace trellion
