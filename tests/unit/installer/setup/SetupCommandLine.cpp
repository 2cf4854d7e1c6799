// The command line setup's window reads while a test streams it: the test runner's own
// arguments are no setup switches. A source folder, as the loading program passes one.
#include "routines/routines_CommandLine.h"

namespace {

const TCommandLineOverride setupCommandLine("setup.exe -sC:\\setup-test-source");

}  // namespace
