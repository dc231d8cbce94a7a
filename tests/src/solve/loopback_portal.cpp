/*
 * Plays a web portal with routing services for the tests, over http or https. A request is turned
 * into its path and ordered parameters, recorded, answered by Answer and possibly altered by the
 * test's hook before it is sent. A submitted job is solved at once inside the request, and its
 * outcome is kept in members that later status and result requests read. One mutex guards the
 * record, the hook and the job, since tests and the server's thread share them.
 */
#include "tests/src/solve/loopback_portal.h"

#include <cstdlib>

#include "tests/src/solve/loopback_tasks.h"
#include "tests/support/loopback_server.h"

namespace trellion {
namespace {

using nlohmann::json;

// Serve sends the zipped bytes for this path, and a job's Output_Route_Data points to it.
constexpr std::string_view kRouteDataPath = "/files/_ksv_rd1.zip";

std::unique_ptr<httplib::Server> MakeServer(const LoopbackCertificate* certificate) {
  if (!certificate) return std::make_unique<httplib::Server>();
  return std::make_unique<httplib::SSLServer>(certificate->File().c_str(), certificate->KeyFile().c_str());
}

WireRequest ReadRequest(const std::string& path, const std::string& form) {
  WireRequest request{path, {}};
  // The parameter map of httplib sorts its keys, so the pairs are decoded one by one to keep the
  // order in which they were sent.
  for (const String& pair : Split(FromUtf8(form), u'&')) {
    httplib::Params decoded;
    httplib::detail::parse_query_text(ToUtf8(pair), decoded);
    request.parameters.insert(request.parameters.end(), decoded.begin(), decoded.end());
  }
  return request;
}

// A redirect comes before the rest, and hanging up drops the body, even one given as bytes.
void Send(const WireAnswer& answer, httplib::Response& response) {
  if (!answer.redirect.empty()) return response.set_redirect(answer.redirect);
  if (!answer.hang_up) return response.set_content(answer.bytes.value_or(answer.json.dump()), "application/json");
  // A hundred bytes are announced, but the provider gives up at once, so the client sees the
  // connection end in mid-answer.
  response.set_content_provider(100, "application/json",
                                [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
}

json Results(std::initializer_list<json> values) {
  json results;
  for (const json& value : values) results["results"].push_back({{"value", value}});
  return results;
}

json TravelModes(const NetworkDefinition& network) {
  json modes = json::parse(R"({"fields": [{"name": "Name", "type": "Text"}, {"name": "Id", "type": "Text"},
                                          {"name": "Mode", "type": "Text"}]})");
  // The default is not the first.
  for (const TravelMode& mode : network.travel_modes) {
    // The array is made on the first pass and kept on later ones. Rows go in at the front, so the
    // modes come out in reverse.
    json& rows = modes["rows"] = modes.value("rows", json::array());
    rows.insert(rows.begin(),
                json::array({ToUtf8(mode.name), "id of " + ToUtf8(mode.name), ToUtf8(MakeTravelMode(mode)->ToText())}));
  }
  // The default's ID is spelled ID OF where the rows have id of, so a client has to match it
  // without regard to case.
  return Results({modes, "ID OF " + ToUtf8(network.default_travel_mode)});
}

json DescribeNetwork(const NetworkDefinition& network, bool with_prefixes) {
  // The two services that describe a network spell its keywords differently, with a prefix or
  // without.
  const auto word = [&](const char* prefix, StringView keyword) {
    return (with_prefixes ? prefix : "") + ToUtf8(keyword);
  };
  json described{{"attributeParameterValues", json::array()}};
  for (const NetworkAttribute& attribute : network.attributes) {
    described["networkAttributes"].push_back({
        {"name", ToUtf8(attribute.name)},
        {"dataType", word("vumoTQDT", kAttributeDataTypeKeywords.TextOf(attribute.data_type))},
        {"units", word("vumoTQU", kNetworkUnitsKeywords.TextOf(attribute.units))},
        {"usageType", word("vumoTQUT", kAttributeUsageKeywords.TextOf(attribute.usage))},
        {"restrictionUsageParameterName", "Strength"},
        {"parameterNames", json::array()},
    });
    for (const AttributeParameter& parameter : attribute.parameters) {
      described["attributeParameterValues"].push_back({{"attributeName", ToUtf8(attribute.name)},
                                                       {"parameterName", ToUtf8(parameter.name)},
                                                       {"parameterType", "Double"},
                                                       {"value", "Prohibited"}});
    }
  }
  return {{"networkDataset", described}};
}

}  // namespace

std::optional<std::string> WireRequest::Find(std::string_view key) const {
  std::optional<std::string> found;
  for (const auto& [name, value] : parameters) {
    if (name == key) found = value;
  }
  return found;
}

std::string WireRequest::Keys() const {
  std::string keys;
  for (const auto& [name, value] : parameters) keys += (keys.empty() ? "" : " ") + name;
  return keys;
}

LoopbackPortal::LoopbackPortal(Town& town, const LoopbackCertificate* certificate)
    : town_(town), server_(MakeServer(certificate)) {
  // Requests to this machine must not go through a proxy set in the environment.
  setenv("no_proxy", "127.0.0.1", 1);
  town.Network();
  server_->new_task_queue = [] { return new httplib::ThreadPool(1); };
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    Send(Serve(ReadRequest(request.path, request.target.substr(request.target.find('?') + 1))), response);
  });
  server_->Post(
      ".*", [this](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& read) {
        // The body is read raw, so that ReadRequest sees the original order of the form.
        std::string form;
        read([&](const char* bytes, std::size_t size) { return !form.append(bytes, size).empty(); });
        Send(Serve(ReadRequest(request.path, form)), response);
      });
  // The handlers are in place before listening starts, and the address can be asked for just
  // afterwards.
  listener_ = std::make_unique<LoopbackServer>(*server_);
  url_ = listener_->Url(certificate ? u"https" : u"http") + u"/portal";
  setenv("TRELLION_PORTAL_URL", ToUtf8(url_).c_str(), 1);
  setenv("TRELLION_PORTAL_TOKEN", kToken.data(), 1);
}

