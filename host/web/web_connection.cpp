#include "host/web/web_connection.h"

#include "host/web/http.h"
#include "host/web/json_document.h"
#include "host/web/portal_access.h"
#include "host/web/request_scope.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion {
namespace {

std::string Encode(const WebRequest& request) {
  std::string form;
  for (const auto& [name, value] : request.parameters) {
    const String text = value.Type() != VT_BOOL ? value.ToText() : *value.ToBool() ? u"true" : u"false";
    form += (form.empty() ? "" : "&") + PercentEncode(name) + '=' + PercentEncode(text);
  }
  return form;
}

HRESULT CheckStatus(const HttpResponse& response) {
  if (response.IsSuccess()) return S_OK;
  if (!response.redirect.empty())
    return Failure(E_FAIL, u"The server redirects the request, and a token is not sent on. Use the final address.");
  return Failure(E_FAIL, Format(u"The server answered with HTTP status %d.", response.status));
}

}  // namespace

HRESULT WebConnection::Send(StringView url, RequestMode mode, const WebRequest& request, ITrackCancel* cancel,
                            JsonValue* reply) {
  const HttpRequest http = mode == RequestMode::Post ? HttpRequest{.url = String(url), .form = Encode(request)}
                                                     : HttpRequest{.url = Concat(url, u"?", FromUtf8(Encode(request)))};
  HttpResponse response;
  RETURN_IF_FAILED(cancel ? Fetch(http, cancel, &response) : RequestScope::FetchUntracked(http, &response));

  const JsonValue answer(MakeJsonValue(ParseJson(response.body)));
  if (const JsonValue error = answer[u"error"]; error.IsObject()) {
    const String reason = MakeObject<ServiceJobRequest>()->WithoutToken(error[u"message"].Text());
    return Failure(E_FAIL, Concat(u"The server refused the request. ", reason));
  }
  RETURN_IF_FAILED(CheckStatus(response));
  if (!answer.IsObject()) return Failure(E_FAIL, u"The server's answer is cut short, or is not a JSON object.");
  return Return(reply, answer);
}

HRESULT WebConnection::Download(StringView url, StringView path, ITrackCancel* cancel) {
  if (!StartsWithIgnoringCase(url, u"http://") && !StartsWithIgnoringCase(url, u"https://"))
    return Failure(E_INVALIDARG, u"Files are fetched over http or https only.");
  HttpResponse response;
  RETURN_IF_FAILED(Fetch({.url = String(url), .follow_redirects = true}, cancel, &response));
  RETURN_IF_FAILED(CheckStatus(response));
  return WriteFile(path, response.body);
}

}  // namespace trellion
