#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "host/network/script/value.h"
#include "platform/text.h"

namespace trellion::script {

/// What a running script can see.
struct Frame {
  std::span<const Value> fields;
  std::span<Value> variables;
};

using Expression = std::function<Value(const Frame&)>;
using Statement = std::function<void(const Frame&)>;

/// Gives the place at which `Script::Run` will find the value of a field; throws `Error` when there is no such field.
using FieldBinder = std::function<std::size_t(const String& name)>;

/// The pre-logic and the expression of a field evaluator, compiled once and run for each feature. docs/templates.md
/// describes the language.
class Script {
 public:
  /// Throws `Error`.
  Script(StringView pre_logic, StringView expression, const FieldBinder& bind_field);

  /// Throws `Error`. Every run starts with all variables Null.
  Value Run(std::span<const Value> fields);

 private:
  Statement pre_logic_;
  Expression expression_;
  std::vector<Value> variables_;
};

}  // namespace trellion::script
