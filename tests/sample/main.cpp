/*
 * Starts the host and adds the sample tool before running the command.
 */
#include "cli/command.h"
#include "host/host.h"
#include "tests/sample/sample_tool.h"

int main(int argc, char** argv) {
  trellion::StartHost();
  trellion::RegisterSampleTool();
  return trellion::cli::RunCommand(argc, argv);
}
