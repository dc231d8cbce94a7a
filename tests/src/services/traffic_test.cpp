/*
 * Runs the traffic tools against a small sample feed, read from a folder or from a local web
 * server that asks for a login. An update leaves interval files in a folder or incident rows in a
 * table; Files and Column read these back, so that a test can compare them before and after a run
 * that fails, is refused or is cancelled. Tests that foretell file names stop the clock before the
 * first update, since the names carry the time.
 */
#include <gmock/gmock.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>

#include "platform/write_wait.h"
#include "src/services/traffic_tool.h"
#include "tests/support/command_process.h"
#include "tests/support/loopback_server.h"

namespace trellion {
namespace {

using testing::HasSubstr;
using testing::Not;

const String kSample = FromUtf8(TRELLION_SOURCE_DIR "/examples/traffic");

// The replacement holds for the whole process until the destructor takes it back, so a test keeps
// the object to its end. Tests move the time by assigning to now, which is taken as UTC. A program
// started as a process of its own is not affected.
struct StoppedClock final : Clock {
  StoppedClock() { ReplaceClock(this); }
  ~StoppedClock() override { ReplaceClock(nullptr); }
  Date UtcNow() override { return *ParseIsoDate(now); }
  void Sleep(std::chrono::milliseconds) override {}

  String now = u"2030-07-01T08:20:00";
};

/// The sample feed as a folder, and on a server behind a password and behind a key.
class Traffic : public testing::Test {
 protected:
  Traffic() {
    server_.Get("/(.*)",
                [this](const httplib::Request& request, httplib::Response& response) { Serve(request, response); });
    // The server is started before the catalogue is written, because its address is part of two of
    // the feeds.
    const String url = loopback_.emplace(server_).Url();
    EXPECT_EQ(CreateFolders(SettingsFolder()), S_OK);
    // An update that names no provider is expected to use Sample: Nowhere stands first but has no
    // regions.
    WriteFile(JoinPath(SettingsFolder(), u"traffic_providers.json"), ToUtf8(Format(uR"({"providers": [
        {"name": "Nowhere", "feed": "x", "regions": []},
        {"name": "Sample", "feed": "%s", "regions": ["South", "North"], "prediction_cutoff": 45},
        {"name": "Web", "feed": "%s", "regions": ["North", "South"]},
        {"name": "Keyed", "feed": "%s/", "login": "key", "regions": ["North"]}]})",
                                                                                   kSample, url, url)));
    CreateFolders(host_.Path(u"out"));
  }

  void Serve(const httplib::Request& request, httplib::Response& response) {
    const std::string login = request.get_header_value("Authorization");
    if (login != "Basic bWU6czNjcmV0" && login != "Bearer s3cret") {
      response.status = 401;
      response.body = "Refused: " + login;
      return;
    }
    std::string body;
    ReadFile(JoinPath(kSample, FromUtf8(request.matches[1].str())), &body);
    // A cut reply still announces the full length, sends half of it and returns false from the
    // provider, which makes the server break off. The client thus sees an interrupted download and
    // not a complete but shorter file.
    const std::size_t sent = cuts_south_ && request.path.starts_with("/South") ? body.size() / 2 : body.size();
    // The provider is called after Serve has returned, so it captures the body by copy.
    response.set_content_provider(body.size(), "application/json",
                                  [=](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    return sink.write(body.data(), sent) && sent == body.size();
                                  });
  }

  static StringArray Joined(StringArray first, const StringArray& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
  }
  StringArray Data(const StringArray& more) {
    return Joined({u"traffic_data_output_folder=" + host_.Path(u"out")}, more);
  }
  StringArray Incidents(const StringArray& more, const String& name = u"Incidents") {
    return Joined({u"incidents_feature_class_location=" + host_.InWorkspace(), u"incidents_feature_class_name=" + name},
                  more);
  }

  std::map<std::string, std::string> Files() {
    StringArray names;
    ListFolder(host_.Path(u"out"), &names);
    std::map<std::string, std::string> files;
    for (const String& name : names) ReadFile(JoinPath(host_.Path(u"out"), name), &files[ToUtf8(name)]);
    // This is the tool's own record in the folder and no traffic data, so it is left out of counts
    // and comparisons.
    files.erase(".traffic_files");
    return files;
  }

  std::vector<std::string> Column(StringView field) {
    std::vector<std::string> values;
    ForEachRow(*host_.OpenTable(u"Incidents"), {}, [&](IRow& row) {
      values.push_back(ToUtf8(row.Value(row.Fields().Find(field)).ToText()));
      return S_OK;
    });
    return values;
  }

  TestHost host_;
  httplib::Server server_;
  std::optional<LoopbackServer> loopback_;
  // Atomic because the test sets it while the server's handler reads it on another thread.
  std::atomic<bool> cuts_south_ = false;
  const StringArray login_ = {u"user_name=me", u"password=s3cret"};
};

