#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/api/gp_messages.h"
#include "host/api/network_context.h"
#include "host/api/solvers.h"
#include "tests/support/town.h"

namespace trellion {

/// An analysis in memory on a town, for testing a solver without the tools. It starts with the town's default travel
/// mode. Misuse throws.
class TownAnalysis {
 public:
  TownAnalysis(Town& town, const Guid& solver_class);

  INetworkContext& Context() { return *context_; }
  SolverSettings& Settings() { return solver_->Settings(); }
  template <class KindSettings>
  KindSettings& Own() {
    return *SettingsOf<KindSettings>(*solver_);
  }

  /// Adds a row, which the solve locates by its shape.
  void Add(StringView class_name, const Town::Feature& feature);
  /// Adds a point at a place of the town, named after it.
  void Add(StringView class_name, std::string_view place, Town::Values values = {});
  void AddAll(StringView class_name, std::initializer_list<std::string_view> places);

  HRESULT Solve(ITrackCancel* cancel = nullptr);
  bool WasPartial() const { return partial_; }
  const IGPMessages& Messages() const { return *messages_; }
  /// The texts of the last solve's messages, a line each.
  std::string MessageTexts() const;

  /// One field of every row of a class.
  std::vector<Variant> Column(StringView class_name, StringView field);
  /// The same as numbers, rounded to six decimals, with -1 for null.
  std::vector<double> Numbers(StringView class_name, StringView field);
  std::vector<Shape> Shapes(StringView class_name);

 private:
  Town& town_;
  ComPtr<INetworkSolver> solver_;
  ComPtr<INetworkContext> context_;
  ComPtr<IGPMessages> messages_;
  bool partial_ = false;
};

std::vector<Variant> ColumnOf(ITable& table, StringView field);
std::vector<double> NumbersOf(ITable& table, StringView field);

}  // namespace trellion
