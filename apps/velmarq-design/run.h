#pragma once

#include "apps/velmarq-design/options.h"
#include "designer/output_sink.h"

namespace velmarq::design_cli {

// Runs the command: checks the options, designs one design, a sweep or a site list onto standard
// output, draws the picture when asked, and reports faults on standard error. Returns the exit
// status.
int Run(const Options& options);

// Says why the output could not be written and returns kExitUsage. A reader that has gone away
// (`| head`) wants no more and no message, as with any command-line tool.
int OutputFailed(const designer::OutputError& failure);

}  // namespace velmarq::design_cli
