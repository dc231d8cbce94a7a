#include "host/geodatabase/files/json_properties.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace trellion::gdb {
namespace {

constexpr char kRecordSeparator = '\x1e';

bool StartsNumber(char c) { return c == '-' || (c >= '0' && c <= '9'); }
// The length of NaN, Infinity or -Infinity at the start of `bytes`, which GDAL reads as numbers, else 0.
std::size_t NonFiniteLiteral(std::string_view bytes) {
  for (const std::string_view literal : {"NaN", "Infinity", "-Infinity"}) {
    if (bytes.starts_with(literal)) return literal.size();
  }
  return 0;
}
bool InNumber(char c) { return std::string_view("0123456789.eE+-").find(c) != std::string_view::npos; }

// What the parser can read of a text that GDAL reads all the same: bytes that are not UTF-8, and control characters.
void Tolerate(std::string& text, std::size_t from) {
  const bool utf8 = IsUtf8(std::string_view(text).substr(from));
  for (std::size_t i = from; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || (byte >= 0x80 && !utf8)) text[i] = '?';
  }
}

enum class Surrogate { kNone, kHigh, kLow };

// The half of a surrogate pair that an escape at the start of `bytes` writes, as \ud800 writes a high one.
Surrogate SurrogateEscape(std::string_view bytes) {
  if (bytes.size() < 6 || !bytes.starts_with("\\u") || (bytes[2] | 0x20) != 'd') return Surrogate::kNone;
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (!hex(bytes[4]) || !hex(bytes[5])) return Surrogate::kNone;
  const char third = static_cast<char>(bytes[3] | 0x20);
  if (third == '8' || third == '9' || third == 'a' || third == 'b') return Surrogate::kHigh;
  return third >= 'c' && third <= 'f' ? Surrogate::kLow : Surrogate::kNone;
}

// The file with each number outside the texts made its ordinal in `numbers`, which keeps it as written: none then stops
// the parse by lying beyond the range of doubles. The records of a sequence become the elements of one array. The
// parser refuses a lone surrogate, which GDAL reads as U+FFFD, so it gets that, and `lone` the text, counted from 0
// in the order of the file among names and values alike, and the first such escape as written.
std::string Numbered(std::string_view bytes, std::vector<std::string_view>& numbers,
                     std::vector<std::pair<std::size_t, std::string_view>>& lone) {
  std::string kept = "[";
  kept.reserve(bytes.size() + 2);
  int depth = 0;
  std::size_t texts = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '"') {
      const std::size_t text = kept.size() + 1;
      kept += c;
      while (++i < bytes.size() && bytes[i] != '"') {
        const Surrogate half = bytes[i] == '\\' ? SurrogateEscape(bytes.substr(i)) : Surrogate::kNone;
        if (half == Surrogate::kHigh && SurrogateEscape(bytes.substr(i + 6)) == Surrogate::kLow) {
          kept += bytes.substr(i, 12);
          i += 11;
        } else if (half != Surrogate::kNone) {
          if (lone.empty() || lone.back().first != texts) lone.emplace_back(texts, bytes.substr(i, 6));
          kept += "\\ufffd";
          i += 5;
        } else {
          kept += bytes[i];
          if (bytes[i] == '\\' && i + 1 < bytes.size()) kept += bytes[++i];
        }
      }
      Tolerate(kept, text);
      kept += '"';
      ++texts;
    } else if (const std::size_t literal = NonFiniteLiteral(bytes.substr(i)); literal > 0 || StartsNumber(c)) {
      std::size_t end = i + std::max<std::size_t>(literal, 1);
      while (literal == 0 && end < bytes.size() && InNumber(bytes[end])) ++end;
      kept += std::to_string(numbers.size());
      numbers.push_back(bytes.substr(i, end - i));
      i = end - 1;
    } else if (c == '{' || c == '[') {
      if (depth++ == 0 && kept.size() > 1) kept += ',';
      kept += c;
    } else if (c == '}' || c == ']') {
      --depth;
      kept += c;
    } else if (c != kRecordSeparator) {
      kept += c;
    }
  }
  return kept + "]";
}

