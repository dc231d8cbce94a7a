/*
 * Holds the project's documents to what the program does, by running their shell commands,
 * following their links and comparing generated pages with fresh ones. CommandsIn joins a
 * document's shell blocks into one script, the fixture's Run executes it beside a copy of the
 * examples, and Result reads back a file from that folder. Files that a script needs must
 * therefore be written before Run, and its output read after it.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "host/geoprocessing/toolbox.h"
#include "tests/support/test_host.h"

namespace trellion {
namespace {

const std::filesystem::path kSources = TRELLION_SOURCE_DIR;

// A failed read is a non-fatal test failure that names the path, and the caller carries on with
// whatever was read.
std::string Contents(const std::filesystem::path& path) {
  std::string bytes;
  EXPECT_EQ(ReadFile(FromUtf8(path.native()), &bytes), S_OK) << path;
  return bytes;
}

/// The code blocks of a document that are marked as being in `language`.
std::vector<std::string> BlocksIn(const std::string& document, const std::string& language) {
  // The line end belongs to the marker, so "sh" does not match a block marked "shell".
  const std::string opening = "```" + language + "\n";
  const std::string text = Contents(kSources / document);
  std::vector<std::string> blocks;
  for (std::size_t at = 0; (at = text.find(opening, at)) != std::string::npos;) {
    at += opening.size();
    // With the text starting at 16 and the closing fence at 40, this takes 24 characters. An
    // unclosed block runs to the document's end.
    blocks.push_back(text.substr(at, text.find("```", at) - at));
  }
  // Without this, a document whose blocks lost their marking would pass by running nothing.
  EXPECT_FALSE(blocks.empty()) << document;
  return blocks;
}

/// The shell commands of a document: its code blocks that are marked "sh".
std::string CommandsIn(const std::string& document) {
  std::string commands;
  for (const std::string& block : BlocksIn(document, "sh")) commands += block;
  return commands;
}

class Documents : public testing::Test {
 protected:
  /// Runs commands in a folder that holds the examples, with the real `trellion` on the path.
  testing::AssertionResult Run(const std::string& commands) {
    // Throws if a file is already there, so a test can call Run only once.
    std::filesystem::copy(kSources / "examples", folder_ / "examples", std::filesystem::copy_options::recursive);
    setenv("HERE", folder_.c_str(), true);
    setenv("SOURCES", kSources.c_str(), true);
    // This link leads to the running test program on Linux. It must be resolved before taking the
    // parent, which would otherwise be /proc/self.
    setenv("PROGRAMS", std::filesystem::canonical("/proc/self/exe").parent_path().c_str(), true);
    host_.Write(u"commands.sh", commands);
    // -e stops at the first command that fails, -u makes an unset variable an error, and -x writes
    // each command to the log, so the log returned on failure shows how far the script came.
    if (std::system(R"(cd "$HERE" && PATH="$PROGRAMS:$PATH" bash -eux commands.sh >log 2>&1)") == 0)
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << Result("log");
  }

  std::string Result(const std::string& file) const { return Contents(folder_ / file); }

  TestHost host_;
  // Members are initialised in the order of declaration, so host_ has to stay above this.
  const std::filesystem::path folder_ = ToUtf8(host_.Folder());
};

// And every class that an analysis writes goes into a shapefile, with its long field names shortened.
constexpr const char* kShapefiles = R"(
for class in Errands/Routes Errands/Stops Alarm/CFRoutes Matrix/ODLines Reach/SAPolygons Reach/SALines Sites/LALines \
    town.gdb/Routes; do
  trellion copy $class "shapes/${class//[.\/]/}.shp" 2>>renamed
done
trellion copy town.gdb/Stops shapes/deliveries.dbf 2>>renamed
trellion copy shapes/ErrandsRoutes.shp routes.csv
)";

/// The Total_Minutes of the first route in a GeoJSON file of routes.
double TotalMinutesIn(const std::string& routes) {
  std::smatch found;
  EXPECT_TRUE(std::regex_search(routes, found, std::regex(R"("Total_Minutes": ([0-9.]+))"))) << routes;
  // std::stod throws on an empty string, so a missing total gives 0 after the failure reported
  // above.
  return found.empty() ? 0 : std::stod(found[1]);
}

TEST_F(Documents, TheWalkThroughAndEveryExampleRun) {
  // One script, in this order, because kShapefiles copies from layers and a geodatabase that the
  // documents' commands make. The checks below read its files, hence the ASSERT.
  ASSERT_TRUE(Run(CommandsIn("README.md") + CommandsIn("docs/examples.md") + kShapefiles));
  // The closed street is one that the walk-through's route takes, so the route goes round it.
  EXPECT_GT(TotalMinutesIn(Result("detour.geojson")), TotalMinutesIn(Result("route.geojson")) + 0.1);
  EXPECT_THAT(Result("directions.html"), testing::HasSubstr("Mill Road"));
  EXPECT_EQ(std::ranges::count(Result("matrix.csv"), '\n'), 1 + 5 * 30);
  EXPECT_THAT(Result("deliveries.csv"), testing::HasSubstr("Order 16"));
  // The loop drops dots and slashes from a class's name, so Errands/Routes becomes
  // ErrandsRoutes.shp. Field names there hold at most 10 characters, which cuts Total_Minutes to
  // Total_Minu.
  EXPECT_THAT(Result("renamed"), testing::HasSubstr("\"ErrandsRoutes.shp\": Total_Minutes as Total_Minu,"));
  // Copied from the shapefile, so its header shows that the short names are really in that file
  // and not just in the message.
  EXPECT_THAT(Result("routes.csv"), testing::HasSubstr("Name,StopCount,Total_Minu,TotalWait_,"));
  EXPECT_THAT(Result("renamed"), testing::HasSubstr("\"deliveries.dbf\" cannot hold a time of day, so ArriveTime, "));
}

// A user's first template is the document's own, for streets with the fields of the example's.
TEST_F(Documents, TheTemplateExampleMakesANetworkWhoseRestrictionTakesAParameter) {
  host_.Write(u"roads.xml", BlocksIn("docs/templates.md", "xml").front());
  EXPECT_TRUE(Run("cp examples/town/streets.geojson streets.geojson\n" + CommandsIn("docs/templates.md")));
}

TEST_F(Documents, TheTurnAndTrafficExamplesRun) {
  EXPECT_TRUE(Run(CommandsIn("docs/turns.md") + CommandsIn("docs/traffic.md")));
}

TEST_F(Documents, EveryToolHasAnExample) {
  std::string commands;
  for (const char* document : {"README.md", "docs/examples.md", "docs/turns.md", "docs/traffic.md"})
    commands += CommandsIn(document);
  // Asks the toolbox for its tools, so a newly added one needs an example too. The blank after the
  // name keeps a longer name with the same beginning from counting.
  for (const ComPtr<IGPFunction2>& tool : CreateAllTools())
    EXPECT_NE(commands.find("trellion run " + ToUtf8(tool->Name()) + ' '), std::string::npos) << ToUtf8(tool->Name());
}

TEST_F(Documents, EveryLinkPointsToAFile) {
  std::vector<std::filesystem::path> documents = {kSources / "README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(kSources / "docs")) {
    if (entry.path().extension() == ".md") documents.push_back(entry.path());
  }
  // Captures the target up to a "#", blank or bracket: "](docs/turns.md#costs)" gives
  // docs/turns.md, while "](#costs)" does not match, as the capture needs a character.
  const std::regex link(R"(\]\(([^)#\s]+)[^)]*\))");
  for (const std::filesystem::path& document : documents) {
    std::string text = Contents(document);
    // Cuts out fenced code, whose brackets could pass for links. Fences at 10 and 40 remove 33
    // characters, both fences included. This comes before the search because the iterators point
    // into the text.
    for (std::size_t block; (block = text.find("```")) != std::string::npos;)
      text.erase(block, text.find("```", block + 3) + 3 - block);
    for (std::sregex_iterator found(text.begin(), text.end(), link), end; found != end; ++found) {
      const std::string target = (*found)[1];
      if (target.find("://") != std::string::npos) continue;
      // A relative link counts from the folder of the document that holds it, not from the source
      // root.
      EXPECT_TRUE(std::filesystem::exists(document.parent_path() / target)) << document << " links to " << target;
    }
  }
}

TEST_F(Documents, TheToolReferenceIsUpToDate) {
  // diff exits with a failure when the pages differ, which fails the script, and its output
  // reaches the test's message through the log.
  EXPECT_TRUE(
      Run(R"("$SOURCES/scripts/write-tool-reference" trellion tools.md; diff "$SOURCES/docs/tools.md" tools.md)"))
      << "Run scripts/write-tool-reference.";
}

TEST_F(Documents, ThePicturesAreDrawnFromRunsThatWork) {
  // diff -r also fails when a picture is in just one of the two folders.
  EXPECT_TRUE(Run(R"("$SOURCES/scripts/draw-pictures" trellion drawn
                     diff "$SOURCES/docs/demo.svg" drawn/demo.svg
                     diff -r "$SOURCES/docs/pictures" drawn/pictures)"))
      << "Run scripts/draw-pictures.";
}

}  // namespace
}  // namespace trellion
