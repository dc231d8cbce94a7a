/*
 * Builds the subjects of the fuzz tests, each a set of seeds, a target that tells whether it
 * accepted an input, and often a fixture that the target works on. Refusing an input is an
 * ordinary answer; a crash, an exception that the target does not catch or a failed EXPECT is the
 * finding. Many targets also use what they accepted, by writing it, reading it again or searching
 * it. A fixture is made once and serves all inputs of its subject. The table at the end ties names
 * to the functions that make subjects.
 */
#include "tests/robustness/fuzz_subjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <stdexcept>

#include "engine/graph/spatial_queries.h"
#include "engine/search/search.h"
#include "host/api/archive.h"
#include "host/api/catalog.h"
#include "host/api/json.h"
#include "host/api/web.h"
#include "host/archive/archive_writer.h"
#include "host/geoprocessing/toolbox.h"
#include "host/network/definition_check.h"
#include "host/network/network_template.h"
#include "host/network/script/script.h"
#include "tests/support/town.h"
#include "trellion/class_ids.h"
#include "trellion/services_network.h"

namespace trellion {
namespace {

// Five junctions joined by five streets: AB, BC, AD, BE and DE. The limit in WhereClauses counts
// on that number.
constexpr std::string_view kTown = R"(
    A---B---C
    |   |
    D---E )";

std::string Contents(StringView path) {
  std::string bytes;
  Must(ReadFile(path, &bytes));
  return bytes;
}

/// Quicker than `WriteFile`, which waits for the disk.
String Put(const TestHost& host, StringView name, const std::string& bytes) {
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // its path is given out. A file of the same name is replaced.
  std::ofstream(ToUtf8(host.Path(name)), std::ios::binary) << bytes;
  return host.Path(name);
}

/// The subject's fixture, made first so that the target can refer to it.
template <typename Fixture, typename... Arguments>
std::pair<FuzzSubject, Fixture*> WithFixture(Arguments&&... arguments) {
  auto fixture = std::make_shared<Fixture>(std::forward<Arguments>(arguments)...);
  // Taken before the move. The object stays where it is when its owner moves, so the pointer holds
  // for as long as the subject keeps its fixture.
  Fixture* const raw = fixture.get();
  return {FuzzSubject{.fixture = std::move(fixture)}, raw};
}

FuzzSubject Templates() {
  FuzzSubject subject = WithFixture<TestHost>().first;
  subject.seeds = {Contents(FromUtf8(TRELLION_SOURCE_DIR "/examples/town/network_with_turns.xml"))};
  subject.target = [](const std::string& input) {
    xml::Element root, written;
    NetworkTemplate read;
    // Each step needs the result of the one before, so the first failure ends the input as
    // refused.
    if (FAILED(xml::Parse(input, &root)) || FAILED(ReadNetworkTemplate(root, &read)) ||
        FAILED(CheckDefinition(read.name, read.definition)))
      return false;
    // A template that passed the check must be one that can be written, and what is written must
    // be readable.
    EXPECT_EQ(WriteNetworkTemplate(read, &written), S_OK);
    EXPECT_EQ(ReadNetworkTemplate(written, &read), S_OK);
    return true;
  };
  return subject;
}

FuzzSubject Scripts() {
  FuzzSubject subject;
  subject.seeds = {
      "If [A] = \"FT\" And Not [B] > 2 Then x = True Else x = -(1 + [B]) * 2 / 3",
      "Select Case UCase([A])\nCase \"N\", \"T\": x = Len(Trim([A]))\nCase Else\n x = Left([A], [B]) & Mid([A], 2, "
      "9)\nEnd Select",
      "If IsNull([C]) Then\n x = 2 ^ [B] Mod 7\nElseIf [B] <= 1 Then\n x = Right([A], 1)\nEnd If"};
  subject.target = [](const std::string& input) {
    try {
      // One value each of text, number and null, so that a script meets all three.
      const script::Value fields[] = {String(u"FT"), 2.0, script::Null()};
      // Turns any field name into an index from 0 to 2, so that no name reaches outside the three
      // values. A is 65, and (65 + 1) % 3 = 0 gives the text; B gives 1, the number, and C gives
      // 2, the null, as the seeds expect.
      script::Script(FromUtf8(input), u"x", [](const String& name) {
        return name.empty() ? 0 : (name[0] + 1u) % 3;
      }).Run(fields);
      return true;
    } catch (const script::Error&) {
      return false;
    }
  };
  return subject;
}

struct StreetsTable {
  explicit StreetsTable(std::string_view drawing) : town(drawing) {
    streets = town.OpenTable(JoinPath(town.Sources().CatalogPath(), u"Streets"));
    // Noted before the first input, as the state to which each later one is compared.
    stamp = streets->ChangeStamp();
  }
  Town town;
  ComPtr<ITable> streets;
  std::int64_t stamp = 0;
};

FuzzSubject WhereClauses() {
  auto [subject, table] = WithFixture<StreetsTable>(kTown);
  subject.seeds = {"Name = 'it''s' OR (\"Minutes\" BETWEEN 1 AND 2 AND NOT Meters IS NULL)",
                   "UPPER(Name) LIKE 'A%' AND ObjectID IN (1, 2)"};
  // The capture copies the pointer, since the name it comes from ends with this function.
  subject.target = [table = table](const std::string& input) {
    std::int32_t count = 0;
    const HRESULT result = table->streets->RowCount({.where = FromUtf8(input)}, &count);
    // The town has five streets, so no condition can select more. After a refusal the count must
    // be within the limit as well.
    EXPECT_LE(count, 5);
    // A condition only selects; whatever its text, the table must not change.
    EXPECT_EQ(table->streets->ChangeStamp(), table->stamp);
    return SUCCEEDED(result);
  };
  return subject;
}

struct ValueTypes {
  ValueTypes() {
    // The session is opened before the tools are made and asked for their parameters.
    host.OpenSession();
    for (const ComPtr<IGPFunction2>& tool : CreateAllTools()) {
      GPParameters parameters;
      Must(tool->get_ParameterList(&parameters));
      // Keyed by display name, so a type that many tools share is tried once for an input.
      for (const GPParameter& parameter : parameters) types[parameter.type->DisplayName()] = parameter.type;
    }
  }
  TestHost host;
  std::map<String, ComPtr<IGPDataType>> types;
};

FuzzSubject ValueTexts() {
  auto [subject, fixture] = WithFixture<ValueTypes>();
  subject.seeds = {"5;10;'a; b'",
                   "500 Meters",
                   "2030-01-07T08:30:00.5",
                   "1/7/2030 8:30 AM",
                   "Streets SHAPE;'Foot paths' #",
                   "Name Title #;Attr_Minutes # 5",
                   "1 2",
                   "EPSG:4326"};
  // Each text is offered to all the types, whichever it was meant for, and counts as accepted when
  // at least one takes it.
  subject.target = [fixture = fixture](const std::string& input) {
    std::size_t accepted = 0;
    for (const auto& [name, type] : fixture->types) {
      GPMessage problem;
      const ComPtr<IGPValue> value = type->CreateValue(FromUtf8(input), &problem);
      // A type can refuse in two ways, with no value or with an error in the message, and either
      // one skips the steps below.
      if (!value || problem.IsError()) continue;
      type->ValidateValue(*value, nullptr);
      // The text that a value gives of itself goes through the reader once more. The result is not
      // checked; the call has only to return.
      type->CreateValue(value->GetAsText());
      ++accepted;
    }
    return accepted > 0;
  };
  return subject;
}

FuzzSubject LayerStreams() {
  auto [subject, town] = WithFixture<Town>(kTown);
  // Each kind of layer gives two seeds, the layer and the value made from it. With the network's
  // element below there are seven.
  for (const String kind : {u"Route", u"ServiceArea", u"LocationAllocation"}) {
    town->MustRun(Concat(u"Make", kind, u"AnalysisLayer"),
                  {u"network_data_source=" + town->NetworkPath(), u"layer_name=" + kind});
    ComPtr<IMapLayer> layer;
    Must(town->Utilities()->FindMapLayer(kind, &layer));
    ComPtr<IGPValue> value;
    Must(layer->MakeValue(&value));
    // The new string at the end of the seeds is itself the buffer that is written to.
    Must(SaveToBytes(As<IUnknown>(layer).Get(), &subject.seeds.emplace_back()));
    Must(SaveToBytes(As<IUnknown>(value).Get(), &subject.seeds.emplace_back()));
  }
  Must(SaveToBytes(As<IUnknown>(town->Network().Element()).Get(), &subject.seeds.emplace_back()));
  town->OpenSession();
  subject.target = [](const std::string& input) {
    ComPtr<IUnknown> object;
    if (FAILED(LoadFromBytes(input, &object))) return false;
    // Only an object that is a layer takes this step, and whether a value comes of it does not
    // decide the answer.
    if (ComPtr<IGPValue> value; const auto layer = As<IMapLayer>(object)) layer->MakeValue(&value);
    std::string again;
    // Being loaded is not enough: the object must also be one that can be saved again.
    return SUCCEEDED(SaveToBytes(object.Get(), &again));
  };
  return subject;
}

// Puts a graph that opened to use, since damage in its tables may show only when they are read. It
// begins with the queries that an empty graph must bear too.
void Explore(const engine::Graph& graph) {
  const engine::SpatialQueries queries(graph);
  queries.NearestEdge({{0, 0}});
  queries.NearestJunction({{0, 0}});
  queries.EdgesIn(graph.Extent());
  // Below, the last edge and the last attribute are found as count minus one, which needs at least
  // one of each.
  if (graph.AttributeCount() == 0 || graph.EdgeCount() == 0) return;

  // The last edge lies at the end of the tables, where a wrong count or offset would lead outside
  // them.
  const auto last = static_cast<engine::EdgeId>(graph.EdgeCount() - 1);
  graph.FindEdge(graph.EdgeAt(last).feature, 0.5);
  graph.TurnsUsing(last);
  // Uses the first and the last attribute, which are the same one when the graph has a single
  // attribute.
  const engine::CostModel model(
      graph, {{graph.Attribute(0)}, {{graph.Attribute(graph.AttributeCount() - 1)}}, engine::UTurns::Never});
  const engine::SearchSpace space(model);
  const engine::Location ends[] = {engine::Location::On({}, 0.5), engine::Location::On(last, 0.5)};
  engine::Search search(space);
  // The start is also among the targets, so a trip of no length is searched for as well.
  search.FindTrips(ends[0], engine::Targets(space, ends), {}, engine::Paths::Trace);
  search.FindReach(ends[1], 9);
}

FuzzSubject GraphFiles() {
  auto [subject, town] = WithFixture<Town>(kTown);
  // The turn is banned before the network is asked for, so that the graph file has a turn in it.
  // The network itself is not used here, only the file that it leaves in the workspace.
  town->BanTurn("ABE").Network();
  StringArray files;
  Must(ListFolder(town->InWorkspace(), &files));
  const auto file = std::ranges::find(files, u"graph", FileExtension);
  // Without this file there would be no seed, so the subject refuses to be made.
  if (file == files.end()) throw std::runtime_error("the town's network has no graph file");
  subject.seeds = {Contents(town->InWorkspace(*file))};
  subject.target = [town = town](const std::string& input) {
    try {
      // The graph is a temporary that lives until Explore returns, so it is gone before the next
      // input overwrites the same file. An error of the graph counts as a refusal whether it comes
      // on opening or during the use.
      Explore(*engine::Graph::Open(ToUtf8(Put(*town, u"fuzzed.graph", input))));
      return true;
    } catch (const engine::GraphError&) {
      return false;
    }
  };
  return subject;
}

struct JsonReaders {
  Town town{kTown};
  ComPtr<IJSONObjectRead> reader = Create<IJSONObjectRead>(clsid::kJSONObject);
  ComPtr<ITravelMode> mode = Create<ITravelMode>(clsid::kTravelMode);
};

FuzzSubject Json() {
  auto [subject, readers] = WithFixture<JsonReaders>();
  // One seed is the text of a new travel mode; the other has nesting, an exponent, a null, an
  // escaped letter and an empty object.
  subject.seeds = {ToUtf8(readers->mode->ToText()), R"({"a": [1, -2.5e3, null, {"b": [true, "\u00e9"]}], "c": {}})"};
  subject.target = [readers = readers](const std::string& input) {
    // The mode is the same object for all inputs, so each is read over what earlier ones left in
    // it. It must be able to write itself after each text it takes, but does not decide the
    // answer.
    if (SUCCEEDED(readers->mode->FromText(FromUtf8(input)))) readers->mode->ToText();
    ComPtr<IPropertySet> members;
    // What was parsed must also give a text; the members are used only after a parse that
    // succeeded.
    return SUCCEEDED(readers->reader->Parse(FromUtf8(input), &members)) &&
           !readers->reader->ToText(members.Get()).empty();
  };
  return subject;
}

/// Whatever is taken for a record set can be sent on, and is understood again.
bool ReadsAsRecordSet(const JsonValue& value) {
  ComPtr<ITable> records;
  String text;
  // Not being a record set is no failure, as other kinds of answer are offered here too.
  if (FAILED(value.ToRecordSet(&records))) return false;
  EXPECT_EQ(RecordSetToJson(*records, &text), S_OK);
  // The text just written is the reader's own form, so here a refusal is a failure.
  EXPECT_EQ(JsonValue::Parse(text).ToRecordSet(&records), S_OK) << ToUtf8(text);
  return true;
}

struct ServicesElement {
  TestHost host;
  ComPtr<IDEServicesNetworkDataset> element = Create<IDEServicesNetworkDataset>(clsid::kDEServicesNetworkDataset);
};

FuzzSubject ServiceAnswers() {
  auto [subject, services] = WithFixture<ServicesElement>();
  // The mode goes into the description as a string within JSON, so its quotes are escaped: {"a"
  // becomes {\"a.
  const std::string mode = ToUtf8(ReplaceAll(Create<ITravelMode>(clsid::kTravelMode)->ToText(), u"\"", u"\\\""));
  // The second travel mode has plain text where the first has a table of fields and rows, so both
  // forms are in the seed.
  const std::string description = R"({"serviceLimits":{"maximumStops":9},"networkAttributesAndParameterValues":{
"networkAttributes":[{"name":"T","dataType":"Boolean","units":"Miles","usageType":"Restriction",
"restrictionUsageParameterName":"U","parameterNames":[]}],"attributeParameterValues":[
{"attributeName":"T","parameterName":"U","parameterType":"Double","value":"Avoid High"},
{"attributeName":"T","parameterName":"V","parameterType":"Date","value":631269000000}]},
"travelModes":{"results":[{"value":{"fields":[{"name":"N","type":"Text"},{"name":"I","type":"Text"},
{"name":"M","type":"Text"}],"rows":[["Walk","w",")" +
                                  mode + R"("]]}},{"value":"W"}]}})";
  const std::string state = R"({"jobStatus":"vumoJobSucceeded","results":{"Lines":{"paramUrl":"results/Lines"}},
