#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "engine/search/parallel.h"
#include "host/analysis/solvers/cancellable.h"
#include "host/analysis/solvers/line_shapes.h"
#include "host/analysis/solvers/service_area/area_polygons.h"
#include "host/analysis/solvers/service_area/area_result.h"
#include "host/analysis/solvers/solve.h"
#include "host/api/solvers.h"
#include "host/api/spatial_reference.h"
#include "host/geometry/polygons.h"
#include "platform/format.h"
#include "platform/scope_exit.h"

namespace trellion {
namespace service_area {
namespace {

/// Rising and without repeats. Nothing when one is not a number above zero.
std::optional<std::vector<double>> InOrder(std::vector<double> breaks) {
  if (!std::ranges::all_of(breaks, [](double value) { return value > 0 && std::isfinite(value); })) return std::nullopt;
  std::ranges::sort(breaks);
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  return breaks;
}

/// From numbers parted by blanks or semicolons.
std::optional<std::vector<double>> ParseBreaks(String text) {
  std::ranges::replace(text, u';', u' ');
  std::vector<double> breaks;
  for (const String& item : Split(text, u' '))
    if (!item.empty()) breaks.push_back(ParseDouble(item).value_or(0));
  return InOrder(std::move(breaks));
}

/// Rows of lines take much memory, and the store takes them no faster than they are made, so the workers that make
/// them keep only a little ahead.
constexpr std::size_t kLinesLead = 1;
/// The lines of this many facilities are made while the old lines are emptied, which reads them whole, so that the
/// store has them as soon as it may: those of more would slow the emptying more than they spare the store.
constexpr std::size_t kLinesMadeEarly = 4;

class ServiceAreaSolve {
 public:
  ServiceAreaSolve(const SolveRequest& request, const ServiceAreaSettings& settings)
      : request_(request),
        settings_(settings),
        has_lines_(settings.line_shape != LineShapeCode::None),
        has_polygons_(settings.polygons != PolygonDetail::None),
        polygons_overlap_(settings.overlap_polygons && !settings.merge_polygons),
        facilities_{.direction = settings.direction} {}

  HRESULT Run(SolveOutcome* outcome) {
    RETURN_IF_FAILED(SolveNetwork::Open(request_, Timing::Untimed, &facilities_.network));
    RETURN_IF_FAILED(ReadFacilities());
    if (!has_polygons_ && !has_lines_)
      request_.messages.AddText(u"The analysis asks for neither polygons nor lines, so it has no output.",
                                Severity::Warning);
    if (has_polygons_) RETURN_IF_FAILED(PreparePolygons());
    try {
      RETURN_IF_FAILED(RunCancellable(request_.cancel, [this](const auto& cancelled) { return FindAreas(cancelled); }));
    } catch (const GeometryError& error) {
      return Failure(E_FAIL, Concat(u"A polygon could not be made: ", FromUtf8(error.what()), u"."));
    }

    sites_.WarnOfUnreached(request_, u"reaches no street within its breaks");
    RETURN_IF_FAILED(sites_.Store());
    if (sites_.Usable().empty()) return Failure(solve_error::kNoSolution, u"No facility reaches any street.");
    return Return(outcome,
                  SolveOutcome{MakeAreaResult(std::move(facilities_), settings_.overlap_lines), sites_.AnyLeftOut()});
  }

 private:
  /// Where a line lies on its street.
  struct LineSource {
    engine::FeatureRef feature;
    double from_position = 0;
    double to_position = 0;
  };

  /// The lines of one facility, made away from the caller's thread, one after another in a few blocks of memory: the
  /// vertices of each, and its totals at its start and then at its end.
  struct AreaLines {
    std::size_t facility = 0;
    std::vector<Coordinate> points = {};
    std::vector<std::size_t> ends = {};  ///< Where each line's vertices end in `points`.
    bool has_z = false;
    bool has_m = false;
    std::vector<double> totals = {};
    std::vector<LineSource> sources = {};

    std::size_t Count() const { return ends.size(); }
    Shape ShapeOf(std::size_t line) const {
      const auto start = points.begin() + static_cast<std::ptrdiff_t>(line == 0 ? 0 : ends[line - 1]);
      Shape shape = LineShape({start, points.begin() + static_cast<std::ptrdiff_t>(ends[line])}, has_z);
      shape.has_m = has_m;
      return shape;
    }
  };

  /// The lines of one facility, made away from the caller's thread: as rows to be inserted whole, or, where their
  /// shapes need projecting, to be written a row at a time.
  struct MadeLines {
    std::unique_ptr<RowBatch> rows = nullptr;
    AreaLines lines = {};
  };

