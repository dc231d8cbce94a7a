#include "tests/support/test_host.h"

#include <cstdlib>
#include <filesystem>

#include "host/api/catalog.h"
#include "host/api/workspaces.h"
#include "host/host.h"
#include "platform/registry.h"

namespace trellion {

std::ostream& operator<<(std::ostream& out, const ToolRun& run) {
  out << ToUtf8(run.tool) << " returned 0x" << std::hex << run.result << std::dec;
  for (const ToolMessage& message : run.messages)
    out << "\n  " << message.code << " " << ToUtf8(message.parameter_name) << ": " << ToUtf8(message.text);
  return out;
}

int ScratchLeftovers(StringView folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(folder)))
    count += entry.path().filename().string().starts_with("scratch_");
  return count;
}

TestHost::TestHost() {
  setenv("TRELLION_HOME", ToUtf8(Path(u"home")).c_str(), 1);
  unsetenv("TRELLION_WORKSPACE");
  // Tests that run side by side must not share files such as the list of build errors.
  setenv("TMPDIR", ToUtf8(Folder()).c_str(), 1);
  const HRESULT started = StartHost();
  EXPECT_EQ(started, S_OK) << ToUtf8(DescribeFailure(started));
  EXPECT_TRUE(SUCCEEDED(registry::Reload()));
  options.workspace = Path(u"test.gdb");
}

namespace {

/// What a test's runs left in memory goes as the test ends, as it would with the process of a command: the workspace
/// lasts as long as the process, and the next test that makes a class of the same name would find it taken.
void EmptyMemoryWorkspace() {
  ComPtr<IDatasetContainer> memory;
  if (FAILED(OpenDataset(kMemoryWorkspace, &memory))) return;
  for (const DatasetEntry& entry : memory->Contents()) {
    ComPtr<IDataset> dataset;
    const HRESULT deleted = SUCCEEDED(OpenDataset(entry.catalog_path, &dataset)) ? dataset->Delete() : S_OK;
    EXPECT_EQ(deleted, S_OK) << ToUtf8(entry.catalog_path) << ": " << ToUtf8(DescribeFailure(deleted));
  }
}

}  // namespace

TestHost::~TestHost() {
  session_.reset();
  EmptyMemoryWorkspace();
  if (outer_temporary_folder_.empty()) {
    unsetenv("TMPDIR");
  } else {
    setenv("TMPDIR", ToUtf8(outer_temporary_folder_).c_str(), 1);
  }
}

String TestHost::InWorkspace(StringView name) const {
  return name.empty() ? options.workspace : JoinPath(options.workspace, name);
}

String TestHost::Write(StringView name, std::string_view bytes) const {
  EXPECT_EQ(WriteFile(Path(name), bytes), S_OK);
  return Path(name);
}

ToolRun TestHost::Run(StringView tool, StringArray arguments, ITrackCancel* cancel) {
  session_.reset();
  return RunTool({String(tool), std::move(arguments), options, cancel});
}

ToolRun TestHost::MustRun(StringView tool, StringArray arguments) {
  ToolRun run = Run(tool, std::move(arguments));
  EXPECT_TRUE(run.Succeeded()) << run;
  return run;
}

Session& TestHost::OpenSession() {
  if (session_) return *session_;
  session_ = std::make_unique<Session>();
  const HRESULT opened = session_->Open(options);
  EXPECT_EQ(opened, S_OK) << ToUtf8(DescribeFailure(opened));
  return *session_;
}

ComPtr<IGPUtilities> TestHost::Utilities() {
  OpenSession();
  return Create<IGPUtilities>(clsid::kGPUtilities);
}

ComPtr<ITable> TestHost::OpenTable(StringView name) {
  ComPtr<ITable> table;
  const HRESULT opened = Utilities()->Open(name, &table);
  EXPECT_EQ(opened, S_OK) << ToUtf8(DescribeFailure(opened));
  return table;
}

}  // namespace trellion
