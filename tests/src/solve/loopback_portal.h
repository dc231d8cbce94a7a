#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/src/solve/loopback_certificate.h"
#include "tests/support/town.h"

namespace httplib {
class Server;
}

namespace trellion {

class LoopbackServer;

struct WireRequest {
  std::string path;
  std::vector<std::pair<std::string, std::string>> parameters;

  /// The last value under a key.
  std::optional<std::string> Find(std::string_view key) const;
  /// In their order, with blanks between.
  std::string Keys() const;
};

struct WireAnswer {
  nlohmann::json json;
  std::optional<std::string> bytes = {};  ///< Sent in place of the JSON.
  std::string redirect = {};
  bool hang_up = false;
};

/// A portal on this machine, with routing services that solve on a town with our own solvers. The user is signed in to
/// it for as long as it lives. A job is still running when it is first asked about.
class LoopbackPortal {
 public:
  static constexpr std::string_view kToken = "s3cret+token";

  /// Speaks https when it has a certificate.
  explicit LoopbackPortal(Town& town, const LoopbackCertificate* certificate = nullptr);
  ~LoopbackPortal();

  /// Without a closing slash.
  const String& Url() const { return url_; }

  /// Lets `meddle` change the answer to each request whose path ends so, from now on. It runs on the server's thread.
  void On(std::string path_end, std::function<void(WireAnswer&)> meddle);
  /// The requests so far whose paths end so.
  std::vector<WireRequest> Requests(std::string_view path_end = {}) const;

 private:
  WireAnswer Serve(const WireRequest& request);
  nlohmann::json Answer(const WireRequest& request);
  nlohmann::json DescribePortal() const;

  Town& town_;
  String url_;
  mutable std::mutex mutex_;
  std::vector<WireRequest> requests_;
  std::string meddled_path_end_;
  std::function<void(WireAnswer&)> meddle_;

  // The one job that it remembers.
  int polls_ = 0;
  std::string failure_;
  nlohmann::json outputs_;
  std::string route_data_;

  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<LoopbackServer> listener_;
};

}  // namespace trellion
