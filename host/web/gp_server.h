/*
 * Declares the client for a service's task, an object that keeps state between its calls.
 */
#pragma once

#include "host/api/web.h"
#include "platform/object.h"

namespace trellion {

class GPServer final : public ComObject<IGPServer> {
 public:
  HRESULT DescribeTask(const ServiceJob& job, std::vector<TaskInput>* inputs) override;
  HRESULT SubmitJob(ServiceJob& job, const std::vector<TaskInput>& inputs) override;
  HRESULT GetJobResult(const ServiceJob& job, std::size_t position, ComPtr<ITable>* records) override;

 private:
  // Names in the service's own order, filled by DescribeTask and indexed by GetJobResult.
  StringArray outputs_;
};

}  // namespace trellion
