/*
 * Runs a task of a web service: DescribeTask reads its parameters and makes a value for each
 * input, SubmitJob sends the filled values as text, and GetJobResult fetches one output as a
 * table. DescribeTask must come first on the same object, because it stores the output names that
 * GetJobResult looks up.
 */
#include "host/web/gp_server.h"

namespace trellion {
namespace {

// DescribeTask leaves out an input whose type is not listed here, so the caller never sees it.
constexpr Keywords<Guid> kValueClasses = {
    {u"String", clsid::kGPString},       {u"Date", clsid::kGPDate},     {u"Boolean", clsid::kGPBoolean},
    {u"Long", clsid::kGPLong},           {u"Double", clsid::kGPDouble}, {u"LinearUnit", clsid::kGPLinearUnit},
    {u"RecordSet", clsid::kGPRecordSet},
};

// Only these three kinds need a form of their own. A date goes as milliseconds since the Unix
// epoch, so the start of 2 January 1970 becomes 86400000.
HRESULT ValueText(IGPValue& value, String* text) {
  if (const auto records = As<IGPRecordSet>(&value)) return RecordSetToJson(*records->Value(), text);
  if (const auto date = As<IGPDate>(&value)) return Return(text, ToString(ToUnixMilliseconds(date->Value())));
  if (const auto distance = As<IGPLinearUnit>(&value)) return Return(text, DistanceToJson(distance->Value()));
  return Return(text, value.GetAsText());
}

}  // namespace

HRESULT GPServer::DescribeTask(const ServiceJob& job, std::vector<TaskInput>* inputs) {
  JsonValue task;
  RETURN_IF_FAILED(job.connection->Send(job.task_url, RequestMode::Get, job.NewRequest(), job.cancel, &task));
  if (!task[u"parameters"].IsArray()) return Failure(E_UNEXPECTED, u"The service does not describe its task.");

  // Cleared only after the description has proved usable, so a failed call keeps the earlier one.
  inputs->clear();
  outputs_.clear();
  for (const JsonValue& parameter : task[u"parameters"].Items()) {
    const String name = parameter[u"name"].Text();
    // Whatever is not an input counts as an output. Positions count outputs alone: after an input,
    // an output, an input and an output, the last is position 1.
    if (parameter[u"direction"].Text() != u"input") {
      outputs_.push_back(name);
    } else if (const std::optional<Guid> value_class = kValueClasses.Find(parameter[u"type"].Text())) {
      inputs->push_back({name, Create<IGPValue>(*value_class)});
    }
  }
  return S_OK;
}

HRESULT GPServer::SubmitJob(ServiceJob& job, const std::vector<TaskInput>& inputs) {
  WebRequest request = job.NewRequest();
  for (const auto& [name, value] : inputs) {
    // An empty value is left out of the request altogether, not sent as empty text.
    if (value->IsEmpty()) continue;
    String text;
    RETURN_IF_FAILED(ValueText(*value, &text));
    request.Add(name, std::move(text));
  }
  return job.Submit(request);
}

HRESULT GPServer::GetJobResult(const ServiceJob& job, std::size_t position, ComPtr<ITable>* records) {
  // This also catches a call before DescribeTask, when the list is still empty.
  if (position >= outputs_.size()) return Failure(E_UNEXPECTED, u"The service's task lacks the output that is needed.");
  JsonValue value;
  RETURN_IF_FAILED(job.FetchOutput(outputs_[position], true, &value));
  return value.ToRecordSet(records);
}

}  // namespace trellion
