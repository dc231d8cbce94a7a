#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/object.h"
#include "tests/support/sample_tables.h"
#include "tests/support/town.h"

namespace trellion {

/// A town with a route layer called "Route", on which the tools are run as a user would.
class RouteTown : public Town {
 public:
  RouteTown()
      : Town(R"(
          A---B---C
          |       |
          D-------E

          X---Y )") {}

  /// Makes the restriction Oneway close one street both ways, and nothing else.
  void Close(const String& street) {
    const auto oneway = static_cast<std::size_t>(Definition().AttributeId(u"Oneway"));
    Definition().attributes[oneway].evaluators = {
        {u"Streets", EdgeDirection::Both, FieldEvaluator{u"[Name] = \"" + street + u"\"", {}}}};
  }

  void MakeRoute(StringArray settings = {}) {
    settings.insert(settings.end(), {u"network_data_source=" + NetworkPath(), u"layer_name=Route"});
    MustRun(u"MakeRouteAnalysisLayer", settings);
  }

  ToolRun OnRoute(StringView tool, StringArray arguments = {}, ITrackCancel* cancel = nullptr) {
    arguments.push_back(u"in_network_analysis_layer=Route");
    return Run(tool, arguments, cancel);
  }

  ToolRun Add(const String& table, StringArray arguments = {}, ITrackCancel* cancel = nullptr) {
    arguments.push_back(u"in_table=" + table);
    return OnRoute(u"AddLocations", arguments, cancel);
  }

  /// Solves, and gives the junctions of the last route, or else what went wrong.
  std::string SolvedPath() {
    const ToolRun run = OnRoute(u"Solve");
    return run.Succeeded() ? Junctions(Shapes(u"Route/Routes").back()) : testing::PrintToString(run);
  }

  /// A point `north` meters from a place.
  Shape Near(std::string_view place, double north, double share = 0.5) const {
    return PointShape({At(place, share).x, At(place, share).y + north});
  }

  std::string Column(StringView table, StringView field) { return ColumnText(*OpenTable(table), field); }

  /// Every value of the classes but their shapes, to tell whether a run changed any.
  std::string Rows(std::initializer_list<StringView> tables) {
    std::string rows;
    for (const StringView table : tables) {
      const ComPtr<ITable> opened = OpenTable(table);
      for (const FieldDef& field : opened->Fields())
        if (field.type != FieldType::Geometry)
          rows += ToUtf8(Concat(table, u".", field.name)) + ": " + ColumnText(*opened, field.name) + "\n";
    }
    return rows;
  }

  std::vector<double> Numbers(StringView table, StringView field) {
    return Collect(table, [&](const IRow& row) { return row.Number(row.Fields().Find(field)).value_or(-999); });
  }

  std::vector<Shape> Shapes(StringView table) {
    return Collect(table, [](const IRow& row) { return row.Geometry()->Coordinates(); });
  }

 private:
  template <class Read, class Value = std::invoke_result_t<Read, const IRow&>>
  std::vector<Value> Collect(StringView table, Read read) {
    std::vector<Value> values;
    Must(ForEachRow(*OpenTable(table), {}, [&](const IRow& row) {
      values.push_back(read(row));
      return S_OK;
    }));
    return values;
  }
};

/// Cancels once it has been asked so many times.
class CancelAfter final : public ComObject<ITrackCancel> {
 public:
  explicit CancelAfter(int questions) : left_(questions) {}

  bool Continue() override { return left_-- > 0; }
  void Cancel() override { left_ = 0; }
  ComPtr<IStepProgressor> Progressor() override { return nullptr; }

 private:
  std::atomic<int> left_;
};

MATCHER(Succeeds, "") { return arg.Succeeded(); }

MATCHER_P(FailsWith, code, "") {
  return arg.outcome == ToolOutcome::Failed && arg.Find(code) && arg.Find(code)->IsError();
}

MATCHER_P(WarnsOf, code, "") {
  return arg.Succeeded() && arg.Find(code) && arg.Find(code)->severity == Severity::Warning;
}

MATCHER_P2(Says, severity, text, "") {
  return std::ranges::any_of(arg.messages, [&](const GPMessage& each) {
    return each.severity == severity && each.text.find(text) != String::npos;
  });
}

inline auto AreNear(std::vector<double> expected, double tolerance = 1e-6) {
  return testing::Pointwise(testing::DoubleNear(tolerance), std::move(expected));
}

}  // namespace trellion
