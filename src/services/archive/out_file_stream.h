#pragma once

#include <fstream>

#include "host/api/archive_library.h"
#include "platform/object.h"

namespace trellion::vumoSevenZip {

inline HRESULT CannotWrite(StringView path) { return Failure(E_FAIL, Concat(path, u" cannot be written.")); }

class OutFileStream final : public ComObject<ISequentialOutStream> {
 public:
  /// Makes no file where there is none.
  explicit OutFileStream(StringView path) : path_(path), file_(ToUtf8(path), std::ios::binary | std::ios::in) {}

  HRESULT Write(std::span<const char> bytes) override {
    return file_.write(bytes.data(), std::ssize(bytes)) ? S_OK : CannotWrite(path_);
  }

  HRESULT Close() {
    file_.close();
    return file_ ? S_OK : CannotWrite(path_);
  }

 private:
  String path_;
  std::ofstream file_;
};

}  // namespace trellion::vumoSevenZip
