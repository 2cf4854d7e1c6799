// The lines of a string list as a vector, for comparing in one expectation.
#pragma once

#include <string>
#include <vector>

#include "framework/Strings.h"

std::vector<std::string> LinesOf(const TStrings& list);
