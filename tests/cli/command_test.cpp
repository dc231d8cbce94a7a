#include <fcntl.h>
#include <gmock/gmock.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <thread>

#include "host/geodatabase/sqlite.h"
#include "platform/format.h"
#include "platform/scope_exit.h"
#include "tests/support/command_process.h"
#include "tests/support/town.h"

namespace trellion {
namespace {

using nlohmann::json;
using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;

/// The start of a shell command that runs what follows, up to a closing quote, in a namespace of its own, where the
/// user is root and may mount; where the system makes no such namespace, as in a chroot, the shell exits with 77.
std::string InNamespaceOfItsOwn() { return "{ unshare -rm true 2>/dev/null || exit 77; } && unshare -rm sh -c '"; }

class Command : public testing::Test {
 protected:
  CommandResult Run(const StringArray& arguments) { return CommandProcess(host_, arguments, u"sample_command").Wait(); }

  /// Runs the shell `commands` in the host's folder with a small file system of its own, of `size`, at full/, which
  /// stands for a full disk; $c is the command, and what the shell writes on standard error goes to the file "said".
  /// The shell's exit status, 77 where no such file system could be made.
  int OnSmallDisk(const std::string& size, const std::string& commands) {
    const auto command = std::filesystem::read_symlink("/proc/self/exe").replace_filename("sample_command");
    const std::string script = "cd '" + ToUtf8(host_.Folder()) + "' && mkdir full && " + InNamespaceOfItsOwn() +
                               "mount -t tmpfs -o size=" + size + " tmpfs full || exit 77; c=\"" + command.string() +
                               "\"; " + commands + "' >/dev/null 2>said";
    return WEXITSTATUS(std::system(script.c_str()));
  }

