#include "host/geoprocessing/toolbox.h"

#include <algorithm>

#include "host/geoprocessing/suggestions.h"

namespace trellion {

std::vector<ComPtr<IGPFunction2>> CreateAllTools() {
  std::vector<ComPtr<IGPFunction2>> tools;
  for (const Guid& clsid : RegisteredClasses())
    if (auto tool = Create<IGPFunction2>(clsid)) tools.push_back(std::move(tool));
  ClearErrorInfo();
  std::ranges::sort(tools, LessIgnoringCase(), [](const auto& tool) { return tool->Name(); });
  return tools;
}

HRESULT CreateTool(StringView name, ComPtr<IGPFunction2>* tool) {
  // Made one by one until the tool is found, since every run looks its tool up and most classes are no tool.
  for (const Guid& clsid : RegisteredClasses()) {
    if (auto candidate = Create<IGPFunction2>(clsid); candidate && EqualsIgnoringCase(candidate->Name(), name)) {
      ClearErrorInfo();
      return Return(tool, candidate);
    }
  }
  ClearErrorInfo();
  StringArray names;
  for (const auto& candidate : CreateAllTools()) names.push_back(candidate->Name());
  return Failure(E_INVALIDARG, Concat(u"There is no tool \"", name, u"\".", DidYouMean(name, names)));
}

}  // namespace trellion
