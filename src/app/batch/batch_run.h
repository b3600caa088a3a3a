// morlan-batch's run: a Session on headless windows, driven by Options.
//
// Plots are drawn on QImageSurface, so a QGuiApplication (the offscreen
// platform is enough) must exist while RunBatch runs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/batch/batch_options.h"

namespace morlan::batch {

// Opens the document, applies the options, runs the commands (the first
// one that is refused, fails or shows a message ends the run), saves and writes plots and tables as
// asked, and prints the outcome to `out` (text, or one JSON object).
// Problems of the batch itself (a plot that cannot be written) go to `err`.
ExitCode RunBatch(const Options& options, std::ostream& out, std::ostream& err);

// Parses `args` (without the program name) and runs them; usage errors and
// --help are answered here.
ExitCode BatchMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace morlan::batch
