#include "src/framework/search_criteria.h"

#include <algorithm>

#include "platform/registry.h"
#include "src/framework/source_locators.h"
#include "trellion/source_subtype_info.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

constexpr StringView kSettingsKey = u"Software\\VUMO\\Trellion";
constexpr double kDefaultMaxSearchMeters = 5000;

String DisplayNameOf(const LocatorAgent& agent, IArray* infos) {
  String name = agent.source;
  if (!agent.subtype || !infos) return name;
  for (const ComPtr<IUnknown>& item : infos->Items()) {
    const auto info = As<IGPNetworkSourceSubtypeInfo>(item);
    String source;
    std::vector<SubtypeEntry> subtypes;
    if (!info || FAILED(info->get_SourceName(&source)) || !EqualsIgnoringCase(source, agent.source)) continue;
    info->get_Subtypes(&subtypes);
    for (const SubtypeEntry& subtype : subtypes) {
      if (subtype.value == *agent.subtype) name = Format(u"%s : %s", agent.source, subtype.name);
    }
  }
  return name;
}

HRESULT NameAgents(const std::vector<LocatorAgent>& agents, IArray* infos, std::vector<NamedAgent>* named) {
  RETURN_IF_FAILED(Return(named, std::vector<NamedAgent>()));
  for (const LocatorAgent& agent : agents) named->push_back({DisplayNameOf(agent, infos), agent});
  return S_OK;
}

HRESULT Refuse(HRESULT result, GPMessage* problem, message::Code code, StringArray inserts = {}) {
  *problem = GPMessage::Error(code, std::move(inserts));
  return result;
}

HRESULT RefuseUnknownSource(const String& name, const std::vector<NamedAgent>& known, GPMessage* problem) {
  StringArray names;
  for (const NamedAgent& each : known) names.push_back(each.name);
  const String hint = Concat(u" There is no source \"", name, u"\". The sources are: ", Join(names, u", "), u".");
  return Refuse(E_INVALIDARG, problem, message::kBadSearchCriteria, {hint});
}

const NamedAgent* FindNamed(const std::vector<NamedAgent>& known, StringView name) {
  const auto found = std::ranges::find_if(known, [&](auto& each) { return EqualsIgnoringCase(each.name, name); });
  return found == known.end() ? nullptr : &*found;
}

/// A query under a mistyped name would leave its source searched without one.
HRESULT CheckQuerySources(const IGPValueTable& queries, const std::vector<NamedAgent>& known, GPMessage* problem) {
  for (const IGPValueTable::Row& row : queries.Rows()) {
    const String name = row[0]->GetAsText();
    if (!row[1]->IsEmpty() && !FindNamed(known, name)) return RefuseUnknownSource(name, known, problem);
  }
  return S_OK;
}

void TakeQuery(const IGPValueTable& queries, StringView name, LocatorAgent& agent) {
  const auto found = std::ranges::find_if(
      queries.Rows(), [&](const IGPValueTable::Row& row) { return EqualsIgnoringCase(row[0]->GetAsText(), name); });
  if (found != queries.Rows().end()) agent.query = (*found)[1]->GetAsText();
}

}  // namespace

bool AnyAgentBySubtype(const std::vector<LocatorAgent>& agents) {
  return std::ranges::any_of(agents, [](const LocatorAgent& agent) { return agent.subtype.has_value(); });
}

HRESULT ListLocatableSources(ToolContext& context, IDENetworkDataset& network, const std::vector<LocatorAgent>& agents,
                             std::vector<NamedAgent>* named) {
  ComPtr<IArray> infos;
  if (AnyAgentBySubtype(agents)) {
    context.EnsureCreated();
    ComPtr<IGPTQUtilitiesImpl> utilities;
    RETURN_IF_FAILED(Query(context.utilities, &utilities));
    RETURN_IF_FAILED(utilities->GetLocatableSources(&network, &infos));
  }
  return NameAgents(agents, infos.Get(), named);
}

HRESULT ListLocatableSourcesForService(INetworkDataset& network, const std::vector<LocatorAgent>& agents,
                                       std::vector<NamedAgent>* named) {
  ComPtr<IArray> infos;
  if (AnyAgentBySubtype(agents)) RETURN_IF_FAILED(GetLocatableSourceInfos(&network, &infos));
  return NameAgents(agents, infos.Get(), named);
}