TEST_F(Traffic, WritesAFileForEachIntervalAndRemovesOnlyItsOwnOldOnes) {
  StoppedClock clock;
  host_.Write(u"out/traffic_2020-01-01T00-00Z_Sample.csv", "mine");
  EXPECT_EQ(host_.MustRun(u"UpdateTrafficData", Data(login_)).Output(u"update_succeeded"), u"true");
  auto files = Files();
  // Sample has a prediction cutoff of 45 minutes, so an update at 08:20 writes the intervals
  // 08:15, 08:30, 08:45 and 09:00. The fifth file is the one that was there before.
  EXPECT_EQ(files.size(), 5u);
  // Speeds are converted from km/h without rounding to a few places: 12 / 1.609344 gives the
  // 7.456454306848007 of N2.
  EXPECT_EQ(files["traffic_2030-07-01T08-15Z_Sample.csv"],
            "region,segment,mph\n\"North\",\"N1\",30.012228585063227\n\"North\",\"N2\",7.456454306848007\n"
            "\"South\",\"S1\",49.709695378986716\n");
  EXPECT_THAT(files["traffic_2030-07-01T09-00Z_Sample.csv"], HasSubstr("\"N2\",21.747991728306687\n"));

  clock.now = u"2030-07-01T09:40:00";
  host_.MustRun(u"UpdateTrafficData",
                Data(Joined(login_, {u"regions=south", u"expected_update_interval=30", u"prediction_cutoff=0",
                                     u"compress_data=COMPRESS", u"maximum_file_age=45", u"speed_unit=kph"})));
  files = Files();
  // With a maximum age of 45 minutes at 09:40 the limit is 08:55, so 08:15, 08:30 and 08:45 go and
  // 09:00 stays. One update wrote all four, so the interval counts and not the time of writing.
  // The file of 2020 is far older but was not written by the tool. Intervals of 30 minutes put
  // 09:40 into 09:30, and 1F 8B is how a gzip file begins.
  EXPECT_THAT(files,
              testing::ElementsAre(testing::Pair(HasSubstr("2020"), "mine"), testing::Key(HasSubstr("T09-00Z")),
                                   testing::Pair(HasSubstr("T09-30Z_Sample.csv.gz"), testing::StartsWith("\x1F\x8B"))));
}