  /// What is worked out for one facility away from the caller's thread.
  struct Area {
    Reach reach;
    bool is_reached = false;
    MadeLines lines = {};
    std::vector<AreaPolygon> polygons = {};
  };

  /// A worker's search, and what tells it to give up.
  struct Worker {
    engine::Search search;
    engine::CancelCheck stopped;
  };

  /// The fields of the lines, found once for all of them.
  struct LineFields {
    std::int32_t shape = kNoField;
    std::int32_t facility = kNoField;
    std::vector<std::int32_t> at_start;
    std::vector<std::int32_t> at_end;
    std::int32_t source_id = kNoField;
    std::int32_t source_oid = kNoField;
    std::int32_t from_position = kNoField;
    std::int32_t to_position = kNoField;
  };

  const SolveNetwork& Network() const { return *facilities_.network; }

  HRESULT ReadFacilities() {
    const std::optional<std::vector<double>> defaults = InOrder(settings_.breaks);
    if (!defaults) return Failure(solve_error::kInvalidInput, u"Every break must be a number above zero.");
    const String field = u"Breaks_" + Network().CostAttributes().front();
    const auto read_breaks = [&](const IRow& row, Site& site) {
      if (!site.IsUsable()) return;
      if (const auto own = ParseBreaks(row.Text(row.Fields().Find(field)))) {
        facilities_.list.push_back({site, own->empty() ? *defaults : *own});
      } else {
        site.Refuse(field, row.Text(row.Fields().Find(field)), u"numbers above zero parted by blanks or semicolons");
      }
    };
    RETURN_IF_FAILED(sites_.Read(request_, Network(), analysis_class::kFacilities, read_breaks));
    if (std::ranges::any_of(facilities_.list, [](const Facility& facility) { return facility.breaks.empty(); }))
      return Failure(solve_error::kInvalidInput,
                     Concat(u"A facility has no breaks. Give default ones, or fill ", field, u"."));
    return sites_.Check(request_, 1);
  }

  HRESULT PreparePolygons() {
    const double trim = settings_.trim_distance.value;
    if (settings_.trim_polygons && !(trim > 0 && std::isfinite(trim)))
      return Failure(solve_error::kInvalidInput, u"The trim distance must be above zero.");
    std::vector<std::int32_t> excluded;
    for (const String& name : settings_.excluded_sources) {
      const NetworkSource* source = Network().Definition().FindSource(name);
      if (!source)
        return Failure(solve_error::kInvalidInput, Concat(u"The network has no source \"", name, u"\" to exclude."));
      excluded.push_back(source->id);
    }
    const auto is_drawn = [&](const NetworkSource& source) {
      return source.type == SourceType::Edge && std::ranges::count(excluded, source.id) == 0;
    };
    if (std::ranges::none_of(Network().Definition().sources, is_drawn))
      request_.messages.AddText(u"Every source of edges is excluded from the polygons, so there are none.",
                                Severity::Warning);
    maker_.emplace(facilities_, settings_, std::move(excluded));
    return S_OK;
  }

  /// Empties the outputs of an earlier solve, once. The workers of the first facilities are told as soon as the outputs
  /// are open, so that they make their rows while the old ones are emptied, which reads them whole; the others once the
  /// outputs are empty.
  HRESULT ReplaceOutputs() {
    if (std::exchange(outputs_replaced_, true)) return S_OK;
    RETURN_IF_FAILED(OpenOutputs());
    const ScopeExit tell([this] { outputs_emptied_signal_.set_value(); });
    RETURN_IF_FAILED(polygon_rows_.EmptyOpened());
    return line_rows_.EmptyOpened();
  }

  /// Opens the outputs, and then tells the workers that wait for them.
  HRESULT OpenOutputs() {
    const ScopeExit tell([this] { outputs_opened_signal_.set_value(); });
    RETURN_IF_FAILED(polygon_rows_.OpenToReplace(request_.context, analysis_class::kServiceAreaPolygons));
    RETURN_IF_FAILED(line_rows_.OpenToReplace(request_.context, analysis_class::kServiceAreaLines));
    if (!has_lines_) return S_OK;
    FindLineFields();
    const FieldDefs& fields = line_rows_.Fields();
    if (line_fields_.shape == kNoField ||
        SameSpatialReference(fields[line_fields_.shape].geometry.spatial_reference.Get(), Network().SpatialReference()))
      empty_lines_ = line_rows_.MakeBatch();
    return S_OK;
  }

