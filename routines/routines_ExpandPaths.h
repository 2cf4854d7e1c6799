// The standard shell folders, from the values Explorer keeps in the registry.
// Each returns a folder path without trailing "\"; when the value is missing a default is made.
#pragma once

#include <string>

// The current user's Start menu ("Start Menu"); default the Windows directory + "Startmen".
// Raises EAPIRoutines when the Windows directory cannot be retrieved, value present or not.
std::string GetStartMenuDir();
// The Programs menu ("Programs"); default GetStartMenuDir + "Programs". Raises as above.
std::string GetProgramMenuDir();
// The desktop ("Desktop"); default the Windows directory + "Desktop". Raises as above.
std::string GetDesktopDir();
// The Startup folder ("Startup"); default the Windows directory + "Startup". Raises as above.
std::string GetStartupDir();

// The machine's Program Files ("ProgramFilesDir"); default the current directory's drive +
// "Program Files". Raises EAPIRoutines when the current directory cannot be retrieved.
std::string GetProgramFilesDir();
// The machine's Common Files ("CommonFilesDir"); default the current directory's drive +
// "Program Files\Common Files". Raises as GetProgramFilesDir.
std::string GetCommonFilesDir();