"messages":[{"type":"vumoJobMessageTypeWarning","description":"Late."}]})";
  // With z and m set, each point takes four numbers. The sixteen of the outer ring are four
  // points, the last at the place of the first, and one of them has null for its m. The hole is
  // built alike.
  const std::string areas = R"({"fields":[{"name":"O","type":"ObjectID"},{"name":"D","type":"Date"},
{"name":"S","type":"Geometry","shape":"polygon","z":true,"m":true,"reference":"EPSG:4326"}],
"rows":[[7,1709632800000,[{"points":[0,0,1,0,0,9,1,1,9,9,1,null,0,0,1,3]},{"hole":[1,2,0,0,2,3,0,0,1,3,0,0,1,2,0,0]}]]]})";
  // The second row has null for its shape and for a number, beside a row that is filled.
  const std::string stops = R"({"fields":[{"name":"S","type":"Geometry","shape":"point","reference":"EPSG:3857"},
{"name":"A","type":"Short"},{"name":"B","type":"Float"},{"name":"C","type":"Double"}],
"rows":[[[{"points":[1,2]}],3,0.5,-2e3],[null,null,1,2]]})";
  subject.seeds = {description, state, areas, stops};
  subject.target = [services = services](const std::string& input) {
    const JsonValue answer = JsonValue::Parse(FromUtf8(input));
    std::int32_t limit = 0;
    // A loaded answer counts as a description only if it has travel modes, so that loading alone
    // does not make any answer an accepted one.
    const bool is_description = SUCCEEDED(services->element->LoadServiceInfo(answer)) && answer[u"travelModes"];
    // Holds after a refused answer as well: the element must still have a limit that can be read
    // and is not negative.
    EXPECT_TRUE(services->element->GetServiceLimit(u"maximumStops", &limit) == S_OK && limit >= 0);

    ServiceJob job;
    const bool is_state = SUCCEEDED(job.TakeState(answer));
    // The members may be absent or of another type than text, and asking for them must still
    // return.
    for (const JsonValue& message : job.messages.Items()) message[u"description"].Text();
    job.results[u"Lines"][u"paramUrl"].Text();
    // The record set comes first because its checks must run on each input; after one of the
    // flags, || would skip them.
    return ReadsAsRecordSet(answer) || is_description || is_state;
  };
  return subject;
}

