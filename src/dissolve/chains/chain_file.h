#pragma once

#include <vector>

#include "host/api/record_file.h"
#include "host/api/tables.h"

namespace trellion::dissolve {

struct ChainLink {
  ObjectId feature = 0;
  bool along = true;  ///< Whether the walk down the chain runs the way the feature was drawn.
};

/// Features that follow one another end to end.
using Chain = std::vector<ChainLink>;

/// Chains in a temporary file. A record holds the count, the object IDs and a byte for each direction, and is padded to
/// an even length.
class ChainFile {
 public:
  HRESULT Create() { return file_.Create(u"Chain"); }
  HRESULT Flush() { return file_.Flush(); }
  std::int32_t Count() const { return file_.RecordCount(); }

  HRESULT WriteChainRecord(const Chain& chain);
  HRESULT ReadChainRecord(std::int32_t index, Chain* chain);

 private:
  VFile file_;
};

}  // namespace trellion::dissolve