  TestHost host_;
};

TEST_F(Command, ListsAndExplainsTools) {
  const json entry = {{"name", "PlanGPSTrip"}, {"display_name", "Plan GPS Trip"}, {"summary", nullptr}};
  EXPECT_THAT(Run({u"list", u"--json"}).Json(), Contains(entry));
  EXPECT_THAT(Run({u"help", u"plangpstrip"}).out, HasSubstr("trellion run PlanGPSTrip vehicle=...\n"));
  EXPECT_THAT(Run({u"help"}).out, HasSubstr("describe"));
  EXPECT_EQ(Run({u"--json", u"help", u"PlanGPSTrip"}).Json()["parameters"][3], json::parse(R"(
      {"name": "tolls", "display_name": "Use Toll Roads", "summary": null, "direction": "input", "kind": "optional",
       "type": "GPBoolean", "default": "TOLLS", "default_summary": null, "keywords": ["TOLLS", "NO_TOLLS"],
       "keyword_summaries": {}})"));
  EXPECT_FALSE(PathExists(host_.InWorkspace()));
}

TEST_F(Command, WarnsOfASettingsFileThatCannotBeRead) {
  ASSERT_EQ(CreateFolders(host_.Path(u"home")), S_OK);
  ASSERT_EQ(WriteFile(host_.Path(u"home/registry.json"), "{\"HKEY_CURRENT_USER\\Software\": {oops"), S_OK);
  const CommandResult listed = Run({u"list"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_THAT(listed.err, HasSubstr("warning: The settings file "));
  EXPECT_THAT(listed.err, HasSubstr("registry.json cannot be read"));
}

TEST_F(Command, WarnsOfAWriteWaitThatIsNoNumberOfSeconds) {
  const ScopeExit usual_wait([] { unsetenv("TRELLION_WRITE_WAIT"); });
  for (const auto& [setting, warned] : {std::pair{"abc", true}, {"-5", true}, {"1e8", true}, {"nan", true},
                                        {"0x10", true}, {" 5", true}, {"5 ", true}, {"2.5", false}, {"0", false},
                                        {".5", false}}) {
    setenv("TRELLION_WRITE_WAIT", setting, 1);
    const CommandResult listed = Run({u"list"});
    EXPECT_EQ(listed.status, 0) << setting;
    const std::string warning = std::string("warning: TRELLION_WRITE_WAIT is \"") + setting +
                                "\", which is not a number of seconds from 0 to 10000000, so a command waits 600 "
                                "seconds for another that is writing, as it does by default.\n";
    EXPECT_EQ(listed.err, warned ? warning : "") << setting;
  }
}

// A script that reads only the JSON learns of the settings that were ignored as well, in a run, a copy, a failure and a
// description alike, while the text tells of them on standard error once.
TEST_F(Command, JsonTellsOfSettingsThatWereIgnored) {
  ASSERT_EQ(CreateFolders(host_.Path(u"home")), S_OK);
  ASSERT_EQ(WriteFile(host_.Path(u"home/registry.json"), "{bad"), S_OK);
  const ScopeExit usual_wait([] { unsetenv("TRELLION_WRITE_WAIT"); });
  setenv("TRELLION_WRITE_WAIT", "abc", 1);
  host_.Write(u"mill.geojson", R"({"type": "Feature", "properties": {"a": 1},
      "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  const auto told_first = [](const json& messages) {
    ASSERT_GE(messages.size(), 2u) << messages;
    EXPECT_EQ(messages[0]["severity"], "warning");
    EXPECT_THAT(messages[0]["text"].get<std::string>(), HasSubstr("registry.json cannot be read"));
    EXPECT_EQ(messages[1]["severity"], "warning");
    EXPECT_THAT(messages[1]["text"].get<std::string>(), HasSubstr("TRELLION_WRITE_WAIT is \"abc\""));
  };
  for (StringArray arguments : std::vector<StringArray>{{u"run", u"PlanGPSTrip", u"vehicle=CAR"},
                                                        {u"copy", u"mill.geojson", u"mill.csv"},
                                                        {u"copy", u"missing.geojson", u"out.csv"}}) {
    arguments.push_back(u"--json");
    const CommandResult result = Run(arguments);
    told_first(result.Json()["messages"]);
    // Told once on standard error, and not again with the result.
    const std::size_t first = result.err.find("TRELLION_WRITE_WAIT is");
    EXPECT_EQ(result.err.find("TRELLION_WRITE_WAIT is", first + 1), std::string::npos) << result;
  }
  const json described = Run({u"describe", u"mill.geojson", u"--json"}).Json();
  ASSERT_TRUE(described.contains("warnings")) << described;
  EXPECT_THAT(described["warnings"][0].get<std::string>(), HasSubstr("registry.json cannot be read"));
  EXPECT_THAT(described["warnings"][1].get<std::string>(), HasSubstr("TRELLION_WRITE_WAIT is \"abc\""));
}

TEST_F(Command, HelpSaysWhatEachToolAndParameterIsFor) {
  const std::string list = RunTrellion(host_, {u"list"}).out;
  EXPECT_THAT(list, testing::ContainsRegex("\nSolve +Finds [^\n]+\\.\n"));
  const json row = RunTrellion(host_, {u"list", u"--json"}).Json().at(0);
  EXPECT_TRUE(row["summary"].is_string()) << row;

  const CommandResult help = RunTrellion(host_, {u"help", u"MakeServiceAreaAnalysisLayer"});
  EXPECT_THAT(help.out, testing::ContainsRegex("\n      Geometry at Overlaps [^\n]*\n      What [^\n]+\\.\n"));
  EXPECT_THAT(help.out, testing::ContainsRegex("\n        DISSOLVE  [a-z][^\n]+\n"));
  const json overlaps =
      RunTrellion(host_, {u"help", u"MakeServiceAreaAnalysisLayer", u"--json"}).Json()["parameters"][9];
  EXPECT_EQ(overlaps["name"], "geometry_at_overlaps");
  EXPECT_TRUE(overlaps["summary"].is_string()) << overlaps;
  EXPECT_EQ(overlaps["keyword_summaries"].size(), 3u) << overlaps;

  // A command's help names the options that it shares with other commands too, such as the --overwrite that a copy's
  // errors point to.
  for (const char16_t* asked : {u"help", u"--help"}) {
    const CommandResult copy = asked == StringView(u"help") ? RunTrellion(host_, {u"help", u"copy"})
                                                            : RunTrellion(host_, {u"copy", u"--help"});
    for (const char* option : {"--append", "--overwrite", "--output-coordinate-system", "--workspace", "--json"})
      EXPECT_THAT(copy.out, HasSubstr(option)) << ToUtf8(asked);
  }
}

// A command's help lists the shared options that have an effect on it, and it refuses each of the others, naming it.
TEST_F(Command, EachCommandTakesTheSharedOptionsThatItsHelpListsAndRefusesTheOthers) {
  const std::pair<StringView, StringArray> shared[] = {
      {u"--workspace", {u"w.gdb"}},
      {u"--scratch-workspace", {u"s.gdb"}},
      {u"--output-coordinate-system", {u"3857"}},
      {u"--overwrite", {}},
      {u"--json", {}},
      {u"--verbose", {}},
  };
  const struct {
    StringArray arguments;
    std::string taken;
  } commands[] = {
      {{u"list"}, "--json"},
      {{u"help", u"PlanGPSTrip"}, "--json"},
      {{u"run", u"PlanGPSTrip", u"vehicle=CAR"},
       "--workspace --scratch-workspace --output-coordinate-system --overwrite --json --verbose"},
      {{u"describe", u"x"}, "--workspace --scratch-workspace --json"},
      {{u"copy", u"a", u"b"}, "--workspace --scratch-workspace --output-coordinate-system --overwrite --json"},
      {{u"properties", u"Route", u"UTurns=NO_UTURNS"}, "--workspace --scratch-workspace --json --verbose"},
  };
  for (const auto& [arguments, taken] : commands) {
    const std::string command = ToUtf8(arguments[0]);
    const std::string help = RunTrellion(host_, {arguments[0], u"--help"}).out;
    const std::string listed = help.substr(help.find("Options shared with other commands"));
    for (const auto& [option, value] : shared) {
      SCOPED_TRACE(command + " " + ToUtf8(option));
      const std::string name = ToUtf8(option);
      const bool takes = (" " + taken + " ").find(" " + name + " ") != std::string::npos;
      EXPECT_EQ(listed.find("\n  " + name + " ") != std::string::npos, takes) << listed;
      if (takes) continue;
      StringArray given = arguments;
      given.push_back(String(option));
      given.insert(given.end(), value.begin(), value.end());
      const CommandResult refused = Run(given);
      EXPECT_EQ(refused.status, 2) << refused;
      EXPECT_THAT(refused.err, HasSubstr(name + " has no effect on `trellion " + command + "`")) << refused;
    }
  }
}

TEST_F(Command, HelpSaysWhichRequiredValuesMayBeLeftOut) {
  const std::string fleet = RunTrellion(host_, {u"help", u"SolveVehicleRoutingProblem"}).out;
  EXPECT_THAT(fleet, HasSubstr(" orders=... depots=... routes=... network_dataset=...\n"));
  EXPECT_THAT(fleet, HasSubstr("\n  orders  (required)\n"));
  EXPECT_THAT(fleet, HasSubstr("\n  output_stops_name  (required, has a default)\n"));
  const json parameters = RunTrellion(host_, {u"help", u"SolveVehicleRoutingProblem", u"--json"}).Json()["parameters"];
  const std::pair<std::size_t, const char*> named[] = {
      {7, "in_memory"}, {8, "UnassignedStops"}, {9, "Stops"}, {10, "Routes"}, {11, "Directions"}};
  for (const auto& [index, name] : named) EXPECT_EQ(parameters[index]["default"], name) << parameters[index];

  // A value that follows another input is told in words.
  const std::string directions = RunTrellion(host_, {u"help", u"Directions"}).out;
  EXPECT_THAT(directions, HasSubstr("  trellion run Directions in_network_analysis_layer=...\n"));
  EXPECT_THAT(directions, HasSubstr("\n  report_units  (required, has a default)\n"));
  const json units = RunTrellion(host_, {u"help", u"Directions", u"--json"}).Json()["parameters"][3];
  EXPECT_EQ(units["name"], "report_units");
  EXPECT_TRUE(units["default_summary"].is_string()) << units;
  // A layer made without a U-turn policy takes that of the network's travel mode, not the parameter's own default.
  for (const StringView tool :
       {u"MakeRouteLayer", u"MakeClosestFacilityLayer", u"MakeODCostMatrixLayer", u"MakeServiceAreaLayer",
        u"MakeLocationAllocationLayer", u"MakeVehicleRoutingProblemLayer"}) {
    const json listed = RunTrellion(host_, {u"help", String(tool), u"--json"}).Json()["parameters"];
    const auto u_turns = std::ranges::find(listed, json("UTurn_policy"), [](const json& each) { return each["name"]; });
    ASSERT_NE(u_turns, listed.end()) << ToUtf8(tool);
    EXPECT_TRUE((*u_turns)["default"].is_null()) << *u_turns;
    EXPECT_THAT((*u_turns)["default_summary"].get<std::string>(), HasSubstr("default travel mode")) << *u_turns;
  }
  EXPECT_FALSE(PathExists(host_.InWorkspace()));
}

TEST_F(Command, TheVersionAndAToolsHelpAreWhereUsersLook) {
  const CommandResult version = RunTrellion(host_, {u"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, testing::MatchesRegex("trellion [0-9]+\\.[0-9]+\\.[0-9]+\n"));

  for (const StringArray& asked :
       {StringArray{u"run", u"Solve", u"--help"}, {u"run", u"Solve", u"x=1", u"-h"}, {u"help", u"Solve"}}) {
    const CommandResult help = RunTrellion(host_, asked);
    EXPECT_EQ(help.status, 0) << help;
    EXPECT_THAT(help.out, HasSubstr("\n  trellion run Solve in_network_analysis_layer=...\n")) << help;
  }
  EXPECT_EQ(Run({u"run", u"PlanGPSTrip", u"--help", u"--json"}).Json()["name"], "PlanGPSTrip");
  EXPECT_THAT(Run({u"run", u"--help"}).out, HasSubstr("Usage: trellion run [OPTIONS] TOOL"));
  EXPECT_THAT(Run({u"help", u"copy"}).out, HasSubstr("Usage: trellion copy [OPTIONS] SOURCE TARGET"));
  // Each command says what each of its arguments is.
  for (const StringView command : {u"help", u"run", u"describe", u"copy", u"properties"}) {
    const std::string help = Run({String(command), u"--help"}).out;
    const std::size_t start = help.find("Positionals:\n");
    ASSERT_NE(start, std::string::npos) << help;
    std::istringstream positionals(help.substr(start, help.find("\n\n", start) - start));
    std::string line;
    std::getline(positionals, line);
    while (std::getline(positionals, line)) EXPECT_THAT(line, testing::MatchesRegex("  [A-Z]+ .*  +[^ ].*")) << help;
  }

  const CommandResult bare = Run({u"PlanGPSTrip"});
  EXPECT_EQ(bare.status, 2);
  EXPECT_THAT(bare.err, HasSubstr("`trellion run PlanGPSTrip` or `trellion help PlanGPSTrip`"));
  EXPECT_EQ(Run({u"run", u"PlanGPSTip", u"--help"}).status, 2);
}

TEST_F(Command, ResultsGoToStandardOutputAndMessagesToStandardError) {
  const CommandResult plain = Run({u"run", u"PlanGPSTrip", u"vehicle=CAR", u"note=Straße"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, "summary=CAR|Straße|90|true|5;10\n");
  EXPECT_EQ(plain.err, "Planning.\n");
  EXPECT_THAT(Run({u"run", u"PlanGPSTrip", u"--verbose", u"vehicle=CAR"}).err, HasSubstr("0.250 s Planned."));
  // The report and the layer were not asked for, so they were not made, and the JSON names them no more than the text.
  const CommandResult json = Run({u"run", u"PlanGPSTrip", u"vehicle=CAR", u"note=Straße", u"--json"});
  EXPECT_EQ(json.Json()["outputs"], json::parse(R"({"summary": "CAR|Straße|90|true|5;10"})")) << json;
}

// A value with a line break or another control character in it stays on its line as text, and so does a name or a
// path in a line that describes a dataset or in a message; each is given whole as JSON.
TEST_F(Command, EachResultAndMessageKeepsToOneLine) {
  host_.Write(u"mill.geojson", R"({"type": "Feature", "properties": {"a\nb": 1},
      "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  const CommandResult plain = Run({u"copy", u"mill.geojson", u"nl\n\tx.geojson"});
  EXPECT_EQ(plain.status, 0) << plain;
  EXPECT_EQ(plain.out, "target=" + ToUtf8(host_.Path(u"nl")) + "\\x0A\\x09x.geojson\nrows=1\n");
  const CommandResult json = Run({u"copy", u"mill.geojson", u"nl\n\tx.geojson", u"--overwrite", u"--json"});
  EXPECT_EQ(json.Json()["outputs"]["target"], ToUtf8(host_.Path(u"nl\n\tx.geojson"))) << json;

  const CommandResult described = Run({u"describe", u"nl\n\tx.geojson"});
  EXPECT_THAT(described.out, HasSubstr("name: nl\\x0A\\x09x\n"));
  EXPECT_THAT(described.out, HasSubstr("\npath: " + ToUtf8(host_.Path(u"nl")) + "\\x0A\\x09x.geojson\n"));
  EXPECT_THAT(described.out, HasSubstr("\n  a\\x0Ab, type: Long\n"));
  const CommandResult described_json = Run({u"describe", u"nl\n\tx.geojson", u"--json"});
  EXPECT_EQ(described_json.Json()["name"], "nl\n\tx") << described_json;

  const CommandResult missing = Run({u"copy", u"no\nsuch.geojson", u"out.gpkg", u"--json"});
  EXPECT_EQ(missing.err, "error: \"no\\x0Asuch.geojson\" does not exist.\n");
  EXPECT_EQ(missing.Json()["messages"][0]["text"], "\"no\nsuch.geojson\" does not exist.") << missing;
}

// The failure that tells why a name finds no table of a folder reaches the user, rather than that nothing is there.
TEST_F(Command, DescribeTellsOfTablesOfAFolderWhoseNamesDifferOnlyInCase) {
  host_.Write(u"one.csv", "a\n1\n");
  std::filesystem::create_directory(ToUtf8(host_.Path(u"dir")));
  for (const StringView name : {u"s_fid", u"s_FID"}) {
    ASSERT_EQ(Run({u"copy", u"one.csv", Concat(u"staging/", name, u".dbf"), u"--overwrite"}).status, 0);
    for (const auto& file : std::filesystem::directory_iterator(ToUtf8(host_.Path(u"staging"))))
      std::filesystem::rename(file.path(), ToUtf8(host_.Path(u"dir")) / file.path().filename());
  }
  EXPECT_THAT(Run({u"describe", u"dir/s_FID.dbf"}).out, HasSubstr("name: s_FID\n"));
  EXPECT_EQ(Run({u"describe", u"dir/S_fid.dbf"}).err,
            "error: \"" + ToUtf8(host_.Path(u"dir/S_fid.dbf")) +
                "\" does not exist, and \"s_FID.dbf\", \"s_fid.dbf\" differ from it only in letter case. Give the "
                "name of one of them as it is written.\n");
}

TEST_F(Command, JsonIsOneObjectOnFailureToo) {
  const CommandResult result = Run({u"run", u"PlanGPSTrip", u"vehicle=CAR", u"speed=0", u"--json"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.Json(), json::parse(R"({"tool": "PlanGPSTrip", "succeeded": false, "result": "0x80070057",
      "messages": [{"severity": "error", "code": 843, "parameter": "speed", "inserts": ["0", "1", "200"],
                    "text": "0 must lie between 1 and 200."}], "outputs": {}})"));
}

TEST_F(Command, WrongUsageExitsWithTwoAndPointsTheWay) {
  host_.Write(u"blank.txt", "\r\n");
  host_.Write(u"latin1.json", "{\"name\": \"V\xff\"}");
  const std::pair<StringArray, std::string> cases[] = {
      {{}, "--help"},
      {{u"descibe", u"x"}, "Did you mean describe?"},
      {{u"run", u"PlanGPSTrip", u"--fast"}, "--fast"},
      {{u"run", u"PlanGPSTip"}, "Did you mean PlanGPSTrip? `trellion list` shows the tools"},
      {{u"help", u"PlanGPSTip"}, "Did you mean PlanGPSTrip? `trellion list` shows the tools"},
      {{u"help", u"Nope"},
       "There is no tool \"Nope\". `trellion list` shows the tools, and `trellion --help` the commands."},
      {{u"run", u"Nope"},
       "There is no tool \"Nope\". `trellion list` shows the tools, and `trellion --help` the commands."},
      {{u"run", u"PlanGPSTrip", u"vehical=CAR"}, "Did you mean vehicle?"},
      {{u"run", u"PlanGPSTrip", u"CAR"}, "name=value"},
      {{u"run", u"PlanGPSTrip", u"speed=1", u"speed=2"}, "twice"},
      {{u"run", u"PlanGPSTrip", u"summary=x"}, "output"},
      {{u"run", u"PlanGPSTrip", u"password=@missing"}, "missing"},
      {{u"run", u"PlanGPSTrip", u"password=@"}, "password=@ needs the name of a file"},
      {{u"run", u"PlanGPSTrip", u"password=@/dev/zero"}, "\"/dev/zero\" holds more than 16 MB"},
      {{u"run", u"PlanGPSTrip", u"password=@/dev/null"}, "\"/dev/null\" is empty. Give a file that holds the value"},
      {{u"run", u"PlanGPSTrip", u"password=@blank.txt"}, "\"blank.txt\" is empty"},
      {{u"run", u"PlanGPSTrip", u"vehicle=@latin1.json"}, "\"latin1.json\" is not UTF-8 text"},
      {{u"run", u""}, "TOOL: an empty value names nothing."},
      {{u"describe", u""}, "PATH: an empty value names nothing."},
      {{u"copy", u"", u"out.geojson"}, "SOURCE: an empty value names nothing."},
      {{u"copy", u"in.geojson", u""}, "TARGET: an empty value names nothing."},
      {{u"properties", u""}, "LAYER: an empty value names nothing."},
      {{u"properties", u"Route/Stops", u"--field-mappings", u""}, "--field-mappings: an empty value names nothing."},
      {{u"describe", u"x", u"--workspace"}, "--workspace needs a value after it, as in --workspace city.gdb."},
      {{u"describe", u"x", u"--workspace="}, "--workspace needs a value after it"},
      {{u"describe", u"x", u"--workspace", u"--overwrite"}, "--workspace needs a value after it"},
      {{u"properties", u"Route/Stops", u"--field-mappings"}, "--field-mappings needs a value after it"},
      {{u"list", u"--overwrite=3"}, "--overwrite takes no value: give it alone, without \"=\" and what follows."},
      {{u"copy", u"a", u"b", u"--append=5"}, "--append takes no value"},
      {{u"properties", u"Route", u"--directions=no"}, "--directions takes no value"},
      {{u"list", u"--verbose=0"}, "--verbose takes no value"},
      {{u"--version=2"}, "--version takes no value"},
      {{u"copy", u"a", u"b", u"--append", u"--overwrite"}, "--append and --overwrite contradict each other"},
      {{u"list", u"--overwrite"}, "--overwrite has no effect on `trellion list`: leave it out."},
      {{u"describe", u"x", u"--overwrite"}, "--overwrite has no effect on `trellion describe`"},
      {{u"properties", u"Route", u"--overwrite"}, "--overwrite has no effect on `trellion properties`"},
      // Nor on a tool that replaces nothing, named as it is listed in whatever case it is given.
      {{u"run", u"dissolvenetwork", u"in_network_dataset=Roads", u"--overwrite"},
       "--overwrite has no effect on `trellion run DissolveNetwork`: it writes its copy only into a geodatabase that "
       "holds none of the network's names"},
      {{u"run", u"Solve", u"--overwrite"},
       "--overwrite has no effect on `trellion run Solve`: it changes the data that it is given, in place"},
      {{u"describe", u"x", u"--output-coordinate-system", u"3857"}, "--output-coordinate-system has no effect"},
      {{u"help", u"PlanGPSTrip", u"--workspace", u"w.gdb"}, "--workspace has no effect on `trellion help`"},
      {{u"copy", u"a", u"b", u"--scratch-workspace", u"s.gdb"},
       "--scratch-workspace has no effect on `trellion copy` when a workspace is given"},
      {{u"properties", u"Route", u"--verbose"}, "--verbose shows the report of each write"},
      {{u"run", u"PlanGPSTrip"}, "Vehicle: a value is required."},
      {{u"help", u"copy"}, "--json has no effect on `trellion help copy`"},
      {{u"help"}, "--json has no effect on `trellion help`, which is told as text alone"},
      // The version and the help of a command are text alone too.
      {{u"--version"}, "--json has no effect on `trellion --version`, which is told as text alone"},
      {{u"copy", u"--help"}, "--json has no effect on `trellion copy --help`, which is told as text alone"},
      {{u"--help"}, "--json has no effect on `trellion --help`"},
      // An option of another command is told as one without effect is, and an unknown one naming the command too.
      {{u"describe", u"x", u"--append"}, "--append has no effect on `trellion describe`: leave it out. `trellion "
                                         "describe --help` lists what it takes."},
      {{u"properties", u"Route", u"--append=1"}, "--append has no effect on `trellion properties`"},
      {{u"copy", u"a", u"b", u"--directions"}, "--directions has no effect on `trellion copy`"},
      {{u"list", u"--location-fields"}, "--location-fields has no effect on `trellion list`"},
      {{u"copy", u"a", u"b", u"--apend"}, "`trellion copy` takes no option --apend. Did you mean --append?"},
      {{u"describe", u"x", u"--frob"}, "`trellion describe` takes no option --frob. `trellion describe --help`"},
  };
  for (auto [arguments, hint] : cases) {
    arguments.push_back(u"--json");
    const CommandResult result = Run(arguments);
    EXPECT_EQ(result.status, 2) << result;
    EXPECT_THAT(result.err, HasSubstr(hint));
    EXPECT_EQ(result.Json()["succeeded"], false) << result;
  }
  EXPECT_FALSE(PathExists(host_.InWorkspace()));
}

// A value that is not one of the keywords is not echoed where it is no text, and is told where it goes wrong as JSON.
TEST_F(Command, AValueThatIsNoKeywordIsToldInTermsThatTheTerminalCanShow) {
  host_.Write(u"binary.json", std::string("\x7f\x01{\x02", 4));
  host_.Write(u"cut.json", "{\"name\": \"X\", ");
  const std::pair<StringView, std::string> cases[] = {
      {u"vehicle=@binary.json", "The value given is not text, and is not one of: "},
      {u"vehicle=@cut.json", "The value given starts as a definition in JSON, but is not valid JSON at character 14."},
      {u"vehicle={\"name\": 3}", "\"{\"name\": 3}\" is not one of: "},
      {u"vehicle={\"name\": 1e400}", "\"{\"name\": 1e400}\" is not one of: "},
  };
  for (const auto& [argument, told] : cases) {
    const CommandResult result = Run({u"run", u"PlanGPSTrip", String(argument)});
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_THAT(result.err, HasSubstr(told)) << result;
    EXPECT_THAT(result.err, Not(HasSubstr("\x01"))) << result;
  }
}

TEST_F(Command, RefusesNamesThatAreNotUtf8AndWritesNothingUnderAnother) {
  const std::string trellion = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "trellion").string();
  const std::string in_folder = "cd '" + ToUtf8(host_.Folder()) + "' && ";
  host_.Write(u"stops.geojson", R"({"type": "Point", "coordinates": [9, 50]})");
  ASSERT_EQ(std::system((in_folder + "cp stops.geojson \"$(printf '\\377\\376.geojson')\"").c_str()), 0);
  // The shell gives the command the bytes as they are: a target folder, a source file that is there, and folders
  // named by the environment.
  for (const std::string arguments :
       {"copy stops.geojson \"$(printf 'w\\377.gdb/Pts/S')\"", "copy \"$(printf '\\377\\376.geojson')\" out.gdb/S",
        "copy stops.geojson S", "describe S", "copy ../stops.geojson w.gdb/S"}) {
    const std::string within =
        arguments.starts_with("copy ../") ? "mkdir -p \"$(printf 'd\\377')\" && cd \"$(printf 'd\\377')\" && " : "";
    const std::string environment = arguments.starts_with("copy stops.geojson S")
                                        ? "TRELLION_WORKSPACE=\"$(printf 'e\\377.gdb')\" "
                                        : (arguments.starts_with("describe") ? "TMPDIR=\"$(printf 't\\377')\" " : "");
    const int status = std::system((in_folder + within + environment + trellion + " " + arguments + " 2> \"" +
                                    ToUtf8(host_.Folder()) + "/said.txt\"")
                                       .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2) << arguments;
    std::string said;
    EXPECT_EQ(ReadFile(host_.Path(u"said.txt"), &said), S_OK);
    EXPECT_THAT(said, HasSubstr("is not UTF-8 text")) << arguments;
  }
  StringArray names;
  ASSERT_EQ(ListFolder(host_.Folder(), &names), S_OK);
  for (const String& name : names) EXPECT_EQ(name.find(u'\uFFFD'), String::npos) << ToUtf8(name);
  EXPECT_FALSE(PathExists(host_.Path(u"out.gdb")));

  // A folder that holds such a name is described all the same, with the file named as well as it can be.
  ASSERT_EQ(Run({u"copy", u"stops.geojson", u"shapes/good.shp"}).status, 0);
  ASSERT_EQ(std::system((in_folder + "cd shapes && for e in shp shx dbf; do cp good.$e \"$(printf 'b\\377d').$e\"; done")
                            .c_str()),
            0);
  const CommandResult described = Run({u"describe", u"shapes"});
  EXPECT_EQ(described.status, 0);
  EXPECT_THAT(described.out, HasSubstr("good.shp"));
  EXPECT_THAT(described.err, HasSubstr("warning: \"b\\xFFd.shp\" is not listed: a name that is not UTF-8 text"));
  EXPECT_THAT(described.err, testing::Not(HasSubstr(".dbf")));
}

TEST_F(Command, CopyAndDescribeTakeLayersAndNamesInTheWorkspace) {
  host_.Write(u"mill.geojson", R"({"type": "Feature", "properties": {"Name": "Mill"},
                                   "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  ASSERT_EQ(Run({u"copy", u"mill.geojson", u"Town/Mills", u"--output-coordinate-system=32632"}).status, 0);
  ASSERT_EQ(Run({u"run", u"PlanGPSTrip", u"vehicle=CAR", u"places=Town/Mills", u"layer=Sights"}).status, 0);
  EXPECT_EQ(Run({u"copy", u"mill.geojson", u"Sights", u"--append"}).status, 0);
  // Rows added to a class that stands take its coordinate system, whatever is asked for.
  const CommandResult projected =
      Run({u"copy", u"mill.geojson", u"Town/Mills", u"--append", u"--output-coordinate-system=3857"});
  EXPECT_EQ(projected.status, 2) << projected;
  EXPECT_THAT(projected.err, HasSubstr("--output-coordinate-system has no effect on `trellion copy --append` to "
                                       "\"Town/Mills\", which exists"));
  const CommandResult no_rows = Run({u"copy", u"test.gdb/Town", u"town.csv"});
  EXPECT_EQ(no_rows.status, 1);
  EXPECT_THAT(no_rows.err, HasSubstr("\"test.gdb/Town\" has no rows of its own to copy."));
  // Nor does a file of several tables, which are told as the paths that read them.
  ASSERT_EQ(Run({u"copy", u"mill.geojson", u"two.gpkg"}).status, 0);
  {
    gdb::Connection database;
    ASSERT_EQ(database.Open(host_.Path(u"two.gpkg"), false), S_OK);
    ASSERT_EQ(database.Script("CREATE TABLE \"two words\" (fid INTEGER PRIMARY KEY); INSERT INTO gpkg_contents "
                              "(table_name, data_type, identifier) VALUES ('two words', 'attributes', 'two words')"),
              S_OK);
  }
  const CommandResult several = Run({u"copy", u"two.gpkg", u"test.gdb/W"});
  EXPECT_EQ(several.status, 1);
  EXPECT_THAT(several.err, HasSubstr("\"two.gpkg\" holds several tables, and no rows of its own to copy. Copy one of "
                                     "them: \"two.gpkg/two\", \"two.gpkg/two words\"."));
  const CommandResult in_memory = Run({u"copy", u"mill.geojson", u"in_memory/Town/Mills", u"--json"});
  EXPECT_EQ(in_memory.status, 0);
  EXPECT_EQ(in_memory.Json()["messages"][0]["code"], 846) << in_memory;
  EXPECT_EQ(in_memory.Json()["messages"][0]["inserts"], json::array({"in_memory/Town/Mills"}));

  const std::string layer = Run({u"describe", u"Sights"}).out;
  for (const char* fact : {"name: Sights", "test.gdb/Town/Mills", "32632", "rows: 2"})
    EXPECT_THAT(layer, HasSubstr(fact));
  EXPECT_EQ(Run({u"describe", u"test.gdb", u"--json"}).Json()["layers"], json::array({"Sights"}));
  // A mistyped layer is told of the nearest names, wherever a name is taken.
  const StringArray mistyped[] = {{u"describe", u"Sihgts"},
                                  {u"copy", u"Sihgts/Mills", u"out.csv"},
                                  {u"run", u"PlanGPSTrip", u"vehicle=CAR", u"places=Sihgts"}};
  for (const StringArray& arguments : mistyped) {
    const CommandResult result = Run(arguments);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_THAT(result.err, HasSubstr("\"Sihgts")) << result;
    EXPECT_THAT(result.err, HasSubstr(" Did you mean Sights?\n")) << result;
  }
  EXPECT_THAT(Run({u"describe", u"Elsewhere"}).err, Not(HasSubstr("Did you mean")));
}

// A folder holds files, so a name alone there is told the path that a copy writes, with the ending that fits the rows.
TEST_F(Command, ANameAloneInAFolderWorkspaceIsToldThePathWithItsEnding) {
  host_.Write(u"mill.geojson", R"({"type": "Point", "coordinates": [9, 50]})");
  host_.Write(u"plain.csv", "k\n1\n");
  const std::string folder = ToUtf8(host_.Path(u"shapes"));
  for (const auto& [source, name, ending] : {std::tuple(u"mill.geojson", "Mills", ".shp"),
                                             std::tuple(u"plain.csv", "Plain", ".dbf")}) {
    const CommandResult result = Run({u"copy", source, FromUtf8(name), u"--workspace", u"shapes"});
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_THAT(result.err, HasSubstr(std::string("\"") + name + "\", without the ending of a file, names nothing in the "
                                      "workspace \"" + folder + "\", a folder, which holds shapefiles and dBASE "
                                      "tables. Give the path with its ending, as in " + folder + "/" + name + ending +
                                      ": " + name + ending + " alone is a file in the current folder.\n"))
        << result;
    EXPECT_EQ(Run({u"copy", source, FromUtf8(folder + "/" + name + ending), u"--workspace", u"shapes"}).status, 0);
  }
  // A name with its ending is a file in the current folder, whether or not one of that name lies in the workspace.
  for (const int added : {1, 2}) {
    SCOPED_TRACE(added);
    const CommandResult appended =
        Run({u"copy", u"mill.geojson", u"Mills.shp", u"--append", u"--workspace", u"shapes"});
    EXPECT_EQ(appended.status, 0) << appended;
    EXPECT_EQ(Run({u"describe", u"Mills.shp", u"--json"}).Json()["rows"], added);
    EXPECT_EQ(Run({u"describe", u"shapes/Mills.shp", u"--json"}).Json()["rows"], 1);
  }
  // A name alone finds neither file with --append: it is refused, as it is without, and in a geodatabase it is the
  // class alone.
  const CommandResult appended = Run({u"copy", u"mill.geojson", u"Mills", u"--append", u"--workspace", u"shapes"});
  EXPECT_EQ(appended.status, 1) << appended;
  EXPECT_THAT(appended.err, HasSubstr("\"Mills\", without the ending of a file, names nothing")) << appended;
  ASSERT_EQ(Run({u"copy", u"mill.geojson", u"town.gdb/Mills"}).status, 0);
  EXPECT_EQ(Run({u"copy", u"mill.geojson", u"Mills", u"--append", u"--workspace", u"town.gdb"}).status, 0);
  for (const auto& [place, rows] : {std::pair(u"Mills.shp", 2), std::pair(u"shapes/Mills.shp", 1),
                                    std::pair(u"town.gdb/Mills", 2)})
    EXPECT_EQ(Run({u"describe", place, u"--json"}).Json()["rows"], rows) << ToUtf8(place);
}

// A pipe of a page takes the first part of the list, and the command waits to write the rest as it ends.
TEST_F(Command, ASignalAsTheResultIsStillBeingWrittenLeavesASuccessASuccess) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETPIPE_SZ, 4096), 4096);
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "trellion";
  std::string words[] = {program, "list", "--json"};
  char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  pid_t process = -1;
  ASSERT_EQ(posix_spawn(&process, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);

  // Its call to write to standard output, whose number is 1 as the file's is.
  const auto waits_to_write = [&] {
    std::string call;
    return SUCCEEDED(ReadFile(FromUtf8("/proc/" + std::to_string(process) + "/syscall"), &call)) &&
           call.starts_with("1 0x1 ");
  };
  for (int tries = 0; tries < 3000 && !waits_to_write(); ++tries) Sleep(std::chrono::milliseconds(10));
  EXPECT_TRUE(waits_to_write());
  kill(process, SIGHUP);
  std::string written;
  char buffer[4096];
  for (ssize_t read = 0; (read = ::read(ends[0], buffer, sizeof buffer)) > 0;) written.append(buffer, read);
  close(ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(process, &status, 0), process);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), 0);
  // Beyond two pages, the list would wait to be written during the work already.
  EXPECT_GT(written.size(), 4096u);
  EXPECT_LT(written.size(), 8192u);
  EXPECT_TRUE(json::accept(written)) << written;
}

TEST_F(Command, AMissingWorkspaceComesIntoBeingOnlyWithACommandThatWritesThereAndSucceeds) {
  host_.options.workspace = host_.Path(u"a/new.gdb");
  const String made = host_.Path(u"a");
  host_.Write(u"mill.geojson", R"({"type": "Feature", "properties": {"Name": "Mill"},
                                   "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  const StringArray failing[] = {{u"copy", u"missing.geojson", u"Town/Mills"},
                                 {u"describe", u"Town/Mills"},
                                 {u"properties", u"Sights"},
                                 {u"run", u"PlanGPSTrip", u"vehicle=CAR", u"layer=Sights", u"ending=FAIL"}};
  for (const StringArray& arguments : failing) {
    const CommandResult result = Run(arguments);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_FALSE(PathExists(made)) << result;
  }
  // The same when the environment names the workspace.
  setenv("TRELLION_WORKSPACE", ToUtf8(std::exchange(host_.options.workspace, {})).c_str(), 1);
  const ScopeExit unset([] { unsetenv("TRELLION_WORKSPACE"); });
  EXPECT_EQ(Run(failing[0]).status, 1);
  EXPECT_FALSE(PathExists(made));

  // What a killed run was making goes when the next command opens the workspace.
  // It waits until it is killed: a layer of no places would end it first, with a failure that removes what it made.
  const StringArray waiting = {u"run", u"PlanGPSTrip", u"vehicle=CAR", u"ending=WAIT"};
  {
    CommandProcess killed(host_, waiting, u"sample_command");
    ASSERT_TRUE(killed.AwaitNotice("Planning."));
    EXPECT_TRUE(PathExists(made));
    killed.Signal(SIGKILL);
    EXPECT_EQ(killed.Wait().status, 128 + SIGKILL);
  }
  EXPECT_EQ(Run({u"describe", u"Sights"}).status, 1);
  EXPECT_FALSE(PathExists(made));

  // But only while it is nothing but what the run made: what the user put there since stays, and only the mark goes.
  const auto read = [&](StringView name) {
    std::string bytes;
    EXPECT_EQ(ReadFile(host_.Path(name), &bytes), S_OK) << ToUtf8(name);
    return bytes;
  };
  {
    CommandProcess killed(host_, waiting, u"sample_command");
    ASSERT_TRUE(killed.AwaitNotice("Planning."));
    killed.Signal(SIGKILL);
  }
  ASSERT_EQ(CreateFolders(host_.Path(u"a/notes")), S_OK);
  host_.Write(u"a/notes/a.txt", "draft");
  host_.Write(u"a/mill.geojson", read(u"mill.geojson"));
  EXPECT_EQ(Run({u"describe", host_.Path(u"a/mill.geojson")}).status, 0);
  EXPECT_EQ(read(u"a/notes/a.txt"), "draft");
  EXPECT_FALSE(PathExists(host_.Path(u"a.unfinished")));
  ASSERT_EQ(RemovePath(made), S_OK);

  // A file of the mark's name that no run wrote is neither taken for one nor taken away, and leaves all beside it.
  host_.Write(u"a.unfinished", "mine");
  ASSERT_EQ(CreateFolders(host_.Path(u"a/notes")), S_OK);
  host_.Write(u"a/notes/a.txt", "draft");
  EXPECT_EQ(Run({u"describe", u"Sights"}).status, 1);
  EXPECT_EQ(Run({u"copy", u"mill.geojson", host_.Path(u"a/mills.shp"), u"--append"}).status, 0);
  EXPECT_EQ(read(u"a.unfinished"), "mine");
  EXPECT_EQ(read(u"a/notes/a.txt"), "draft");
  ASSERT_EQ(RemovePath(made), S_OK);
  ASSERT_EQ(RemovePath(host_.Path(u"a.unfinished")), S_OK);

  // What another command wrote there meanwhile, and succeeded in, stays all the same.
  {
    CommandProcess killed(host_, waiting, u"sample_command");
    ASSERT_TRUE(killed.AwaitNotice("Planning."));
    EXPECT_EQ(Run({u"copy", u"mill.geojson", u"Town/Mills", u"--output-coordinate-system=32632"}).status, 0);
    killed.Signal(SIGKILL);
  }
  EXPECT_EQ(Run({u"run", u"PlanGPSTrip", u"vehicle=CAR", u"places=Town/Mills", u"layer=Sights"}).status, 0);
  EXPECT_THAT(Run({u"describe", u"Sights"}).out, HasSubstr("Town/Mills"));
  std::vector<std::string> beside;
  for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(host_.Folder())))
    beside.push_back(entry.path().filename().string());
  EXPECT_THAT(beside, Not(Contains(testing::EndsWith(".unfinished"))));
}

TEST_F(Command, AnEmptyGeodatabaseFolderStaysEmptyUntilACommandWritesThereAndSucceeds) {
  const String folder = host_.Path(u"empty.gdb");
  ASSERT_EQ(CreateFolders(folder), S_OK);
  host_.options.workspace = folder;
  const auto held = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(folder)))
      names.push_back(entry.path().filename().string());
    if (PathExists(folder + u".unfinished")) names.emplace_back("the mark beside it");
    return testing::PrintToString(names);
  };
  host_.Write(u"mill.geojson", R"({"type": "Feature", "properties": {"Name": "Mill"},
                                   "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  const std::pair<StringArray, int> commands[] = {
      {{u"describe", host_.Path(u"mill.geojson")}, 0},
      {{u"copy", u"mill.geojson", u"mill.csv"}, 0},
      {{u"copy", u"missing.geojson", u"Mills"}, 1},
      {{u"describe", u"Mills"}, 1},
      {{u"properties", u"Sights"}, 1},
      {{u"run", u"PlanGPSTrip", u"vehicle=CAR", u"ending=FAIL"}, 1},
      {{u"run", u"PlanGPSTrip", u"vehicle=CAR"}, 0}};
  for (const auto& [arguments, status] : commands) {
    const CommandResult result = Run(arguments);
    EXPECT_EQ(result.status, status) << result;
    EXPECT_EQ(held(), "{}") << result;
  }

