/*
 * Sends a single HTTP request through libcurl, which is loaded at run time, and waits for the
 * whole answer. Fetch checks the headers, gets the table of functions from LoadCurl and hands both
 * to a Transfer, which sets the options, performs the request and turns libcurl's code into an
 * HRESULT. Meanwhile libcurl calls ShouldStop and Receive with the Transfer as their context, and
 * either can end the request. PercentEncode is a separate helper for text that goes into addresses
 * and names.
 */
#include "host/web/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cctype>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "platform/format.h"

namespace trellion {
namespace {

constexpr long kConnectSeconds = 30;
// Bounds the transfer as a whole, even one that never falls silent for as long as the request's
// patience.
constexpr long kLongestTransferSeconds = 3600;
constexpr long kMostRedirects = 5;

/// libcurl and the many libraries that it needs take longer to load than most commands take to run, and only a command
/// that goes to a server needs them, so it is loaded then. By its name alone the loader searches where it would have
/// searched at start.
struct Curl {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

constexpr const char* kCurlLibrary = "libcurl.so.4";

std::optional<Curl> FindCurl() {
  // The library is never closed, because the pointers in Curl are good only while it stays loaded.
  void* const library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) return std::nullopt;
  Curl curl{};
  bool found = true;
  // The type of the cast comes from the field itself, so only the name has to be given right. One
  // missing function makes the whole table unusable.
  const auto find = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
    found = found && function;
  };
  find(curl.easy_init, "curl_easy_init");
  find(curl.easy_cleanup, "curl_easy_cleanup");
  find(curl.easy_setopt, "curl_easy_setopt");
  find(curl.easy_perform, "curl_easy_perform");
  find(curl.easy_getinfo, "curl_easy_getinfo");
  find(curl.easy_strerror, "curl_easy_strerror");
  find(curl.slist_append, "curl_slist_append");
  find(curl.slist_free_all, "curl_slist_free_all");
  return found ? std::optional(curl) : std::nullopt;
}

/// Null when libcurl cannot be loaded.
const Curl* LoadCurl() {
  // The search runs once, even with several threads, and its failure is remembered too: a libcurl
  // installed later is found only by a new process.
  static const std::optional<Curl> curl = FindCurl();
  return curl ? &*curl : nullptr;
}

// Serves one request. A second Run would append to the body of the first.
class Transfer {
 public:
  Transfer(const Curl& curl, const HttpRequest& request, ITrackCancel* cancel)
      : curl_(curl), request_(request), cancel_(cancel) {}

  HRESULT Run(HttpResponse* response) {
    if (!handle_) return E_OUTOFMEMORY;
    SetLimits();
    SetRequest();
    const CURLcode code = curl_.easy_perform(handle_.get());
    if (code == CURLE_ABORTED_BY_CALLBACK) return E_ABORT;
    // Receive stops a long answer by taking none of it, which libcurl reports as a plain write
    // error, so the flag must be looked at before the general message below.
    if (too_long_) return Failure(E_FAIL, Format(u"The server's answer is longer than %s bytes.", request_.most_bytes));
    if (code == CURLE_OPERATION_TIMEDOUT) return ServerSilent();
    if (code == CURLE_PEER_FAILED_VERIFICATION) {
      return Failure(E_FAIL,
                     u"The server's certificate is not trusted, or is for another address. To trust an authority of "
                     u"your own, name its file in SSL_CERT_FILE.");
    }
    if (code != CURLE_OK)
      return Failure(E_FAIL, Format(u"The request failed: %s.", FromUtf8(curl_.easy_strerror(code))));

    long status = 0;
    const char* redirect = nullptr;
    curl_.easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
    // The address belongs to the handle, so it is copied into the response before the handle goes.
    // It stays null when there is no redirect left to follow.
    curl_.easy_getinfo(handle_.get(), CURLINFO_REDIRECT_URL, &redirect);
    return Return(response,
                  HttpResponse{static_cast<int>(status), std::move(body_), FromUtf8(redirect ? redirect : "")});
  }

 private:
  // easy_setopt is variadic and converts nothing, so a value must have exactly the type that its
  // option expects. Hence the long constants and the casts below.
  template <class Value>
  void Set(CURLoption option, Value value) {
    curl_.easy_setopt(handle_.get(), option, value);
  }
  // The temporary text may go at once, since libcurl copies the strings set this way. The form's
  // data in SetRequest is not copied.
  void SetText(CURLoption option, StringView text) { Set(option, ToUtf8(text).c_str()); }

