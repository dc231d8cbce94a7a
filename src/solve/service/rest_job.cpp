/*
 * Runs one solve as a single job: it connects, reads the layer, submits, polls until the job ends,
 * then writes the classes and the directions. The ServiceJob carries the connection, the cancel
 * tracker and the status from step to step.
 */
#include "src/solve/service/rest_job.h"

#include "src/framework/directions_classes.h"
#include "src/resources/solve_texts.h"
#include "src/solve/service/job_client.h"
#include "src/solve/service/job_inputs.h"
#include "src/solve/service/job_results.h"

namespace trellion {
namespace {

/// In a whole job, however many requests succeed in between.
constexpr int kToleratedFailures = 10;

HRESULT PrepareSubmitJob(const ServiceLayer& layer, const ServiceJob& job, WebRequest* request) {
  *request = job.NewRequest();
  RETURN_IF_FAILED(AddJobSettingParameters(layer, *request));
  return AddJobClassParameters(layer, *request);
}

HRESULT PollServiceJob(ServiceJob& job) {
  int failures = 0;
  for (BackOff back_off;; back_off.Pause()) {
    JsonValue reply;
    const HRESULT polled = job.Poll(&reply);
    if (SUCCEEDED(polled)) RETURN_IF_FAILED(job.TakeState(reply));
    // Checked ahead of the failure, so that a cancel abandons the job even when the poll itself
    // failed.
    if (IsCancelled(job.cancel)) return AbandonJob(job);
    // The count is not reset: ten failed polls are borne, and the eleventh is returned.
    if (FAILED(polled) && ++failures > kToleratedFailures) return polled;
    ClearErrorInfo();
    if (job.status != JobStatus::Running) return OutcomeOf(job);
  }
}

}  // namespace

HRESULT SolveThroughRestJob(IAnalysisContext& analysis, IGPMessages& messages, ITrackCancel* cancel) {
  ServiceJob job;
  ServiceLayer layer;
  WebRequest inputs;
  RETURN_IF_FAILED(OpenServiceConnection(analysis, cancel, &job));
  RETURN_IF_FAILED(layer.Open(analysis));
  RETURN_IF_FAILED(PrepareSubmitJob(layer, job, &inputs));

  ShowStage(cancel, text::kExecutingAnalysis);
  RETURN_IF_FAILED(job.Submit(inputs));
  const HRESULT ended = PollServiceJob(job);
  // Passed on before the outcome is tested, so that a failed job still shows its messages.
  AddJobMessages(job.messages, messages);
  RETURN_IF_FAILED(ended);

  ShowStage(cancel, text::kProcessingResults);
  ObjectIdMap route_ids;
  // Fills `route_ids` for the directions. A class that fails ends the solve before them.
  RETURN_IF_FAILED(WriteJobResults(job, layer, messages, &route_ids));
  ShowStage(cancel, text::kProcessingDirections);
  if (IsValueTwoOrFour(analysis)) RETURN_IF_FAILED(ImportRouteDataDirections(job, analysis, route_ids));
  return S_OK;
}

}  // namespace trellion
