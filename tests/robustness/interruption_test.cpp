#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "host/api/catalog.h"
#include "host/api/network_dataset.h"
#include "platform/format.h"
#include "tests/support/command_process.h"
#include "tests/support/town.h"

namespace trellion {
namespace {

namespace fs = std::filesystem;

/// The rows of each table, and the edges of each network, by path.
using Census = std::map<std::string, std::int32_t>;

void Count(IDatasetContainer& container, Census& census) {
  for (const DatasetEntry& entry : container.Contents()) {
    ComPtr<IDataset> dataset;
    Must(OpenDataset(entry.catalog_path, &dataset));
    std::int32_t& count = census[ToUtf8(entry.catalog_path)];
    if (const auto table = As<ITable>(dataset)) Must(table->RowCount({}, &count));
    if (const auto inner = As<IDatasetContainer>(dataset)) Count(*inner, census);
    if (const auto network = As<INetworkDataset>(dataset)) {
      ComPtr<INetworkQuery> query;
      Must(network->OpenQuery(&query));
      count = query->ElementCount(ElementType::Edge);
    }
  }
}

struct Work {
  friend std::ostream& operator<<(std::ostream& out, const Work& work) { return out << ToUtf8(work.arguments.front()); }

  StringArray arguments;
  String workspace = u"test.gdb";
};

/// A street grid with a cost matrix that is ready to solve, and a network that lacks its newest streets.
class Interruption : public testing::TestWithParam<Work> {
 protected:
  Interruption() {
    Do({u"copy", Grid(u"streets.geojson", 0), u"test.gdb/Transport/Streets"});
    Do({u"run", u"CreateNetworkDatasetFromTemplate", u"output_feature_dataset=test.gdb/Transport",
        FromUtf8("network_dataset_template=" TRELLION_SOURCE_DIR "/examples/town/network.xml")});
    Do({u"run", u"BuildNetwork", u"in_network_dataset=test.gdb/Transport/Roads"});
    if (GetParam().arguments.front() == u"BuildNetwork") {
      Do({u"copy", Grid(u"more.geojson", kSide), u"test.gdb/Transport/Streets", u"--append"});
    } else if (GetParam().arguments.front() != u"DissolveNetwork") {
      Do({u"run", u"MakeODCostMatrixAnalysisLayer", u"network_data_source=test.gdb/Transport/Roads",
          u"layer_name=Matrix"});
      Do({u"run", u"AddLocations", u"in_network_analysis_layer=Matrix", u"sub_layer=Origins",
          u"in_table=Transport/Roads_Junctions"});
      host_.Write(u"end.geojson", R"({"type": "Point", "coordinates": [9, 50]})");
      for (int i = 0; i < 2; ++i)
        Do({u"run", u"AddLocations", u"in_network_analysis_layer=Matrix", u"sub_layer=Destinations",
            u"in_table=end.geojson"});
    }
    ComPtr<IWorkspace> target;
    Must(CreateGeodatabase(host_.Path(GetParam().workspace), &target));
    target.Reset();

    fs::copy(workspace_, saved_);
    before_ = TakeCensus();
    const auto start = std::chrono::steady_clock::now();
    Do(Command());
    duration_ = std::chrono::steady_clock::now() - start;
    after_ = TakeCensus();
    EXPECT_NE(before_, after_);
  }

  String Grid(StringView name, int first_row) const {
    StringArray features;
    for (int row = first_row; row < first_row + kSide; ++row) {
      for (int i = 0; i < 2 * kSide; ++i) {
        const double x = 9 + i / 2 * 0.001, y = 50 + row * 0.001;
        features.push_back(Format(
            uR"({"type": "Feature", "properties": {"Name": "Street", "Oneway": "", "Meters": 99.5, "Minutes": 0.5},
            "geometry": {"type": "LineString", "coordinates": [[%.3f, %.3f], [%.3f, %.3f]]}})",
            x, y, x + i % 2 * 0.001, y + (1 - i % 2) * 0.001));
      }
    }
    return host_.Write(name, R"({"type": "FeatureCollection", "features": [)" + ToUtf8(Join(features, u",")) + "]}");
  }

  StringArray Command() const {
    StringArray command = GetParam().arguments;
    command.insert(command.begin(), u"run");
    return command;
  }

