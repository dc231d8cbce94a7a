#pragma once

#include "host/api/web.h"
#include "platform/object.h"

namespace trellion {

class WebConnection final : public ComObject<IWebConnection> {
 public:
  HRESULT Send(StringView url, RequestMode mode, const WebRequest& request, ITrackCancel* cancel,
               JsonValue* reply) override;
  HRESULT Download(StringView url, StringView path, ITrackCancel* cancel) override;
};

}  // namespace trellion
