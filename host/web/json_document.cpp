/*
 * Parses JSON text and presents it through IJSONValue. ParseJson returns a tree, or a discarded
 * node for text that is malformed or nested too deeply; MakeJsonValue puts a tree under shared
 * ownership and wraps its root. From there DocumentValue hands out wrappers for inner nodes, which
 * point into the same tree instead of copying it.
 */
#include "host/web/json_document.h"

#include <memory>

#include "host/web/record_set_json.h"
#include "platform/object.h"

namespace trellion {
namespace {

/// Keeps whatever walks a document recursively off the end of the stack.
constexpr int kDeepestNesting = 100;

class DocumentValue final : public ComObject<IJSONValue> {
 public:
  explicit DocumentValue(std::shared_ptr<const JsonNode> node) : node_(std::move(node)) {}

  bool IsObject() const override { return node_->is_object(); }
  bool IsArray() const override { return node_->is_array(); }

  ComPtr<IJSONValue> Member(StringView key) const override {
    // A value that is not an object has no members, so the search ends at the end and the result
    // is null.
    const auto found = node_->find(ToUtf8(key));
    return found == node_->end() ? nullptr : Inner(*found);
  }

  std::vector<ComPtr<IJSONValue>> Children() const override {
    std::vector<ComPtr<IJSONValue>> children;
    // For an object this gives the members' values without their keys.
    for (const JsonNode& child : *node_) children.push_back(Inner(child));
    return children;
  }

  Variant Scalar() const override { return ScalarOf(*node_); }
  String ToJson() const override { return FromUtf8(node_->dump()); }
  HRESULT ToRecordSet(ComPtr<ITable>* records) const override { return DecodeRecordSet(*node_, records); }

 private:
  ComPtr<IJSONValue> Inner(const JsonNode& inner) const {
    // This form of shared_ptr points to the inner node but counts as an owner of the whole tree,
    // so a child stays valid after its parent is released.
    return MakeObject<DocumentValue>(std::shared_ptr<const JsonNode>(node_, &inner));
  }

  std::shared_ptr<const JsonNode> node_;  ///< Shares in owning the whole document.
};

}  // namespace

JsonNode ParseJson(std::string_view text) {
  bool too_deep = false;
  const auto check_depth = [&](int depth, JsonNode::parse_event_t, JsonNode&) {
    too_deep = too_deep || depth > kDeepestNesting;
    return !too_deep;
  };
  JsonNode document = JsonNode::parse(text, check_depth, /*allow_exceptions=*/false);
  // Refusing a node only drops that branch, and what remains could pass for a complete document,
  // so the whole is marked as discarded.
  if (too_deep) document = JsonNode(JsonNode::value_t::discarded);
  return document;
}

Variant ScalarOf(const JsonNode& value) {
  if (value.is_string()) return FromUtf8(value.get_ref<const std::string&>());
  if (value.is_boolean()) return value.get<bool>();
  // Null, arrays and objects all end here.
  if (!value.is_number()) return Variant::Null();

  const Variant number = value.get<double>();
  // Only a number written as an integer that fits 32 bits comes out whole: 42 does, while 2.5 and
  // 3000000000 stay doubles.
  const std::optional<std::int32_t> whole = value.is_number_integer() ? number.ToInt32() : std::nullopt;
  return whole ? Variant(*whole) : number;
}

ComPtr<IJSONValue> MakeJsonValue(JsonNode document) {
  return MakeObject<DocumentValue>(std::make_shared<const JsonNode>(std::move(document)));
}

}  // namespace trellion