TEST_F(Traffic, SpeedsKeepTheirDigitsAndASegmentHasOneSpeedAtATime) {
  StoppedClock clock;
  // The catalogue names this feed just "own", so a relative feed is looked up from the settings
  // folder. Writing the catalogue below replaces the one from the fixture.
  const String feed = JoinPath(SettingsFolder(), u"own");
  CreateFolders(JoinPath(feed, u"R"));
  WriteFile(JoinPath(SettingsFolder(), u"traffic_providers.json"),
            R"({"providers": [{"name": "Own", "feed": "own", "regions": ["R"]}]})");
  const auto update = [&](const std::string& snapshots) {
    WriteFile(JoinPath(feed, u"R/speeds.json"), R"({"snapshots": [)" + snapshots + "]}");
    return host_.Run(u"UpdateTrafficData", Data(Joined(login_, {u"prediction_cutoff=0", u"speed_unit=KPH"})));
  };
  // To one decimal, 0.04 would read as a stopped road.
  const ToolRun written = update(R"({"minutes_ahead": 0, "speeds": [{"segment": "A", "kph": 12.345678},
      {"segment": "B", "kph": 0.04}, {"segment": "C", "kph": 50}]})");
  ASSERT_TRUE(written.Succeeded()) << written;
  const auto files = Files();
  EXPECT_THAT(files, testing::ElementsAre(testing::Pair(
                         testing::_, "region,segment,kph\n\"R\",\"A\",12.345678\n\"R\",\"B\",0.04\n\"R\",\"C\",50\n")));

  // Snapshots and speeds are counted from 1 in the complaints. A snapshot without minutes_ahead
  // counts as 0 minutes ahead, which is why the last case has two speeds for one time although
  // they stand in different snapshots.
  for (const auto& [snapshots, complaint] :
       {std::pair{R"({"speeds": [{"kph": 50}]})", "segment must be a text"},
        {R"({"speeds": [{"segment": null, "kph": 50}]})", "segment must be a text"},
        {R"({"speeds": [{"segment": " ", "kph": 50}]})", "segment must not be blank"},
        {R"({"speeds": [{"segment": "A", "kph": 50}, {"segment": "A", "kph": 7}]})",
         "speed 2 of snapshot 1 gives the segment of speed 1 of snapshot 1 a second speed for the same time"},
        {R"({"speeds": [{"segment": "A", "kph": 50}]}, {"minutes_ahead": 0, "speeds": [{"segment": "A", "kph": 7}]})",
         "speed 1 of snapshot 2 gives the segment of speed 1 of snapshot 1 a second speed"}}) {
    const ToolRun refused = update(snapshots);
    EXPECT_TRUE(refused.Find(message::kTrafficDownloadFailed)) << snapshots << refused;
    EXPECT_THAT(testing::PrintToString(refused), HasSubstr(complaint)) << snapshots;
  }
  EXPECT_EQ(Files(), files);
}

TEST_F(Traffic, IncidentsGetLocalTimesAndReplaceOnlyTheirRegion) {
  const String zones = host_.Write(u"zones.geojson", R"({"type": "FeatureCollection", "features": [{"type": "Feature",
      "properties": {"Zone": "Europe/Berlin", "Code": 1},
      "geometry": {"type": "Polygon", "coordinates": [[[8, 49.65], [10, 49.65], [10, 51], [8, 51], [8, 49.65]]]}}]})");
  const StringArray with_zones = Joined(login_, {u"time_zone_boundaries=" + zones});
  host_.MustRun(u"UpdateTrafficIncidents", Incidents(Joined(with_zones, {u"time_zone_id_field=Zone"})));
  EXPECT_THAT(Column(u"StartTime"), testing::ElementsAre("2030-07-01T08:00:00", ""));
  host_.MustRun(u"UpdateTrafficIncidents", Incidents(Joined(login_, {u"regions=North"})));
  // South's incident keeps its row, while North's is written again and so comes after it.
  EXPECT_THAT(Column(u"IncidentID"), testing::ElementsAre("S-4", "N-17"));

  EXPECT_TRUE(host_.Run(u"UpdateTrafficIncidents", Incidents(Joined(with_zones, {u"time_zone_id_field=Code"})))
                  .Find(message::kWrongFieldType));
  EXPECT_TRUE(
      host_.Run(u"UpdateTrafficIncidents", Incidents(login_, u"../Away")).Find(message::kTrafficIncidentsNotUpdated));
}

