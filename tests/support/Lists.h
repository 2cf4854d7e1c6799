// The lines of a string list, and the items of list and combo boxes as their windows
// hold them, as vectors to compare in one expectation.
#pragma once

#include <string>
#include <vector>

#include "framework/Strings.h"

#ifdef _WIN32
#include <windows.h>
#endif

std::vector<std::string> LinesOf(const TStrings& list);

#ifdef _WIN32
// The items of a list box / combo box window, read through its messages.
std::vector<std::string> ListBoxItems(HWND listBox);
std::vector<std::string> ComboItems(HWND comboBox);
#endif
