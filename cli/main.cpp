/*
 * Hands the arguments to RunCommand and returns its exit status.
 */
#include "cli/command.h"

int main(int argc, char** argv) { return trellion::cli::RunCommand(argc, argv); }