TEST_F(Traffic, AFailedDownloadKeepsTheEarlierDataAndThePasswordStaysSecret) {
  const auto run = [&](const StringArray& arguments, bool incidents) {
    const StringArray command = {u"run", incidents ? u"UpdateTrafficIncidents" : u"UpdateTrafficData", u"--json",
                                 u"--verbose"};
    const CommandResult result =
        RunTrellion(host_, Joined(command, incidents ? Incidents(arguments) : Data(arguments)));
    // The text looked for is the wrong password used below and also the beginning of the right
    // one, so one check covers both.
    EXPECT_THAT(result.out + result.err, Not(HasSubstr("s3cre")));
    return result;
  };
  for (const bool incidents : {false, true}) {
    for (const StringArray& good : {Joined(login_, {u"provider=Web"}), {u"provider=Keyed", u"password=s3cret"}}) {
      const CommandResult result = run(good, incidents);
      ASSERT_EQ(result.status, 0) << result;
    }
  }
  const auto files = Files();
  const auto rows = Column(u"ObjectID");

  cuts_south_ = true;
  for (const bool incidents : {false, true}) {
    // The wrong password is refused at the login. The right one gets as far as South, whose files
    // break off halfway, and what had arrived for North must not be kept on its own.
    for (const auto& [password, code] : {std::pair{u"password=s3cre", "30102"}, {u"password=s3cret", "30107"}}) {
      const CommandResult result = run({u"provider=Web", u"user_name=me", password}, incidents);
      EXPECT_EQ(result.status, 1);
      // A failed update is no failure of the tool itself: the result stays S_OK, and it is the
      // output and the exit status that tell of it.
      EXPECT_EQ(result.Json()["result"], "0x00000000");
      EXPECT_EQ(result.Json()["outputs"]["update_succeeded"], "false");
      EXPECT_THAT(result.out, HasSubstr(code));
    }
  }
  EXPECT_EQ(Files(), files);
  EXPECT_EQ(Column(u"ObjectID"), rows);
}

// Two updates at once would each write the list of the folder's files that it read, with only its own added.
TEST_F(Traffic, AnUpdateWaitsForAnotherWriterOfItsFolderThenFailsAndChangesNothing) {
  StoppedClock clock;
  host_.MustRun(u"UpdateTrafficData", Data(login_));
  const auto files = Files();
  FolderWriteLock other;
  // The lock shuts out the tool even though both run in this process. The short wait set next
  // keeps the test from lasting as long as a usual one.
  ASSERT_EQ(other.Acquire(host_.Path(u"out")), S_OK);
  setenv("TRELLION_WRITE_WAIT", "0.2", 1);
  const ToolRun refused = host_.Run(u"UpdateTrafficData", Data(Joined(login_, {u"provider=Web"})));
  unsetenv("TRELLION_WRITE_WAIT");
  EXPECT_NE(refused.Output(u"update_succeeded"), u"true");
  EXPECT_THAT(testing::PrintToString(refused),
              HasSubstr("gave up after waiting 0.2 seconds for it, as TRELLION_WRITE_WAIT"))
      << refused;
  EXPECT_EQ(Files(), files);

  other.Release();
  host_.MustRun(u"UpdateTrafficData", Data(Joined(login_, {u"provider=Web"})));
  // Files are named after their provider, so those of Web are added to those of Sample.
  EXPECT_GT(Files().size(), files.size());
}

