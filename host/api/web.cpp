/*
 * Runs one job of a service's task over HTTP and writes distances as JSON for its inputs. Submit
 * stores the job's id, from which Poll, Cancel and FetchOutput build their addresses, so it has to
 * succeed first. Poll only fetches a reply; TakeState turns it into the status, messages and
 * results, and FetchOutput then looks up outputs in those results.
 */
#include "host/api/web.h"

#include "host/api/network_units.h"
#include "platform/format.h"

namespace trellion {
namespace {

String TokenFor(StringView portal_url) {
  // Without the object that knows the sign-in, the token is empty and the request still goes out.
  const auto access = Create<IServiceJobRequest>(clsid::kServiceJobRequest);
  return access ? access->Token(portal_url) : String();
}

WebRequest StateRequest(StringView portal_url) {
  return WebRequest().Add(u"token", TokenFor(portal_url)).Add(u"returnMessages", true).Add(u"f", u"json");
}

}  // namespace

WebRequest ServiceJob::NewRequest() const {
  return WebRequest().Add(u"f", u"json").Add(u"token", TokenFor(portal_url));
}

HRESULT ServiceJob::Submit(const WebRequest& inputs) {
  JsonValue reply;
  // The inputs are sent as they stand, so "f" and "token" must already be among them, as
  // NewRequest puts them.
  RETURN_IF_FAILED(connection->Send(Format(u"%s/submitJob", task_url), RequestMode::Post, inputs, cancel, &reply));
  id = reply[u"jobId"].Text();
  return id.empty() ? Failure(E_FAIL, u"The service did not accept the job.") : S_OK;
}

HRESULT ServiceJob::Poll(JsonValue* reply) const {
  return connection->Send(Format(u"%s/jobs/%s", task_url, id), RequestMode::Get, StateRequest(portal_url), cancel,
                          reply);
}

HRESULT ServiceJob::TakeState(const JsonValue& reply) {
  const String keyword = reply[u"jobStatus"].Text();
  // Returning before any assignment keeps what the last good reply told.
  if (keyword.empty()) return Failure(E_FAIL, u"The service does not tell how the job stands.");
  // A keyword that is not in the table counts as Running, so a caller goes on polling.
  status = kFinalJobStatusKeywords.Find(keyword).value_or(JobStatus::Running);
  messages = reply[u"messages"];
  results = reply[u"results"];
  return S_OK;
}

HRESULT ServiceJob::Cancel() const {
  // The user has cancelled already, which must not stop this request.
  const ComPtr<ITrackCancel> uncancelled = MakeCancelTracker();
  JsonValue reply;
  return connection->Send(Format(u"%s/jobs/%s/cancel", task_url, id), RequestMode::Post,
                          WebRequest().Add(u"f", u"json"), uncancelled.Get(), &reply);
}

HRESULT ServiceJob::FetchOutput(StringView name, bool with_z_and_m, JsonValue* value) const {
  // The place is relative to the job: "results/Out" is fetched from task_url/jobs/id/results/Out.
  const String place = results[name][u"paramUrl"].Text();
  if (place.empty()) return Failure(E_FAIL, Format(u"The job has no output %s.", name));
  WebRequest request = StateRequest(portal_url);
  if (with_z_and_m) request.Add(u"returnZ", true).Add(u"returnM", true);
  JsonValue reply;
  RETURN_IF_FAILED(
      connection->Send(Format(u"%s/jobs/%s/%s", task_url, id, place), RequestMode::Get, request, cancel, &reply));
  *value = reply[u"value"];
  return value->IsObject() ? S_OK : Failure(E_FAIL, Format(u"The job's output %s has no value.", name));
}

String DistanceToJson(const Distance& distance) {
  // Number and unit are taken from the same conversion, so they always belong together.
  const auto [length, units] = InNetworkUnits(distance.value, distance.units);
  return Format(u"{\n  \"distance\": %f,\n  \"units\": \"%s\"\n}", length, kNetworkUnitsKeywords.TextOf(units));
}

}  // namespace trellion
