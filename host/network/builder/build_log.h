#pragma once

#include <string>

#include "engine/graph/elements.h"
#include "host/api/network_definition.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trellion {

/// The features that a build could not use as they stand, a line for each.
class BuildLog {
 public:
  explicit BuildLog(const NetworkDefinition& definition) : definition_(definition) {}

  void Add(engine::FeatureRef feature, StringView problem) {
    text_ += ToUtf8(
        Format(u"%s, feature %d: %s\n", definition_.FindSourceById(feature.source)->name, feature.object_id, problem));
  }

  const std::string& Text() const { return text_; }

 private:
  const NetworkDefinition& definition_;
  std::string text_;
};

}  // namespace trellion
