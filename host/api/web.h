#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/api/gp_values.h"
#include "host/api/json.h"
#include "host/api/keywords.h"
#include "platform/cancel.h"

// Portals and their services. docs/routing-services.md describes what goes over the wire.
namespace trellion {

/// The parameters of a request, in order; a name may repeat. Stands for {1771EEAE-2F4B-4808-8703-C201AABFCFB0}.
struct WebRequest {
  std::vector<std::pair<String, Variant>> parameters;

  WebRequest& Add(StringView name, Variant value) {
    parameters.emplace_back(name, std::move(value));
    return *this;
  }
};

enum class RequestMode : std::int32_t { Post = 0, Get = 1 };

/// Also stands for {EB641B44}, and for the downloader {F3AA24B5-8E90-4072-B703-6D7D8E7CC097}. `cancel` may be null.
struct IWebConnection : IUnknown {
  static constexpr Guid kIid = "F3187322-7B04-4E6D-A9C1-52D8F06B3E74"_guid;

  /// Fails unless the answer is a whole JSON object that reports no error. A request may hold a token, so it follows no
  /// redirect.
  virtual HRESULT Send(StringView url, RequestMode mode, const WebRequest& request, ITrackCancel* cancel,
                       JsonValue* reply) = 0;
  /// Over http or https only, and without any token.
  virtual HRESULT Download(StringView url, StringView path, ITrackCancel* cancel) = 0;
};

/// Who the user is to portals. Only the portal that the user has signed in to gives access, and only it has a token.
struct IServiceJobRequest : IUnknown {
  static constexpr Guid kIid = "C2D95F18-6E47-4A3B-8B70-1F94A5E3C6D2"_guid;

  virtual bool HasAccess(StringView portal_url) const = 0;
  virtual String Token(StringView portal_url) const = 0;
  /// A server's text, made fit to be shown.
  virtual String WithoutToken(StringView text) const = 0;
};

/// A second face of the same object.
struct IPortalInfo : IUnknown {
  static constexpr Guid kIid = "F32CEF98-3A2E-487E-89CD-59DCC109182A"_guid;

  /// Empty when the user has signed in to none.
  virtual String ActivePortalUrl() const = 0;
  virtual bool RequiresHttps(StringView portal_url) const = 0;
};

enum class JobStatus : std::int32_t { Running = 3, Succeeded = 4, Failed = 5, TimedOut = 6 };

/// A job in any other state is still running.
inline constexpr Keywords<JobStatus> kFinalJobStatusKeywords = {
    {u"vumoJobSucceeded", JobStatus::Succeeded},
    {u"vumoJobFailed", JobStatus::Failed},
    {u"vumoJobTimedOut", JobStatus::TimedOut},
};

/// One job of a service's task: where its requests go, and what their answers mean.
struct ServiceJob {
  ComPtr<IWebConnection> connection;
  String task_url;
  String portal_url;  ///< Whose token the requests carry.
  ITrackCancel* cancel = nullptr;
  String id = {};

  /// What the last successful `Poll` found.
  JobStatus status = JobStatus::Running;
  JsonValue messages = {};
  JsonValue results = {};

  /// A request with "f" and "token", to which inputs are added.
  WebRequest NewRequest() const;
  HRESULT Submit(const WebRequest& inputs);
  /// Asks for the job's state, with a fresh token. The reply is for `TakeState`.
  HRESULT Poll(JsonValue* reply) const;
  HRESULT TakeState(const JsonValue& reply);
  HRESULT Cancel() const;
  /// The value of an output of a job that has succeeded.
  HRESULT FetchOutput(StringView name, bool with_z_and_m, JsonValue* value) const;
};

/// An input of a task. Its value starts empty; one that stays so is not sent, which leaves it at the task's default.
struct TaskInput {
  String name;
  ComPtr<IGPValue> value;
};

/// A task of a geoprocessing server, driven through typed values. Also stands for the objects that open it
/// {CBA35C3F-EDEF-408F-8B51-510784C78EB9} and for the result options {07C5B59E-0717-434E-B594-B00A62B630B1}.
struct IGPServer : IUnknown {
  static constexpr Guid kIid = "27909BC6-D84F-4A15-B362-9E07C1F5A8D3"_guid;

  /// Reads the description of the job's task, and hands out its inputs in their order.
  virtual HRESULT DescribeTask(const ServiceJob& job, std::vector<TaskInput>* inputs) = 0;
  virtual HRESULT SubmitJob(ServiceJob& job, const std::vector<TaskInput>& inputs) = 0;
  /// The rows of an output, by its position among the outputs of the task that was described.
  virtual HRESULT GetJobResult(const ServiceJob& job, std::size_t position, ComPtr<ITable>* records) = 0;
};

/// A distance as the value of a request's parameter.
String DistanceToJson(const Distance& distance);

namespace clsid {
inline constexpr Guid kWebConnection = "97439730-B15C-4E9A-A514-DE7DC3CF9251"_guid;
inline constexpr Guid kServiceJobRequest = "3FA5A2BB-38E0-4446-934B-75E03E8C14A6"_guid;
inline constexpr Guid kGPServer = "6C22971C-D450-4B4D-9422-EE96A40FACC5"_guid;
}  // namespace clsid

}  // namespace trellion