  void Do(const StringArray& arguments) const {
    const CommandResult result = RunTrellion(host_, arguments);
    EXPECT_EQ(result.status, 0) << result;
  }

  Census TakeCensus() const {
    ComPtr<IWorkspace> workspace;
    Must(OpenDataset(FromUtf8(workspace_.native()), &workspace));
    Census census;
    Count(*workspace, census);
    return census;
  }

  void Restore() const {
    fs::remove_all(workspace_);
    fs::copy(saved_, workspace_);
  }

  /// Wherever the interruption fell, the work is wholly there or wholly absent, and a success is never a false one.
  void ExpectAllOrNothing(const CommandResult& result) const {
    const Census census = TakeCensus();
    EXPECT_TRUE(census == after_ || (census == before_ && result.status != 0))
        << result << testing::PrintToString(census);
  }

  /// What a killed command left is gone once another has opened its workspace, and from the temporary folder once
  /// another has started.
  void ExpectNothingLeftAfterTheNextCommand() const {
    const CommandResult described = RunTrellion(host_, {u"describe", FromUtf8(workspace_.native())});
    EXPECT_EQ(described.status, 0) << described;
    EXPECT_EQ(ScratchLeftovers(), 0);
    int graphs = 0;
    for (const auto& entry : fs::directory_iterator(workspace_)) {
      EXPECT_NE(entry.path().extension(), ".partial") << entry.path();
      graphs += entry.path().extension() == ".graph";
    }
    EXPECT_LE(graphs, 1) << "A graph file that no network names is left in " << workspace_;
  }

  /// The entries of the temporary folder whose names `is_leftover` picks.
  int TemporaryLeftovers(bool (*is_leftover)(std::string_view name)) const {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(
             fs::path(ToUtf8(host_.Folder())) / ("trellion-" + std::to_string(geteuid())), error))
      count += is_leftover(entry.path().filename().string());
    return count;
  }

  /// The scratch folders that commands made in the temporary folder, and the files that said their makers lived.
  int ScratchLeftovers() const {
    return TemporaryLeftovers([](std::string_view name) { return name.starts_with("scratch_"); });
  }

  static constexpr int kSide = 40;
  TestHost host_;
  const fs::path workspace_ = ToUtf8(host_.Path(GetParam().workspace));
  const fs::path saved_ = ToUtf8(host_.Path(u"saved"));
  Census before_;
  Census after_;
  std::chrono::steady_clock::duration duration_;
};

