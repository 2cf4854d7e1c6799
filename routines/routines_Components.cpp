// Names for components that must not collide with their owner's other components.
#include "routines/routines_Components.h"

#include <string>

#include "framework/Component.h"

void SetUniqueComponentName(TComponent& component, std::string_view baseName) {
  // Each refused name but the last is held by a distinct other component of the owner, so a
  // valid base name is placed within this many tries; beyond them the name itself is at fault.
  const TComponent* owner = component.Owner();
  const long long tries = (owner != nullptr ? owner->ComponentCount() : 0) + 1;
  for (long long n = 0;; ++n) {
    std::string name(baseName);
    if (n > 0) name += std::to_string(n);
    try {
      component.SetName(name);
      return;
    } catch (...) {
      if (n + 1 >= tries) throw;
    }
  }
}
