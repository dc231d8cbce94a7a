/*
 * Takes over the context of a solve and saves classes from it to a path; put_ResultData has to
 * come before a save, which otherwise fails with E_UNEXPECTED.
 */
#include "src/solve/objects/solver_results.h"

#include "host/api/keywords.h"
#include "src/framework/output_classes.h"
#include "src/framework/row_copy.h"

namespace trellion {
namespace {

// An output without a row gives an empty name, which SaveClass refuses.
constexpr Keywords<ServiceAreaOutput> kOutputClasses = {
    {analysis_class::kFacilities, ServiceAreaOutput::Facilities},
    {analysis_class::kServiceAreaLines, ServiceAreaOutput::Lines},
    {analysis_class::kServiceAreaPolygons, ServiceAreaOutput::Polygons},
};

}  // namespace

HRESULT GPTQSolverResultBase::put_ResultData(IUnknown* data) {
  const auto context = As<INetworkContext>(data);
  return context ? Return(&data_, context) : E_INVALIDARG;
}

HRESULT GPTQSolverResultBase::SaveClass(StringView class_name, StringView catalog_path) const {
  if (!data_) return E_UNEXPECTED;
  if (class_name.empty()) return E_INVALIDARG;
  ComPtr<ITable> solved;
  // Opened before the output is made, so a class that cannot be opened leaves nothing new at the
  // path. Its fields also shape the output that the rows are copied into.
  RETURN_IF_FAILED(data_->OpenClass(class_name, &solved));
  ComPtr<ITable> saved;
  RETURN_IF_FAILED(CreateOutputClassAtPath(catalog_path, solved->Fields(), &saved));
  return CopyRowsThroughBuffer(saved.Get(), solved.Get());
}

HRESULT GPTQServiceAreaSolverResult::SaveOutputClass(ServiceAreaOutput output, StringView catalog_path) {
  return SaveClass(kOutputClasses.TextOf(output), catalog_path);
}

}  // namespace trellion
