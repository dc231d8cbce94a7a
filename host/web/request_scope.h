#pragma once

#include <map>
#include <set>

#include "host/web/http.h"

namespace trellion {

/// Watches over the requests of one command that bring no tracker of their own, as those of validation cannot. The
/// command's tracker stops them, and since validation runs many times, an address that stayed silent is not asked
/// again, and a question that was asked gets the answer or the failure that it got the first time.
class RequestScope {
 public:
  explicit RequestScope(ITrackCancel* cancel, std::chrono::seconds patience = kUsualPatience);
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;
  ~RequestScope();

  /// `Fetch` under the innermost scope, if there is one.
  static HRESULT FetchUntracked(HttpRequest request, HttpResponse* response);

 private:
  ITrackCancel* cancel_;
  std::chrono::seconds patience_;
  RequestScope* outer_;
  std::set<String> silent_urls_;
  /// Only of GETs, which change nothing on the server.
  struct Outcome {
    HRESULT result;
    String reason;
    HttpResponse response;
  };
  std::map<String, Outcome> outcomes_;
};

}  // namespace trellion