// The listener is the last member, so it is destroyed first, while the server and the state that
// the handlers use still exist.
LoopbackPortal::~LoopbackPortal() {
  unsetenv("TRELLION_PORTAL_URL");
  unsetenv("TRELLION_PORTAL_TOKEN");
}

void LoopbackPortal::On(std::string path_end, std::function<void(WireAnswer&)> meddle) {
  const std::scoped_lock lock(mutex_);
  meddled_path_end_ = std::move(path_end);
  meddle_ = std::move(meddle);
}

std::vector<WireRequest> LoopbackPortal::Requests(std::string_view path_end) const {
  const std::scoped_lock lock(mutex_);
  std::vector<WireRequest> found = requests_;
  std::erase_if(found, [&](const WireRequest& request) { return !request.path.ends_with(path_end); });
  return found;
}

WireAnswer LoopbackPortal::Serve(const WireRequest& request) {
  // The lock is held while a job solves and while the hook runs, so a hook that calls On or
  // Requests would wait for itself.
  const std::scoped_lock lock(mutex_);
  requests_.push_back(request);
  WireAnswer answer{Answer(request)};
  if (request.path.ends_with(kRouteDataPath)) answer.bytes = route_data_;
  if (meddle_ && request.path.ends_with(meddled_path_end_)) meddle_(answer);
  return answer;
}

json LoopbackPortal::Answer(const WireRequest& request) {
  const std::string& path = request.path;
  const std::string last = path.substr(path.rfind('/') + 1);
  const NetworkDefinition& network = town_.Definition();
  // Cancelling is answered before the token is looked at; the other requests need it.
  if (last == "cancel") return {{"jobStatus", "vumoJobCancelling"}};
  // The plus in the token stands for a blank in a form unless it is escaped, so an unescaped token
  // is refused here.
  if (request.Find("token") != kToken)
    return {{"error", {{"message", "The token " + request.Find("token").value_or("") + " is not valid."}}}};

  if (path == "/portal/sharing/rest/portals/self") return DescribePortal();
  if (last == "closestFacility") return DescribeNetwork(network, true);
  if (path.ends_with("/GetTravelModes/execute")) return TravelModes(network);
  if (path.ends_with("/GetToolInfo/execute")) return Results({DescribeNetwork(network, false)});
  // This matches a path that ends at the task's name, such as /GPServer/FindRoutes, and not one
  // that goes on to submitJob.
  if (path.ends_with("/GPServer/" + last)) return DescribeTask(last);
  if (last == "submitJob") {
    polls_ = 0;
    failure_ = RunTask(town_, request, &outputs_, &route_data_);
    if (!route_data_.empty()) outputs_["Output_Route_Data"]["url"] = ToUtf8(url_).append(kRouteDataPath);
    return {{"jobId", "j1"}};
  }
  if (path.ends_with("/jobs/j1/results/" + last)) return {{"value", outputs_.at(last)}};
  if (!path.ends_with("/jobs/j1")) return {{"error", {{"message", "There is no such page."}}}};

  if (polls_++ == 0) return {{"jobStatus", "vumoJobExecuting"}};
  // The success status is in capitals and the failure in mixed case, so clients have to ignore
  // case.
  json state{{"jobStatus", failure_.empty() ? "VUMOJOBSUCCEEDED" : "vumoJobFailed"}};
  state["messages"] = {{{"type", "vumoJobMessageTypeInformative"}, {"description", "Solved far away."}},
                       {{"type", "vumoJobMessageTypeError"}, {"description", failure_}},
                       {{"type", "vumoJobMessageTypeGossip"}, {"description", "Not for the user."}}};
  // Results are given by addresses relative to the job's own.
  for (const auto& [name, value] : outputs_.items()) state["results"][name]["paramUrl"] = "results/" + name;
  return state;
}

json LoopbackPortal::DescribePortal() const {
  json portal{{"user", {{"privileges", json::array({"portal:user:browse", "PREMIUM:USER:NETWORKANALYSIS"})}}}};
  const std::string services = ToUtf8(url_) + "/rest/services/";
  for (const std::string name : {"routingUtilities", "asyncRoute", "asyncClosestFacility", "asyncLocationAllocation",
                                 "asyncODCostMatrix", "asyncServiceArea"})
    portal["helperServices"][name]["url"] = services + name + "/GPServer";
  // This one has no GPServer ending: Answer recognises it by its last part and describes the
  // network.
  portal["helperServices"]["closestFacility"]["url"] = services + "closestFacility";
  return portal;
}

}  // namespace trellion
