/*
 * Declares the transformer that applies a stylesheet file to XML bytes and writes a file.
 */
#pragma once

#include "host/api/xsl_transformer.h"
#include "platform/object.h"

namespace trellion {

class XslTransformer final : public ComObject<IXslTransformer> {
 public:
  HRESULT Transform(std::string_view xml, StringView stylesheet_path, StringView output_path) override;
};

}  // namespace trellion
