/*
 * Declares a row loader as a COM object that adds no fields: a load's inputs all arrive as
 * arguments.
 */
#pragma once

#include "host/api/class_loader.h"
#include "platform/object.h"

namespace trellion {

class ClassLoader final : public ComObject<IClassLoader> {
 public:
  HRESULT Load(INetworkContext& context, StringView class_name, ICursor& rows, const LoadOptions& options,
               ITrackCancel* cancel, LoadCounts* counts) override;
};

}  // namespace trellion
