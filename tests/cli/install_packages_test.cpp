#include <gmock/gmock.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"

namespace trellion {
namespace {

const std::filesystem::path kSources = TRELLION_SOURCE_DIR;

// A user who is not root, on a system with no sudo, is told what to do rather than left with a shell's error.
TEST(InstallPackages, WithoutRootOrSudoSaysWhatToDo) {
  const ScratchFolder folder;
  const std::filesystem::path here = ToUtf8(folder.Path());
  setenv("HERE", here.c_str(), true);
  setenv("INSTALLER", (kSources / "scripts/install-packages").c_str(), true);
  // Only the shell and the package query are on the path, and root runs the script as the user nobody, who has to
  // reach them: a private temporary folder would not let it.
  std::ofstream(here / "check") << R"sh(
      programs=$(TMPDIR=/tmp mktemp -d)
      trap 'rm -rf "$programs"' EXIT
      chmod 755 "$programs"
      ln -s "$(command -v bash)" "$(command -v dpkg-query)" "$programs"
      as_user=(); ((EUID)) || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
      "${as_user[@]}" env PATH="$programs" "$INSTALLER" no-such-package >"$HERE/said" 2>&1)sh";
  const int status = std::system(R"(bash "$HERE/check")");
  std::ostringstream said;
  said << std::ifstream(here / "said").rdbuf();

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << said.str();
  EXPECT_THAT(said.str(), testing::HasSubstr("Run it as root, or install them as root: apt-get install "));
  EXPECT_THAT(said.str(), testing::HasSubstr(" no-such-package\n"));
  EXPECT_THAT(said.str(), testing::Not(testing::HasSubstr("sudo")));
}

}  // namespace
}  // namespace trellion