struct Unpacker {
  TestHost host;
  ComPtr<IArchive> archive = Create<IArchive>(clsid::kArchive);
};

FuzzSubject ZipEntries() {
  auto [subject, unpacker] = WithFixture<Unpacker>();
  const TestHost& host = unpacker->host;
  Must(CreateFolders(host.Path(u"data/aa")));
  // One file lies in a folder of its own and one at the top, so the seed has entries of both
  // kinds.
  host.Write(u"data/aa/one.txt", "one");
  host.Write(u"data/two.txt", std::string(500, '2'));
  Must(unpacker->archive->Pack(host.Path(u"data"), host.Path(u"seed.zip")));
  subject.seeds = {Contents(host.Path(u"seed.zip"))};
  subject.target = [unpacker = unpacker](const std::string& input) {
    const TestHost& host = unpacker->host;
    // A folder of its own for each input, so that the listing below shows the traces of this input
    // alone.
    const ScratchFolder outer(host.Folder());
    // The zip is put outside `outer`, and the target `inner` does not exist yet. The listing of
    // `outer` therefore tells whether the target was made, and would also show an entry that was
    // written beside it.
    const HRESULT result =
        unpacker->archive->Unpack(Put(host, u"fuzzed.zip", input), JoinPath(outer.Path(), u"inner"), nullptr);
    StringArray names;
    ListFolder(outer.Path(), &names);
    // What a failure unpacked goes with it.
    EXPECT_EQ(names, SUCCEEDED(result) ? StringArray{u"inner"} : StringArray{});
    return SUCCEEDED(result);
  };
  return subject;
}

