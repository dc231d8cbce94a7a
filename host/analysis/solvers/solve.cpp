/*
 * Answers a solve with ServiceAreaSettings by failing with E_NOTIMPL and a message naming the
 * solver; the outcome stays untouched.
 */
#include "host/analysis/solvers/solve.h"

namespace trellion {
namespace {

HRESULT NotAvailable(const SolveRequest& request) {
  return Failure(E_NOTIMPL, Concat(u"The ", request.context.Solver()->Name(), u" is not available."));
}

}  // namespace

HRESULT Solve(const SolveRequest& request, const ServiceAreaSettings&, SolveOutcome*) { return NotAvailable(request); }

}  // namespace trellion