  void SetLimits() {
    Set(CURLOPT_PROTOCOLS_STR, "http,https");
    // A request that begins with https must not be led on to plain http, where others could read
    // it.
    Set(CURLOPT_REDIR_PROTOCOLS_STR, StartsWithIgnoringCase(request_.url, u"https:") ? "https" : "http,https");
    Set(CURLOPT_FOLLOWLOCATION, long{request_.follow_redirects});
    Set(CURLOPT_MAXREDIRS, kMostRedirects);
    if (const String authorities = EnvironmentVariable("SSL_CERT_FILE"); !authorities.empty())
      SetText(CURLOPT_CAINFO, authorities);

    // Keeps libcurl from using signals for its timeouts, which would disturb other threads.
    Set(CURLOPT_NOSIGNAL, 1L);
    Set(CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    Set(CURLOPT_TIMEOUT, kLongestTransferSeconds);
    // Together these two define silence: less than one byte a second for as long as the request's
    // patience, after which libcurl reports a timeout.
    Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    Set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(request_.patience.count()));
    // libcurl calls ShouldStop only when progress is switched on, so cancelling depends on this
    // line.
    Set(CURLOPT_NOPROGRESS, 0L);
    Set(CURLOPT_XFERINFOFUNCTION, &ShouldStop);
    Set(CURLOPT_XFERINFODATA, this);
    Set(CURLOPT_WRITEFUNCTION, &Receive);
    Set(CURLOPT_WRITEDATA, this);
  }

  void SetRequest() {
    SetText(CURLOPT_URL, request_.url);
    Set(CURLOPT_USERAGENT, "Trellion");
    Set(CURLOPT_ACCEPT_ENCODING, "");
    // Appending returns the head of the list, so ownership is released and taken back each time.
    // libcurl does not copy the list, which must live until the transfer is over.
    for (const std::string& header : request_.headers)
      headers_.reset(curl_.slist_append(headers_.release(), header.c_str()));
    Set(CURLOPT_HTTPHEADER, headers_.get());
    if (request_.form) {
      // The explicit size lets the form hold zero bytes. Setting the fields is also what turns the
      // request into a POST.
      Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.form->size()));
      Set(CURLOPT_POSTFIELDS, request_.form->data());
    }
    if (request_.user_name.empty()) return;
    SetText(CURLOPT_USERNAME, request_.user_name);
    SetText(CURLOPT_PASSWORD, request_.password);
  }

  // Any result but zero makes libcurl give up with CURLE_ABORTED_BY_CALLBACK, which Run turns into
  // E_ABORT.
  static int ShouldStop(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return IsCancelled(static_cast<Transfer*>(self)->cancel_);
  }

  // The unnamed size is always 1 in libcurl, so the next argument alone counts the bytes.
  static std::size_t Receive(char* bytes, std::size_t, std::size_t size, void* self) {
    Transfer& transfer = *static_cast<Transfer*>(self);
    // With a limit of 100 and 90 bytes held, 10 more are taken but 20 are refused before they are
    // stored.
    transfer.too_long_ = transfer.body_.size() + size > transfer.request_.most_bytes;
    if (transfer.too_long_) return 0;
    transfer.body_.append(bytes, size);
    return size;
  }

  const Curl& curl_;
  const HttpRequest& request_;
  ITrackCancel* cancel_;
  // The order of these members matters. Both use curl_, which must come before them, and the
  // handle is destroyed first, while the header list that it points to still exists.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers_{nullptr, curl_.slist_free_all};
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle_{curl_.easy_init(), curl_.easy_cleanup};
  std::string body_;
  bool too_long_ = false;
};

}  // namespace

HRESULT Fetch(const HttpRequest& request, ITrackCancel* cancel, HttpResponse* response) {
  // A line break would end the header early and turn the rest into a header of its own.
  for (const std::string& header : request.headers)
    if (header.find_first_of("\r\n") != std::string::npos)
      return Failure(E_INVALIDARG, u"A key or token holds a line break.");
  if (IsCancelled(cancel)) return E_ABORT;
  const Curl* const curl = LoadCurl();
  if (!curl) {
    return Failure(E_FAIL, Format(u"No request can be sent, because %s cannot be loaded. Install libcurl.",
                                  FromUtf8(kCurlLibrary)));
  }
  return Transfer(*curl, request, cancel).Run(response);
}

std::string PercentEncode(StringView text) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  // Works on UTF-8 bytes, so one letter may give several escapes: "é" becomes "%C3%A9". The test
  // below 0x80 keeps a locale from counting other bytes as letters.
  for (const unsigned char byte : ToUtf8(text)) {
    if ((byte < 0x80 && std::isalnum(byte)) ||
        std::string_view("-._~").find(static_cast<char>(byte)) != std::string_view::npos) {
      encoded += static_cast<char>(byte);
    } else {
      // The high half of the byte comes first: 0x2F gives the digits 2 and F, so "/" becomes
      // "%2F".
      encoded += {'%', kDigits[byte >> 4], kDigits[byte & 15]};
    }
  }
  return encoded;
}

}  // namespace trellion