TEST_F(Traffic, AnUpdateThatFindsNoRoomNamesTheFolderAndNotTheScratchFolderItWritesIn) {
  StoppedClock clock;
  host_.MustRun(u"UpdateTrafficData", Data(login_));
  const auto files = Files();
  clock.now = u"2030-07-01T09:40:00";
  // A limit on the size of files stands for a full disk, and the workspace is not on it.
  host_.options.workspace = u"in_memory";
  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  // The hard limit stays as it was, because a process without privileges could not raise it again
  // afterwards. The heading line takes 19 of the 40 bytes and a row such as N1's above another 32,
  // so the first file already fails.
  const rlimit limit{40, usual.rlim_max};
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  const ToolRun refused = host_.Run(u"UpdateTrafficData", Data(login_));
  // The limit is lifted before the checks, which may have to write more than 40 bytes of output
  // themselves.
  setrlimit(RLIMIT_FSIZE, &usual);
  std::signal(SIGXFSZ, SIG_DFL);

  EXPECT_NE(refused.Output(u"update_succeeded"), u"true");
  // The test's own folder is a scratch folder too.
  const std::string said = ToUtf8(ReplaceAll(FromUtf8(testing::PrintToString(refused)), host_.Folder(), u"HERE"));
  EXPECT_THAT(said, HasSubstr("HERE/out/traffic_2030-07-01T09-30Z_Sample.csv")) << said;
  EXPECT_THAT(said, Not(HasSubstr("scratch_"))) << said;
  EXPECT_EQ(Files(), files);
}

/// Lets the work go on for a number of polls.
struct Countdown final : ComObject<ITrackCancel> {
  // With polls_left at 2 the first two polls return true and the third false. At 0 the very first
  // poll cancels.
  bool Continue() override { return polls_left-- > 0; }
  void Cancel() override { polls_left = 0; }
  ComPtr<IStepProgressor> Progressor() override { return nullptr; }
  int polls_left = 0;
};

TEST_F(Traffic, ACancelAtAnyPointIsToldApartFromAFailureAndKeepsTheEarlierData) {
  StoppedClock clock;
  host_.MustRun(u"UpdateTrafficData", Data(login_));
  host_.MustRun(u"UpdateTrafficIncidents", Incidents(login_));
  const auto files = Files();
  const auto rows = Column(u"ObjectID");

  clock.now = u"2030-07-01T09:40:00";
  const auto cancel = MakeObject<Countdown>();
  for (const bool incidents : {false, true}) {
    int polls = 0;
    // Each round lets the work go one poll further, until a run gets through to its end. The cap
    // of 100 keeps the loop finite, and the check after it fails if the cap was reached.
    for (;; ++polls) {
      cancel->polls_left = polls;
      const ToolRun run = incidents ? host_.Run(u"UpdateTrafficIncidents", Incidents(login_), cancel.Get())
                                    : host_.Run(u"UpdateTrafficData", Data(login_), cancel.Get());
      if (run.Succeeded() || polls == 100) break;
      EXPECT_FALSE(run.Find(message::kTrafficDataNotUpdated) || run.Find(message::kTrafficIncidentsNotUpdated))
          << polls << run;
      // Just the output of the tool in turn is compared, the other one with itself. By the time
      // the incidents are tried, the last round of the first tool has succeeded and changed the
      // files.
      EXPECT_EQ(incidents ? Column(u"ObjectID") : rows, rows) << polls;
      EXPECT_EQ(incidents ? files : Files(), files) << polls;
    }
    EXPECT_GT(polls, 1) << incidents;
    EXPECT_LT(polls, 100) << incidents;
  }
}

TEST(TrafficCatalogue, ItsAbsenceIsExplained) {
  TestHost host;
  // The tools get no arguments at all, so the lack of a catalogue has to be reported even then.
  for (const char16_t* tool : {u"UpdateTrafficData", u"UpdateTrafficIncidents"})
    EXPECT_TRUE(host.Run(tool, {}).Find(message::kNoTrafficProviders));
}

TEST(TrafficRegions, AnEmptyNameIsReportedBeforeUnknownOnes) {
  StringArray regions;
  // Names match whatever their case, so north is accepted, and the unknown ones are listed in the
  // order given. An empty name is reported in their place, even when it comes after them.
  EXPECT_EQ(DescribeFailure(ValidateRegions({u"x", u"north", u"y"}, {u"North"}, &regions)), u"Invalid regions: x | y.");
  EXPECT_EQ(DescribeFailure(ValidateRegions({u"x", u""}, {u"North"}, &regions)),
            u"Specified regions contain empty records.");
}

}  // namespace
}  // namespace trellion
