/*
 * Loads the rows of one class into memory, judges which of them a solve can use, and writes the
 * verdicts back to the table. Read fills sites_ and stored_statuses_ in step, so one index serves
 * both. Check and CheckReached go through Report, which saves the statuses before it can fail a
 * solve over bad rows. Store compares the two vectors so as to visit no more rows than it must.
 */
#include "host/analysis/solvers/sites.h"

#include <algorithm>
#include <utility>

#include "engine/graph/edge_shape.h"
#include "host/analysis/solvers/left_out.h"
#include "host/api/network_context.h"
#include "host/api/solvers.h"
#include "platform/format.h"

namespace trellion {
namespace {

// A row without a shape is no error: if it is placed, it takes its spot on the network, either a
// junction's vertex or a point part way along an edge. A row with neither keeps the default point.
HRESULT ReadPoint(const SolveNetwork& network, const IRow& row, Site& site) {
  ComPtr<IGeometry> geometry;
  RETURN_IF_FAILED(ProjectGeometry(row.Geometry().Get(), network.SpatialReference(), &geometry));
  if (geometry && !geometry->Coordinates().IsEmpty()) {
    site.point = geometry->Coordinates().points.front();
  } else if (site.IsUsable()) {
    const engine::Location& place = site.location;
    const engine::Vertex vertex = place.junction ? network.Graph().JunctionAt(*place.junction).point
                                                 : engine::PointOnEdge(network.Graph(), place.edge, place.fraction);
    site.point = {vertex.x, vertex.y, vertex.z};
  }
  return S_OK;
}

}  // namespace

HRESULT Sites::Read(const SolveRequest& request, const SolveNetwork& network, StringView class_name,
                    const RowReader& read_more) {
  class_name_ = class_name;
  RETURN_IF_FAILED(request.context.OpenClass(class_name, &table_));
  const FieldDefs fields = table_->Fields();
  const PlacementReader placements(network.Built(), fields);
  const AmountsReader amounts_reader(network.Definition(), fields);
  const std::int32_t name_field = fields.Find(u"Name");
  const std::int32_t status_field = fields.Find(location_field::kStatus);

  return ForEachRow(*table_, {}, [&](const IRow& row) {
    String amounts_fault;
    std::optional<AttributeAmounts> amounts = amounts_reader.Read(row, 0, &amounts_fault);
    Site site{placements.Read(row), class_name, row.Id(), row.Text(name_field)};
    RETURN_IF_FAILED(ReadPoint(network, row, site));
    if (site.IsUsable() && !network.Model().IsOpen(site.location)) site.status = LocationStatus::Closed;
    // Bad amounts mark a row that is still usable, so one already ruled out by its placement keeps
    // that earlier status.
    if (site.IsUsable() && !amounts) {
      site.status = LocationStatus::InvalidValues;
      site.fault = std::move(amounts_fault);
    }
    if (amounts) site.amounts = std::move(*amounts);
    // Called once the common fields are set, so the reader sees the status so far and may replace
    // it, and before the site is moved away below.
    if (read_more) read_more(row, site);

    sites_.push_back(std::move(site));
    // The status as the table holds it, possibly none, and not the one just worked out; Store
    // needs the difference.
    stored_statuses_.push_back(row.Integer(status_field));
    return IsCancelled(request.cancel) ? E_ABORT : S_OK;
  });
}

std::vector<std::size_t> Sites::Usable() const {
  std::vector<std::size_t> usable;
  for (std::size_t index = 0; index < sites_.size(); ++index)
    if (sites_[index].IsUsable()) usable.push_back(index);
  return usable;
}

HRESULT Sites::Check(const SolveRequest& request, std::size_t least) {
  RETURN_IF_FAILED(Report(request, false));
  const std::size_t usable = Usable().size();
  if (usable >= least) return S_OK;
  // Report has stored nothing if the bad rows are being ignored, so the statuses are saved here
  // before the failure.
  RETURN_IF_FAILED(Store());
  return Failure(solve_error::kTooFewLocations,
                 Format(u"%s needs %ld or more usable rows, and has %ld.", class_name_, least, usable));
}

HRESULT Sites::CheckReached(const SolveRequest& request) { return Report(request, true); }

void Sites::WarnOfUnreached(const SolveRequest& request, StringView complaint) const {
  LeftOut left_out(class_name_);
  for (const Site& site : sites_)
    if (site.status == LocationStatus::Unreached) left_out.Add(site.id, site.name, complaint);
  left_out.Warn(request.messages);
}

// The flag splits the unusable rows into those marked Unreached and the rest, so a row under one
// status is never reported by both Check and CheckReached.
HRESULT Sites::Report(const SolveRequest& request, bool unreached) {
  LeftOut left_out(class_name_);
  for (const Site& site : sites_)
    if (!site.IsUsable() && (site.status == LocationStatus::Unreached) == unreached)
      left_out.Add(site.id, site.name, site.status, site.fault);
  if (left_out.Any() && !request.settings.ignore_invalid_locations) RETURN_IF_FAILED(Store());
  return left_out.Report(request);
}

HRESULT Sites::Store(const RowWriter& write_more) {
  QueryFilter filter;
  if (!write_more) {
    filter.object_ids.emplace();
    // A status that was null in the table is an empty optional, which differs from every number,
    // so such a row is written too.
    for (std::size_t index = 0; index < sites_.size(); ++index)
      if (stored_statuses_[index] != static_cast<std::int32_t>(sites_[index].status))
        filter.object_ids->push_back(sites_[index].id);
    if (filter.object_ids->empty()) return S_OK;
  }
  return ForEachRow(*table_, filter, [&](IRow& row) {
    // The binary search relies on sites_ staying in order of ID. A row that was not there when the
    // class was read has no site and is passed over.
    const auto site = std::ranges::lower_bound(sites_, row.Id(), {}, &Site::id);
    if (site == sites_.end() || site->id != row.Id()) return S_OK;
    const auto index = static_cast<std::size_t>(site - sites_.begin());
    // Keeps a later Store without a writer from visiting this row again unless its status changes
    // once more.
    stored_statuses_[index] = static_cast<std::int32_t>(site->status);

    RowEditor editor(row);
    editor.Set(location_field::kStatus, stored_statuses_[index]);
    if (write_more) write_more(index, editor);
    RETURN_IF_FAILED(editor.Outcome());
    return row.Store();
  });
}

}  // namespace trellion