  // A run that wrote there keeps what it wrote.
  EXPECT_EQ(Run({u"run", u"PlanGPSTrip", u"vehicle=CAR", u"places=mill.geojson", u"layer=Sights"}).status, 0);
  EXPECT_THAT(Run({u"describe", u"Sights"}).out, HasSubstr("mill.geojson"));
  EXPECT_THAT(held(), HasSubstr("data.gpkg"));
}

TEST_F(Command, ACommandOnADamagedGeodatabaseLeavesItsFolderAsItWas) {
  host_.Write(u"mill.geojson", R"({"type": "Feature", "properties": {"Name": "Mill"},
                                   "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  ASSERT_EQ(Run({u"copy", u"mill.geojson", u"d.gdb/Mills"}).status, 0);
  const std::string folder = ToUtf8(host_.Path(u"d.gdb"));
  for (const char* beside : {"-wal", "-shm"}) std::filesystem::remove(folder + "/data.gpkg" + beside);
  const std::filesystem::path database = folder + "/data.gpkg";
  std::filesystem::resize_file(database, std::filesystem::file_size(database) / 2);
  const auto held = [&] {
    std::string files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      files += entry.path().filename().string() + " " + std::to_string(entry.file_size()) + "; ";
    return files;
  };
  const std::string before = held();
  for (const StringArray& arguments : std::initializer_list<StringArray>{
           {u"describe", u"d.gdb"}, {u"copy", u"d.gdb/Mills", u"out.csv"}, {u"copy", u"mill.geojson", u"d.gdb/More"}}) {
    const CommandResult result = Run(arguments);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_THAT(result.err, HasSubstr("malformed")) << result;
    EXPECT_EQ(held(), before) << result;
  }
}

TEST_F(Command, DescribingAWorkspaceThatAKilledRunWasMakingSweepsItAway) {
  ASSERT_EQ(CreateFolders(host_.Path(u"empty.gdb")), S_OK);
  for (const String& workspace : {host_.Path(u"empty.gdb"), host_.Path(u"new.gdb")}) {
    const bool stood = PathExists(workspace);
    host_.options.workspace = workspace;
    {
      CommandProcess killed(host_, {u"run", u"PlanGPSTrip", u"vehicle=CAR", u"ending=WAIT"}, u"sample_command");
      ASSERT_TRUE(killed.AwaitNotice("Planning."));
      killed.Signal(SIGKILL);
      EXPECT_EQ(killed.Wait().status, 128 + SIGKILL);
    }
    ASSERT_TRUE(PathExists(workspace + u".unfinished"));
    host_.options.workspace.clear();
    EXPECT_EQ(Run({u"describe", workspace}).status, 1);
    EXPECT_EQ(PathExists(workspace), stood) << ToUtf8(workspace);
    EXPECT_EQ(IsEmptyFolder(workspace), stood) << ToUtf8(workspace);
    EXPECT_FALSE(PathExists(workspace + u".unfinished")) << ToUtf8(workspace);
  }
}

// The example's streets are in degrees, and an offset is in meters all the same.
TEST_F(Command, SnappedStopsOfAGeographicNetworkLieTheOffsetBesideTheirStreets) {
  const String town = FromUtf8(TRELLION_SOURCE_DIR "/examples/town/");
  for (const StringArray& step : std::vector<StringArray>{
           {u"copy", town + u"streets.geojson", u"Transport/Streets"},
           {u"run", u"CreateNetworkDatasetFromTemplate", u"network_dataset_template=" + town + u"network.xml",
            u"output_feature_dataset=Transport"},
           {u"run", u"BuildNetwork", u"in_network_dataset=Transport/Roads"},
           {u"run", u"MakeRouteAnalysisLayer", u"network_data_source=Transport/Roads", u"layer_name=Errands"}})
    ASSERT_EQ(Run(step).status, 0) << ToUtf8(step[1]);
  const auto add = [&](std::initializer_list<StringView> settings) {
    StringArray arguments = {u"run",
                             u"AddLocations",
                             u"in_network_analysis_layer=Errands",
                             u"sub_layer=Stops",
                             u"in_table=" + town + u"stops.geojson",
                             u"append=CLEAR"};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    return Run(arguments);
  };
  // Each stop's place on its street, and then beside it.
  const auto stops = [&](StringView file) {
    EXPECT_EQ(Run({u"copy", u"Errands/Stops", String(file)}).status, 0);
    std::string text;
    EXPECT_EQ(ReadFile(host_.Path(file), &text), S_OK);
    return json::parse(text)["features"];
  };
  ASSERT_EQ(add({u"snap_to_position_along_network=SNAP", u"snap_offset=0 Meters"}).status, 0);
  const json on = stops(u"on.geojson");
  const CommandResult snapped = add({u"snap_to_position_along_network=SNAP"});
  ASSERT_EQ(snapped.status, 0) << snapped;
  const json beside = stops(u"beside.geojson");

  ASSERT_EQ(on.size(), 4U);
  ASSERT_EQ(beside.size(), 4U);
  constexpr double kMetersPerDegree = 111'320;
  for (std::size_t i = 0; i < on.size(); ++i) {
    const json& from = on[i]["geometry"]["coordinates"];
    const json& to = beside[i]["geometry"]["coordinates"];
    const double latitude = from[1].get<double>() * std::numbers::pi / 180;
    const double north = (to[1].get<double>() - from[1].get<double>()) * kMetersPerDegree;
    const double east = (to[0].get<double>() - from[0].get<double>()) * kMetersPerDegree * std::cos(latitude);
    EXPECT_NEAR(std::hypot(north, east), 5, 0.05) << on[i]["properties"]["Name"];
  }

  for (const StringView offset : {u"snap_offset=20 Kilometers", u"snap_offset=1e300 Meters"}) {
    const CommandResult refused = add({u"snap_to_position_along_network=SNAP", offset});
    EXPECT_EQ(refused.status, 1) << ToUtf8(offset);
    EXPECT_THAT(refused.err, HasSubstr("reaches beyond the network's extent")) << refused;
  }
}

TEST_F(Command, AnInterruptATerminationOrAHangUpCancelsTheRun) {
  for (const auto& [signal, status] : {std::pair{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}) {
    CommandProcess process(host_, {u"run", u"PlanGPSTrip", u"vehicle=CAR", u"ending=WAIT", u"--json"},
                           u"sample_command");
    ASSERT_TRUE(process.AwaitNotice("Planning."));
    process.Signal(signal);

    // Standard output shows that the run was cancelled and reported, not cut short by the signal.
    const CommandResult result = process.Wait();
    const json out = result.Json();
    ASSERT_TRUE(out.is_object()) << strsignal(signal) << result;
    EXPECT_EQ(result.status, status) << strsignal(signal);
    EXPECT_EQ(out["succeeded"], false) << result;
    EXPECT_EQ(out["messages"].back()["text"], "Cancelled.") << result;
    EXPECT_EQ(out["messages"].back()["severity"], "error") << result;
  }
}

// A tool that is cancelled while it waits for another writer says so, as a copy and a change of settings do, and not
// only that its edit could not start.
TEST_F(Command, AnInterruptWhileWaitingForAnotherWriterCancelsTheRunAndSaysSo) {
  const String town = FromUtf8(TRELLION_SOURCE_DIR "/examples/town/");
  for (const StringArray& step : std::vector<StringArray>{
           {u"copy", town + u"streets.geojson", u"Transport/Streets"},
           {u"run", u"CreateNetworkDatasetFromTemplate", u"network_dataset_template=" + town + u"network.xml",
            u"output_feature_dataset=Transport"},
           {u"run", u"BuildNetwork", u"in_network_dataset=Transport/Roads"},
           {u"run", u"MakeRouteAnalysisLayer", u"network_data_source=Transport/Roads", u"layer_name=Errands"}})
    ASSERT_EQ(Run(step).status, 0) << ToUtf8(step[1]);
  gdb::Connection other_writer;
  ASSERT_EQ(other_writer.Open(host_.InWorkspace(u"data.gpkg"), false), S_OK);
  ASSERT_EQ(other_writer.Script("BEGIN IMMEDIATE"), S_OK);

  const StringArray waiting[] = {
      {u"run", u"AddLocations", u"in_network_analysis_layer=Errands", u"sub_layer=Stops",
       u"in_table=" + town + u"stops.geojson"},
      {u"run", u"MakeRouteAnalysisLayer", u"network_data_source=Transport/Roads", u"layer_name=Other"},
      {u"copy", town + u"stops.geojson", u"Mills"},
      {u"properties", u"Errands", u"UTurns=NO_UTURNS"},
  };
  for (StringArray arguments : waiting) {
    SCOPED_TRACE(ToUtf8(arguments[1]));
    arguments.push_back(u"--json");
    CommandProcess process(host_, arguments, u"sample_command");
    ASSERT_TRUE(process.AwaitNotice("Waiting for another program to finish writing")) << process.Wait();
    process.Signal(SIGINT);
    const CommandResult result = process.Wait(std::chrono::seconds(60));
    EXPECT_EQ(result.status, 130) << result;
    EXPECT_EQ(result.Json()["messages"].back()["text"], "Cancelled.") << result;
  }
}

TEST_F(Command, AnInterruptCancelsARunWaitingForAValueFromAPipe) {
  // A pipe that no one has opened to write, and one whose writer writes nothing.
  for (const bool written_to : {false, true}) {
    SCOPED_TRACE(written_to ? "a silent writer" : "no writer");
    const String pipe = host_.Path(u"vehicle.pipe");
    RemovePath(pipe);
    ASSERT_EQ(mkfifo(ToUtf8(pipe).c_str(), 0600), 0);
    CommandProcess process(host_, {u"run", u"PlanGPSTrip", u"vehicle=@vehicle.pipe", u"--json"}, u"sample_command");
    int writer = -1;
    if (written_to) {
      // This open ends once the command has opened the pipe to read it.
      writer = open(ToUtf8(pipe).c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(writer, 0);
    } else {
      // An interrupt that comes before the command is ready for it ends the command as well.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const ScopeExit close_writer([&] {
      if (writer >= 0) close(writer);
    });
    process.Signal(SIGINT);

    const CommandResult result = process.Wait(std::chrono::seconds(60));
    EXPECT_EQ(result.status, 130) << result;
    // Standard output tells of the cancelled run.
    if (const json out = result.Json(); written_to) {
      EXPECT_TRUE(out.is_object() && out["succeeded"] == false) << result;
    }
  }
}

TEST_F(Command, AnInterruptWhileAShapefileIsRewrittenLeavesItAsItWas) {
  const auto points = [&](StringView name, int count) {
    StringArray features;
    for (int i = 0; i < count; ++i)
      features.push_back(Format(uR"({"type": "Feature", "properties": {"Name": "Mill", "Number": %d},
                                    "geometry": {"type": "Point", "coordinates": [%.5f, 50]}})",
                                i, 9 + i * 1e-5));
    host_.Write(name, R"({"type": "FeatureCollection", "features": [)" + ToUtf8(Join(features, u",")) + "]}");
  };
  // Enough rows that rewriting them lasts long after the rewrite is seen to begin.
  points(u"many.geojson", 100'000);
  points(u"few.geojson", 3);
  ASSERT_EQ(Run({u"copy", u"many.geojson", u"mills/mills.shp"}).status, 0);
  const auto contents = [&] {
    std::string all;
    for (const StringView file : {u"mills/mills.shp", u"mills/mills.shx", u"mills/mills.dbf"}) {
      std::string bytes;
      EXPECT_EQ(ReadFile(host_.Path(file), &bytes), S_OK);
      all += bytes;
    }
    return all;
  };
  const std::string before = contents();

  CommandProcess process(host_, {u"copy", u"few.geojson", u"mills/mills.shp", u"--append"}, u"sample_command");
  // The appended shapefile is written whole in a scratch folder beside it, and then put in its place.
  const std::filesystem::path folder = ToUtf8(host_.Path(u"mills"));
  const auto begun = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().starts_with("scratch_")) return true;
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!begun() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  process.Signal(SIGINT);

  const CommandResult result = process.Wait(std::chrono::seconds(60));
  EXPECT_EQ(result.status, 130) << result;
  EXPECT_TRUE(contents() == before) << "The shapefile was changed.";
}

/// Five thousand points, more than a small disk holds.
void WriteMills(const TestHost& host) {
  std::string features;
  for (int i = 0; i < 5000; ++i)
    features +=
        R"({"type": "Feature", "properties": {"Name": "Mill"}, "geometry": {"type": "Point", "coordinates": [9, 50]}},)";
  features.pop_back();
  host.Write(u"mills.geojson", R"({"type": "FeatureCollection", "features": [)" + features + "]}");
}

TEST_F(Command, AFileCutShortByAFullDiskIsAFailureAndIsNotLeftBehind) {
  WriteMills(host_);

  // A limit on the size of files stands for a full disk. Past it, the command would be ended unless it took care.
  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit limit{50'000, usual.rlim_max};
  std::signal(SIGXFSZ, SIG_DFL);
  for (const StringView target : {u"out.geojson", u"out.csv", u"out.gpkg", u"out.gdb/Mills", u"out.shp"}) {
    SCOPED_TRACE(ToUtf8(target));
    setrlimit(RLIMIT_FSIZE, &limit);
    const CommandResult result = Run({u"copy", u"mills.geojson", String(target)});
    setrlimit(RLIMIT_FSIZE, &usual);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_FALSE(PathExists(host_.Path(target))) << result;
    if (target == u"out.shp") {
      EXPECT_THAT(result.err, HasSubstr(ToUtf8(Concat(u"Cannot write \"", host_.Path(target),
                                                      u"\": the file would grow past the largest size allowed."))))
          << result;
    }
  }
  std::signal(SIGXFSZ, SIG_IGN);
  for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(host_.Folder())))
    EXPECT_FALSE(entry.path().filename().string().starts_with("scratch")) << entry.path();
  EXPECT_EQ(Run({u"copy", u"mills.geojson", u"out.geojson"}).status, 0);
}

