#include "cli/command.h"

#include <malloc.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "cli/data_commands.h"
#include "cli/output.h"
#include "cli/properties_command.h"
#include "cli/terminal.h"
#include "cli/tool_commands.h"
#include "host/geoprocessing/suggestions.h"
#include "host/geoprocessing/toolbox.h"
#include "host/host.h"
#include "host/web/request_scope.h"
#include "platform/cancel.h"
#include "platform/format.h"
#include "platform/guarded.h"
#include "platform/registry.h"
#include "platform/scope_exit.h"
#include "platform/write_wait.h"

namespace trellion::cli {
namespace {

ITrackCancel* interrupted_work = nullptr;
/// The signal that cancelled the work, or 0.
volatile std::sig_atomic_t cancelling_signal = 0;

/// Each asks the work to stop and clean up: Ctrl-C, a plain kill and the close of the terminal alike.
constexpr int kCancellingSignals[] = {SIGINT, SIGTERM, SIGHUP};

/// The size from which a block of memory is a mapping of its own: the most to which the allocator would raise it.
constexpr int kOwnMappingBytes = 32 << 20;

void SetCancellingSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  for (const int signal : kCancellingSignals) sigaction(signal, &action, nullptr);
}

/// The first of these signals asks the work to stop; a second one, of any of them, ends the process.
void CancelOnInterrupt(ITrackCancel& cancel) {
  interrupted_work = &cancel;
  cancelling_signal = 0;
  SetCancellingSignals([](int signal) {
    SetCancellingSignals(SIG_DFL);
    cancelling_signal = signal;
    interrupted_work->Cancel();
  });
}

/// Once the work is over, the first of these signals has nothing left to stop, and the command says its last words and
/// ends as the work did: a success that stands is never told as a failure. A second one still ends the process.
void IgnoreFirstSignalAfterTheWork() {
  sigset_t cancelling, before;
  sigemptyset(&cancelling);
  for (const int signal : kCancellingSignals) sigaddset(&cancelling, signal);
  sigprocmask(SIG_BLOCK, &cancelling, &before);
  // One that came during the work has had its say, and the next ends the process.
  if (cancelling_signal == 0) SetCancellingSignals([](int) { SetCancellingSignals(SIG_DFL); });
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

/// A cancelled run ends as a command ended by its signal is said to have: 128 and the signal's number.
int StatusAfterSignal(int status) {
  const int signal = cancelling_signal;
  return status == kCancelled && signal != 0 ? 128 + signal : status;
}

/// What each option that takes a value is given, as the user is shown when it is left without one.
struct ValueExample {
  std::string_view option;
  StringView value;
};
constexpr ValueExample kValueExamples[] = {
    {"--workspace", u"city.gdb"},
    {"--scratch-workspace", u"scratch.gdb"},
    {"--output-coordinate-system", u"32632"},
    {"--field-mappings", u"stops.csv"},
};

/// An empty name is wrong usage, which the user hears of as such, rather than a path "" that does not exist.
const CLI::Validator kNamesSomething(
    [](const std::string& value) {
      return value.empty() ? std::string("an empty value names nothing") : std::string();
    },
    "", "NAMES_SOMETHING");

/// After a command's name the parser takes the option that follows one without its value as that value, as in
/// `--workspace --json`, which would then be looked for as a workspace.
constexpr std::string_view kOptionForValue = "an option stands where its value should";
const CLI::Validator kNotAnOption(
    [](const std::string& value) { return value.starts_with("--") ? std::string(kOptionForValue) : std::string(); },
    "", "NOT_AN_OPTION");

/// How the parser tells of a value after a flag that refuses one, after the flag's name.
constexpr std::string_view kValueOfFlag = " was given a disallowed flag override";

/// The options that every command may be given, and the commands that each has an effect on. Any other command refuses
/// it, and its help leaves it out, since an option taken without effect leaves the user believing that it had one.
struct SharedOption {
  std::string_view name;
  std::string_view commands;  ///< Parted by blanks.
};
constexpr SharedOption kSharedOptions[] = {
    {"--workspace", "run describe copy properties"},
    // Without a workspace, the scratch workspace is where layers are kept and looked up.
    {"--scratch-workspace", "run describe copy properties"},
    {"--output-coordinate-system", "run copy"},
    {"--overwrite", "run copy"},
    {"--json", "list help run describe copy properties"},
    // Of the other commands, only a change of properties writes to the server log.
    {"--verbose", "run properties"},
};

/// The tools that --overwrite has no effect on, since they change the data that they are given, or write where none of
/// their names is yet and refuse a place where one is, with what the user is told of why.
struct ToolWithoutOverwrite {
  StringView tool;
  StringView reason;
};
constexpr StringView kChangesItsInput = u"it changes the data that it is given, in place, and replaces nothing";
constexpr ToolWithoutOverwrite kToolsWithoutOverwrite[] = {
    {u"AddFieldToAnalysisLayer", kChangesItsInput},
    {u"AddLocations", kChangesItsInput},
    {u"BuildNetwork", kChangesItsInput},
    {u"CalculateLocations", kChangesItsInput},
    {u"DissolveNetwork",
     u"it writes its copy only into a geodatabase that holds none of the network's names, and refuses one that holds "
     u"any: give out_workspace_location another geodatabase"},
    {u"IncreaseMaximumEdges", kChangesItsInput},
    {u"PopulateAlternateIDFields", kChangesItsInput},
    {u"Solve", kChangesItsInput},
    {u"UpdateAnalysisLayerAttributeParameter", kChangesItsInput},
    {u"UpdateByAlternateIDFields", kChangesItsInput},
    {u"UpdateByGeometry", kChangesItsInput},
    {u"UpdateTrafficData", u"it brings the files of its folder up to date at each download"},
    {u"UpdateTrafficIncidents", u"it replaces the incidents of the same provider and regions whenever it downloads"},
    {u"UpgradeNetwork", kChangesItsInput},
};

bool Takes(const SharedOption& option, std::string_view command) {
  for (std::string_view rest = option.commands; !rest.empty();) {
    const std::size_t blank = std::min(rest.find(' '), rest.size());
    if (rest.substr(0, blank) == command) return true;
    rest.remove_prefix(std::min(blank + 1, rest.size()));
  }
  return false;
}

/// Read after the command line, where an option given there takes its place.
constexpr const char* kWorkspaceVariable = "TRELLION_WORKSPACE";

class CommandLine {
 public:
  CommandLine() {
    app_.require_subcommand(1)->fallthrough();
    app_.set_version_flag("--version", "trellion " TRELLION_VERSION, "Show the version");
    app_.add_option("--workspace", workspace_,
                    "Where layers are kept and names are looked up; by default $TRELLION_WORKSPACE")
        ->check(kNotAnOption);
    app_.add_option("--scratch-workspace", scratch_workspace_, "For temporary data; by default beside the workspace")
        ->check(kNotAnOption);
    app_.add_option("--output-coordinate-system", coordinate_system_, "An EPSG code, well-known text or a dataset")
        ->check(kNotAnOption);
    app_.add_flag("--overwrite", overwrite_, "Replace outputs that exist");
    app_.add_flag("--json", json_, "Write the result as JSON");
    app_.add_flag("--verbose", verbose_, "Show the server log");

    app_.footer("`trellion list` shows the tools, and `trellion help TOOL` what a tool does and takes.");
    list_ = app_.add_subcommand("list", "List the tools, with what each does");
    help_ = app_.add_subcommand("help", "Show what a tool does and its parameters, or how to use a command");
    help_->add_option("TOOL", subject_, "A tool, or one of the commands");
    run_ = app_.add_subcommand("run", "Validate and execute a tool");
    run_->footer("`trellion run TOOL --help` shows what the tool takes, as `trellion help TOOL` does.");
    run_->add_option("TOOL", subject_, "A tool, as `trellion list` names it")->required()->check(kNamesSomething);
    run_->add_option("ARGUMENTS", arguments_, "name=value; # is the default, @FILE the text of a file");
    describe_ = app_.add_subcommand("describe", "Show what a workspace, dataset, network or layer holds");
    describe_->add_option("PATH", subject_, "A path or a layer's name")->required()->check(kNamesSomething);
    copy_ = app_.add_subcommand("copy", "Copy rows or features in or out");
    copy_->add_option("SOURCE", subject_, "A layer, sub-layer, file, or class in a geodatabase or the workspace")
        ->required()
        ->check(kNamesSomething);
    copy_->add_option("TARGET", target_, "A file, or a class in a geodatabase; a name alone lies in the workspace")
        ->required()
        ->check(kNamesSomething);
    copy_->add_flag("--append", append_, "Add to the target, matching fields by name");
    properties_ = app_.add_subcommand("properties", "Show or change a layer's settings by key");
    properties_->footer("`trellion properties LAYER` lists every key with its value; give KEY=VALUE to change one.");
    properties_->add_option("LAYER", subject_, "A layer, or LAYER/SUBLAYER with --field-mappings")
        ->required()
        ->check(kNamesSomething);
    properties_->add_option("ASSIGNMENTS", arguments_, "KEY=VALUE, written all or none; an empty VALUE is none");
    properties_->add_flag("--directions", directions_, "The settings of the layer's directions");
    properties_->add_option("--field-mappings", table_, "How the fields of this table map to the sub-layer's")
        ->check(kNamesSomething)
        ->check(kNotAnOption);
    properties_->add_flag("--location-fields", location_fields_, "With --field-mappings, map the location fields too");
    RefuseValuesOfFlags();
    ListSharedOptions();
  }

  int Run(int argc, const char* const* argv) {
    if (const int misused = RefuseWhatIsNotUtf8(argc, argv); misused != kSuccess) return misused;
    try {
      app_.parse(argc, argv);
    } catch (const CLI::CallForHelp& request) {
      // `run Solve --help` asks for what Solve takes, not for the usage of `run`.
      if (*run_ && !subject_.empty()) {
        explain_tool_ = true;
      } else {
        const std::vector<CLI::App*> given = app_.get_subcommands();
        const String asked = given.empty() ? u"--help" : FromUtf8(given.front()->get_name()) + u" --help";
        if (GivesJson(argc, argv)) return RefuseJsonOfText(asked, true);
        return app_.exit(request);
      }
    } catch (const CLI::CallForVersion& request) {
      if (GivesJson(argc, argv)) return RefuseJsonOfText(u"--version", false);
      return app_.exit(request);
    } catch (const CLI::Success& request) {
      return app_.exit(request);
    } catch (const CLI::ParseError& error) {
      const bool json = GivesJson(argc, argv);
      if (const String misuse = ExplainUnexpectedOption(error); !misuse.empty()) return ReportMisuse(json, misuse);
      return ReportMisuse(json, Explain(error) + u" See `trellion --help`.");
    }
    TakeWorkspaceFromTheEnvironment();
    if (const String misuse = FindOptionWithoutEffect(); !misuse.empty()) return ReportMisuse(json_, misuse);
    if (const HRESULT started = StartHost(); FAILED(started)) return ReportResult(json_, started);
    // A settings file that cannot be read counts as missing, which the user has to hear of.
    if (const HRESULT read = registry::Reload(); FAILED(read))
      WarnOfSetting(Concat(TakeErrorInfo(read), u" Until it is mended, every setting has its default."));
    if (const String fault = WriteWaitSettingFault(); !fault.empty()) WarnOfSetting(fault);

    const CommandContext context = MakeContext();
    CancelOnInterrupt(*context.cancel);
    const ScopeExit restore(IgnoreFirstSignalAfterTheWork);
    const RequestScope requests(context.cancel.Get());
    WatchWriteWaits({PrintNotice, context.cancel.Get()});
    const ScopeExit unwatch([] { WatchWriteWaits({}); });
    const UntrackedWorkScope untracked(context.cancel.Get());
    int status = kFailure;
    const HRESULT finished = Guarded([&] {
      status = Dispatch(context);
      return S_OK;
    });
    return StatusAfterSignal(FAILED(finished) ? ReportResult(json_, finished) : status);
  }

 private:
  /// A name that is not UTF-8 would become another one in the command's text, and lead to another file.
  static int RefuseWhatIsNotUtf8(int argc, const char* const* argv) {
    const bool json = std::find(argv, argv + argc, std::string_view("--json")) != argv + argc;
    for (int i = 1; i < argc; ++i) {
      if (IsUtf8(argv[i])) continue;
      return ReportMisuse(json, Format(u"The argument \"%s\" is not UTF-8 text, so the names in it cannot be kept as "
                                       u"they are. Rename the file or folder, or give the text in UTF-8.",
                                       FromUtf8(argv[i])));
    }
    // Relative names are taken from the current folder, so its name has to be kept as it is too.
    if (const std::filesystem::path here = std::filesystem::current_path(); !IsUtf8(here.native().c_str()))
      return ReportMisuse(json, Format(u"The current folder \"%s\" is not UTF-8 text, so the names within it cannot "
                                       u"be kept as they are. Rename it, or run the command from another folder.",
                                       FromUtf8(here.native())));
    // The folders that the environment names are written to as well.
    for (const char* variable : {kWorkspaceVariable, "TRELLION_HOME", "TMPDIR"}) {
      const char* value = std::getenv(variable);
      if (!value || IsUtf8(value)) continue;
      return ReportMisuse(json, Format(u"%s is \"%s\", which is not UTF-8 text, so the names in it cannot be kept as "
                                       u"they are. Rename the folder, or set %s to a name in UTF-8.",
                                       FromUtf8(variable), FromUtf8(value), FromUtf8(variable)));
    }
    return kSuccess;
  }

  /// The environment names the workspace of every command alike, so that a command that takes none does not refuse it
  /// as it refuses the option.
  void TakeWorkspaceFromTheEnvironment() {
    if (app_.get_option("--workspace")->count() > 0) return;
    if (const char* value = std::getenv(kWorkspaceVariable)) workspace_ = value;
  }

  /// An option that the command would take without any effect, or two that contradict each other: empty where there
  /// is none. Help that is asked for in the middle of a run has the tool's help to show.
  String FindOptionWithoutEffect() const {
    const std::vector<CLI::App*> given = app_.get_subcommands();
    if (explain_tool_ || given.empty()) return {};
    const std::string& command = given.front()->get_name();
    const String named = Concat(u"`trellion ", FromUtf8(command), u"`");
    const String see = Concat(u" `trellion ", FromUtf8(command), u" --help` lists what it takes.");
    for (const SharedOption& option : kSharedOptions) {
      if (app_.get_option(std::string(option.name))->count() == 0 || Takes(option, command)) continue;
      return Format(u"%s has no effect on %s: leave it out.%s", FromUtf8(option.name), named, see);
    }
    if (*run_ && overwrite_) {
      const String tool = FromUtf8(subject_);
      for (const auto& [without, reason] : kToolsWithoutOverwrite) {
        if (EqualsIgnoringCase(tool, without))
          return Format(u"--overwrite has no effect on `trellion run %s`: %s. Leave it out.", without, reason);
      }
    }
    if (*copy_ && append_ && overwrite_) {
      return u"--append and --overwrite contradict each other: --append adds rows to the target, and --overwrite "
             u"replaces it. Give one of them.";
    }
    // The scratch workspace holds the layers only where there is no workspace, and only a run keeps temporary data.
    if (!*run_ && !workspace_.empty() && !scratch_workspace_.empty()) {
      return Format(u"--scratch-workspace has no effect on %s when a workspace is given, as \"%s\" is: the layers "
                    u"are in the workspace, and only a run keeps temporary data.",
                    named, FromUtf8(workspace_));
    }
    // The server log of properties tells only of the writes.
    if (*properties_ && verbose_ && arguments_.empty())
      return u"--verbose shows the report of each write, and without KEY=VALUE there is none: leave it out.";
    return {};
  }

  static bool GivesJson(int argc, const char* const* argv) {
    return std::find(argv, argv + argc, std::string_view("--json")) != argv + argc;
  }

  /// The version and the help of a command are text alone, which --json would leave as it is.
  static int RefuseJsonOfText(StringView asked, bool help) {
    return ReportMisuse(true, Concat(u"--json has no effect on `trellion ", asked, u"`, which is told as text alone: "
                                     u"leave it out.",
                                     help ? u" The help of a tool is told as JSON, as with `trellion help Solve --json`."
                                          : u""));
  }

  /// An option that the command given does not take, told naming the command as an option without effect is: one
  /// that another command takes, such as `describe --append`, or one that none does. Empty for any other fault.
  String ExplainUnexpectedOption(const CLI::ParseError& error) const {
    const std::vector<CLI::App*> given = app_.get_subcommands();
    if (!dynamic_cast<const CLI::ExtrasError*>(&error) || given.empty()) return {};
    const std::vector<std::string> extras = app_.remaining(true);
    if (extras.empty() || !extras.front().starts_with("--")) return {};
    const std::string option = extras.front().substr(0, extras.front().find('='));
    const std::string& command = given.front()->get_name();
    const String named = Concat(u"`trellion ", FromUtf8(command), u"`");
    const String see = Concat(u" `trellion ", FromUtf8(command), u" --help` lists what it takes.");
    StringArray taken;
    bool elsewhere = false;
    for (const CLI::App* other : app_.get_subcommands(nullptr)) {
      for (const CLI::Option* own : other->get_options([](const CLI::Option*) { return true; })) {
        for (const std::string& name : own->get_lnames()) {
          if (other == given.front()) taken.push_back(u"--" + FromUtf8(name));
          elsewhere = elsewhere || "--" + name == option;
        }
      }
    }
    for (const SharedOption& shared : kSharedOptions)
      if (Takes(shared, command)) taken.push_back(FromUtf8(shared.name));
    if (elsewhere) return Format(u"%s has no effect on %s: leave it out.%s", FromUtf8(option), named, see);
    // Measured without the dashes, which every name shares, so that --frob is not near --json.
    StringArray near;
    for (const String& name : taken)
      if (!DidYouMean(FromUtf8(option.substr(2)), {name.substr(2)}).empty()) near.push_back(name);
    const String suggestion = near.empty() ? String() : Concat(u" Did you mean ", Join(near, u" or "), u"?");
    return Format(u"%s takes no option %s.%s%s", named, FromUtf8(option), suggestion, see);
  }

  String Explain(const CLI::ParseError& error) {
    const std::string_view what = error.what();
    if (what.ends_with(kValueOfFlag)) {
      const String flag = u"--" + FromUtf8(what.substr(0, what.size() - kValueOfFlag.size()));
      return Format(u"%s takes no value: give it alone, without \"=\" and what follows.", flag);
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) || what.ends_with(kOptionForValue))
      return ExplainMissingValue(what);
    if (!app_.get_subcommands().empty() || app_.remaining().empty()) return FromUtf8(error.what()) + u".";
    const String typed = FromUtf8(app_.remaining().front());
    if (IsTool(typed))
      return Concat(u"There is no command \"", typed, u"\". Did you mean `trellion run ", typed,
                    u"` or `trellion help ", typed, u"`?");
    StringArray names;
    for (const CLI::App* command : app_.get_subcommands(nullptr)) names.push_back(FromUtf8(command->get_name()));
    return Concat(u"There is no command \"", typed, u"\".", DidYouMean(typed, names));
  }

  /// The parser tells of an option without its value as "--workspace: 1 required TEXT missing", and the check of one
  /// that took the next option for it as "--workspace: " and the check's words.
  static String ExplainMissingValue(std::string_view what) {
    const std::string_view option = what.substr(0, what.find(':'));
    const auto example = std::ranges::find(kValueExamples, option, &ValueExample::option);
    if (example == std::end(kValueExamples)) return FromUtf8(what) + u".";
    return Format(u"%s needs a value after it, as in %s %s.", FromUtf8(option), FromUtf8(option), example->value);
  }

  static bool IsTool(StringView name) {
    ComPtr<IGPFunction2> tool;
    const bool found = SUCCEEDED(StartHost()) && SUCCEEDED(CreateTool(name, &tool));
    ClearErrorInfo();
    return found;
  }

  /// The parser takes a value after a flag, as in --overwrite=3, and reads any number but 0 as true without a word.
  void RefuseValuesOfFlags() {
    std::vector<CLI::App*> commands = app_.get_subcommands(nullptr);
    commands.push_back(&app_);
    for (CLI::App* command : commands)
      for (CLI::Option* option : command->get_options([](const CLI::Option*) { return true; }))
        if (option->get_expected_max() == 0) option->disable_flag_override();
  }

  static constexpr std::size_t kDescriptionColumn = 31;  // Counting the line's break.

  /// Each command's help lists the options that it shares with other commands as well, such as --overwrite for a
  /// copy, and only those that it takes.
  void ListSharedOptions() {
    for (CLI::App* command : app_.get_subcommands(nullptr)) {
      std::string shared = "Options shared with other commands, given before or after it:";
      for (const SharedOption& taken : kSharedOptions) {
        if (!Takes(taken, command->get_name())) continue;
        const CLI::Option* option = app_.get_option(std::string(taken.name));
        const std::string type = option->get_type_name().empty() ? "" : " " + option->get_type_name();
        // Laid out as the options above it are: the description in a column of its own, or below a long name.
        std::string line = "\n  " + std::string(taken.name) + type;
        line += line.size() < kDescriptionColumn ? std::string(kDescriptionColumn - line.size(), ' ')
                                                 : "\n" + std::string(kDescriptionColumn - 1, ' ');
        shared += line + option->get_description();
      }
      command->footer(shared + "\n\n" + command->get_footer());
    }
  }

  const CLI::App* FindCommand(const std::string& name) {
    for (const CLI::App* command : app_.get_subcommands(nullptr))
      if (command->get_name() == name) return command;
    return nullptr;
  }

  CommandContext MakeContext() const {
    SessionOptions options{FromUtf8(workspace_), FromUtf8(scratch_workspace_), FromUtf8(coordinate_system_),
                           overwrite_};
    // Only a run makes a missing workspace, and removes it again unless it succeeds; a copy makes its own target.
    options.makes_workspaces = run_->parsed();
    if (verbose_) options.server_log = PrintNotice;
    return {std::move(options), json_, MakeCancelTracker(MakeProgressBar())};
  }

  int Dispatch(const CommandContext& context) {
    const String subject = FromUtf8(subject_);
    if (*list_) return ListTools(context);
    if (*describe_) return Describe(context, subject);
    if (*copy_) return Copy(context, subject, FromUtf8(target_), append_);
    if (*properties_) return ShowOrChangeProperties(context, MakePropertiesRequest());
    if (explain_tool_) return ExplainTool(context, subject);
    // Only a tool's help is told as JSON; that of the command and of its commands is text alone.
    const bool tells_of_tool = !subject.empty() && !FindCommand(subject_);
    if (*help_ && json_ && !tells_of_tool) {
      const StringView blank = subject.empty() ? u"" : u" ";
      return ReportMisuse(json_, Concat(u"--json has no effect on `trellion help", blank, subject,
                                        u"`, which is told as text alone: leave it out. The help of a tool is told "
                                        u"as JSON, as with `trellion help Solve --json`."));
    }
    if (*help_ && subject.empty()) {
      app_.clear();
      return app_.exit(CLI::CallForHelp());
    }
    if (*help_) {
      if (const CLI::App* command = FindCommand(subject_)) {
        PrintLine(FromUtf8(command->help("trellion")));
        return kSuccess;
      }
      return ExplainTool(context, subject);
    }
    return RunToolCommand(context, subject, Arguments());
  }

  StringArray Arguments() const {
    StringArray arguments;
    for (const std::string& argument : arguments_) arguments.push_back(FromUtf8(argument));
    return arguments;
  }

  PropertiesRequest MakePropertiesRequest() const {
    return {FromUtf8(subject_), Arguments(), directions_, FromUtf8(table_), location_fields_};
  }

  CLI::App app_{"Network analysis: routes, service areas, cost matrices, facility sites and delivery plans.",
                "trellion"};
  CLI::App *list_, *help_, *run_, *describe_, *copy_, *properties_;
  std::string workspace_, scratch_workspace_, coordinate_system_, subject_, target_, table_;
  std::vector<std::string> arguments_;
  bool overwrite_ = false, json_ = false, verbose_ = false, append_ = false, directions_ = false,
       location_fields_ = false;
  bool explain_tool_ = false;  ///< Help was asked for in the middle of a tool's run.
};

}  // namespace

int RunCommand(int argc, const char* const* argv) {
  // A file that would pass the size limit then fails to write, as on a full disk, and the command cleans up after it.
  std::signal(SIGXFSZ, SIG_IGN);
  // The allocator otherwise raises the size from which it maps a block of its own, and with it the free memory that
  // each thread's heap keeps at its top, to those of the largest block freed so far, up to 32 and 64 MB: the heaps of
  // a service area's searches then kept some 40 MB that they had freed, and the system took it back only as the
  // command ended, after the copy of its log. Set, the first stays where it is put and the second where it starts:
  // a heap gives back a free top of more than 128 KB as it is freed, on the thread that frees it.
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
  const int status = CommandLine().Run(argc, argv);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  PrintNotice(u"error: The result cannot be written to standard output. Is the disk full?");
  return status == kSuccess ? kFailure : status;
}

}  // namespace trellion::cli