/// A file that GDAL reads is read whole or refused, taken for a collection, a sequence, a delimited text or a dBASE
/// table alike. The corpus holds a table of the last.
FuzzSubject ForeignFiles() {
  FuzzSubject subject = WithFixture<TestHost>().first;
  // The seeds hold values at the edges of what a field can take: 18446744073709551616 is 2^64, one
  // more than 64 bits hold, and 1e400 is beyond a double. There are also a zero character in a
  // text, a second 60, a null geometry, and a quoted text with a line break and doubled quotes.
  subject.seeds = {
      R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"N": 18446744073709551616,
      "T": "a\u0000b", "L": [1, 2], "D": "2030-01-07T08:30:60+02:00"}, "geometry": {"type": "Point", "coordinates": [9, 50]}},
      {"type": "Feature", "properties": {"N": 1, "T": "\u00e9", "L": [], "D": null}, "geometry": null}]})",
      "\x1e{\"type\": \"Feature\", \"properties\": {\"F\": 1e400}, \"geometry\": null}\n"
      "\x1e{\"type\": \"Feature\", \"properties\": {\"F\": -2}, \"geometry\": null}\n",
      "ID,Name,F\n1,\"a\nb,\"\"c\"\"\",1e400\n2,d,99999999999999999999\n"};
  // Holds the fixture together with the subject, with its type given back, so the host lives as
  // long as the target does.
  subject.target = [host = std::static_pointer_cast<TestHost>(subject.fixture)](const std::string& input) {
    bool read = false;
    // The same bytes go under four endings, since the ending has a part in how a file is read. A
    // refusal under one goes on to the next.
    for (const StringView name : {u"fuzzed.geojson", u"fuzzed.geojsonl", u"fuzzed.csv", u"fuzzed.dbf"}) {
      ComPtr<ITable> table;
      if (FAILED(OpenDataset(Put(*host, name, input), &table))) continue;
      // Opening may read little, so all rows are walked. One ending that reads to the end is
      // enough to accept the input.
      read |= SUCCEEDED(ForEachRow(*table, {}, [](IRow&) { return S_OK; }));
    }
    return read;
  };
  return subject;
}

