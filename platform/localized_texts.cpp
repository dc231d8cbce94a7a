/*
 * Looks for JSON translations beside a library, full locale name first, and returns the first file
 * that holds an object, without merging.
 */
#include "platform/localized_texts.h"

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/locale.h"

namespace trellion {

LocalizedTexts LoadLocalizedRes(StringView library) {
  const String locale = LocaleName(Locale::UserDefault);
  for (const String& name : {locale, locale.substr(0, locale.find(u'_'))}) {
    const String path = Concat(WithoutExtension(library), u".", name, u".json");
    std::string bytes;
    if (!IsPlainName(name) || !PathExists(path) || FAILED(ReadFile(path, &bytes))) continue;
    // Exceptions are off, so bad JSON becomes a discarded value, which is no object, and the loop
    // goes on to the next name.
    const auto file = nlohmann::json::parse(bytes, nullptr, false);
    if (!file.is_object()) continue;

    LocalizedTexts texts;
    for (const auto& [key, text] : file.items())
      if (const auto id = ParseInteger(FromUtf8(key)); id && text.is_string())
        texts[static_cast<std::int32_t>(*id)] = FromUtf8(text.get<std::string>());
    return texts;
  }
  return {};
}

}  // namespace trellion
