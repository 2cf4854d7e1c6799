// Exception classes of the shared routine library.
#include "routines/exceptions_Tamberly.h"

EAIUserAbort::EAIUserAbort() : EAI("Installation aborted by the user", 0) {}
