/*
 * Checks a layer against the limits of its routing service and sends its solve out as a job.
 * CheckServiceLimits goes through a table of limits and compares those of the layer's kind with
 * the row counts of its classes. SolveOnRoutingService first warns of options that a job cannot
 * carry, then hands service areas and cost matrices to the server object and the other kinds to
 * the REST job. It does not check the limits itself, so a caller does that beforehand.
 */
#include "src/solve/service_solve.h"

#include "platform/format.h"
#include "src/resources/solve_texts.h"
#include "src/solve/service/job_client.h"
#include "src/solve/service/rest_job.h"
#include "src/solve/service/server_job.h"
#include "trellion/services_network.h"

namespace trellion {
namespace {

struct ServiceLimit {
  AnalysisKind kind;
  StringView key;
  StringView class_name;
};

// A kind may have several entries, and each is checked by itself: a closest-facility layer must
// keep to both its facilities and its incidents.
constexpr ServiceLimit kServiceLimits[] = {
    {AnalysisKind::Route, u"maximumStops", analysis_class::kStops},
    {AnalysisKind::ServiceArea, u"maximumFacilities", analysis_class::kFacilities},
    {AnalysisKind::ClosestFacility, u"maximumFacilities", analysis_class::kFacilities},
    {AnalysisKind::ClosestFacility, u"maximumIncidents", analysis_class::kIncidents},
    {AnalysisKind::CostMatrix, u"maximumOrigins", analysis_class::kOrigins},
    {AnalysisKind::CostMatrix, u"maximumDestinations", analysis_class::kDestinations},
    {AnalysisKind::LocationAllocation, u"maximumFacilities", analysis_class::kFacilities},
    {AnalysisKind::LocationAllocation, u"maximumDemandPoints", analysis_class::kDemandPoints},
};

HRESULT CheckServiceLimit(IDEServicesNetworkDataset& service, const ServiceLimit& limit, INetworkContext& context,
                          IGPMessages& messages) {
  std::int32_t most = 0;
  std::int32_t count = 0;
  ComPtr<ITable> table;
  RETURN_IF_FAILED(service.GetServiceLimit(limit.key, &most));
  RETURN_IF_FAILED(context.OpenClass(limit.class_name, &table));
  RETURN_IF_FAILED(table->RowCount({}, &count));
  // A limit of 0 means that there is none. With a limit of 100, 100 rows pass and 101 fail.
  if (most == 0 || count <= most) return S_OK;
  messages.AddError(message::kInputNotLoaded, {String(limit.class_name), ToString(most)});
  return Failure(E_FAIL, Format(u"The routing service sets that limit, and the layer has %d. Load fewer.", count));
}

/// A job has no place for these two options of a solve.
HRESULT WarnOfUnsentOptions(IAnalysisContext& analysis, IGPMessages& messages) {
  ComPtr<INetworkContext> context;
  RETURN_IF_FAILED(analysis.OpenContext(&context));
  const SolverSettings& settings = context->Solver()->Settings();
  if (!settings.ignore_invalid_locations) messages.AddWarning(message::kServiceDecidesOnInvalids);
  if (!settings.overrides) return S_OK;
  // Overrides do not stop the job; each is named in a warning of its own.
  for (const auto& [name, value] : settings.overrides->Properties())
    messages.AddWarning(message::kUnknownOverride, {name});
  return S_OK;
}

}  // namespace

HRESULT CheckServiceLimits(INetworkContext& context, IGPMessages& messages) {
  // Null for a network that is not a routing service, and then no limit applies.
  const auto service = As<IDEServicesNetworkDataset>(context.NetworkElement());
  for (const ServiceLimit& limit : kServiceLimits) {
    if (service && limit.kind == context.Solver()->Kind())
      RETURN_IF_FAILED(CheckServiceLimit(*service, limit, context, messages));
  }
  return S_OK;
}

HRESULT SolveOnRoutingService(IAnalysisContext& analysis, ITrackCancel* cancel, IGPMessages& messages) {
  RETURN_IF_FAILED(WarnOfUnsentOptions(analysis, messages));
  const ProgressScope progress(cancel, LoadText(text::kPreparingAnalysis), 1);
  const bool has_server_object =
      analysis.Kind() == AnalysisKind::ServiceArea || analysis.Kind() == AnalysisKind::CostMatrix;
  const HRESULT result = has_server_object ? SolveThroughServerObject(analysis, messages, cancel)
                                           : SolveThroughRestJob(analysis, messages, cancel);
  // Shown after a failed job too; the job's own result is what the caller gets.
  ShowStage(cancel, text::kAnalysisDone);
  return result;
}

}  // namespace trellion
