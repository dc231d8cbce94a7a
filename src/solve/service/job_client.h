#pragma once

#include <chrono>

#include "host/api/analysis_layer.h"
#include "host/api/gp_messages.h"
#include "host/api/web.h"
#include "src/resources/string_table.h"

// What the two ways of running a job share.
namespace trellion {

/// Ends the address of a geoprocessing server. Its tasks lie below.
inline constexpr StringView kServerSuffix = u"/GPServer";

/// Replaces the first "/rest/services/" by "/services/", which leaves one form for the addresses of a service.
String NormalizeServiceUrl(StringView url);

/// Empty for a kind of analysis that no service solves.
StringView GetServiceTaskName(AnalysisKind kind);

/// A job, not yet submitted, of the layer's task. Fails unless the portal still lists that task.
HRESULT OpenServiceConnection(IAnalysisContext& analysis, ITrackCancel* cancel, ServiceJob* job);

/// The pauses between the requests for a job's state, which grow the longer it takes.
class BackOff {
 public:
  void Pause();

 private:
  std::chrono::milliseconds waited_{};
};

/// Cancels the job on its server. E_ABORT, unless that fails.
HRESULT AbandonJob(const ServiceJob& job);

/// S_OK for a job that has succeeded, and otherwise a failure that says how it ended.
HRESULT OutcomeOf(const ServiceJob& job);

/// Passes over entries without a description or of no known type.
void AddJobMessages(const JsonValue& job_messages, IGPMessages& messages);

/// Tells the user which stage a solve has reached.
void ShowStage(ITrackCancel* cancel, Text stage);

}  // namespace trellion
