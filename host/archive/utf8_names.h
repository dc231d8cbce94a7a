#pragma once

#include <clocale>

namespace trellion {

/// libarchive converts entry names by the C locale, and ours are UTF-8 whatever the user's is. Affects this thread
/// only.
class Utf8Names {
 public:
  Utf8Names() = default;
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;
  ~Utf8Names() {
    uselocale(outer_);
    if (utf8_) freelocale(utf8_);
  }

 private:
  locale_t utf8_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  locale_t outer_ = uselocale(utf8_);
};

}  // namespace trellion
