#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "host/api/gp_utilities.h"
#include "host/geoprocessing/tool_runner.h"
#include "platform/files.h"

namespace trellion {

/// So that `EXPECT_TRUE(run.Succeeded()) << run` shows what the tool said.
std::ostream& operator<<(std::ostream& out, const ToolRun& run);

/// The scratch folders that commands left in a folder, and the files that said their makers lived.
int ScratchLeftovers(StringView folder);

/// The running host, with a temporary folder that holds the settings and the workspace "test.gdb".
class TestHost {
 public:
  TestHost();
  ~TestHost();

  const String& Folder() const { return folder_.Path(); }
  /// A path in the temporary folder.
  String Path(StringView name) const { return JoinPath(Folder(), name); }
  /// The workspace's path, or that of a dataset in it.
  String InWorkspace(StringView name = {}) const;
  /// Writes a file in the temporary folder and returns its path.
  String Write(StringView name, std::string_view bytes) const;

  /// Runs a tool in this process just as `trellion run` does: `Run(u"Solve", {u"in_network_analysis_layer=Route"})`.
  ToolRun Run(StringView tool, StringArray arguments, ITrackCancel* cancel = nullptr);
  /// The same, failing the test unless the tool succeeds.
  ToolRun MustRun(StringView tool, StringArray arguments);

  /// The session of the test's own calls, which is current until the next `Run`. Each starts from what is stored.
  Session& OpenSession();
  /// Utilities that work in that session.
  ComPtr<IGPUtilities> Utilities();
  /// A table by its path or as "Layer/SubLayer"; fails the test, and gives null, when there is none.
  ComPtr<ITable> OpenTable(StringView name);

  /// What the next runs use; set `overwrite` here.
  SessionOptions options;

 private:
  ScratchFolder folder_;
  String outer_temporary_folder_ = EnvironmentVariable("TMPDIR");
  std::unique_ptr<Session> session_;
};

}  // namespace trellion