/// Follows the parse down to the properties of each feature: a record that is a feature has them, and so does each
/// element of the features of a record that is a collection.
class PropertyFinder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  PropertyFinder(const std::vector<std::string_view>& numbers,
                 const std::vector<std::pair<std::size_t, std::string_view>>& lone,
                 const std::function<void(const JsonProperty&)>& visit, std::set<std::int64_t>* shaped = nullptr)
      : numbers_(numbers), lone_(lone), visit_(visit), shaped_(shaped) {}

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t ordinal) override {
    return Value(nullptr, ordinal < numbers_.size() ? numbers_[ordinal] : std::string_view());
  }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t& text) override { return Value(&text, {}, LoneSurrogate()); }
  bool binary(binary_t&) override { return Value(); }
  bool key(string_t& name) override {
    const std::string_view lone = LoneSurrogate();
    frames_.back().key = name;
    frames_.back().key_lone_surrogate = lone;
    return frames_.back().kind == Kind::Nested ? Value(&name, {}, lone) : true;
  }
  bool start_object(std::size_t) override { return Open(true); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Kind { Records, Record, Features, Feature, Properties, Nested, Other };
  struct Frame {
    Kind kind;
    std::int64_t feature = 0;
    std::string key;
    std::string property;  // Of a nested value, the property that holds it.
    std::string_view key_lone_surrogate;
  };

  bool Value(const std::string* text = nullptr, std::string_view number = {}, std::string_view lone = {}) {
    if (frames_.empty()) return true;
    const Frame& frame = frames_.back();
    if (frame.kind == Kind::Properties) {
      visit_({.feature = frame.feature,
              .name = frame.key,
              .text = text,
              .number = number,
              .lone_surrogate = lone,
              .name_lone_surrogate = frame.key_lone_surrogate});
    }
    if (frame.kind == Kind::Nested) {
      visit_({.feature = frame.feature,
              .name = frame.property,
              .text = text,
              .number = number,
              .lone_surrogate = lone,
              .nested = true});
    }
    return true;
  }

  // The first escape of a lone surrogate in the next text, as the file writes it, where it holds one.
  std::string_view LoneSurrogate() {
    const std::size_t text = texts_++;
    if (next_lone_ == lone_.size() || lone_[next_lone_].first != text) return {};
    return lone_[next_lone_++].second;
  }

  bool Open(bool object) {
    Value();
    if (frames_.empty()) {
      frames_.push_back({Kind::Records});
      return true;
    }
    const Frame& parent = frames_.back();
    const bool owns_properties = parent.kind == Kind::Record || parent.kind == Kind::Feature;
    if (object && owns_properties && parent.key == "geometry" && shaped_) shaped_->insert(parent.feature);
    if (object && parent.kind == Kind::Records)
      frames_.push_back({Kind::Record, ++records_});
    else if (object && parent.kind == Kind::Features)
      frames_.push_back({Kind::Feature, ++collected_});
    else if (object && owns_properties && parent.key == "properties")
      frames_.push_back({Kind::Properties, parent.feature});
    else if (!object && parent.kind == Kind::Record && parent.key == "features")
      frames_.push_back({Kind::Features});
    else if (parent.kind == Kind::Properties)
      frames_.push_back({Kind::Nested, parent.feature, {}, parent.key});
    else if (parent.kind == Kind::Nested)
      frames_.push_back({Kind::Nested, parent.feature, {}, parent.property});
    else
      frames_.push_back({Kind::Other});
    return true;
  }

  bool Close() {
    frames_.pop_back();
    return true;
  }

  const std::vector<std::string_view>& numbers_;
  const std::vector<std::pair<std::size_t, std::string_view>>& lone_;
  const std::function<void(const JsonProperty&)>& visit_;
  std::set<std::int64_t>* const shaped_;
  std::vector<Frame> frames_;
  std::int64_t records_ = 0, collected_ = 0;
  std::size_t texts_ = 0, next_lone_ = 0;
};

}  // namespace

std::optional<std::int64_t> CountJsonRecords(std::string_view bytes, const std::function<bool()>& stop) {
  constexpr std::size_t kPiece = 1 << 20;
  std::int64_t records = 0;
  int depth = 0;
  for (std::size_t i = 0, next_stop = kPiece; i < bytes.size(); ++i) {
    if (i >= next_stop) {
      if (stop()) return std::nullopt;
      next_stop = i + kPiece;
    }
    const char c = bytes[i];
    if (c == '"') {
      while (++i < bytes.size() && bytes[i] != '"') i += bytes[i] == '\\';
    } else if (c == '{' || c == '[') {
      records += depth++ == 0;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return records;
}

bool MayWriteNumberOf(std::string_view bytes, const std::set<std::string, std::less<>>& names) {
  const auto after_blanks = [&](std::size_t at) {
    while (at < bytes.size() && std::string_view(" \t\r\n").find(bytes[at]) != std::string_view::npos) ++at;
    return at;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '"') continue;
    const std::size_t start = i + 1;
    bool escaped = false;
    while (++i < bytes.size() && bytes[i] != '"') {
      if (bytes[i] != '\\') continue;
      escaped = true;
      ++i;
    }
    // A text followed by a colon names a member.
    std::size_t value = after_blanks(i + 1);
    if (value >= bytes.size() || bytes[value] != ':') continue;
    value = after_blanks(value + 1);
    if (value >= bytes.size() || (!StartsNumber(bytes[value]) && NonFiniteLiteral(bytes.substr(value)) == 0)) continue;
    if (escaped || names.contains(bytes.substr(start, i - start))) return true;
  }
  return false;
}

bool ForEachJsonProperty(std::string_view bytes, const std::function<void(const JsonProperty&)>& visit) {
  std::vector<std::string_view> numbers;
  std::vector<std::pair<std::size_t, std::string_view>> lone;
  const std::string numbered = Numbered(bytes, numbers, lone);
  PropertyFinder finder(numbers, lone, visit);
  return nlohmann::json::sax_parse(numbered, &finder);
}

std::set<std::int64_t> FeaturesWithShapes(std::string_view bytes) {
  std::vector<std::string_view> numbers;
  std::vector<std::pair<std::size_t, std::string_view>> lone;
  const std::string numbered = Numbered(bytes, numbers, lone);
  const std::function<void(const JsonProperty&)> ignore = [](const JsonProperty&) {};
  std::set<std::int64_t> shaped;
  PropertyFinder finder(numbers, lone, ignore, &shaped);
  nlohmann::json::sax_parse(numbered, &finder);
  return shaped;
}

}  // namespace trellion::gdb
