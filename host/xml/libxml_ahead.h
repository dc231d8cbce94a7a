#pragma once

#include <thread>

namespace trellion::xml {

/// Loads libxml2, and ICU with it, on a thread of its own, for a command that is about to read a network's definition
/// and meanwhile opens its workspace: loading them takes about a millisecond. Whoever needs them first waits for the
/// load that is under way, and hears of a failure as it would have without this. Waits for the load as it ends.
class LibXmlAhead {
 public:
  LibXmlAhead();
  LibXmlAhead(const LibXmlAhead&) = delete;
  LibXmlAhead& operator=(const LibXmlAhead&) = delete;
  ~LibXmlAhead();

 private:
  std::thread loading_;
};

}  // namespace trellion::xml
