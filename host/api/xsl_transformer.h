#pragma once

#include <string_view>

#include "platform/com.h"
#include "platform/text.h"

namespace trellion {

/// Applies XSLT 1.0. A stylesheet may read local files, but can neither write any nor reach the network.
struct IXslTransformer : IUnknown {
  static constexpr Guid kIid = "01700025-8E3D-4B71-9C56-A2F04D68B1E9"_guid;

  /// A failure leaves a text that says what is wrong, and leaves the output file as it was.
  virtual HRESULT Transform(std::string_view xml, StringView stylesheet_path, StringView output_path) = 0;
};

namespace clsid {
inline constexpr Guid kXslTransformer = "99F50761-2C7A-4D18-B3E5-6F90A41C8D27"_guid;
}

}  // namespace trellion
