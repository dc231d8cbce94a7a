#pragma once

#include <string>

#include "platform/files.h"

namespace trellion {

/// A fresh self-signed certificate for an IP address, and its key, as PEM files that last as long as it does.
class LoopbackCertificate {
 public:
  explicit LoopbackCertificate(const std::string& address = "127.0.0.1");

  std::string File() const { return ToUtf8(JoinPath(folder_.Path(), u"certificate.pem")); }
  std::string KeyFile() const { return ToUtf8(JoinPath(folder_.Path(), u"key.pem")); }

 private:
  ScratchFolder folder_;
};

}  // namespace trellion
