/*
 * Finds trips from many origins to many targets and writes them as lines. `TripEnds` reads the
 * sites of one end along with the limits on their rows, and `TripFinder` builds the shared search
 * space and targets from two such ends once. Its `Run` checks the rules, calls `FindFrom` for each
 * origin on the workers and hands the results over to the consumer. `TripLines` then describes
 * each trip, either in its own current row or in a batch that a worker fills.
 */
#include "host/analysis/solvers/trip_finder.h"

#include <utility>

#include "host/analysis/solvers/line_shapes.h"
#include "host/api/solvers.h"

namespace trellion {

HRESULT TripEnds::Load(const SolveRequest& request, const SolveNetwork& network, StringView class_name,
                       StringView count_field, const RowReader& read_more) {
  const String cutoff_field = u"Cutoff_" + network.CostAttributes().front();
  const auto read_limits = [&](const IRow& row, Site& site) {
    // The limits are stored before any check, for unusable rows too, because `LimitsOf` takes the
    // same index as the site.
    const Limits& limits = limits_.emplace_back(Limits{row.Number(row.Fields().Find(cutoff_field)),
                                                       row.Integer(row.Fields().Find(count_field)),
                                                       network.Select(site.amounts, network.CostAttributes()).front()});
    if (site.IsUsable() && limits.cutoff.value_or(0) < 0)
      site.Refuse(cutoff_field, row.Text(row.Fields().Find(cutoff_field)), u"a number of 0 or more");
    if (site.IsUsable() && limits.count.value_or(1) < 1)
      site.Refuse(count_field, row.Text(row.Fields().Find(count_field)), u"a whole number of 1 or more");
    if (read_more) read_more(row, site);
  };
  RETURN_IF_FAILED(Read(request, network, class_name, read_limits));
  return Check(request, 1);
}

// `target_rows_` and `space_` have to be declared ahead of the two sets of targets, since members
// are initialized in that order and `MakeTargets` uses both.
TripFinder::TripFinder(const SolveNetwork& network, const TripEnds& origins, const TripEnds& targets,
                       const TripRules& rules)
    : origins_(origins),
      rules_(rules),
      target_rows_(targets.Usable()),
      space_(network.Model(), rules.travel),
      targets_by_default_(MakeTargets(targets, rules.cutoff)),
      targets_for_own_cutoff_(MakeTargets(targets, std::nullopt)) {}

// The default cutoff goes only into the set for origins without a cutoff. With a default of 10, an
// origin of 15 and a target without a cutoff are searched up to 15, as that set puts no limit on
// the target. A target of 20 and an origin without a cutoff give 20, and 10 holds only if neither
// has one.
engine::Targets TripFinder::MakeTargets(const TripEnds& targets, std::optional<double> default_cutoff) const {
  std::vector<engine::Target> made;
  for (const std::size_t row : target_rows_) {
    const TripEnds::Limits& limits = targets.LimitsOf(row);
    made.push_back({targets[row].location, limits.cutoff.value_or(default_cutoff.value_or(engine::kUnreachable)),
                    limits.own_impedance});
  }
  return {space_, std::move(made)};
}

HRESULT TripFinder::CheckRules() const {
  // Written as a negated comparison so that NaN is refused along with negative numbers.
  if (!(rules_.cutoff.value_or(0) >= 0)) return Failure(solve_error::kInvalidInput, u"The cutoff cannot be negative.");
  if (rules_.count.value_or(1) < 1)
    return Failure(solve_error::kInvalidInput, u"The number of locations to find must be at least 1.");
  return S_OK;
}

std::vector<engine::Trip> TripFinder::FindFrom(engine::Search& search, std::size_t origin) const {
  const TripEnds::Limits& own = origins_.LimitsOf(origin);
  engine::SearchLimits limits{.cutoff = own.cutoff.value_or(engine::kUnreachable), .spent = own.own_impedance};
  // The origin's own count goes before that of the rules. If neither is set, the search keeps its
  // default target count.
  if (const auto count = own.count ? own.count : rules_.count) limits.target_count = static_cast<std::size_t>(*count);

  std::vector<engine::Trip> trips = search.FindTrips(
      origins_[origin].location, own.cutoff ? targets_for_own_cutoff_ : targets_by_default_, limits, rules_.paths);
  // The search numbers the targets as `MakeTargets` lists them, without the unusable rows. If rows
  // 0, 2 and 5 are usable, target 1 becomes row 2 here.
  for (engine::Trip& trip : trips) trip.target = target_rows_[trip.target];
  return trips;
}

// Relies on the order of the codes: `AlongNetwork` and those after it need the traced path.
engine::Paths PathsFor(LineShapeCode line_shape) {
  return line_shape >= LineShapeCode::AlongNetwork ? engine::Paths::Trace : engine::Paths::Omit;
}

HRESULT TripLines::Replace(INetworkContext& context, StringView class_name, StringView from_field,
                           StringView to_field) {
  RETURN_IF_FAILED(OutputRows::Replace(context, class_name));
  shape_field_ = Fields().Find(FieldType::Geometry);
  name_field_ = Fields().Find(u"Name");
  if (name_field_ != kNoField && Fields()[name_field_].type == FieldType::Text)
    name_room_ = Fields()[name_field_].length;
  from_field_ = Fields().Find(from_field);
  to_field_ = Fields().Find(to_field);
  // The fields are kept in the order of the reported attributes, and `Describe` and `Add` pair
  // them with `trip.totals` by position. The two orders have to stay the same.
  for (const String& attribute : context.Solver()->Settings().ReportedAttributes())
    total_fields_.push_back(Fields().Find(u"Total_" + attribute));
  return S_OK;
}

void TripLines::Describe(const SolveNetwork& network, const Site& from, const Site& to, const engine::Trip& trip,
                         LineShapeCode line_shape) {
  String name;
  Set(name_field_, String(NameOf(from.Label(), to.Label(), name)));
  Set(from_field_, from.id);
  Set(to_field_, to.id);
  for (std::size_t cost = 0; cost < total_fields_.size(); ++cost) Set(total_fields_[cost], trip.totals[cost]);
  if (line_shape == LineShapeCode::None) return;
  SetShape(TripLine(network.Graph(), from.point, to.point, trip.path, SimplificationTolerance(network)),
           network.SpatialReference());
}

// The result is a view into `name`, so it holds only until `name` changes. With room for 10
// characters, "Depot - Customer" is cut to "Depot - Cu"; a room of 0 means no limit.
StringView TripLines::NameOf(StringView from, StringView to, String& name) const {
  name.assign(from);
  name += u" - ";
  name += to;
  const auto room = static_cast<std::size_t>(name_room_);
  return room > 0 && name.size() > room ? StringView(name).substr(0, room) : StringView(name);
}

// Unusable sites are included, so that an end has the same index as its row.
std::vector<TripLines::End> TripLines::EndsOf(const Sites& sites) {
  std::vector<End> ends;
  ends.reserve(sites.Count());
  for (std::size_t index = 0; index < sites.Count(); ++index)
    ends.push_back({sites[index].id, sites[index].point, sites[index].Label()});
  return ends;
}

// `Add` passes a shape without a spatial reference, unlike `Describe`, so the field has to share
// the network's. Without a shape field there is nothing to project.
bool TripLines::CanBatch(const SolveNetwork& network) const {
  return shape_field_ == kNoField ||
         SameSpatialReference(Fields()[shape_field_].geometry.spatial_reference.Get(), network.SpatialReference());
}

void TripLines::Add(RowBatch& rows, const SolveNetwork& network, const End& from, const End& to,
                    const engine::Trip& trip, LineShapeCode line_shape, double tolerance) const {
  rows.AddRow();
  // Kept by each thread from row to row.
  thread_local String name;
  rows.SetText(name_field_, NameOf(from.label, to.label, name));
  rows.SetInteger(from_field_, from.id);
  rows.SetInteger(to_field_, to.id);
  for (std::size_t cost = 0; cost < total_fields_.size(); ++cost)
    rows.SetNumber(total_fields_[cost], trip.totals[cost]);
  if (line_shape != LineShapeCode::None)
    rows.SetShape(shape_field_, TripLine(network.Graph(), from.point, to.point, trip.path, tolerance));
}

}  // namespace trellion
