#pragma once

#include "host/api/archive.h"
#include "platform/object.h"

namespace trellion {

class Archive final : public ComObject<IArchive> {
 public:
  HRESULT Pack(StringView folder, StringView archive) override;
  HRESULT Unpack(StringView archive, StringView folder) override;
};

}  // namespace trellion