/// This line parts the files of an input that holds several, as a file and those beside it or the entries of a zip.
constexpr std::string_view kFileBreak = "\n--8<--\n";

// Splits an input at each break line. The parts are views into the input, which must outlive them.
// There is always at least one part, empty for an empty input, so callers may use the first
// without asking.
std::vector<std::string_view> FilesOf(std::string_view input) {
  std::vector<std::string_view> files;
  for (std::size_t at = 0;;) {
    const std::size_t end = input.find(kFileBreak, at);
    // For the last part `end` is npos, and the too large length is cut to what is left. In
    // "a\n--8<--\nb" the break is found at 1, the first part is "a", and the next begins at 1 + 8
    // = 9.
    files.push_back(input.substr(at, end - at));
    if (end == std::string_view::npos) return files;
    at = end + kFileBreak.size();
  }
}

/// Puts each file of the input under the name that is next, beside the first; a file that the input lacks, or leaves
/// empty, is absent. Answers the first.
String PutFiles(StringView folder, const std::string& input, std::span<const StringView> names) {
  const std::vector<std::string_view> files = FilesOf(input);
  // Parts beyond the names are left out. The first file is written even when empty, so the path
  // that is returned always leads to a file; `names` must therefore have at least one entry.
  for (std::size_t i = 0; i < files.size() && i < names.size(); ++i)
    if (i == 0 || !files[i].empty()) std::ofstream(ToUtf8(JoinPath(folder, names[i])), std::ios::binary) << files[i];
  return JoinPath(folder, names[0]);
}