TEST_F(Command, AWriteThatFindsNoRoomSaysTheDiskIsFullAndNamesTheFile) {
  WriteMills(host_);
  host_.Write(u"one.geojson", R"({"type": "Feature", "properties": {"Name": "Mill"},
      "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  // A small file system of its own stands for a full disk; where none can be made, there is nothing to show. The
  // copies go first to a disk too small for them, then to one with room for a small file alone, where the new file
  // fits but what puts it in place does not, and last to one with no room at all, where not even the scratch folder
  // beside the target can be made.
  const int status = OnSmallDisk("64k",
                                 "$c copy one.geojson full/streets.shp >/dev/null 2>&1 || exit 78; "
                                 "df --output=avail -B1 full | tail -1 >room; "
                                 "for t in n.csv s.shp g.geojson p.gpkg f.fgb; do $c copy mills.geojson full/$t; done; "
                                 "$c copy --append mills.geojson full/streets.shp; mkdir full/some; "
                                 "head -c $(($(df --output=avail -B1 full | tail -1) - 8192)) /dev/zero >full/fill; "
                                 "$c copy one.geojson full/some/one.csv; cat /dev/zero >full/rest 2>/dev/null; "
                                 "for t in n.csv s.shp g.geojson w.gdb/S new/s.shp; do $c copy one.geojson full/$t; done; "
                                 "$c copy --append one.geojson full/streets.shp; ls full >listed");
  if (status == 77) GTEST_SKIP() << "No file system could be made to fill.";
  ASSERT_EQ(status, 0);
  std::string said, listed, room;
  ASSERT_EQ(ReadFile(host_.Path(u"said"), &said), S_OK);
  ASSERT_EQ(ReadFile(host_.Path(u"listed"), &listed), S_OK);
  ASSERT_EQ(ReadFile(host_.Path(u"room"), &room), S_OK);
  // Each that began to write tells that it needed more than what was free as it began: what the small disk left after
  // streets.shp, for the first copies, which leave nothing behind, and 8 KB once it is filled. Once it is full, none
  // can even begin, as the scratch folder beside the target finds no room, and each tells what is free.
  const auto full = [&](StringView target, std::int64_t free_kb) {
    return ToUtf8(Format(u"error: Cannot write \"%s\": the disk is full, as the write needed more than the %d KB that "
                         u"were free as it began, how much more is not known.\n",
                         host_.Path(Concat(u"full/", target)), free_kb));
  };
  const auto unbegun = [&](StringView target, StringView action) {
    return ToUtf8(Format(u"error: Cannot %s \"%s\": the disk is full, with 0 KB free and more needed, how much is "
                         u"not known.\n",
                         action, host_.Path(Concat(u"full/", target))));
  };
  const std::int64_t left = std::stoll(room) / 1024;
  std::string expected;
  for (const StringView target : {u"n.csv", u"s.shp", u"g.geojson", u"p.gpkg", u"f.fgb", u"streets.shp"})
    expected += full(target, left);
  expected += full(u"some/one.csv", 8);
  for (const StringView target : {u"n.csv", u"s.shp", u"g.geojson"}) expected += unbegun(target, u"write");
  expected += unbegun(u"w.gdb", u"create") + unbegun(u"new/s.shp", u"write") + unbegun(u"streets.shp", u"write");
  EXPECT_EQ(said, expected);
  // Nothing is left of a target that could not be written, nor of the folders made on the way to it.
  EXPECT_EQ(listed, "fill\nrest\nsome\nstreets.cpg\nstreets.dbf\nstreets.prj\nstreets.shp\nstreets.shx\n");
}

// A CSV file whose rows fit on the disk, but not a second pass over them, as the copy that its empty texts are quoted in
// or the copy of the old rows that an append begins with, names the target and what was free, as other writes do,
// and leaves the target as it was.
TEST_F(Command, ACsvFileThatFindsNoRoomForItsSecondPassNamesTheTargetAndWhatWasFree) {
  const auto write_mills = [&](StringView name, int count) {
    std::string features;
    for (int i = 0; i < count; ++i) {
      features += std::string(i ? "," : "") + R"({"type": "Feature", "properties": {"Name": "Mill )" +
                  std::to_string(i) + R"(", "Note": ""}, "geometry": {"type": "Point", "coordinates": [9, 50]}})";
    }
    host_.Write(name, R"({"type": "FeatureCollection", "features": [)" + features + "]}");
  };
  write_mills(u"few.geojson", 8000);
  write_mills(u"many.geojson", 16000);
  // The disk is left with room for the rows of few.geojson once, but not twice, and less than old.csv holds; so much
  // that, once the second pass has failed, the disk no longer looks full.
  const int status = OnSmallDisk("2m",
                                 "$c copy many.geojson full/old.csv >/dev/null 2>&1 || exit 78; "
                                 "$c copy few.geojson full/room.csv >/dev/null 2>&1 || exit 78; "
                                 "s=$(stat -c %s full/room.csv); rm full/room.csv full/room.csvt; "
                                 "fallocate -l $(($(df --output=avail -B1 full | tail -1) - s * 3 / 2)) full/fill; "
                                 "df --output=avail -B1 full | tail -1 >room; $c copy few.geojson full/new.csv; "
                                 "$c copy --append few.geojson full/old.csv; ls full >listed");
  if (status == 77) GTEST_SKIP() << "No file system could be made to fill.";
  ASSERT_EQ(status, 0);
  std::string said, listed, room;
  ASSERT_EQ(ReadFile(host_.Path(u"said"), &said), S_OK);
  ASSERT_EQ(ReadFile(host_.Path(u"listed"), &listed), S_OK);
  ASSERT_EQ(ReadFile(host_.Path(u"room"), &room), S_OK);
  std::string expected;
  for (const StringView target : {u"new.csv", u"old.csv"}) {
    expected += ToUtf8(Format(u"error: Cannot write \"%s\": the disk is full, as the write needed more than the %d KB "
                              u"that were free as it began, how much more is not known.\n",
                              host_.Path(Concat(u"full/", target)), std::stoll(room) / 1024));
  }
  EXPECT_EQ(said, expected);
  EXPECT_EQ(listed, "fill\nold.csv\nold.csvt\n");
}

// A save that would not fit on the disk tells what it needs and what is free in figures that never read as fitting,
// even where the two are close; on a disk too small for even a new geodatabase, which SQLite tells of as the
// database's own limit reached, the message says that the disk is full, with what was free.
TEST_F(Command, ASaveThatFindsNoRoomTellsMoreNeededThanFree) {
  host_.Write(u"one.geojson", R"({"type": "Feature", "properties": {"Name": "Mill"},
      "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  const auto command = std::filesystem::read_symlink("/proc/self/exe").replace_filename("sample_command");
  const std::string script = "cd '" + ToUtf8(host_.Folder()) + "' && mkdir full small && " + InNamespaceOfItsOwn() +
                             "mount -t tmpfs -o size=960k tmpfs full && mount -t tmpfs -o size=256k tmpfs small || " +
                             "exit 77; for d in full small; do \"" + command.string() +
                             "\" copy one.geojson $d/g.gdb/One 2>$d.said; done; exit 0' >/dev/null";
  const int status = WEXITSTATUS(std::system(script.c_str()));
  if (status == 77) GTEST_SKIP() << "No file system could be made to fill.";
  ASSERT_EQ(status, 0);
  std::string said, small;
  ASSERT_EQ(ReadFile(host_.Path(u"full.said"), &said), S_OK);
  ASSERT_EQ(ReadFile(host_.Path(u"small.said"), &small), S_OK);
  const std::regex figures(R"(the disk is full, with ([0-9.]+) (KB|MB) more needed and ([0-9.]+) (KB|MB) free\.)");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(said, found, figures)) << said;
  const auto kilobytes = [&](int figure) { return std::stod(found[figure]) * (found[figure + 1] == "MB" ? 1024 : 1); };
  EXPECT_GT(kilobytes(1), kilobytes(3)) << said;
  EXPECT_THAT(small, testing::MatchesRegex(ToUtf8(Concat(u"error: Cannot write \"", host_.Path(u"small/g.gdb"),
                                                         u"\": the disk is full, as the write needed more than the "
                                                         u"[0-9]+ KB that were free as it began, how much more is not "
                                                         u"known\\.\n"))));
}

// A class of an analysis is named in messages as the user names its sub-layer, not as it is stored: a copy to it or
// from it, and a save of it that finds no room. A class of the user's own is named as it is.
TEST_F(Command, MessagesNameAClassOfAnAnalysisAsItsSubLayer) {
  const String town = FromUtf8(TRELLION_SOURCE_DIR "/examples/town/");
  host_.options.workspace = u"w.gdb";
  for (const StringArray& step : std::vector<StringArray>{
           {u"copy", town + u"streets.geojson", u"Transport/Streets"},
           {u"run", u"CreateNetworkDatasetFromTemplate", u"network_dataset_template=" + town + u"network.xml",
            u"output_feature_dataset=Transport"},
           {u"run", u"MakeRouteAnalysisLayer", u"network_data_source=Transport/Roads", u"layer_name=Errands"}})
    ASSERT_EQ(Run(step).status, 0) << ToUtf8(step[1]);
  EXPECT_THAT(Run({u"copy", town + u"stops.geojson", u"Errands/Routes", u"--append"}).err,
              HasSubstr("Cannot append the points of \"stops\" to \"Errands/Routes\", which holds polylines."));
  EXPECT_THAT(Run({u"copy", u"Errands/Routes", u"routes.geojson"}).err,
              HasSubstr("the fields of \"Errands/Routes\", which has no rows, were left out."));
  // A class of the user's own that is named as an analysis's would be keeps its name.
  ASSERT_EQ(Run({u"copy", town + u"stops.geojson", u"Transport/Transport_Stops"}).status, 0);
  EXPECT_THAT(Run({u"copy", u"Transport/Transport_Stops", u"Errands/Routes", u"--append"}).err,
              HasSubstr("Cannot append the points of \"Transport_Stops\" to \"Errands/Routes\""));
  EXPECT_THAT(Run({u"copy", town + u"streets.geojson", u"Transport/Transport_Stops", u"--append"}).err,
              HasSubstr("w.gdb/Transport/Transport_Stops\", which holds points."));
  // A layer whose name its home cannot have, as "a;b" keeps its classes in "a_b", is named as it is called.
  ASSERT_EQ(Run({u"run", u"MakeRouteAnalysisLayer", u"network_data_source=Transport/Roads", u"layer_name=a;b"}).status, 0);
  EXPECT_THAT(Run({u"copy", town + u"stops.geojson", u"a;b/Routes", u"--append"}).err,
              HasSubstr("Cannot append the points of \"stops\" to \"a;b/Routes\", which holds polylines."));
  EXPECT_THAT(Run({u"copy", u"a;b/Routes", u"a_b.geojson"}).err,
              HasSubstr("the fields of \"a;b/Routes\", which has no rows, were left out."));

  std::string points;
  for (int i = 0; i < 50000; ++i)
    points += R"({"type": "Feature", "properties": {"Name": "Stop"}, "geometry": {"type": "Point", "coordinates": [9, 50]}},)";
  points.pop_back();
  host_.Write(u"many.geojson", R"({"type": "FeatureCollection", "features": [)" + points + "]}");
  const int status = OnSmallDisk("16m",
                                 "cp -r w.gdb full/ && "
                                 "fallocate -l $(($(df -B1 --output=avail full | tail -1) - 1000000)) full/fill || exit 78; "
                                 "$c copy many.geojson Errands/Stops --append --workspace full/w.gdb");
  if (status == 77) GTEST_SKIP() << "No file system could be made to fill.";
  ASSERT_EQ(status, 1);
  std::string said;
  ASSERT_EQ(ReadFile(host_.Path(u"said"), &said), S_OK);
  EXPECT_THAT(said, HasSubstr(ToUtf8(Concat(u"Cannot save \"Errands/Stops\" in \"", host_.Path(u"full/w.gdb"),
                                            u"\": the disk is full"))));
}

