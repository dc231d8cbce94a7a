/*
 * Holds the steps for running a solve as a job on a service: checking the layer's service and
 * opening a connection, pausing between requests, cancelling, and turning the job's end and
 * messages into what a tool reports. OpenServiceConnection comes first, as it fills the ServiceJob
 * that AbandonJob and OutcomeOf read.
 */
#include "src/solve/service/job_client.h"

#include "platform/format.h"
#include "src/framework/portal.h"

namespace trellion {
namespace {

using namespace std::chrono_literals;

constexpr Keywords<Severity> kJobMessageTypes = {
    {u"vumoJobMessageTypeError", Severity::Error},
    {u"vumoJobMessageTypeWarning", Severity::Warning},
    {u"vumoJobMessageTypeInformative", Severity::Info},
};

constexpr Keywords<AnalysisKind> kTaskNames = {
    {u"FindRoutes", AnalysisKind::Route},
    {u"GenerateServiceAreas", AnalysisKind::ServiceArea},
    {u"FindClosestFacilities", AnalysisKind::ClosestFacility},
    {u"GenerateOriginDestinationCostMatrix", AnalysisKind::CostMatrix},
    {u"SolveLocationAllocation", AnalysisKind::LocationAllocation},
};

constexpr StringView kServices = u"/services/";

/// Whether the address has the form ".../services/NAME/GPServer...".
bool NamesGeoprocessingServer(StringView url) {
  // The name between the two parts must not be empty. kServices has 10 characters, so
  // "/services/A/GPServer" passes with 0 + 10 < 11, while "/services//GPServer" does not, as 10 <
  // 10 is false.
  const std::size_t services = url.find(kServices);
  const std::size_t server = url.find(kServerSuffix);
  return services != StringView::npos && server != StringView::npos && services + kServices.size() < server;
}

}  // namespace

String NormalizeServiceUrl(StringView url) {
  constexpr StringView kRestServices = u"/rest/services/";
  const std::size_t at = url.find(kRestServices);
  return at == StringView::npos ? String(url) : String(url).replace(at, kRestServices.size(), kServices);
}

StringView GetServiceTaskName(AnalysisKind kind) { return kTaskNames.TextOf(kind); }

HRESULT OpenServiceConnection(IAnalysisContext& analysis, ITrackCancel* cancel, ServiceJob* job) {
  if (!analysis.Service()) return E_INVALIDARG;
  const RoutingService service = analysis.Service()->Value();
  if (!NamesGeoprocessingServer(NormalizeServiceUrl(service.url)))
    return Failure(E_INVALIDARG, Format(u"%s is not the address of a geoprocessing service.", service.url));

  // The layer may have come from anywhere, and must not choose who gets the token.
  String listed;
  RETURN_IF_FAILED(
      GetHelperServiceURL(service.portal_url, service.helper_service, GetServiceTaskName(analysis.Kind()), &listed));
  // Compared as written and not normalized, so an address that differs only by "/rest" is refused.
  if (listed != service.url)
    return Failure(E_FAIL, Format(u"The portal does not list %s any more. Make the layer again.", service.url));

  *job = {.connection = nullptr, .task_url = service.url, .portal_url = service.portal_url, .cancel = cancel};
  return Create(clsid::kWebConnection, &job->connection);
}

void BackOff::Pause() {
  // `waited_` adds up the pauses alone, without the time of the requests. From 0 there are 16
  // pauses of 1 s, up to 16 s, then 23 of 2 s, up to 62 s, and after that 5 s each time.
  const std::chrono::milliseconds pause = waited_ <= 15s ? 1s : waited_ <= 60s ? 2s : 5s;
  Sleep(pause);
  waited_ += pause;
}

HRESULT AbandonJob(const ServiceJob& job) {
  const HRESULT sent = job.Cancel();
  // A cancel that was sent still returns a failure code, so the caller stops as cancelled and not
  // as done.
  return SUCCEEDED(sent) ? E_ABORT : Failure(sent, Concat(u"The job could not be cancelled. ", DescribeFailure(sent)));
}

HRESULT OutcomeOf(const ServiceJob& job) {
  if (job.status == JobStatus::Succeeded) return S_OK;
  // Any status but TimedOut counts as failed here, so call this only once the job has ended.
  return Failure(E_FAIL, job.status == JobStatus::TimedOut ? u"The job took longer than the service allows."
                                                           : u"The job failed on the service.");
}

void AddJobMessages(const JsonValue& job_messages, IGPMessages& messages) {
  const auto access = Create<IServiceJobRequest>(clsid::kServiceJobRequest);
  for (const JsonValue& entry : job_messages.Items()) {
    const std::optional<Severity> severity = kJobMessageTypes.Find(entry[u"type"].Text());
    const String description = entry[u"description"].Text();
    // Without `access` the token cannot be taken out of the text, so no message is passed on at
    // all.
    if (access && severity && !description.empty()) messages.AddText(access->WithoutToken(description), *severity);
  }
}

void ShowStage(ITrackCancel* cancel, Text stage) {
  // Does nothing without a tracker or a progressor.
  if (const auto progressor = cancel ? cancel->Progressor() : nullptr) progressor->SetMessage(LoadText(stage));
}

}  // namespace trellion
