#pragma once

#include "host/api/message_codes.h"
#include "platform/text.h"

// What the numbers of a layer's settings must be. The tools that make a layer and the properties that change one keep
// the same rules, so that a value one refuses is not taken by the other and left to fail at the next solve.
namespace trellion {

/// A rule that a number of a setting keeps, and the message for one that breaks it.
struct NumberRule {
  bool (*holds)(double number);
  message::Code complaint;
};

inline constexpr NumberRule kAboveZero{[](double number) { return number > 0; }, message::kNotGreaterThanZero};
inline constexpr NumberRule kBreakAboveZero{[](double number) { return number > 0; }, message::kBreakNotPositive};
/// A percentage of all demand that can be won.
inline constexpr NumberRule kMarketShare{[](double number) { return number > 0 && number <= 100; },
                                         message::kBadMarketShare};

/// The text of the rule's message, as the host writes it.
String ComplaintText(const NumberRule& rule);

}  // namespace trellion
