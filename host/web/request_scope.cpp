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
  request.patience = innermost->patience_;
  const HRESULT result = Fetch(request, innermost->cancel_, response);
  if (result == kServerSilent) innermost->silent_urls_.insert(request.url);
  return result;
}

}  // namespace trellion
