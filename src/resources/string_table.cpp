#include "src/resources/string_table.h"

#include "platform/activation.h"
#include "platform/localized_texts.h"

namespace trellion {

String LoadText(Text text) {
  static const char in_this_module = 0;
  static const LocalizedTexts translation = LoadLocalizedRes(GetModuleFileName(&in_this_module));
  const auto found = translation.find(text.id);
  return found == translation.end() ? String(text.english) : found->second;
}

}  // namespace trellion