  /// Waits until the rows of `facility` may be made; false if the work stops first.
  bool AwaitOutputs(const engine::CancelCheck& stopped, std::size_t facility) const {
    const std::shared_future<void>& ready = facility < kLinesMadeEarly ? outputs_opened_ : outputs_emptied_;
    while (ready.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
      if (stopped()) return false;
    return true;
  }

  HRESULT FindAreas(const engine::CancelCheck& cancelled) {
    const engine::SearchSpace space = facilities_.MakeSpace();
    RETURN_IF_FAILED(SearchFromEach(space, cancelled));
    RETURN_IF_FAILED(ReplaceOutputs());
    if (has_lines_ && !settings_.overlap_lines) RETURN_IF_FAILED(WriteSharedLines(cancelled));
    RETURN_IF_FAILED(line_rows_.Flush());
    for (auto& [breaks, shared] : shared_polygons_) DrawShared(shared.Take(), space, cancelled);
    RETURN_IF_FAILED(WritePolygons());
    return polygon_rows_.Flush();
  }

  HRESULT SearchFromEach(const engine::SearchSpace& space, const engine::CancelCheck& cancelled) {
    // The lines of a facility are made with its search, unless the facilities share the streets out first.
    const bool makes_lines = has_lines_ && settings_.overlap_lines;
    const bool keeps_reach = (has_lines_ && !settings_.overlap_lines) || (has_polygons_ && !polygons_overlap_);
    const double tolerance = SimplificationTolerance(Network());
    const auto make_worker = [&space](engine::CancelCheck stopped) {
      return Worker{engine::Search(space, stopped), stopped};
    };
    const auto find = [=, this](Worker& worker, std::size_t facility) {
      Area area{facilities_.FindReach(worker.search, facility)};
      area.is_reached = !area.reach.empty();
      if (has_polygons_ && polygons_overlap_)
        for (const Sheet& sheet : maker_->LayOut({&area.reach, 1})) area.polygons = maker_->Draw(sheet);
      // Rows are made as the outputs are, once they are open, which the first searches may have to wait for.
      if (makes_lines && AwaitOutputs(worker.stopped, facility))
        area.lines = MakeLines(facility, area.reach, tolerance);
      // Freed here, beside the caller's thread, which writes.
      if (!keeps_reach) area.reach = {};
      return area;
    };
    const std::vector<std::size_t> rows = sites_.Usable();
    ProgressScope progress(request_.cancel, u"Finding service areas", std::ssize(rows));
    HRESULT outcome = S_OK;
    const auto keep = [&](std::size_t facility, Area area) {
      if (!area.is_reached) sites_[rows[facility]].status = LocationStatus::Unreached;
      outcome = Keep(facilities_.list[facility], std::move(area));
      if (SUCCEEDED(outcome)) outcome = progress.Step();
      return SUCCEEDED(outcome);
    };
    // The outputs are emptied as the first searches run, and their first rows are made, since that may take long too.
    const auto replace = [&] { return SUCCEEDED(outcome = ReplaceOutputs()); };
    const std::size_t lead = makes_lines ? kLinesLead : engine::kLeadPerThread;
    engine::WorkInParallel(rows.size(), make_worker, find, keep, cancelled, replace, lead);
    return outcome;
  }

  /// Writes what belongs to the facility alone, and gathers what has to be shared out.
  HRESULT Keep(const Facility& facility, Area area) {
    const bool shares_polygons = has_polygons_ && !polygons_overlap_;
    if (has_lines_ && settings_.overlap_lines) RETURN_IF_FAILED(WriteLines(std::move(area.lines)));
    // Copied only when the polygons need the streets too, as there may be millions.
    if (has_lines_ && !settings_.overlap_lines) shared_lines_.Add(shares_polygons ? area.reach : std::move(area.reach));
    // Merged areas with different breaks may overlap, so they do not compete for streets.
    if (shares_polygons)
      shared_polygons_[settings_.merge_polygons ? facility.breaks : std::vector<double>()].Add(std::move(area.reach));
    polygons_ = std::move(area.polygons);
    return WritePolygons();
  }

  void DrawShared(Reach reach, const engine::SearchSpace& space, const engine::CancelCheck& cancelled) {
    const std::vector<Reach> shares = ByFacility(std::move(reach), facilities_.list.size());
    const std::vector<Sheet> sheets = maker_->LayOut(shares);
    const auto draw = [&](engine::Search&, std::size_t sheet) { return maker_->Draw(sheets[sheet]); };
    const auto keep = [this](std::size_t, std::vector<AreaPolygon> drawn) {
      std::ranges::move(drawn, std::back_inserter(polygons_));
      return true;
    };
    engine::SearchInParallel(space, sheets.size(), draw, keep, cancelled);
  }

  HRESULT WritePolygons() {
    for (AreaPolygon& polygon : Collate(std::exchange(polygons_, {}))) {
      const Site* site = polygon.facility ? &facilities_.list[*polygon.facility].site : nullptr;
      const String range = Format(u"%.12g - %.12g", polygon.lower, polygon.upper);
      polygon_rows_.Set(u"Name", site ? Concat(site->Label(), u": ", range) : range);
      polygon_rows_.Set(u"FacilityID", site ? Variant(site->id) : Variant::Null());
      polygon_rows_.Set(u"LowerCutoff", polygon.lower);
      polygon_rows_.Set(u"UpperCutoff", polygon.upper);
      polygon_rows_.SetShape(std::move(polygon.shape), Network().SpatialReference());
      RETURN_IF_FAILED(polygon_rows_.Insert());
    }
    return S_OK;
  }

  /// The streets that facilities share out are drawn once the searches are done, facility by facility.
  HRESULT WriteSharedLines(const engine::CancelCheck& cancelled) {
    const std::vector<Reach> shares = ByFacility(shared_lines_.Take(), facilities_.list.size());
    const double tolerance = SimplificationTolerance(Network());
    const auto make = [&](std::size_t facility) { return MakeLines(facility, shares[facility], tolerance); };
    HRESULT outcome = S_OK;
    const auto write = [&](std::size_t, MadeLines lines) { return SUCCEEDED(outcome = WriteLines(std::move(lines))); };
    engine::WorkInParallel(shares.size(), make, write, cancelled, kLinesLead);
    return outcome;
  }

  /// Touches no host object, so that it may run beside the caller's thread once the outputs are replaced.
  MadeLines MakeLines(std::size_t facility, const Reach& reach, double tolerance) const {
    if (!empty_lines_) return {nullptr, LinesOf(facility, reach, tolerance)};
    MadeLines made{empty_lines_->MakeEmpty()};
    RowBatch& rows = *made.rows;
    const Facility& site = facilities_.list[facility];
    const LineFields& fields = line_fields_;
    ForEachLine(site, reach, [&](const engine::ReachedStretch& reached) {
      rows.AddRow();
      rows.SetInteger(fields.facility, site.site.id);
      // A total that is missing stays null.
      for (std::size_t cost = 0; cost < fields.at_start.size(); ++cost) {
        if (cost < reached.at_start.size()) rows.SetNumber(fields.at_start[cost], reached.at_start[cost]);
        if (cost < reached.at_end.size()) rows.SetNumber(fields.at_end[cost], reached.at_end[cost]);
      }
      rows.SetShape(fields.shape, ReachLine(Network().Graph(), reached, settings_.line_shape, tolerance));
      const engine::Edge edge = Network().Graph().EdgeAt(engine::EdgeOf(reached.stretch.arc));
      rows.SetInteger(fields.source_id, edge.feature.source);
      rows.SetInteger(fields.source_oid, edge.feature.object_id);
      rows.SetNumber(fields.from_position, edge.PositionAt(reached.stretch.from));
      rows.SetNumber(fields.to_position, edge.PositionAt(reached.stretch.to));
    });
    return made;
  }

  /// Runs `take` for each line of a facility: for each stretch, or for each part of it in a band.
  template <class Take>
  void ForEachLine(const Facility& site, const Reach& reach, const Take& take) const {
    for (const engine::ReachedStretch& reached : reach) {
      if (!settings_.split_lines_at_breaks) {
        take(reached);
        continue;
      }
      // Most streets lie in one band whole, and are not copied.
      for (std::size_t band = 0; band < site.breaks.size(); ++band) {
        if (site.HoldsWhole(reached, band)) {
          take(reached);
        } else if (const auto part = site.InBand(reached, band)) {
          take(*part);
        }
      }
    }
  }

  AreaLines LinesOf(std::size_t facility, const Reach& reach, double tolerance) const {
    const Facility& site = facilities_.list[facility];
    const std::size_t width = Network().CostAttributes().size();
    AreaLines made{facility};
    made.points.reserve(2 * reach.size());  // Most streets are straight.
    made.ends.reserve(reach.size());
    made.sources.reserve(reach.size());
    made.totals.reserve(2 * width * reach.size());
    const auto put = [&](const engine::Totals& totals) {
      for (std::size_t cost = 0; cost < width; ++cost)
        made.totals.push_back(cost < totals.size() ? totals[cost] : std::numeric_limits<double>::quiet_NaN());
    };
    const auto add = [&](const engine::ReachedStretch& reached) {
      const engine::Edge edge = Network().Graph().EdgeAt(engine::EdgeOf(reached.stretch.arc));
      const Shape line = ReachLine(Network().Graph(), reached, settings_.line_shape, tolerance);
      made.points.insert(made.points.end(), line.points.begin(), line.points.end());
      made.ends.push_back(made.points.size());
      made.has_z = line.has_z;
      made.has_m = line.has_m;
      made.sources.push_back(
          {edge.feature, edge.PositionAt(reached.stretch.from), edge.PositionAt(reached.stretch.to)});
      put(reached.at_start);
      put(reached.at_end);
    };
    ForEachLine(site, reach, add);
    return made;
  }

  void FindLineFields() {
    const FieldDefs& fields = line_rows_.Fields();
    line_fields_.shape = fields.Find(FieldType::Geometry);
    line_fields_.facility = fields.Find(u"FacilityID");
    for (const String& attribute : Network().CostAttributes()) {
      line_fields_.at_start.push_back(fields.Find(Concat(u"Start_", attribute)));
      line_fields_.at_end.push_back(fields.Find(Concat(u"End_", attribute)));
    }
    if (!settings_.include_source_fields) return;
    line_fields_.source_id = fields.Find(u"SourceID");
    line_fields_.source_oid = fields.Find(u"SourceOID");
    line_fields_.from_position = fields.Find(u"FromPosition");
    line_fields_.to_position = fields.Find(u"ToPosition");
  }

  HRESULT WriteLines(MadeLines made) {
    if (made.rows) return line_rows_.InsertBatch(std::move(made.rows));
    return WriteLines(made.lines);
  }

  HRESULT WriteLines(const AreaLines& made) {
    const std::size_t width = line_fields_.at_start.size();
    // A total that is missing is stored as null, as it would be were it not a number.
    const auto value = [](double total) { return std::isnan(total) ? Variant::Null() : Variant(total); };
    line_rows_.Set(line_fields_.facility, facilities_.list[made.facility].site.id);
    for (std::size_t line = 0; line < made.Count(); ++line) {
      if (IsCancelled(request_.cancel)) return E_ABORT;
      const auto& [source, from_position, to_position] = made.sources[line];
      const double* totals = made.totals.data() + 2 * width * line;
      for (std::size_t cost = 0; cost < width; ++cost) {
        line_rows_.Set(line_fields_.at_start[cost], value(totals[cost]));
        line_rows_.Set(line_fields_.at_end[cost], value(totals[width + cost]));
      }
      line_rows_.SetShape(made.ShapeOf(line), Network().SpatialReference());
      line_rows_.Set(line_fields_.source_id, source.source);
      line_rows_.Set(line_fields_.source_oid, source.object_id);
      line_rows_.Set(line_fields_.from_position, from_position);
      line_rows_.Set(line_fields_.to_position, to_position);
      RETURN_IF_FAILED(line_rows_.Insert());
    }
    return S_OK;
  }

  const SolveRequest& request_;
  const ServiceAreaSettings& settings_;
  const bool has_lines_;
  const bool has_polygons_;
  const bool polygons_overlap_;
  Sites sites_;
  Facilities facilities_;
  std::optional<PolygonMaker> maker_;
  bool outputs_replaced_ = false;
  std::promise<void> outputs_opened_signal_;
  std::promise<void> outputs_emptied_signal_;
  const std::shared_future<void> outputs_opened_ = outputs_opened_signal_.get_future().share();
  const std::shared_future<void> outputs_emptied_ = outputs_emptied_signal_.get_future().share();
  /// What the rows of the lines are made from, unless their shapes need projecting.
  std::unique_ptr<const RowBatch> empty_lines_;
  LineFields line_fields_;
  SharedReach shared_lines_;
  std::map<std::vector<double>, SharedReach> shared_polygons_;
  std::vector<AreaPolygon> polygons_;  ///< Drawn, and not yet written.
  OutputRows line_rows_;
  OutputRows polygon_rows_;
};

}  // namespace
}  // namespace service_area

HRESULT Solve(const SolveRequest& request, const ServiceAreaSettings& settings, SolveOutcome* outcome) {
  return service_area::ServiceAreaSolve(request, settings).Run(outcome);
}

}  // namespace trellion