// A geodatabase whose disk fills up names what could not be saved there: the class that was being made, or the network
// whose graph file found no room, rather than the files that hold them, with what was free and what was needed where
// that is known, and a full disk still lets it be read. A network of long streets has a graph file larger than what its
// rebuild writes to the database, so a disk with room for the one but not the other shows the second; rows of wide
// values fill more pages than a writer keeps in memory, so their copy finds the disk full on its way, before the save.
// Whatever fails leaves the files as they were, with no log or index beside them that takes room (an empty log takes
// none), whether the command found too little room for its write or none even for the index.
TEST_F(Command, AGeodatabaseThatFindsNoRoomNamesTheClassOrNetworkThatCannotBeSaved) {
  StringArray streets;
  for (int street = 0; street < 4; ++street) {
    StringArray points;
    for (int i = 0; i < 20000; ++i)
      points.push_back(Format(u"[%.6f, %.6f]", 9 + i * 1e-6, 50 + street * 0.01 + i % 2 * 1e-7));
    streets.push_back(Format(uR"({"type": "Feature", "properties": {"Name": "Long", "Oneway": "", "Meters": 20,
        "Minutes": 1}, "geometry": {"type": "LineString", "coordinates": [%s]}})",
                             Join(points, u",")));
  }
  host_.Write(u"long.geojson", R"({"type": "FeatureCollection", "features": [)" + ToUtf8(Join(streets, u",")) + "]}");
  std::string wide = "Name,Note\n";
  for (int row = 0; row < 250; ++row) wide += "Wide," + std::string(100000, 'w') + "\n";
  host_.Write(u"wide.csv", wide);
  const String network = FromUtf8(TRELLION_SOURCE_DIR "/examples/town/network.xml");
  ASSERT_EQ(Run({u"copy", u"long.geojson", u"long.gdb/Transport/Streets"}).status, 0);
  ASSERT_EQ(Run({u"run", u"CreateNetworkDatasetFromTemplate", u"network_dataset_template=" + network,
                 u"output_feature_dataset=long.gdb/Transport"})
                .status,
            0);
  ASSERT_EQ(Run({u"run", u"BuildNetwork", u"in_network_dataset=long.gdb/Transport/Roads"}).status, 0);

  // A small file system of its own stands for a full disk, with room for half the graph file. The log that the build
  // kept is left behind, as a copy of data.gpkg alone leaves it: a failed write would otherwise write over it in place.
  const int status = OnSmallDisk(
      "16m",
      "mkdir full/long.gdb && cp long.gdb/data.gpkg long.gdb/*.graph full/long.gdb/ && "
      "graph=$(stat -c %s full/long.gdb/*.graph) && "
      "fallocate -l $(($(df -B1 --output=avail full | tail -1) - graph / 2)) full/fill || exit 78; "
      "files() { for f in full/long.gdb/*; do [ -s $f ] && echo \"$f $(cksum <$f)\"; done; }; files >before; "
      "$c run BuildNetwork in_network_dataset=full/long.gdb/Transport/Roads >/dev/null 2>built; files >after; "
      "$c copy long.geojson full/long.gdb/Again >/dev/null 2>copied; files >again; "
      "df -B1 --output=avail full | tail -1 >free; $c copy wide.csv full/long.gdb/Wide >/dev/null 2>widened; "
      "files >wider; dd if=/dev/zero of=full/rest bs=64k 2>/dev/null; $c describe full/long.gdb >/dev/null "
      "2>described; echo $? >>described; $c copy long.geojson full/long.gdb/More >/dev/null 2>refused; "
      "$c run BuildNetwork in_network_dataset=full/long.gdb/Transport/Roads >/dev/null 2>>refused; "
      "files >refusing; exit 0");
  if (status == 77) GTEST_SKIP() << "No file system could be made to fill.";
  ASSERT_EQ(status, 0);
  std::map<std::string, std::string> said;
  for (const char* name : {"built", "copied", "before", "after", "again", "free", "widened", "wider", "described",
                           "refused", "refusing"})
    ASSERT_EQ(ReadFile(host_.Path(FromUtf8(name)), &said[name]), S_OK) << name;
  const std::string workspace = ToUtf8(host_.Path(u"full/long.gdb"));
  const std::string figures = R"(the disk is full, with [0-9.]+ (KB|MB) more needed and [0-9.]+ (KB|MB) free\.)";
  const std::string unknown =
      R"(the disk is full, with ([0-9.]+) (KB|MB) free and more needed, how much is not known\.)";
  const std::string too_little = R"(the disk is full, as the write needed more than the ([0-9.]+) (KB|MB) that were )"
                                 R"(free as it began, how much more is not known\.)";
  EXPECT_THAT(said["built"], testing::MatchesRegex("error: Cannot build the network \"Roads\" in \"" + workspace +
                                                   "\": " + figures + "\n"));
  EXPECT_THAT(said["copied"], HasSubstr("\"Again\" in \"" + workspace + "\": the disk is full, with "));
  EXPECT_THAT(said["copied"], Not(HasSubstr("data.gpkg")));
  std::smatch found;
  const std::regex wide_refused("error: Cannot write \"Wide\" in \"" + workspace + "\": " + too_little);
  const bool told_free = std::regex_search(said["widened"], found, wide_refused);
  EXPECT_TRUE(told_free) << said["widened"];
  // What was free as the copy began, less the index of the log, which takes 32 KB, rounded down.
  const double free_kb = told_free ? std::stod(found[1]) * (found[2] == "MB" ? 1024 : 1) : 0;
  EXPECT_LE(free_kb, std::stod(said["free"]) / 1024);
  EXPECT_GT(free_kb, std::stod(said["free"]) / 1024 - 160);
  for (const char* left : {"after", "again", "wider", "refusing"}) EXPECT_EQ(said[left], said["before"]) << left;
  // With no room left even for the index of its log, the geodatabase is read as it stands, and a write is refused.
  EXPECT_EQ(said["described"], "0\n");
  EXPECT_THAT(said["refused"], testing::MatchesRegex("error: Cannot write \"" + workspace + "\": " + unknown +
                                                     "\nerror: Cannot build the network \"Roads\" in \"" + workspace +
                                                     "\": " + unknown + "\n"));
}

// A build whose graph file fits on the disk but whose rewritten junctions then leave too little room for the commit is
// refused before it commits, though the database does not grow, removes the graph file before the command ends, as its
// transaction is undone, and tells what was free as it began: the graph file counts as room that the build took, and
// only the index of the log, of 32 KB, is left out of the figure.
TEST_F(Command, ABuildThatFindsNoRoomAfterItsGraphFileRemovesItAndTellsWhatWasFree) {
  const String town = FromUtf8(TRELLION_SOURCE_DIR "/examples/town/");
  host_.options.workspace = u"w.gdb";
  for (const StringArray& step : std::vector<StringArray>{
           {u"copy", town + u"streets.geojson", u"Transport/Streets"},
           {u"run", u"CreateNetworkDatasetFromTemplate", u"network_dataset_template=" + town + u"network.xml",
            u"output_feature_dataset=Transport"},
           {u"run", u"BuildNetwork", u"in_network_dataset=Transport/Roads"}})
    ASSERT_EQ(Run(step).status, 0) << ToUtf8(step[1]);
  const int status = OnSmallDisk(
      "5m",
      "mkdir full/w.gdb && cp w.gdb/data.gpkg w.gdb/*.graph full/w.gdb/ && "
      "fallocate -l $(($(df -B1 --output=avail full | tail -1) - 120 * 1024)) full/fill || exit 78; "
      "ls full/w.gdb >before; df -B1 --output=avail full | tail -1 >free; "
      "$c run BuildNetwork in_network_dataset=full/w.gdb/Transport/Roads; echo $? >built; ls full/w.gdb >after");
  if (status == 77) GTEST_SKIP() << "No file system could be made to fill.";
  ASSERT_EQ(status, 0);
  std::map<std::string, std::string> said;
  for (const char* name : {"said", "built", "before", "after", "free"})
    ASSERT_EQ(ReadFile(host_.Path(FromUtf8(name)), &said[name]), S_OK) << name;
  EXPECT_EQ(said["built"], "1\n");
  EXPECT_EQ(said["after"], said["before"]);
  std::smatch found;
  const std::regex refused("error: Cannot save \"Roads\" and \"Roads_Junctions\" in \"" +
                           ToUtf8(host_.Path(u"full/w.gdb")) +
                           R"(": the disk is full, with ([0-9]+) KB more needed and ([0-9]+) KB free\. Nothing was )"
                           R"(changed\.\n)");
  ASSERT_TRUE(std::regex_match(said["said"], found, refused)) << said["said"];
  const double free_kb = std::stod(said["free"]) / 1024;
  EXPECT_GT(std::stod(found[1]), std::stod(found[2])) << said["said"];
  EXPECT_LE(std::stod(found[2]), free_kb - 32) << said["said"];
  EXPECT_GT(std::stod(found[2]), free_kb - 32 - 8) << said["said"];
}

// A service area of lines alone that finds the disk full as it writes them names the lines, and not the polygons that
// it only emptied, with the room that it took and found too little: what was free as it began, given back as it
// failed, so that what is free then does not read as room that it could have had.
TEST_F(Command, AServiceAreaThatFindsNoRoomAsItWritesItsLinesNamesThemWithTheRoomThatWasTooLittle) {
  // Long streets out of one corner, whose lines take more than the writer keeps in memory, so that they reach the disk
  // as they are written.
  StringArray streets;
  for (int street = 0; street < 20; ++street) {
    const double angle = 2 * std::numbers::pi * street / 20;
    StringArray points;
    for (int i = 0; i < 20000; ++i) {
      const double across = i % 2 * 1e-6;
      points.push_back(Format(u"[%.7f, %.7f]", 9 + std::cos(angle) * i * 1e-6 + std::sin(angle) * across,
                              50 + std::sin(angle) * i * 1e-6 - std::cos(angle) * across));
    }
    streets.push_back(
        Format(uR"({"type": "Feature", "properties": {"Name": "Long", "Oneway": "", "Meters": 20,
        "Minutes": 1}, "geometry": {"type": "LineString", "coordinates": [%s]}})",
               Join(points, u",")));
  }
  host_.Write(u"long.geojson", R"({"type": "FeatureCollection", "features": [)" + ToUtf8(Join(streets, u",")) + "]}");
  host_.Write(u"corner.geojson", R"({"type": "Feature", "properties": {"Name": "Corner"},
      "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  host_.options.workspace = u"long.gdb";
  for (const StringArray& step :
       std::vector<StringArray>{{u"copy", u"long.geojson", u"Transport/Streets"},
                                {u"run", u"CreateNetworkDatasetFromTemplate",
                                 u"network_dataset_template=" TRELLION_SOURCE_DIR "/examples/town/network.xml",
                                 u"output_feature_dataset=Transport"},
                                {u"run", u"BuildNetwork", u"in_network_dataset=Transport/Roads"},
                                {u"run", u"MakeServiceAreaAnalysisLayer", u"network_data_source=Transport/Roads",
                                 u"layer_name=Area", u"cutoffs=5", u"output_type=LINES"},
                                {u"run", u"AddLocations", u"in_network_analysis_layer=Area", u"sub_layer=Facilities",
                                 u"in_table=corner.geojson"}})
    ASSERT_EQ(Run(step).status, 0) << ToUtf8(step[1]);

  // The disk is left with 3 MB, less than the lines take.
  const int status =
      OnSmallDisk("40m",
                  "mkdir full/long.gdb && cp long.gdb/data.gpkg long.gdb/*.graph full/long.gdb/ && "
                  "fallocate -l $(($(df -B1 --output=avail full | tail -1) - 3 * 1024 * 1024)) full/fill || exit 78; "
                  "df -B1 --output=avail full | tail -1 >free; "
                  "$c run Solve in_network_analysis_layer=Area --workspace full/long.gdb; echo $? >solved");
  if (status == 77) GTEST_SKIP() << "No file system could be made to fill.";
  ASSERT_EQ(status, 0);
  std::map<std::string, std::string> said;
  for (const char* name : {"said", "solved", "free"})
    ASSERT_EQ(ReadFile(host_.Path(FromUtf8(name)), &said[name]), S_OK) << name;
  EXPECT_EQ(said["solved"], "1\n");
  std::smatch found;
  const std::regex refused("error: Cannot write \"Area/SALines\" in \"" + ToUtf8(host_.Path(u"full/long.gdb")) +
                           R"(": the disk is full, as the write needed more than the ([0-9.]+) MB that were free as )"
                           R"(it began, how much more is not known\.\n)");
  ASSERT_TRUE(std::regex_search(said["said"], found, refused)) << said["said"];
  // What was free less the index of the log, of 32 KB, rounded down to a tenth of a megabyte.
  const double free_mb = std::stod(said["free"]) / (1024 * 1024);
  EXPECT_LE(std::stod(found[1]), free_mb) << said["said"];
  EXPECT_GT(std::stod(found[1]), free_mb - 0.2) << said["said"];
}

// A name that finds nothing in a workspace that does not exist says so, naming the workspace as it was given, whether a
// tool validates it or a command of the data looks it up; a name that does not depend on the workspace does not.
TEST_F(Command, ANameInAWorkspaceThatDoesNotExistSaysThatTheWorkspaceDoesNot) {
  host_.options.workspace = u"missing/town.gdb";
  const std::string missing = "The workspace \"missing/town.gdb\" does not exist.";
  const StringArray route = {u"run", u"MakeRouteAnalysisLayer", u"network_data_source=Transport/Roads"};
  const StringArray network = {u"run", u"CreateNetworkDatasetFromTemplate",
                               u"network_dataset_template=" TRELLION_SOURCE_DIR "/examples/town/network.xml",
                               u"output_feature_dataset=Transport"};
  for (const StringArray& arguments :
       {StringArray{u"run", u"Solve", u"in_network_analysis_layer=Route"}, route, network,
        StringArray{u"describe", u"Route"}, StringArray{u"copy", u"Route/Stops", u"s.csv"},
        StringArray{u"properties", u"Route"}}) {
    SCOPED_TRACE(ToUtf8(arguments[1]));
    const CommandResult result = Run(arguments);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_THAT(result.err, HasSubstr(missing)) << result;
  }
  EXPECT_FALSE(PathExists(host_.Path(u"missing")));
  // A feature dataset is made by copying into it, which the user has to be told.
  EXPECT_THAT(Run(network).err, HasSubstr("Copy the template's sources into one first, as with `trellion copy "
                                          "streets.geojson city.gdb/Transport/Streets`"));
  const CommandResult elsewhere = Run({u"describe", host_.Path(u"other.gdb/Roads")});
  EXPECT_EQ(elsewhere.status, 1) << elsewhere;
  EXPECT_THAT(elsewhere.err, Not(HasSubstr("workspace"))) << elsewhere;
}

// A file given for a workspace is told of as such, where GDAL told of a format it cannot read, and a .gdb that is a
// file as a workspace that does not exist, or outside a run as a geodatabase without its database.
TEST_F(Command, AFileGivenForAWorkspaceIsToldOfAsAFile) {
  host_.Write(u"notes", "x");
  host_.Write(u"file.gdb", "x");
  const StringArray commands[] = {{u"run", u"MakeRouteAnalysisLayer", u"network_data_source=Transport/Roads"},
                                  {u"describe", u"Route"},
                                  {u"copy", u"Route/Stops", u"s.csv"}};
  for (const StringView option : {u"--workspace", u"--scratch-workspace"}) {
    for (const StringView file : {u"notes", u"file.gdb"}) {
      for (StringArray arguments : commands) {
        SCOPED_TRACE(ToUtf8(Concat(arguments[0], u" ", option, u" ", file)));
        if (option == u"--scratch-workspace") host_.options.workspace.clear();
        arguments.insert(arguments.end(), {String(option), String(file)});
        const CommandResult result = Run(arguments);
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_THAT(result.err, HasSubstr(ToUtf8(Concat(option == u"--workspace" ? u"The workspace \"" : u"The scratch "
                                                        u"workspace \"", file, u"\" is a file, not a geodatabase or a "
                                                        u"folder."))))
            << result;
      }
    }
  }
}

