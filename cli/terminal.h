#pragma once

#include "platform/cancel.h"

namespace trellion::cli {

/// A line of the result, on standard output.
void PrintLine(StringView line);

/// A line on standard error, in the place of the progress bar if one is showing. A message is one line, so each control
/// character in it, such as the line break of a path that it names, is written as \x0A is.
void PrintNotice(StringView line);

/// A bar on standard error; null when that is no terminal.
ComPtr<IStepProgressor> MakeProgressBar();

}  // namespace trellion::cli
