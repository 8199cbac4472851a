#pragma once

#include "apps/velmarq-design/options.h"

namespace velmarq::design_cli {

// Runs the command: checks the options, designs one design, a sweep or a site list onto standard
// output, draws the picture when asked, and reports faults on standard error. Returns the exit
// status.
int Run(const Options& options);

}  // namespace velmarq::design_cli
