#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/cancel.h"

namespace trellion {

inline constexpr HRESULT kServerSilent = ResultCode(0x800705B4);
inline constexpr std::chrono::seconds kUsualPatience{120};

inline HRESULT ServerSilent() { return Failure(kServerSilent, u"The server did not answer in time."); }

struct HttpRequest {
  String url;  ///< Only http and https are spoken.
  /// Whole lines, such as "Accept: application/json". "Authorization" is not sent across a redirect to another host.
  std::vector<std::string> headers = {};
  /// A form to post, already encoded. Without one the request is a GET.
  std::optional<std::string> form = {};
  /// For basic authentication, when there is a user name.
  String user_name = {};
  String password = {};
  /// Must stay off when the address or the form holds a secret.
  bool follow_redirects = false;
  std::size_t most_bytes = std::size_t{256} << 20;
  /// How long the server may stay silent.
  std::chrono::seconds patience = kUsualPatience;
};

struct HttpResponse {
  int status = 0;
  std::string body;
  String redirect;  ///< Where a redirect that was not followed leads.

  bool IsSuccess() const { return status >= 200 && status < 300; }
};

/// Succeeds when a whole answer came, whatever its status; E_ABORT when cancelled, and `kServerSilent` when time ran
/// out. Peers are verified. The description of a failure never quotes the address, which may hold a secret.
HRESULT Fetch(const HttpRequest& request, ITrackCancel* cancel, HttpResponse* response);

/// Escapes all but letters, digits and "-._~".
std::string PercentEncode(StringView text);

}  // namespace trellion