// Without a workspace a name is looked up among the layers alone, and one that finds nothing says that none was given.
TEST_F(Command, ANameThatFindsNothingWithoutAWorkspaceSaysThatNoneWasGiven) {
  host_.options.workspace.clear();
  unsetenv("TRELLION_WORKSPACE");
  const std::string none = "No workspace was given: name one with --workspace or TRELLION_WORKSPACE.";
  host_.Write(u"mill.geojson", R"({"type": "Point", "coordinates": [9, 50]})");
  // A file of the current folder is not found by adding its ending.
  ASSERT_EQ(Run({u"copy", u"mill.geojson", u"Mills.shp"}).status, 0);
  for (const StringArray& arguments :
       {StringArray{u"run", u"Solve", u"in_network_analysis_layer=Errands"}, StringArray{u"describe", u"Errands"},
        StringArray{u"copy", u"Errands/Stops", u"s.csv"}, StringArray{u"properties", u"Errands"},
        StringArray{u"copy", u"mill.geojson", u"Mills"}, StringArray{u"copy", u"mill.geojson", u"Mills", u"--append"}}) {
    SCOPED_TRACE(ToUtf8(arguments[1]));
    const CommandResult result = Run(arguments);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_THAT(result.err, HasSubstr(none)) << result;
  }
  const CommandResult absolute = Run({u"describe", host_.Path(u"other.gdb/Roads")});
  EXPECT_THAT(absolute.err, Not(HasSubstr("workspace"))) << absolute;
}

// A place to write that does not exist is told of as such, with how to make it where the parameter admits what would
// be made; a file that the user named is not told of a workspace, which it could not have been in.
TEST_F(Command, AMissingPlaceToWriteSaysWhatIsMissingAndHowToMakeIt) {
  host_.options.workspace.clear();
  unsetenv("TRELLION_WORKSPACE");
  host_.Write(u"mill.geojson", R"({"type": "Point", "coordinates": [9, 50]})");
  ASSERT_EQ(Run({u"copy", u"mill.geojson", u"town.gdb/Mills"}).status, 0);
  const std::pair<StringArray, std::string> cases[] = {
      {{u"run", u"DissolveNetwork", u"out_workspace_location=new.gdb"},
       "\"new.gdb\" does not exist or is not supported. The geodatabase does not exist: a run makes its workspace "
       "where that is missing, so give it as the workspace as well, with --workspace new.gdb.\n"},
      {{u"run", u"SolveVehicleRoutingProblem", u"output_workspace_location=out"},
       "\"out\" does not exist or is not supported. It must be a geodatabase, a folder whose name ends in .gdb, such "
       "as out.gdb.\n"},
      {{u"run", u"CreateTurnFeatureClass", u"out_location=town.gdb/Turns", u"out_feature_class_name=T"},
       "The geodatabase \"town.gdb\" has no feature dataset \"Turns\". Give the geodatabase itself, or make the "
       "feature dataset by copying a class into it, as `trellion copy streets.geojson town.gdb/Turns/Streets` does.\n"},
      {{u"run", u"CreateTurnFeatureClass", u"out_location=new.gdb/Turns", u"out_feature_class_name=T"},
       "The geodatabase \"new.gdb\" does not exist. A copy into the feature dataset makes both, as `trellion copy "
       "streets.geojson new.gdb/Turns/Streets` does.\n"},
      {{u"run", u"UpdateTrafficData", u"traffic_data_output_folder=traffic"},
       "\"traffic\" does not exist or is not supported. The folder \"traffic\" does not exist: make it first.\n"},
      {{u"copy", u"missing.geojson", u"out.gdb/T"}, "error: \"missing.geojson\" does not exist.\n"},
      {{u"describe", u"town.gdb/Roads"}, "error: \"town.gdb/Roads\" does not exist.\n"},
      {{u"run", u"PlanGPSTrip", u"vehicle=CAR", u"places=stops.csv"},
       "\"stops.csv\" does not exist or is not supported.\n"},
  };
  for (const auto& [arguments, told] : cases) {
    const CommandResult result = Run(arguments);
    // Some runs leave required values out as well, which is wrong usage.
    EXPECT_EQ(result.status, result.err.find("a value is required") == std::string::npos ? 1 : 2) << result;
    EXPECT_THAT(result.err, HasSubstr(told)) << result;
    EXPECT_THAT(result.err, Not(HasSubstr("No workspace was given"))) << result;
  }
  // What the note says to do makes the place.
  EXPECT_EQ(Run({u"run", u"CreateTurnFeatureClass", u"out_location=new.gdb", u"out_feature_class_name=Turns",
                 u"--workspace", u"new.gdb"})
                .status,
            0);
  EXPECT_EQ(Run({u"describe", u"new.gdb/Turns"}).status, 0);
}

/// Each file in a folder, with what it holds.
std::map<std::string, std::string> FilesIn(StringView folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(folder))) {
    std::string bytes;
    EXPECT_EQ(ReadFile(FromUtf8(entry.path().native()), &bytes), S_OK) << entry.path();
    files[entry.path().filename()] = std::move(bytes);
  }
  return files;
}