/// Each sheet, layer or table of the file is read whole, of the first few where it holds several.
bool ReadsTables(StringView path) {
  const auto read = [](ITable& table) { return SUCCEEDED(ForEachRow(table, {}, [](IRow&) { return S_OK; })); };
  ComPtr<IDataset> dataset;
  if (FAILED(OpenDataset(path, &dataset))) return false;
  // A file that is one table is read as such; only otherwise is it asked for the tables within it.
  if (const auto table = As<ITable>(dataset)) return read(*table);
  const auto container = As<IDatasetContainer>(dataset);
  if (!container) return false;
  bool any = false;
  const std::vector<DatasetEntry> entries = container->Contents();
  // Four at most, so that an input that claims a great many tables does not hold up the run.
  for (std::size_t i = 0; i < entries.size() && i < 4; ++i) {
    ComPtr<ITable> table;
    // Goes on after a table that was read, so a damaged one further on is met too. One that cannot
    // be opened is skipped.
    any |= SUCCEEDED(container->OpenTable(entries[i].name, &table)) && read(*table);
  }
  return any;
}

/// The seeds of a subject, from its corpus: the files whose names begin with "seed".
std::vector<std::string> CorpusSeeds(std::string_view subject) {
  std::vector<std::string> seeds;
  const String folder = FromUtf8(TRELLION_SOURCE_DIR "/tests/robustness/corpus/" + std::string(subject));
  StringArray names;
  Must(ListFolder(folder, &names));
  // A folder is listed in no certain order, so the names are sorted to give the same seeds in the
  // same order on each run.
  std::ranges::sort(names);
  for (const String& name : names) {
    if (name.starts_with(u"seed")) seeds.push_back(Contents(JoinPath(folder, name)));
  }
  return seeds;
}

