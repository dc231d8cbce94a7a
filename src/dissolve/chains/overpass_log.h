#pragma once

#include <fstream>

#include "host/api/bitmap.h"
#include "host/api/network_dataset.h"
#include "platform/format.h"

namespace trellion::dissolve {

/// Lists, once each, the places where a chain stopped because lines cross there without meeting. Without a path that
/// can be written there is simply no list.
class OverpassLog {
 public:
  explicit OverpassLog(const String& path) {
    if (!path.empty()) file_.open(ToUtf8(path));
  }

  void Add(const JunctionElement& junction) {
    if (!file_.is_open() || logged_.Get(junction.id)) return;
    logged_.Set(junction.id);
    file_ << ToUtf8(Format(u"%lf,%lf\n", junction.point.x, junction.point.y));
  }

 private:
  std::ofstream file_;
  LW::Bitmap logged_;
};

}  // namespace trellion::dissolve