// A workspace that the command cannot write, on a read-only mount or where even its owner may not write, is read,
// described and copied from as usual, and a change to it is refused in words that name it, leaving nothing behind, not
// even the log that a geodatabase keeps while it is open.
TEST_F(Command, AReadOnlyWorkspaceIsReadAndRefusesChangesNamingIt) {
  host_.Write(u"one.geojson", R"({"type": "Feature", "properties": {"Name": "Mill"},
      "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  // A mount is made in a namespace of its own, which goes with its shell; a root that may not override permissions is
  // held to them as any other user is. Where the workspace can still be written, there is nothing to show.
  const std::string mounted = InNamespaceOfItsOwn() + "mount --bind $w $w && mount -o remount,bind,ro $w || exit 77; ";
  const std::string held = geteuid() == 0 ? "command -v setpriv >/dev/null || exit 77; "
                                            "setpriv --bounding-set=-dac_override,-dac_read_search "
                                          : "";
  const std::string permitted =
      held + "sh -c '[ -w $w ] && { [ ! -e $w/data.gpkg ] || [ -w $w/data.gpkg ]; } && exit 77; ";
  struct Case {
    StringView workspace;
    StringView dataset;
    std::string lock;  ///< Makes $w read-only, then runs the commands in single quotes that follow it.
  };
  const Case cases[] = {
      {u"mount.gdb", u"Mills", mounted},
      {u"mount", u"mills.shp", mounted},
      {u"files.gdb", u"Mills", "chmod 0444 $w/* && " + permitted},
      {u"folder.gdb", u"Mills", "chmod 0555 $w && " + permitted},
      {u"folder", u"mills.shp", "chmod 0555 $w && " + permitted},
  };
  const auto command = std::filesystem::read_symlink("/proc/self/exe").replace_filename("sample_command");
  int shown = 0;
  for (const auto& [workspace, dataset, lock] : cases) {
    SCOPED_TRACE(ToUtf8(workspace));
    const String target = Concat(workspace, u"/", dataset);
    ASSERT_EQ(Run({u"copy", u"one.geojson", target}).status, 0);
    const auto before = FilesIn(host_.Path(workspace));
    const std::string script = "cd '" + ToUtf8(host_.Folder()) + "' && export c='" + command.string() + "' w='" +
                               ToUtf8(workspace) + "' t='" + ToUtf8(target) + "' && " + lock +
                               "$c copy --append one.geojson $t >/dev/null 2>refused; echo $? >statuses; "
                               "$c describe $w >/dev/null 2>>said; echo $? >>statuses; "
                               "$c copy $t out.geojson --overwrite >/dev/null 2>>said; echo $? >>statuses'";
    const int status = WEXITSTATUS(std::system(script.c_str()));
    std::system(ToUtf8(Concat(u"chmod -R u+w '", host_.Path(workspace), u"'")).c_str());
    if (status == 77) continue;
    ++shown;
    std::string statuses, refused, said;
    ASSERT_EQ(ReadFile(host_.Path(u"statuses"), &statuses), S_OK);
    ASSERT_EQ(ReadFile(host_.Path(u"refused"), &refused), S_OK);
    ASSERT_EQ(ReadFile(host_.Path(u"said"), &said), S_OK);
    EXPECT_EQ(statuses, "1\n0\n0\n") << refused << said;
    EXPECT_EQ(refused, ToUtf8(Concat(u"error: The workspace \"", host_.Path(workspace),
                                     u"\" is read-only: nothing was changed.\n")));
    EXPECT_EQ(said, "");
    EXPECT_TRUE(FilesIn(host_.Path(workspace)) == before);
  }
  if (shown == 0) GTEST_SKIP() << "No workspace could be made read-only.";
}

// A tool that cannot start to edit a read-only workspace says why in one error, and not also that it could not start.
TEST_F(Command, AToolThatCannotEditAReadOnlyWorkspaceSaysWhyOnce) {
  const String town = FromUtf8(TRELLION_SOURCE_DIR "/examples/town/");
  host_.options.workspace = u"w.gdb";
  for (const StringArray& step : std::vector<StringArray>{
           {u"copy", town + u"streets.geojson", u"Transport/Streets"},
           {u"run", u"CreateNetworkDatasetFromTemplate", u"network_dataset_template=" + town + u"network.xml",
            u"output_feature_dataset=Transport"},
           {u"run", u"BuildNetwork", u"in_network_dataset=Transport/Roads"},
           {u"run", u"MakeRouteAnalysisLayer", u"network_data_source=Transport/Roads", u"layer_name=Errands"}})
    ASSERT_EQ(Run(step).status, 0) << ToUtf8(step[1]);
  const std::string runs[] = {
      "MakeRouteAnalysisLayer network_data_source=Transport/Roads layer_name=Other",
      "MakeServiceAreaLayer in_network_dataset=Transport/Roads out_network_analysis_layer=Other "
      "impedance_attribute=Minutes",
      "MakeVehicleRoutingProblemLayer in_network_dataset=Transport/Roads out_network_analysis_layer=Other "
      "time_impedance=Minutes",
      "AddLocations in_network_analysis_layer=Errands sub_layer=Stops in_table=" + ToUtf8(town) + "stops.geojson",
      "Solve in_network_analysis_layer=Errands",
  };
  std::string commands;
  for (std::size_t i = 0; i < std::size(runs); ++i)
    commands += "$c run " + runs[i] + " --workspace w.gdb >/dev/null 2>said" + std::to_string(i) + "; ";
  const auto command = std::filesystem::read_symlink("/proc/self/exe").replace_filename("sample_command");
  const std::string script = "cd '" + ToUtf8(host_.Folder()) + "' && " + InNamespaceOfItsOwn() + "mount --bind w.gdb w.gdb && " +
                             "mount -o remount,bind,ro w.gdb || exit 77; c=\"" + command.string() + "\"; " + commands +
                             "' >/dev/null 2>&1";
  if (WEXITSTATUS(std::system(script.c_str())) == 77) GTEST_SKIP() << "No workspace could be made read-only.";
  const std::string refused =
      ToUtf8(Concat(u"error: The workspace \"", host_.Path(u"w.gdb"), u"\" is read-only: nothing was changed.\n"));
  for (std::size_t i = 0; i < std::size(runs); ++i) {
    std::string said;
    ASSERT_EQ(ReadFile(host_.Path(u"said" + ToString(static_cast<std::int32_t>(i))), &said), S_OK);
    EXPECT_EQ(said, refused) << runs[i];
  }
}

TEST_F(Command, ANewWorkspaceThatFindsNoRoomIsNamedAsGivenAndNotAsTheScratchFolderItIsMadeIn) {
  WriteMills(host_);
  const StringArray sights = {u"run", u"PlanGPSTrip", u"vehicle=CAR", u"layer=Sights"};
  struct Case {
    StringArray arguments;
    StringView workspace;
    StringView named;
  };
  const Case cases[] = {
      {{u"copy", u"mills.geojson", u"out.gdb/Mills"}, {}, u"out.gdb"},
      {{u"copy", u"mills.geojson", u"a/b/out.gdb/Town/Mills"}, {}, u"a/b/out.gdb"},
      {{u"copy", u"mills.geojson", u"c/mills.shp"}, {}, u"c/mills.shp"},
      {{u"copy", u"mills.geojson", u"d/e/mills.geojson"}, {}, u"d/e/mills.geojson"},
      {sights, u"f/new.gdb", u"f/new.gdb"},
      {sights, u"g/h/new.gdb", u"g/h/new.gdb"},
  };
  // A limit on the size of files stands for a full disk.
  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit limit{50'000, usual.rlim_max};
  for (const auto& [arguments, workspace, named] : cases) {
    SCOPED_TRACE(ToUtf8(named));
    host_.options.workspace = workspace.empty() ? host_.InWorkspace() : host_.Path(workspace);
    setrlimit(RLIMIT_FSIZE, &limit);
    const CommandResult result = Run(arguments);
    setrlimit(RLIMIT_FSIZE, &usual);
    EXPECT_EQ(result.status, 1) << result;
    // The test's own folder is a scratch folder too.
    const std::string said = ToUtf8(ReplaceAll(FromUtf8(result.err), host_.Folder(), u"HERE"));
    EXPECT_THAT(said, HasSubstr(ToUtf8(Concat(u"\"HERE/", named, u"\"")))) << said;
    EXPECT_THAT(said, Not(HasSubstr("scratch_"))) << said;
    // As of any other file.
    if (named.ends_with(u".gdb")) {
      EXPECT_THAT(said, HasSubstr(ToUtf8(Concat(u"Cannot write \"HERE/", named,
                                                u"\": the file would grow past the largest size allowed."))));
    }
  }
}

TEST_F(Command, AResultThatCannotBeWrittenIsAFailure) {
  const auto command = std::filesystem::read_symlink("/proc/self/exe").replace_filename("sample_command");
  const int status = std::system(("'" + command.string() + "' list >/dev/full 2>&1").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(ToolRun, WarnsOfValuesChangedAsAFileWasRead) {
  Town town("A---B---C");
  ASSERT_EQ(RunTrellion(town, {u"run", u"MakeRouteAnalysisLayer", Concat(u"network_data_source=", town.NetworkPath()),
                               u"layer_name=Route"})
                .status,
            0);
  town.Write(u"mill.geojson", R"({"type": "Feature", "properties": {"Name": "a\u0000bcd"},
                                  "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  const StringArray add = {u"run", u"AddLocations", u"in_network_analysis_layer=Route", u"sub_layer=Stops",
                           u"in_table=mill.geojson"};
  const std::string cut = "mill.geojson\": the text of \"Name\" holds a NUL character, and was cut at it.";
  const CommandResult plain = RunTrellion(town, add);
  EXPECT_EQ(plain.status, 0) << plain;
  EXPECT_THAT(plain.err, HasSubstr("warning: Feature 1 of \"")) << plain;
  EXPECT_THAT(plain.err, HasSubstr(cut)) << plain;
  StringArray as_json = add;
  as_json.push_back(u"--json");
  const json told = RunTrellion(town, as_json).Json()["messages"];
  EXPECT_TRUE(std::ranges::any_of(told, [&](const json& message) {
    return message["severity"] == "warning" && message["text"].get<std::string>().ends_with(cut);
  })) << told;
}

TEST(StartUp, OnlyWhatNeedsThemLoadsGdalGeosLibarchiveAndLibxslt) {
  Town town(R"(
      A---B---C
      |   |   |
      D---E---F )");
  const String network = Concat(u"network_data_source=", town.NetworkPath());
  const String stops = town.Points({"A", "C"});
  town.Write(u"mill.geojson", R"({"type": "Feature", "properties": {"Name": "Mill"},
                                  "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  ASSERT_EQ(RunTrellion(town, {u"copy", stops, u"stops.gpkg"}).status, 0);

  // The loader names each library that it loads.
  setenv("LD_DEBUG", "files", 1);
  const std::vector<StringArray> own = {
      {u"list"},
      {u"--help"},
      {u"run", u"MakeRouteAnalysisLayer", network, u"layer_name=Route"},
      {u"run", u"AddLocations", u"in_network_analysis_layer=Route", u"sub_layer=Stops", Concat(u"in_table=", stops)},
      {u"run", u"Solve", u"in_network_analysis_layer=Route"},
      {u"run", u"AddLocations", u"in_network_analysis_layer=Route", u"sub_layer=Stops", u"in_table=stops.gpkg"},
      {u"describe", u"Route"},
      {u"copy", u"Route/Stops", u"test.gdb/Transport/Visited"},
      {u"run", u"MakeServiceAreaAnalysisLayer", network, u"layer_name=Area"},
      {u"run", u"AddLocations", u"in_network_analysis_layer=Area", u"sub_layer=Facilities",
       Concat(u"in_table=", stops)},
  };
  const auto loaded = [](const CommandResult& result, const char* library) {
    return result.err.find(library) != std::string::npos;
  };
  for (const StringArray& arguments : own) {
    const CommandResult result = RunTrellion(town, arguments);
    const std::string tail = result.err.substr(result.err.size() - std::min<std::size_t>(result.err.size(), 600));
    EXPECT_EQ(result.status, 0) << ToUtf8(arguments.back()) << tail;
    for (const char* library : {"libgdal", "libgeos", "libarchive", "libxslt", "libicui18n"})
      EXPECT_FALSE(loaded(result, library)) << library << " for " << ToUtf8(arguments.back());
  }
  const CommandResult foreign = RunTrellion(town, {u"copy", u"mill.geojson", u"test.gdb/Transport/Mills"});
  const CommandResult areas = RunTrellion(town, {u"run", u"Solve", u"in_network_analysis_layer=Area"});
  unsetenv("LD_DEBUG");
  EXPECT_EQ(foreign.status, 0);
  EXPECT_TRUE(loaded(foreign, "libgdal"));
  EXPECT_EQ(areas.status, 0) << areas.err.substr(areas.err.size() - std::min<std::size_t>(areas.err.size(), 600));
  EXPECT_TRUE(loaded(areas, "libgeos_c"));
  EXPECT_FALSE(loaded(areas, "libgdal"));
}

/// The rows of a table that a copy of a geodatabase's file finds without its log; -1 when it cannot read them.
std::int64_t RowsInTheFileAlone(const TestHost& host, const std::filesystem::path& folder, const std::string& table) {
  const std::filesystem::path copy = ToUtf8(host.Path(u"copy.gpkg"));
  std::filesystem::remove(copy);
  std::filesystem::copy_file(folder / "data.gpkg", copy);
  gdb::Connection database;
  gdb::Statement found;
  if (database.Open(FromUtf8(copy.native()), false, true) != S_OK ||
      database.First(&found, "SELECT count(*) FROM " + table) != S_OK)
    return -1;
  return found.Integer(0);
}

/// Whether the log beside a geodatabase's file holds nothing for a reader to take in: it is gone, or kept with its
/// header cleared, which SQLite reads as a log without frames.
bool LogHoldsNothing(const std::filesystem::path& folder) {
  std::ifstream log(folder / "data.gpkg-wal", std::ios::binary);
  std::array<char, 32> header{};
  return !log || !log.read(header.data(), header.size()) ||
         std::ranges::all_of(header, [](char byte) { return byte == 0; });
}

// A success is reported once its changes are saved. When nobody else has the database open, they are in its file
// itself, where a copy of that file alone finds them, as does a reader that ignores the log, such as one on a read-only
// mount; the log holds nothing.
TEST(Saving, ASuccessIsInTheDatabaseFileItself) {
  const TestHost host;
  const CommandResult copied =
      RunTrellion(host, {u"copy", FromUtf8(TRELLION_SOURCE_DIR "/examples/town/stops.geojson"), u"saved.gdb/Stops"});
  ASSERT_EQ(copied.status, 0) << copied;

  const std::filesystem::path folder = ToUtf8(host.Path(u"saved.gdb"));
  EXPECT_TRUE(LogHoldsNothing(folder));
  EXPECT_EQ(RowsInTheFileAlone(host, folder, "Stops"), 4);
}

/// A GeoJSON file of `count` points, each with a note of 300 characters.
String WriteNotedPoints(const TestHost& host, StringView name, int count) {
  StringArray features;
  for (int i = 0; i < count; ++i)
    features.push_back(Format(uR"({"type": "Feature", "properties": {"Note": "%s"},
        "geometry": {"type": "Point", "coordinates": [%d, 50]}})",
                              String(300, u'a' + i % 26), i % 90));
  return host.Write(name, R"({"type": "FeatureCollection", "features": [)" + ToUtf8(Join(features, u",")) + "]}");
}

// The log is kept for the next command to write over, rather than removed, once the file holds all of it. What a longer
// write left there is never taken for a change: neither by a reader, nor by the file alone, nor after a shorter write.
TEST(Saving, ALogKeptFromALongerWriteGivesNothingBack) {
  const TestHost host;
  const CommandResult long_write = RunTrellion(host, {u"copy", WriteNotedPoints(host, u"many.geojson", 4000),
                                                      u"saved.gdb/Points"});
  ASSERT_EQ(long_write.status, 0) << long_write;
  const std::filesystem::path folder = ToUtf8(host.Path(u"saved.gdb"));
  ASSERT_GT(std::filesystem::file_size(folder / "data.gpkg-wal"), 1'000'000);
  EXPECT_TRUE(LogHoldsNothing(folder));

  const CommandResult short_write = RunTrellion(
      host, {u"copy", WriteNotedPoints(host, u"few.geojson", 3), u"saved.gdb/Points", u"--overwrite"});
  ASSERT_EQ(short_write.status, 0) << short_write;
  EXPECT_TRUE(LogHoldsNothing(folder));
  EXPECT_EQ(RowsInTheFileAlone(host, folder, "Points"), 3);
  gdb::Connection database;
  gdb::Statement found;
  ASSERT_EQ(database.Open(FromUtf8((folder / "data.gpkg").native()), false, true), S_OK);
  ASSERT_EQ(database.First(&found, "SELECT count(*) FROM Points"), S_OK);
  EXPECT_EQ(found.Integer(0), 3);
}

// A commit that the disk has no room to copy from the log into the database file fails and changes nothing, rather than
// succeed with the changes only in the log, where a copy of the file alone lacks them. A limit on the size of files
// stands for a full disk: it lets the log hold the commit, but not the file grow to hold it.
TEST(Saving, ACommitThatTheFileHasNoRoomForChangesNothing) {
  const TestHost host;
  const String first = WriteNotedPoints(host, u"first.geojson", 4000);
  const String more = WriteNotedPoints(host, u"more.geojson", 2000);
  const CommandResult made = RunTrellion(host, {u"copy", first, u"saved.gdb/Points"});
  ASSERT_EQ(made.status, 0) << made;
  const std::filesystem::path folder = ToUtf8(host.Path(u"saved.gdb")), trial = ToUtf8(host.Path(u"trial.gdb"));
  std::filesystem::copy(folder, trial);
  const CommandResult tried = RunTrellion(host, {u"copy", more, u"trial.gdb/Points", u"--append"});
  ASSERT_EQ(tried.status, 0) << tried;
  const auto before = std::filesystem::file_size(folder / "data.gpkg");
  const auto after = std::filesystem::file_size(trial / "data.gpkg");
  ASSERT_GT(after, before);

  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit limit{(before + after) / 2, usual.rlim_max};
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  const CommandResult appended = RunTrellion(host, {u"copy", more, u"saved.gdb/Points", u"--append"});
  setrlimit(RLIMIT_FSIZE, &usual);
  EXPECT_EQ(appended.status, 1) << appended;
  EXPECT_THAT(appended.err, HasSubstr(ToUtf8(Concat(u"Cannot save \"Points\" in \"", host.Path(u"saved.gdb"),
                                                    u"\": the database would grow past the "))))
      << appended;

  EXPECT_TRUE(LogHoldsNothing(folder));
  EXPECT_EQ(RowsInTheFileAlone(host, folder, "Points"), 4000);
}

// A write that fails for want of room leaves no log longer than the last commit's behind, which would keep the room that
// it took from the disk, before the next command on a full disk. A limit on the size of files stands for a full disk:
// the write grows the log to it before the file would grow past it, whether it fails there or as it is saved.
TEST(Saving, AWriteThatFindsNoRoomLeavesNoGrownLog) {
  const TestHost host;
  const CommandResult made = RunTrellion(host, {u"copy", WriteNotedPoints(host, u"few.geojson", 3), u"saved.gdb/Points"});
  ASSERT_EQ(made.status, 0) << made;
  const std::filesystem::path folder = ToUtf8(host.Path(u"saved.gdb"));
  const auto log_bytes = [&] {
    std::error_code none;
    const auto bytes = std::filesystem::file_size(folder / "data.gpkg-wal", none);
    return none ? 0 : bytes;
  };
  const auto kept = log_bytes();
  const String many = WriteNotedPoints(host, u"many.geojson", 60000);

  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit limit{8'000'000, usual.rlim_max};
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  const CommandResult appended = RunTrellion(host, {u"copy", many, u"saved.gdb/Points", u"--append"});
  setrlimit(RLIMIT_FSIZE, &usual);
  ASSERT_EQ(appended.status, 1) << appended;
  // Which of the two it finds first depends on how much the write keeps in memory before it goes to the log.
  EXPECT_THAT(appended.err, AllOf(HasSubstr("\"Points\""), HasSubstr("would grow past"))) << appended;

  EXPECT_LE(log_bytes(), kept);
  EXPECT_TRUE(LogHoldsNothing(folder));
  EXPECT_EQ(RowsInTheFileAlone(host, folder, "Points"), 3);
}


// Each table of a file of many, whatever its name, is read by the path FILE/TABLE in any case, and a description of the
// file lists them all: a GeoPackage, as any other file of several tables, goes to GDAL, which reads them all, where it
// was taken for one of a single table, its last. A GeoPackage's table of tiles is there, though it is not read.
TEST_F(Command, EveryTableOfAFileOfManyIsReadByItsPath) {
  host_.Write(u"lines.geojson", R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "properties": {"Name": "A"},
       "geometry": {"type": "LineString", "coordinates": [[9, 50], [9, 51]]}},
      {"type": "Feature", "properties": {"Name": "B"},
       "geometry": {"type": "LineString", "coordinates": [[9, 51], [9, 52]]}}]})");
  ASSERT_EQ(Run({u"copy", host_.Path(u"lines.geojson"), host_.Path(u"many.gpkg")}).status, 0);
  const auto change = [&](StringView file, const std::string& sql) {
    gdb::Connection database;
    ASSERT_EQ(database.Open(host_.Path(file), true), S_OK);
    ASSERT_EQ(database.Script(sql), S_OK) << database.LastMessage();
  };
  // Feature classes of names with blanks, quotes, other letters and slashes, a table of attributes, a view and tiles.
  const auto quoted = [](std::string name, char quote) {
    for (std::size_t at = 0; (at = name.find(quote, at)) != std::string::npos; at += 2) name.insert(at, 1, quote);
    return quote + name + quote;
  };
  const std::vector<std::string> classes = {"my stops", "o\"dd-na.me", "Dépôts", "roads/2020", "back\\slash"};
  std::string tables, drops = "DROP VIEW near; DROP TABLE many; DROP TABLE notes;";
  for (const std::string& name : classes) {
    const std::string table = quoted(name, '"');
    const std::string text = quoted(name, '\'');
    tables += "CREATE TABLE " + table + " (fid INTEGER PRIMARY KEY, geom LINESTRING, Name TEXT);" +
              "INSERT INTO " + table + " (geom, Name) SELECT geom, Name FROM many;" +
              "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) SELECT " + text +
              ", 'features', " + text + ", srs_id FROM gpkg_contents WHERE table_name = 'many';" +
              "INSERT INTO gpkg_geometry_columns SELECT " + text +
              ", 'geom', 'LINESTRING', srs_id, 0, 0 FROM gpkg_contents WHERE table_name = 'many';";
    drops += "DROP TABLE " + table + ";";
  }
  change(u"many.gpkg",
         tables +
             "DELETE FROM \"Dépôts\" WHERE fid = 2;"
             "CREATE TABLE notes (fid INTEGER PRIMARY KEY, Note TEXT); INSERT INTO notes (Note) VALUES ('a'), ('b');"
             "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('notes', 'attributes', 'notes');"
             "CREATE VIEW near AS SELECT ObjectID, geom, Name FROM many WHERE Name = 'A';"
             "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) "
             "SELECT 'near', 'features', 'near', srs_id FROM gpkg_contents WHERE table_name = 'many';"
             "INSERT INTO gpkg_geometry_columns SELECT 'near', 'geom', 'LINESTRING', srs_id, 0, 0 "
             "FROM gpkg_contents WHERE table_name = 'many';"
             "CREATE TABLE tiles (id INTEGER PRIMARY KEY AUTOINCREMENT, zoom_level INTEGER NOT NULL, tile_column "
             "INTEGER NOT NULL, tile_row INTEGER NOT NULL, tile_data BLOB NOT NULL, UNIQUE (zoom_level, tile_column, "
             "tile_row));"
             "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) "
             "SELECT 'tiles', 'tiles', 'tiles', srs_id FROM gpkg_contents WHERE table_name = 'many';");
  change(u"many.sqlite",
         "CREATE TABLE a (id INTEGER PRIMARY KEY, Name TEXT); INSERT INTO a (Name) VALUES ('x');"
         "CREATE TABLE b (id INTEGER PRIMARY KEY, Name TEXT); INSERT INTO b (Name) VALUES ('y'), ('z');");
  host_.Write(u"many.gml", R"(<?xml version="1.0" encoding="utf-8"?>
<ogr:FeatureCollection xmlns:ogr="http://ogr.maptools.org/" xmlns:gml="http://www.opengis.net/gml">
  <gml:featureMember><ogr:a><ogr:Name>x</ogr:Name></ogr:a></gml:featureMember>
  <gml:featureMember><ogr:b><ogr:Name>y</ogr:Name></ogr:b></gml:featureMember>
  <gml:featureMember><ogr:b><ogr:Name>z</ogr:Name></ogr:b></gml:featureMember>
</ogr:FeatureCollection>)");
  const std::string placemark = "<Placemark><name>p</name><Point><coordinates>9,50</coordinates></Point></Placemark>";
  host_.Write(u"many.kml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\">"
                           "<Document><Folder><name>a</name>" + placemark + "</Folder><Folder><name>b</name>" +
                               placemark + placemark + "</Folder></Document></kml>");
  for (const StringView shapefile : {u"shapes/a.shp", u"shapes/b.shp"})
    ASSERT_EQ(Run({u"copy", host_.Path(u"lines.geojson"), host_.Path(shapefile)}).status, 0);

  struct Table {
    const char* name;
    const char16_t* also;  ///< The path's name in another case, or with its other slash.
    int rows;
  };
  const std::pair<StringView, std::vector<Table>> files[] = {
      {u"many.gpkg",
       {{"many", u"MANY", 2}, {"my stops", u"My Stops", 2}, {"o\"dd-na.me", u"O\"DD-NA.ME", 2},
        {"Dépôts", u"DÉPÔTS", 1}, {"roads/2020", u"ROADS\\2020", 2}, {"back\\slash", u"Back/Slash", 2},
        {"notes", u"NOTES", 2}, {"near", u"Near", 1}}},
      {u"many.sqlite", {{"a", u"A", 1}, {"b", u"B", 2}}},
      {u"many.gml", {{"a", u"A", 1}, {"b", u"B", 2}}},
      {u"many.kml", {{"a", u"A", 1}, {"b", u"B", 2}}},
      {u"shapes", {{"a.shp", u"A.SHP", 2}, {"b.shp", u"B", 2}}},
  };
  for (const auto& [file, expected] : files) {
    SCOPED_TRACE(ToUtf8(file));
    // Described as an object, on failure too; what is not there stands as none.
    const auto described = [&](StringView path, const char* member) {
      const json description = Run({u"describe", String(path), u"--json"}).Json();
      return description.is_object() ? description.value(member, json()) : json();
    };
    std::vector<std::string> listed;
    for (const json& entry : described(host_.Path(file), "contents")) listed.push_back(entry["name"]);
    std::vector<std::string> names;
    for (const Table& table : expected) names.push_back(table.name);
    EXPECT_THAT(listed, testing::UnorderedElementsAreArray(names));
    for (const Table& table : expected) {
      for (const String& name : {FromUtf8(table.name), String(table.also)})
        EXPECT_EQ(described(JoinPath(host_.Path(file), name), "rows"), table.rows) << ToUtf8(name);
    }
  }
  const CommandResult copied = Run({u"copy", host_.Path(u"many.gpkg/my stops"), host_.Path(u"stops.csv")});
  EXPECT_EQ(copied.status, 0) << copied.err;
  EXPECT_THAT(copied.out, HasSubstr("rows=2"));

  // A table that holds tiles is told of as such, and a GeoPackage of tiles alone holds nothing to read.
  const CommandResult tiles = Run({u"describe", host_.Path(u"many.gpkg/Tiles")});
  EXPECT_EQ(tiles.status, 1);
  EXPECT_EQ(tiles.err, ToUtf8(Concat(u"error: The table \"tiles\" of \"", host_.Path(u"many.gpkg"),
                                     u"\" holds data of the kind \"tiles\", which is not read as a table or a feature "
                                     u"class.\n")));
  std::string bytes;
  ASSERT_EQ(ReadFile(host_.Path(u"many.gpkg"), &bytes), S_OK);
  host_.Write(u"tiles.gpkg", bytes);
  change(u"tiles.gpkg",
         drops + "DELETE FROM gpkg_contents WHERE data_type <> 'tiles'; DELETE FROM gpkg_geometry_columns;");
  const CommandResult alone = Run({u"describe", host_.Path(u"tiles.gpkg"), u"--json"});
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(alone.Json().is_object() ? alone.Json().value("contents", json()) : json(), json::array());
}

