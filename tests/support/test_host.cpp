#include "tests/support/test_host.h"

#include <cstdlib>
#include <filesystem>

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

TestHost::~TestHost() {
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
