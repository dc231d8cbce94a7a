#pragma once

#include <cstddef>

#include "host/analysis/solvers/solve.h"
#include "host/api/analysis_classes.h"
#include "host/api/tables.h"

namespace trellion {

/// Gathers the rows of one class that a solve cannot use, and tells the user.
class LeftOut {
 public:
  explicit LeftOut(StringView class_name) : class_name_(class_name) {}

  /// `fault` says what is wrong where the status alone does not, as which value it is for `InvalidValues`; empty
  /// where that is not known.
  void Add(ObjectId id, StringView name, LocationStatus why, StringView fault = {});
  /// `complaint` goes on from the name of the row, as "has no facility within reach" does.
  void Add(ObjectId id, StringView name, StringView complaint);
  bool Any() const { return count_ > 0; }

  /// Warns of the first few and counts the rest; or, when invalid locations are not to be ignored, fails naming the
  /// first few, and lists them all in the server log.
  HRESULT Report(const SolveRequest& request) const;
  void Warn(IGPMessages& messages) const;

 private:
  String class_name_;
  StringArray complaints_;
  std::size_t count_ = 0;
  bool all_unreached_ = true;
};

}  // namespace trellion
