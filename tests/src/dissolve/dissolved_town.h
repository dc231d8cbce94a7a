/*
 * Pairs a test town with a second geodatabase, runs the tool from the one into the other and opens
 * the results. OutputTable and BuildOutput look for what Dissolve has written, so they belong
 * after it.
 */
#pragma once

#include <string>

#include "host/api/catalog.h"
#include "tests/support/town.h"

namespace trellion {

/// A town, and a second geodatabase to dissolve it into.
class DissolvedTown : public Town {
 public:
  explicit DissolvedTown(std::string_view drawing) : Town(drawing) {
    Must(CreateGeodatabase(Path(u"small.gdb"), &output_));
  }

  IWorkspace& Output() { return *output_; }

  ToolRun Dissolve(ITrackCancel* cancel = nullptr) {
    return Run(u"DissolveNetwork",
               {u"in_network_dataset=" + NetworkPath(), u"out_workspace_location=" + output_->CatalogPath()}, cancel);
  }

  ComPtr<ITable> OutputTable(StringView name) {
    ComPtr<ITable> table;
    Must(output_->OpenTable(name, &table));
    return table;
  }

  ComPtr<INetworkDataset> BuildOutput() {
    // The dataset is opened and built afresh on each call, so keep the pointer when several checks
    // need the same network.
    ComPtr<INetworkDataset> network;
    Must(OpenDataset(Path(u"small.gdb/Transport/Roads"), &network));
    Must(network->Build(nullptr));
    return network;
  }

 private:
  ComPtr<IWorkspace> output_;
};

inline std::string Said(const ToolRun& run) {
  std::string said;
  for (const ToolMessage& message : run.messages) said += ToUtf8(message.text) + "\n";
  return said;
}

}  // namespace trellion
