#pragma once

#include "platform/variant.h"

namespace trellion::route_data {

/// The text of a JSON object, whose members stand in the order in which they are put.
class JsonObjectText {
 public:
  /// A text, a number or a flag. Anything else, and a number that is not finite, is null.
  void Put(StringView name, const Variant& value);
  void PutTexts(StringView name, const StringArray& texts);
  /// A value that is JSON already.
  void PutJson(StringView name, StringView json);

  String Text() const { return Concat(u"{", Join(members_, u","), u"}"); }

 private:
  StringArray members_;
};

}  // namespace trellion::route_data