HRESULT FillSearchCriteriaValue(ToolContext& context, IDENetworkDataset& network, IGPValueTable& criteria,
                                const std::vector<LocatorAgent>& agents) {
  criteria.RemoveAllRows();
  std::vector<NamedAgent> named;
  RETURN_IF_FAILED(ListLocatableSources(context, network, agents, &named));
  for (const auto& [name, agent] : named) {
    const String keyword(kSnapTypeKeywords.TextOf(agent.snap));
    if (keyword.empty()) return E_FAIL;
    criteria.AddRow({name, keyword});
  }
  return S_OK;
}

HRESULT FillSearchQueryValue(ToolContext& context, IDENetworkDataset& network, IGPValueTable& queries,
                             const std::vector<LocatorAgent>& agents) {
  queries.RemoveAllRows();
  std::vector<NamedAgent> named;
  RETURN_IF_FAILED(ListLocatableSources(context, network, agents, &named));
  for (const auto& [name, agent] : named) queries.AddRow({name, agent.query});
  return S_OK;
}

HRESULT ApplySearchCriteriaToLocator(ToolContext& context, const IGPValueTable& criteria, const IGPValueTable* queries,
                                     IDENetworkDataset& network, std::vector<LocatorAgent>& agents, GPMessage* problem,
                                     bool* in_queries) {
  *in_queries = false;
  RETURN_IF_FAILED(Return(problem, GPMessage()));
  std::vector<NamedAgent> known;
  const HRESULT listed = ListLocatableSources(context, network, agents, &known);
  if (FAILED(listed)) return Refuse(listed, problem, message::kBadSearchCriteria);
  agents.clear();
  if (criteria.Rows().empty()) return Refuse(E_FAIL, problem, message::kNoSearchCriteria);
  if (queries) {
    const HRESULT checked = CheckQuerySources(*queries, known, problem);
    *in_queries = FAILED(checked);
    RETURN_IF_FAILED(checked);
  }

  for (const IGPValueTable::Row& row : criteria.Rows()) {
    const String name = row[0]->GetAsText();
    const String keyword = row[1]->GetAsText();
    const NamedAgent* found = FindNamed(known, name);
    if (!found) return RefuseUnknownSource(name, known, problem);
    const std::optional<SnapType> snap = kSnapTypeKeywords.Find(keyword);
    if (!snap) return Refuse(keyword.empty() ? E_POINTER : E_FAIL, problem, message::kUnknownSnapType, {keyword});

    LocatorAgent& agent = agents.emplace_back(found->agent);
    agent.snap = *snap;
    if (queries) TakeQuery(*queries, name, agent);
  }
  const bool any_snaps = std::ranges::any_of(agents, [](auto& agent) { return agent.snap != SnapType::None; });
  return any_snaps ? S_OK : Refuse(E_FAIL, problem, message::kNothingToSnapTo);
}

HRESULT OpenInputRowCursor(ITable& table, const QueryFilter& filter, Recycling recycling, ComPtr<ICursor>* cursor,
                           std::int32_t* count) {
  if (!cursor || !count) return E_POINTER;
  RETURN_IF_FAILED(table.RowCount(filter, count));
  return table.Search(filter, recycling, cursor);
}

HRESULT ReportLocatorFailure(GPTQFunctionBase& tool, HRESULT result, std::int32_t queries, IGPMessages& messages) {
  if (result != kBadSearchQuery) return tool.ReportError(result, messages);
  messages.Replace(queries, {.severity = Severity::Error, .text = TakeErrorInfo(result)});
  return result;
}

double GetDefaultSearchTolerance(ToleranceKind kind, LinearUnits units) {
  const bool maximum = kind == ToleranceKind::Maximum;
  const std::optional<String> setting = registry::GetValue(
      registry::Root::CurrentUser, kSettingsKey, maximum ? u"DefaultMaxSearchTolerance" : u"DefaultSearchTolerance");
  const double stored = ParseDouble(setting.value_or(String())).value_or(0);
  const double fallback = maximum ? kDefaultMaxSearchMeters : 0;
  return ConvertLength(stored > 0 ? stored : fallback, LinearUnits::Meters, units);
}

}  // namespace trellion
