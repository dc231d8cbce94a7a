#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>

#include "platform/text.h"

namespace trellion {

/// A short list that can be built at compile time; one that is too long does not compile.
template <class T, std::size_t kCapacity>
class FixedList {
 public:
  constexpr FixedList() = default;
  constexpr FixedList(std::initializer_list<T> items) {
    for (const T& item : items) Add(item);
  }

  constexpr void Add(const T& item) { items_.at(size_++) = item; }
  constexpr const T* begin() const { return items_.data(); }
  constexpr const T* end() const { return items_.data() + size_; }
  constexpr bool empty() const { return size_ == 0; }

 private:
  std::array<T, kCapacity> items_{};
  std::size_t size_ = 0;
};

inline constexpr std::size_t kMaxKeywords = 20;

template <class T>
struct Keyword {
  StringView text;
  T value;
};

/// The keywords of a setting, in the order in which they are offered:
///
///     constexpr Keywords<Side> kSideKeywords = {{u"LEFT", Side::Left}, {u"RIGHT", Side::Right}};
template <class T>
class Keywords : public FixedList<Keyword<T>, kMaxKeywords> {
 public:
  using FixedList<Keyword<T>, kMaxKeywords>::FixedList;

  /// The value of a keyword, compared without regard to case.
  std::optional<T> Find(StringView text) const {
    for (const Keyword<T>& keyword : *this)
      if (EqualsIgnoringCase(keyword.text, text)) return keyword.value;
    return std::nullopt;
  }

  /// The first keyword of a value; empty when it has none.
  constexpr StringView TextOf(T value) const {
    for (const Keyword<T>& keyword : *this)
      if (keyword.value == value) return keyword.text;
    return {};
  }

  StringArray Texts() const {
    StringArray texts;
    for (const Keyword<T>& keyword : *this) texts.emplace_back(keyword.text);
    return texts;
  }
};

inline constexpr Keywords<bool> kFlagKeywords = {{u"true", true}, {u"false", false}};

}  // namespace trellion