// GDAL cuts a longer path than it takes short, or drops its folder and so writes into the current one: such a path is
// refused before anything is written, for reading or for writing, and one that fits with the name of the scratch
// folder in which a copy first writes it is written.
TEST_F(Command, APathTooLongForGdalIsRefusedBeforeAnythingIsWritten) {
  // A path of `length` bytes from the root that ends in `name`, in folders that stand.
  const auto deep = [&](std::size_t length, StringView name) {
    String folder = host_.Folder();
    for (std::size_t left; (left = length - folder.size() - 1 - name.size()) > 0;)
      folder = JoinPath(folder, String(left > 400 ? 200 : left > 201 ? left / 2 : left - 1, u'd'));
    std::filesystem::create_directories(ToUtf8(folder));
    return JoinPath(folder, name);
  };
  host_.Write(u"mill.geojson", R"({"type": "Feature", "properties": {"Name": "Mill"},
                                   "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  for (const StringView mine : {u"x.shp", u"x.shx", u"x.dbf", u"x.geojson"}) host_.Write(mine, "the user's own");
  // A shapefile of the user's that GDAL reads whole, which a copy cannot write again where it stands.
  const String standing = deep(2040, u"y.shp");
  ASSERT_EQ(Run({u"copy", u"mill.geojson", u"old.shp"}).status, 0);
  ASSERT_EQ(Run({u"copy", u"mill.geojson", u"Town/Mills"}).status, 0);
  for (const StringView ending : {u"shp", u"shx", u"dbf", u"prj", u"cpg"}) {
    ASSERT_TRUE(
        SUCCEEDED(RenamePath(host_.Path(Concat(u"old.", ending)), Concat(WithoutExtension(standing), u".", ending))));
  }
  const String input = deep(2030, u"in.geojson");
  ASSERT_TRUE(SUCCEEDED(RenamePath(host_.Path(u"mill.geojson"), input)));

  const auto contents = [](StringView folder) {
    std::map<String, std::string> held;
    StringArray names;
    EXPECT_TRUE(SUCCEEDED(ListFolder(folder, &names)));
    for (const String& name : names) {
      if (IsFolder(JoinPath(folder, name))) continue;
      EXPECT_TRUE(SUCCEEDED(ReadFile(JoinPath(folder, name), &held[name])));
    }
    return held;
  };
  // A file of JSON that GDAL reads through a longer name as rows are appended to it.
  const String json = deep(2010, u"a.geojson");
  ASSERT_EQ(Run({u"copy", u"Town/Mills", json}).status, 0);
  const auto here = contents(host_.Folder()), beside = contents(ParentPath(standing)),
             beside_json = contents(ParentPath(json));
  struct Case {
    StringArray arguments;
    String named;  ///< The path that the message names, which it shortens.
    std::string said;
  };
  const String new_shapefile = deep(2031, u"x.shp"), geojson = deep(2040, u"x.geojson"), longest = deep(2837, u"x.shp");
  // One whose folder is missing, which a copy first makes in a scratch folder of its own.
  const String unmade = deep(2031, u"xy.shp");
  std::filesystem::remove(ToUtf8(ParentPath(unmade)));
  const Case cases[] = {
      {{u"copy", input, longest},
       input,
       "of 2030 bytes from the root, where GDAL takes at most 2022 for a .geojson file."},
      {{u"copy", u"Town/Mills", longest},
       longest,
       "of 2837 bytes from the root, where at most 2030 can be taken: GDAL takes 2047 for a "
       ".shp file"},
      {{u"copy", u"Town/Mills", new_shapefile}, new_shapefile, "of 2031 bytes from the root, where at most 2030"},
      {{u"copy", u"Town/Mills", unmade},
       unmade,
       "of 2031 bytes from the root, where at most 2013 can be taken: GDAL takes 2047 for a .shp file, and making it "
       "first in scratch folders, one in another, beside its place adds 34."},
      {{u"copy", u"Town/Mills", standing, u"--overwrite"}, standing, "of 2040 bytes from the root, where at most 2030"},
      {{u"copy", u"Town/Mills", standing, u"--append"}, standing, "of 2040 bytes from the root, where at most 2030"},
      {{u"copy", u"Town/Mills", geojson},
       geojson,
       "of 2040 bytes from the root, where at most 2030 can be taken: GDAL takes 2047 for a .geojson file"},
      {{u"copy", u"Town/Mills", json, u"--append"},
       json,
       "of 2010 bytes from the root, where at most 2005 can be taken: GDAL takes 2022 for a .geojson file"},
  };
  for (const auto& [arguments, named, said] : cases) {
    const CommandResult result = Run(arguments);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_THAT(result.err,
                AllOf(HasSubstr("\"" + ToUtf8(named).substr(0, 60)), HasSubstr("\": its path is too long, " + said)));
    EXPECT_EQ(contents(host_.Folder()), here);
    EXPECT_EQ(contents(ParentPath(standing)), beside);
    EXPECT_EQ(contents(ParentPath(json)), beside_json);
    EXPECT_FALSE(PathExists(new_shapefile) || PathExists(geojson) || PathExists(longest) ||
                 PathExists(ParentPath(unmade)));
  }
  // One that fits with the scratch folder's name is written, and read back.
  const String fits = deep(2030, u"z.shp");
  ASSERT_EQ(Run({u"copy", u"Town/Mills", fits}).status, 0);
  EXPECT_THAT(Run({u"describe", fits}).out, HasSubstr("Name"));
}

// A name that its folder takes may still be too long once SQLite or the writer adds to it for a file beside it, where
// GDAL failed with no more than SQL text or the name of the other file: such a name is refused before anything is
// written, with the longest that may be given, and one of that length is written and read back.
TEST_F(Command, AFileNameTooLongForItsFolderIsRefusedBeforeAnythingIsWritten) {
  const std::size_t most = static_cast<std::size_t>(pathconf(ToUtf8(host_.Folder()).c_str(), _PC_NAME_MAX));
  // A name of `length` bytes with that ending.
  const auto named = [](std::size_t length, StringView ending) {
    return Concat(String(length - ending.size() - 1, u'n'), u".", ending);
  };
  // A text that a JSON file would read as an array, which is written again once GDAL has closed the file.
  host_.Write(u"mill.geojson", R"({"type": "Feature", "properties": {"Name": "[1, 2]"},
                                   "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  ASSERT_TRUE(SUCCEEDED(CreateFolders(host_.Path(u"out"))));
  struct Case {
    String name;
    std::string said;  ///< Empty where it is written.
  };
  const Case cases[] = {
      {named(most - 7, u"gpkg"),
       ToUtf8(Format(u"of %s bytes, where at most %s can be taken: its folder takes %d for the name of a file, and the "
                     u"log that SQLite keeps beside it, named as it is with \"-journal\" added, adds 8. Give a shorter "
                     u"name.",
                     most - 7, most - 8, most))},
      {named(most - 8, u"gpkg"), ""},
      {named(most, u"csv"), ToUtf8(Format(u"of %s bytes, where at most %s can be taken", most, most - 1))},
      {named(most - 1, u"csv"), ""},
      {named(most + 1, u"shp"),
       ToUtf8(Format(u"of %s bytes, where its folder takes at most %s for the name of a file. Give a shorter name.",
                     most + 1, most))},
      {named(most, u"shp"), ""},
      {named(most, u"geojson"), ""},
  };
  for (const auto& [name, said] : cases) {
    const String path = JoinPath(host_.Path(u"out"), name);
    for (const bool append : {false, true}) {
      StringArray arguments = {u"copy", u"mill.geojson", path};
      if (append) arguments.push_back(u"--append");
      const CommandResult result = Run(arguments);
      if (!said.empty()) {
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_THAT(result.err,
                    HasSubstr("error: Cannot write \"" + ToUtf8(path) + "\": its name is too long, " + said));
        StringArray left;
        EXPECT_TRUE(SUCCEEDED(ListFolder(host_.Path(u"out"), &left)));
        EXPECT_THAT(left, testing::IsEmpty()) << ToUtf8(name);
        continue;
      }
      EXPECT_EQ(result.status, 0) << result;
      EXPECT_THAT(Run({u"describe", path}).out, HasSubstr(append ? "rows: 2" : "rows: 1")) << ToUtf8(name);
    }
    ASSERT_TRUE(SUCCEEDED(RemovePath(host_.Path(u"out"))) && SUCCEEDED(CreateFolders(host_.Path(u"out"))));
  }
}

// A new GeoPackage's table is named as the file is, and GDAL takes no name of a table that begins with a sign such as
// "-", where it said only that the name "may not contain special characters or spaces": such a file is refused before
// anything is written, naming a name that it takes, which is written.
TEST_F(Command, ANewGeoPackageWhoseNameCannotNameItsTableIsRefusedWithOneThatCan) {
  host_.Write(u"mill.geojson", R"({"type": "Feature", "properties": {"Name": "Mill"},
                                   "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  for (const auto& [name, sign, instead] : {std::tuple{u"-dash", "-", u"_dash"}, std::tuple{u"#1", "#", u"_1"},
                                            std::tuple{u".hidden", ".", u"_hidden"}}) {
    const String path = host_.Path(Concat(u"out/", name, u".gpkg"));
    for (const char* option : {"", "--overwrite", "--append"}) {
      StringArray arguments = {u"copy", u"mill.geojson", path};
      if (*option) arguments.push_back(FromUtf8(option));
      const CommandResult refused = Run(arguments);
      EXPECT_EQ(refused.status, 1) << refused;
      EXPECT_EQ(refused.err, "error: Cannot write \"" + ToUtf8(path) + "\": its table is named as the file is, and \"" +
                                 ToUtf8(name) + "\" cannot be the name of a table in a .gpkg file, as it begins " +
                                 "with \"" + sign + "\". Try \"" + ToUtf8(instead) + ".gpkg\".\n");
      EXPECT_FALSE(PathExists(host_.Path(u"out")));
    }
    const String named = host_.Path(Concat(u"out/", instead, u".gpkg"));
    ASSERT_EQ(Run({u"copy", u"mill.geojson", named}).status, 0);
    EXPECT_THAT(Run({u"describe", named}).out, HasSubstr("rows: 1"));
    ASSERT_TRUE(SUCCEEDED(RemovePath(host_.Path(u"out"))));
  }
  // Within the name, such a sign is taken.
  EXPECT_EQ(Run({u"copy", u"mill.geojson", u"a-b.gpkg"}).status, 0);
}

// SQLite cannot open a database whose name is longer than it takes, and says no more than "unable to open database
// file": a geodatabase whose path is too long for it is refused before anything is made or written, whether a copy
// makes it where nothing stands, a copy writes into one that stands or a run makes it as its workspace, and one of the
// longest length that the message gives is made and used.
TEST_F(Command, AGeodatabaseWhosePathIsTooLongForSqliteIsRefusedBeforeAnythingIsMade) {
  // A path of `length` bytes from the root that ends in x.gdb, in folders that stand and hold nothing else.
  const auto deep = [&](std::size_t length) {
    String folder = JoinPath(host_.Folder(), ToString(static_cast<std::int64_t>(length)));
    for (std::size_t left; (left = length - folder.size() - 6) > 0;)
      folder = JoinPath(folder, String(left > 400 ? 200 : left > 201 ? left / 2 : left - 1, u'd'));
    std::filesystem::create_directories(ToUtf8(folder));
    return JoinPath(folder, u"x.gdb");
  };
  // Every file and folder under `folder`, with what each file holds.
  const auto contents = [](StringView folder) {
    std::map<std::string, std::string> held;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ToUtf8(folder))) {
      std::string& bytes = held[entry.path().string()];
      if (entry.is_regular_file()) {
        EXPECT_TRUE(SUCCEEDED(ReadFile(FromUtf8(entry.path().string()), &bytes)));
      }
    }
    return held;
  };
  host_.Write(u"mill.geojson", R"({"type": "Feature", "properties": {"Name": "Mill"},
                                   "geometry": {"type": "Point", "coordinates": [9, 50]}})");
  ASSERT_EQ(Run({u"copy", u"mill.geojson", u"standing.gdb/Town"}).status, 0);
  String standing = host_.Path(u"standing.gdb");
  struct Case {
    StringArray arguments;  ///< Where "{}" stands for the geodatabase's path.
    bool stands;
    std::size_t longest;
    std::string said;
  };
  const Case cases[] = {
      {{u"copy", u"mill.geojson", u"{}/Mills"},
       false,
       460,
       "where at most 460 can be taken: SQLite takes 494 for a geodatabase, whose tables are in its data.gpkg, and "
       "making it first in scratch folders, one in another, beside its place adds 34."},
      {{u"copy", u"mill.geojson", u"{}/Mills"}, true, 494, "where SQLite takes at most 494 for a geodatabase"},
      {{u"--workspace", u"{}", u"run", u"CreateTurnFeatureClass", u"out_location={}", u"out_feature_class_name=Turns"},
       false,
       477,
       "where at most 477 can be taken: SQLite takes 494 for a geodatabase, whose tables are in its data.gpkg, and "
       "making it first in a scratch folder beside its place adds 17."},
  };
  for (const auto& [arguments, stands, longest, said] : cases) {
    for (const std::size_t length : {longest + 1, longest}) {
      const String path = deep(length);
      if (stands) {
        ASSERT_TRUE(SUCCEEDED(RenamePath(std::exchange(standing, path), path)));
      }
      StringArray given;
      for (const String& argument : arguments) given.push_back(ReplaceAll(argument, u"{}", path));
      const auto here = contents(host_.Folder());
      const CommandResult result = Run(given);
      if (length == longest) {
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_THAT(Run({u"describe", path}).out, AnyOf(HasSubstr("Mills"), HasSubstr("Turns")));
        continue;
      }
      EXPECT_EQ(result.status, 1) << result;
      EXPECT_THAT(result.err,
                  AllOf(HasSubstr("\"" + ToUtf8(path).substr(0, 60)),
                        HasSubstr("\": its path is too long, of " + std::to_string(length) + " bytes from the root, "),
                        HasSubstr(said), HasSubstr("Give a shorter path."), Not(HasSubstr("unable to open"))));
      EXPECT_EQ(contents(host_.Folder()), here);
      EXPECT_EQ(PathExists(path), stands);
    }
  }
}

// Another program that reads the workspace while a command writes to it reads the last committed state, whole: a table
// that a copy replaces with one of another count is read with all of its old rows or all of its new ones, never with a
// part of each, and never refused as locked for longer than waiting allows, also while the log is copied into the file
// as the command ends, which is where a read was once torn.
TEST_F(Command, AnotherProgramReadsATableThatACopyReplacesWholeAsItWasOrAsItBecomes) {
  const auto rows = [&](StringView file, std::int64_t count) {
    std::string text = "k\n";
    for (std::int64_t k = 0; k < count; ++k) text += std::to_string(k) + "\n";
    EXPECT_EQ(WriteFile(host_.Path(file), text), S_OK);
    return std::to_string(count) + " rows summing to " + std::to_string(count * (count - 1) / 2);
  };
  const std::string few = rows(u"few.csv", 1'000), many = rows(u"many.csv", 200'000);
  ASSERT_EQ(RunTrellion(host_, {u"copy", u"few.csv", u"T"}).status, 0);
  const String database = host_.InWorkspace(u"data.gpkg");
  // The reads of each reader, as the state that it read or the failure that it met, and how often.
  const auto read_until = [&](const std::atomic<bool>& ended, std::map<std::string, int>& read) {
    while (!ended) {
      // A connection of its own for each read, as a program that asks once opens one.
      gdb::Connection connection;
      gdb::Statement counted;
      if (const HRESULT opened = connection.Open(database, false); FAILED(opened)) {
        ++read["open failed: " + ToUtf8(DescribeFailure(opened))];
      } else if (FAILED(connection.First(&counted, "SELECT count(*), sum(k) FROM T"))) {
        ++read["read failed: " + connection.LastMessage()];
      } else {
        ++read[std::to_string(counted.Integer(0)) + " rows summing to " + std::to_string(counted.Integer(1))];
      }
    }
  };
  std::string held = few;
  // A large write into a database whose log is short, as a small write leaves it, and back, several times over, as
  // a torn read took a few such writes to show.
  for (int round = 0; round < 8; ++round) {
    const auto& [source, becomes] = round % 2 == 0 ? std::pair(u"many.csv", many) : std::pair(u"few.csv", few);
    SCOPED_TRACE(ToUtf8(Concat(u"copying ", source, u" over ", FromUtf8(held))));
    std::atomic<bool> ended = false;
    std::array<std::map<std::string, int>, 4> reads;
    std::vector<std::thread> readers;
    for (auto& read : reads) readers.emplace_back(read_until, std::cref(ended), std::ref(read));
    const CommandResult copied = CommandProcess(host_, {u"copy", source, u"T", u"--overwrite"}).Wait();
    ended = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(copied.status, 0) << copied;
    std::map<std::string, int> read;
    for (const auto& each : reads)
      for (const auto& [state, times] : each) read[state] += times;
    for (const auto& [state, times] : read)
      EXPECT_TRUE(state == held || state == becomes) << times << " reads of " << state;
    held = becomes;
  }
}
}  // namespace
}  // namespace trellion
