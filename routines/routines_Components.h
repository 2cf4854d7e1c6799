// Names for components that must not collide with their owner's other components.
#pragma once

#include <string_view>

class TComponent;

// Names component baseName, or baseName followed by the first number 1, 2, 3 ... that its
// owner does not hold yet. Gives up after as many tries as there can be collisions (one more
// than the owner's component count) and lets the last naming error pass: a base name that is
// not a valid identifier raises EComponentError rather than looping.
void SetUniqueComponentName(TComponent& component, std::string_view baseName);