/// The entries of a spreadsheet, by their place among the files of an input: an .ods where the first is its type,
/// otherwise an .xlsx.
constexpr std::string_view kOdsType = "application/vnd.oasis.opendocument.spreadsheet";
// The order is that of the parts in the seeds, so moving a name here would put their contents
// under the wrong entries. The type stands first, as the OpenDocument format wants it.
constexpr StringView kOdsEntries[] = {u"mimetype", u"content.xml", u"META-INF/manifest.xml", u"styles.xml"};
constexpr StringView kXlsxEntries[] = {
    u"[Content_Types].xml",      u"_rels/.rels",          u"xl/workbook.xml", u"xl/_rels/workbook.xml.rels",
    u"xl/worksheets/sheet1.xml", u"xl/sharedStrings.xml", u"xl/styles.xml",   u"xl/worksheets/sheet2.xml"};

/// Zips the files of the input as the entries of a spreadsheet, stored as they are so that a change of the input is
/// one of the entry; answers the file's path.
String PutSpreadsheet(StringView folder, const std::string& input) {
  const std::vector<std::string_view> files = FilesOf(input);
  // Only the beginning is compared, so an input with something after the type still counts as an
  // .ods.
  const bool is_ods = files[0].starts_with(kOdsType);
  const std::span<const StringView> names = is_ods ? std::span<const StringView>(kOdsEntries) : kXlsxEntries;
  const String path = JoinPath(folder, is_ods ? u"fuzzed.ods" : u"fuzzed.xlsx");
  // Declared before the writer that writes into it, so it outlives the writer. It is closed on
  // return, before the caller can open the path.
  std::ofstream out(ToUtf8(path), std::ios::binary);
  ArchiveWriter zip([&out](std::span<const char> bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return S_OK;
  });
  Must(zip.Open(ArchiveFormat::Zip, 0));
  // Unlike in PutFiles, an empty part is not left out but becomes an empty entry.
  for (std::size_t i = 0; i < files.size() && i < names.size(); ++i) {
    // What is still to be handed over of this entry. The writer asks again and again and gets as
    // much as its buffer holds: ten bytes with a buffer of four go as 4, 4 and 2, and then a count
    // of 0.
    std::string_view rest = files[i];
    Must(zip.Add({.name = String(names[i]), .size = static_cast<std::int64_t>(rest.size())},
                 [&rest](std::span<char> buffer, std::size_t* count) {
                   *count = std::min(buffer.size(), rest.size());
                   std::copy_n(rest.begin(), *count, buffer.begin());
                   rest.remove_prefix(*count);
                   return S_OK;
                 }));
  }
  // The directory of a zip stands at its end, so the file cannot be read before this call.
  Must(zip.Close());
  return path;
}

/// A spreadsheet is read whole or refused, as GDAL reads it and as our own reading of its cells finds what GDAL reads
/// otherwise than the sheet gives it.
FuzzSubject Sheets() {
  FuzzSubject subject = WithFixture<TestHost>().first;
  subject.seeds = CorpusSeeds("Sheets");
  subject.target = [host = std::static_pointer_cast<TestHost>(subject.fixture)](const std::string& input) {
    // A new folder for each input, so that nothing an earlier one left is beside the file.
    const ScratchFolder folder(host->Folder());
    return ReadsTables(PutSpreadsheet(folder.Path(), input));
  };
  return subject;
}

