#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/text.h"

namespace trellion {

/// A temporary file of records of any length, numbered from 0 in the order of writing. It has no name, so not even a
/// killed process leaves it behind; where the file system cannot make such a file, it loses its name as it is opened.
class VFile {
 public:
  /// In the temporary folder. A file that has a name while it is opened has the IDs of the process and the thread
  /// after `prefix` in it.
  HRESULT Create(StringView prefix);

  std::int32_t RecordCount() const { return static_cast<std::int32_t>(offsets_.size()) - 1; }
  HRESULT AppendRecord(std::string_view bytes);
  /// E_INVALIDARG when there is no such record.
  HRESULT ReadRecord(std::int32_t index, std::string* bytes);
  HRESULT Flush();

 private:
  static constexpr std::streamoff kWriting = -1;

  HRESULT Status(HRESULT failure) const;

  std::fstream file_;
  std::vector<std::streamoff> offsets_ = {0};  ///< Where each record starts, and where the last one ends.
  std::streamoff read_position_ = kWriting;    ///< Reading in order needs no seek, which would empty the buffer.
};

}  // namespace trellion
