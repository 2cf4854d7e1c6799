// The product name on the uninstaller's command line, and which names may be removed.
// Portable, so the rules are tested natively.
#pragma once

#include <string>
#include <string_view>

// The name that follows the program's own file name "uninstall.exe" (found in any letter case,
// first occurrence) in the raw command line, with a quote closing a quoted program path and
// then leading blanks and control characters removed. A command line that does not hold the
// program's file name is taken whole.
std::string ProductNameFromCommandLine(std::string_view commandLine);

// Whether name can name a product's uninstall record: not empty, not beginning with a blank or
// control character (read from the command line, the name starts after the blanks that follow
// the program's file name, so such a record could not be found again), and without "\" (which
// would reach another key) or a double quote. Product names are made from file names, which
// hold neither.
bool IsValidProductName(std::string_view name);

// The record's key under HKEY_LOCAL_MACHINE, from the root: the uninstall list's key + name.
std::string UninstallKeyPathOf(std::string_view name);