FuzzSubject KmlFiles() {
  FuzzSubject subject = WithFixture<TestHost>().first;
  subject.seeds = CorpusSeeds("KmlFiles");
  subject.target = [host = std::static_pointer_cast<TestHost>(subject.fixture)](const std::string& input) {
    const ScratchFolder folder(host->Folder());
    // There is one name only, so whatever follows a break line in the input is not written.
    return ReadsTables(PutFiles(folder.Path(), input, std::array<StringView, 1>{u"fuzzed.kml"}));
  };
  return subject;
}

/// A GML file with the schema and the layout of its features that may be beside it.
FuzzSubject GmlFiles() {
  FuzzSubject subject = WithFixture<TestHost>().first;
  subject.seeds = CorpusSeeds("GmlFiles");
  subject.target = [host = std::static_pointer_cast<TestHost>(subject.fixture)](const std::string& input) {
    const ScratchFolder folder(host->Folder());
    constexpr StringView kNames[] = {u"fuzzed.gml", u"fuzzed.xsd", u"fuzzed.gfs"};
    const String gml = PutFiles(folder.Path(), input, kNames);
    StringArray before, after;
    // Listed after the files are put and before the read, so a difference can come only from the
    // read. GDAL may write a .gfs beside a GML file that has no schema, which would show here.
    ListFolder(folder.Path(), &before);
    const bool read = ReadsTables(gml);
    ListFolder(folder.Path(), &after);
    // A read leaves the folder as it was.
    EXPECT_EQ(after, before);
    return read;
  };
  return subject;
}

/// A delimited text with the types of its fields and its coordinate system beside it.
FuzzSubject TypedTexts() {
  FuzzSubject subject = WithFixture<TestHost>().first;
  subject.seeds = CorpusSeeds("TypedTexts");
  subject.target = [host = std::static_pointer_cast<TestHost>(subject.fixture)](const std::string& input) {
    const ScratchFolder folder(host->Folder());
    // The order of the parts in the seeds. An input can leave out the types and still give the
    // coordinate system by an empty second part.
    constexpr StringView kNames[] = {u"fuzzed.csv", u"fuzzed.csvt", u"fuzzed.prj"};
    return ReadsTables(PutFiles(folder.Path(), input, kNames));
  };
  return subject;
}

// Holds functions and not subjects, so a fixture such as a town is built only for the subject that
// is asked for. Sheets, KmlFiles, GmlFiles and TypedTexts also pass their name to CorpusSeeds as
// that of their folder.
constexpr FuzzSubjectRow kSubjects[] = {
    {"ForeignFiles", ForeignFiles},
    {"GmlFiles", GmlFiles},
    {"GraphFiles", GraphFiles},
    {"Json", Json},
    {"KmlFiles", KmlFiles},
    {"LayerStreams", LayerStreams},
    {"Scripts", Scripts},
    {"ServiceAnswers", ServiceAnswers},
    {"Sheets", Sheets},
    {"Templates", Templates},
    {"TypedTexts", TypedTexts},
    {"ValueTexts", ValueTexts},
    {"WhereClauses", WhereClauses},
    {"ZipEntries", ZipEntries},
};

}  // namespace

// The table is a constant of the program, so the span stays valid throughout.
std::span<const FuzzSubjectRow> FuzzSubjects() { return kSubjects; }

// Makes a new subject with a fixture of its own at each call. The name must match exactly, and an
// unknown one throws, so that a misspelt name does not pass as a run without findings.
FuzzSubject MakeFuzzSubject(std::string_view name) {
  for (const FuzzSubjectRow& row : kSubjects)
    if (row.name == name) return row.make();
  throw std::invalid_argument("no fuzz subject is named " + std::string(name));
}

}  // namespace trellion
