#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/search/parallel.h"
#include "engine/search/search.h"
#include "host/analysis/solvers/cancellable.h"
#include "host/analysis/solvers/sites.h"
#include "host/api/solver_settings.h"

namespace trellion {

/// The sites at one end of many trips, with the limits that their rows set.
class TripEnds : public Sites {
 public:
  struct Limits {
    std::optional<double> cutoff;
    std::optional<std::int32_t> count;  ///< Of the trips to find from here.
    double own_impedance = 0;           ///< It counts towards the cutoff of every trip that ends or starts here.
  };

  /// Reads the rows and checks that one at least is usable. `count_field` may be empty.
  HRESULT Load(const SolveRequest& request, const SolveNetwork& network, StringView class_name,
               StringView count_field = {}, const RowReader& read_more = {});

  const Limits& LimitsOf(std::size_t index) const { return limits_[index]; }
  /// Whether a row sets a cutoff of its own.
  bool AnyHasCutoff() const {
    return std::ranges::any_of(limits_, [](const Limits& each) { return each.cutoff.has_value(); });
  }

 private:
  std::vector<Limits> limits_;
};

/// What to look for from each origin.
struct TripRules {
  engine::Travel travel = engine::Travel::FromOrigin;
  /// For a pair of rows of which neither has a cutoff. Where both have, the smaller holds.
  std::optional<double> cutoff;
  /// For an origin that has no count of its own. None means all.
  std::optional<std::int32_t> count;
  engine::Paths paths = engine::Paths::Omit;
};

/// Finds the best trips between the usable rows of two classes, on all cores. Indexes are those of the rows.
class TripFinder {
 public:
  /// Takes the trips of one origin, best first.
  using Consumer = std::function<HRESULT(std::size_t origin, std::vector<engine::Trip> trips)>;

  TripFinder(const SolveNetwork& network, const TripEnds& origins, const TripEnds& targets, const TripRules& rules);

  /// Calls `consume` on the caller's thread, in the order of `origins`. Refuses rules that make no sense.
  HRESULT Run(std::span<const std::size_t> origins, ITrackCancel* cancel, const Consumer& consume) const {
    const auto keep = [](std::size_t, std::vector<engine::Trip> trips) { return trips; };
    return Run(origins, cancel, keep, consume);
  }

  /// Also calls `prepare(origin, trips)` on the workers, right after each search, and hands what it answers to
  /// `consume(origin, prepared)` instead. `prepare` must touch nothing that changes, so no host object.
  template <typename Prepare, typename Consume>
  HRESULT Run(std::span<const std::size_t> origins, ITrackCancel* cancel, const Prepare& prepare,
              const Consume& consume) const {
    RETURN_IF_FAILED(CheckRules());
    ProgressScope progress(cancel, u"Searching the network", std::ssize(origins));
    HRESULT outcome = S_OK;
    const auto find = [&](engine::Search& search, std::size_t job) {
      return prepare(origins[job], FindFrom(search, origins[job]));
    };
    const auto hand_over = [&](std::size_t job, auto prepared) {
      outcome = consume(origins[job], std::move(prepared));
      if (SUCCEEDED(outcome)) outcome = progress.Step();
      return SUCCEEDED(outcome);
    };
    return RunCancellable(cancel, [&](const engine::CancelCheck& cancelled) {
      engine::SearchInParallel(space_, origins.size(), find, hand_over, cancelled);
      return outcome;
    });
  }

 private:
  HRESULT CheckRules() const;
  engine::Targets MakeTargets(const TripEnds& targets, std::optional<double> default_cutoff) const;
  std::vector<engine::Trip> FindFrom(engine::Search& search, std::size_t origin) const;

  const TripEnds& origins_;
  const TripRules rules_;
  const std::vector<std::size_t> target_rows_;
  const engine::SearchSpace space_;
  const engine::Targets targets_by_default_;
  const engine::Targets targets_for_own_cutoff_;
};

/// Whether the trips must be traced for lines of this shape.
engine::Paths PathsFor(LineShapeCode line_shape);

/// Writes a class with a line for each trip. A matrix has millions, so the fields are looked up once.
class TripLines : public OutputRows {
 public:
  /// Empties the class. `from_field` and `to_field` take the object IDs of the two ends.
  HRESULT Replace(INetworkContext& context, StringView class_name, StringView from_field, StringView to_field);

  /// Sets the name, the ends, the totals and the shape.
  void Describe(const SolveNetwork& network, const Site& from, const Site& to, const engine::Trip& trip,
                LineShapeCode line_shape);

  /// What a line takes from the site at one of its ends. The ends of a matrix's lines are visited in no order, a
  /// million times, so they are kept close together.
  struct End {
    ObjectId id = 0;
    Coordinate point;
    String label;
  };
  /// The ends of lines from or to each of the sites.
  static std::vector<End> EndsOf(const Sites& sites);

  /// Whether `Add` may describe the lines of trips on the network: their shapes need no projection.
  bool CanBatch(const SolveNetwork& network) const;
  /// Adds a row to `rows` as `Describe` sets one. It touches no host object, so any thread may call it.
  void Add(RowBatch& rows, const SolveNetwork& network, const End& from, const End& to, const engine::Trip& trip,
           LineShapeCode line_shape, double tolerance) const;

 private:
  /// Made in `name`, and cut to the room that the field has.
  StringView NameOf(StringView from, StringView to, String& name) const;

  std::int32_t shape_field_ = kNoField;
  std::int32_t name_field_ = kNoField;
  std::int32_t name_room_ = 0;
  std::int32_t from_field_ = kNoField;
  std::int32_t to_field_ = kNoField;
  std::vector<std::int32_t> total_fields_;
};

}  // namespace trellion
