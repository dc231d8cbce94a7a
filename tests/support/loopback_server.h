#pragma once

#include <httplib.h>

#include <thread>

#include "platform/format.h"

namespace trellion {

/// Serves on a free port of this machine for as long as it lives. Add the server's routes first.
class LoopbackServer {
 public:
  explicit LoopbackServer(httplib::Server& server)
      : server_(server),
        port_(server.bind_to_any_port("127.0.0.1")),
        thread_([&server] { server.listen_after_bind(); }) {
    // Stopping a server that has not begun to listen does nothing.
    while (port_ > 0 && !server.is_running()) std::this_thread::yield();
  }
  ~LoopbackServer() { server_.stop(); }

  String Url(StringView scheme = u"http") const { return Format(u"%s://127.0.0.1:%d", scheme, port_); }

 private:
  httplib::Server& server_;
  int port_;
  std::jthread thread_;
};

}  // namespace trellion