TEST_P(Interruption, ASignalAFullDiskOrASecondWriterLosesNothing) {
  for (int tenths = 3; tenths < 10; ++tenths) {
    Restore();
    CommandProcess process(host_, Command());
    std::this_thread::sleep_for(duration_ * tenths / 10);
    // Ctrl-C, a plain kill and the close of a terminal cancel the run, which ends as the signal says.
    const int signal = std::array{SIGINT, SIGKILL, SIGTERM, SIGHUP}[tenths % 4];
    process.Signal(signal);
    const CommandResult result = process.Wait();
    EXPECT_TRUE(result.status == 0 || result.status == 128 + signal) << strsignal(signal) << result;
    ExpectAllOrNothing(result);
    ExpectNothingLeftAfterTheNextCommand();
  }
  Restore();
  Do(Command());
  EXPECT_EQ(ScratchLeftovers(), 0);

  // A kill as a temporary file of records is opened leaves no file of it, which nothing could tell from a living
  // process's.
  Restore();
  setenv("TRELLION_KILL_AT", "opening a temporary file", 1);
  const CommandResult killed = RunTrellion(host_, Command());
  unsetenv("TRELLION_KILL_AT");
  const bool dissolves = GetParam().arguments.front() == u"DissolveNetwork";
  EXPECT_EQ(killed.status, dissolves ? 128 + SIGKILL : 0) << killed;
  ExpectAllOrNothing(killed);
  EXPECT_EQ(TemporaryLeftovers([](std::string_view name) { return name.ends_with(".tmp"); }), 0);
  // The dissolve was killed with its scratch geodatabase in the temporary folder, which no workspace holds: a command
  // that makes no temporary data of its own sweeps it all the same.
  EXPECT_EQ(ScratchLeftovers() > 0, dissolves);
  ExpectNothingLeftAfterTheNextCommand();

  // A limit on the size of files stands for a full disk.
  for (const rlim_t bytes : {20'000, 100'000, 300'000}) {
    Restore();
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    const rlimit limit{bytes, usual.rlim_max};
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    const CommandResult result = RunTrellion(host_, Command());
    setrlimit(RLIMIT_FSIZE, &usual);
    EXPECT_TRUE(result.status == 1 || (result.status == 0 && bytes > 20'000)) << result;
    ExpectAllOrNothing(result);
  }

  Restore();
  CommandProcess first(host_, Command()), second(host_, Command());
  const CommandResult results[] = {first.Wait(), second.Wait()};
  EXPECT_EQ(std::min(results[0].status, results[1].status), 0) << results[0] << results[1];
  EXPECT_EQ(TakeCensus(), after_);
}

INSTANTIATE_TEST_SUITE_P(Tools, Interruption,
                         testing::Values(Work{{u"BuildNetwork", u"in_network_dataset=test.gdb/Transport/Roads"}},
                                         Work{{u"AddLocations", u"in_network_analysis_layer=Matrix",
                                               u"sub_layer=Destinations", u"in_table=Transport/Roads_Junctions",
                                               u"append=CLEAR"}},
                                         Work{{u"Solve", u"in_network_analysis_layer=Matrix"}},
                                         Work{{u"DissolveNetwork", u"in_network_dataset=test.gdb/Transport/Roads",
                                               u"out_workspace_location=out.gdb"},
                                              u"out.gdb"}),
                         testing::PrintToStringParamName());

/// How much the process has read from files and pipes so far; it can still be told once the process has ended, until it
/// is waited for.
std::int64_t BytesRead(pid_t process) {
  std::ifstream io("/proc/" + std::to_string(process) + "/io");
  std::string name;
  std::int64_t bytes = -1;
  while (io >> name >> bytes && name != "rchar:") {
  }
  return bytes;
}

/// Waits for the process to end, and leaves it to be waited for.
void AwaitEnd(pid_t process) {
  siginfo_t info{};
  waitid(P_PID, process, &info, WEXITED | WNOWAIT);
}

// GDAL reads the whole of a GeoJSON file as it opens it, in one call, and again as it counts its features: a cancel
// must be heard within that reading, not once it is over, which for a large file is many seconds later.
TEST(ReadingInterruption, ASignalStopsTheReadingOfAGeoJsonFile) {
  TestHost host;
  std::string features;
  for (int i = 0; i < 30'000; ++i) {
    features += ToUtf8(Format(uR"({"type": "Feature", "properties": {"Name": "Mill", "Number": %d},
                                  "geometry": {"type": "Point", "coordinates": [%.5f, 50]}},)",
                              i, 9 + i * 1e-5));
  }
  features.pop_back();
  host.Write(u"mills.geojson", R"({"type": "FeatureCollection", "features": [)" + features + "]}");
  const std::int64_t size = static_cast<std::int64_t>(fs::file_size(ToUtf8(host.Path(u"mills.geojson"))));

  for (const auto& [arguments, signal] : {std::pair{StringArray{u"describe", u"mills.geojson"}, SIGINT},
                                          {StringArray{u"copy", u"mills.geojson", u"test.gdb/Mills"}, SIGTERM},
                                          {StringArray{u"copy", u"mills.geojson", u"mills.shp"}, SIGHUP}}) {
    SCOPED_TRACE(ToUtf8(Join(arguments, u" ")));
    CommandProcess process(host, arguments);
    // Once the file has been read through once, as it is checked, GDAL is reading it.
    std::int64_t read = 0;
    while ((read = BytesRead(process.Id())) >= 0 && read < size + size / 4)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    process.Signal(signal);
    AwaitEnd(process.Id());
    const std::int64_t read_after = BytesRead(process.Id()) - read;
    const CommandResult result = process.Wait();
    EXPECT_EQ(result.status, 128 + signal) << result;
    EXPECT_LT(read_after, size / 4) << "The file was read on after the signal.";
    EXPECT_FALSE(PathExists(host.Path(u"test.gdb")) || PathExists(host.Path(u"mills.shp"))) << result;
  }
}

}  // namespace
}  // namespace trellion
