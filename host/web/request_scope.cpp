#include "host/web/request_scope.h"

#include <utility>

namespace trellion {
namespace {

thread_local RequestScope* innermost = nullptr;

}  // namespace

RequestScope::RequestScope(ITrackCancel* cancel, std::chrono::seconds patience)
    : cancel_(cancel), patience_(patience), outer_(std::exchange(innermost, this)) {}

RequestScope::~RequestScope() { innermost = outer_; }

HRESULT RequestScope::FetchUntracked(HttpRequest request, HttpResponse* response) {
  if (!innermost) return Fetch(request, nullptr, response);
  if (innermost->silent_urls_.contains(request.url)) return ServerSilent();
  const bool is_question = !request.form;
  if (const auto asked = innermost->outcomes_.find(request.url); is_question && asked != innermost->outcomes_.end()) {
    *response = asked->second.response;
    const auto& [result, reason, ignored] = asked->second;
    return FAILED(result) ? Failure(result, reason) : result;
  }

  request.patience = innermost->patience_;
  const HRESULT result = Fetch(request, innermost->cancel_, response);
  if (result == kServerSilent) innermost->silent_urls_.insert(request.url);
  // A cancel belongs to this moment, not to the question.
  if (!is_question || result == E_ABORT || result == kServerSilent) return result;
  String reason = FAILED(result) ? TakeErrorInfo(result) : String();
  innermost->outcomes_.emplace(request.url, Outcome{result, reason, *response});
  return FAILED(result) ? Failure(result, std::move(reason)) : result;
}

}  // namespace trellion
