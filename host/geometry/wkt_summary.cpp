/*
 * Reads the name, code, kind and unit of a coordinate system from its text, without a projection
 * library. Parse builds a tree of nodes that point into the text, and SummarizeWkt picks the
 * values out of it and copies the name, so that the result outlives the text.
 */
#include "host/geometry/wkt_summary.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace trellion {
namespace {

constexpr int kDeepestNesting = 12;

/// `KEYWORD[child, ...]`, or a bare or quoted value.
struct Node {
  StringView word;
  std::vector<Node> children;

  const Node* Child(StringView keyword) const {
    // A node without children is passed over, so a quoted name that happens to equal the keyword
    // is not taken for it.
    const auto found = std::find_if(children.begin(), children.end(), [&](const Node& child) {
      return child.word == keyword && !child.children.empty();
    });
    return found == children.end() ? nullptr : &*found;
  }
  StringView Item(std::size_t index) const { return index < children.size() ? children[index].word : StringView(); }
};

bool Skip(StringView& rest, char16_t mark) {
  rest = Trim(rest);
  if (!rest.starts_with(mark)) return false;
  rest.remove_prefix(1);
  return true;
}

bool Parse(StringView& rest, Node& node, int depth) {
  const bool quoted = Skip(rest, u'"');
  const std::size_t end = rest.find_first_of(quoted ? u"\"" : u"[],");
  // A text without any mark, such as EPSG:4326, fails here.
  if (end == StringView::npos || depth > kDeepestNesting) return false;
  node.word = Trim(rest.substr(0, end));
  // A closing quote is consumed, while a bracket or comma is left for the caller to judge. Marks
  // inside quotes are plain text.
  rest.remove_prefix(quoted ? end + 1 : end);
  if (quoted || !Skip(rest, u'[')) return true;
  do {
    if (!Parse(rest, node.children.emplace_back(), depth + 1)) return false;
  } while (Skip(rest, u','));
  return Skip(rest, u']');
}

}  // namespace

std::optional<WktSummary> SummarizeWkt(StringView text) {
  Node root;
  if (!Parse(text, root, 0) || !Trim(text).empty()) return std::nullopt;

  // The children are a name, the horizontal system and the vertical one.
  const bool compound = root.word == u"COMPD_CS" && root.children.size() > 2;
  const Node& horizontal = compound ? root.children[1] : root;
  if (horizontal.word != u"PROJCS" && horizontal.word != u"GEOGCS" && horizontal.word != u"LOCAL_CS") {
    return std::nullopt;
  }
  // Looks at direct children alone, so a projected system gives its own unit, such as 1 for
  // meters, and not the degree of the geographic system inside it.
  const Node* unit = horizontal.Child(u"UNIT");
  const double factor = unit ? ParseDouble(unit->Item(1)).value_or(0) : 0;
  // The unit is later a divisor, so a missing, unreadable or zero one is refused.
  if (factor <= 0) return std::nullopt;

  const Node* authority = root.Child(u"AUTHORITY");
  // A code from another authority counts as none, which is 0.
  const auto epsg = authority && authority->Item(0) == u"EPSG" ? ParseInteger(authority->Item(1)).value_or(0) : 0;
  return WktSummary{.name = String(root.Item(0)),
                    .epsg = static_cast<std::int32_t>(epsg),
                    .is_geographic = horizontal.word == u"GEOGCS",
                    .has_vertical = compound,
                    .unit = factor};
}

}  // namespace trellion
