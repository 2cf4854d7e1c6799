// The form classes of the program whose form test this is (written by
// add_form_stream_test in cmake/ from the program's form files).
#pragma once

#include <vector>

#include "framework/Component.h"

std::vector<const TClassInfo*> ProgramFormClasses();
