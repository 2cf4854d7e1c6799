// Unique component names among an owner's components.
#include "routines/routines_Components.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Component.h"

namespace {

// An owner holding components of the given names, plus one unnamed newcomer.
struct Owner {
  // Members are initialised before the body runs, so root already exists when the children are
  // created under it. The newcomer is created last and has no name.
  explicit Owner(const std::vector<std::string>& names) {
    for (const std::string& name : names) TComponent::Create<TComponent>(*root)->SetName(name);
    newcomer = TComponent::Create<TComponent>(*root);
  }
  std::unique_ptr<TComponent> root = std::make_unique<TComponent>(nullptr);
  TComponent* newcomer = nullptr;
};

}  // namespace

// The base name is tried bare first, then with 1, 2 and so on, and the first free one is taken,
// gaps included. Names clash regardless of case, and a taken numbered name alone does not block
// the bare base.
TEST(RoutinesComponents, TakesTheFirstFreeName) {
  const struct {
    const char* what;
    std::vector<std::string> taken;
    const char* expected;
  } cases[] = {
      {"nothing taken", {}, "MainTranslator"},
      {"other names only", {"Install1", "MainTranslatorX"}, "MainTranslator"},
      {"base and 1 taken", {"MainTranslator", "MainTranslator1"}, "MainTranslator2"},
      {"taken in another case", {"MAINTRANSLATOR", "maintranslator1"}, "MainTranslator2"},
      {"a gap is used", {"MainTranslator", "MainTranslator2"}, "MainTranslator1"},
      {"only a numbered one taken", {"MainTranslator1"}, "MainTranslator"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Owner owner(c.taken);
    SetUniqueComponentName(*owner.newcomer, "MainTranslator");
    EXPECT_EQ(owner.newcomer->Name(), c.expected);
    // Finding the newcomer through the owner by the chosen name shows that the name is registered
    // there, not just stored.
    EXPECT_EQ(owner.root->FindComponent(c.expected), owner.newcomer);
  }
}

// T and T1 to T199 are taken, 200 names in all, so the search must go on to T200.
TEST(RoutinesComponents, FindsAFreeNameAmongMany) {
  std::vector<std::string> taken{"T"};
  for (int n = 1; n < 200; ++n) taken.push_back("T" + std::to_string(n));
  Owner owner(taken);
  SetUniqueComponentName(*owner.newcomer, "T");
  EXPECT_EQ(owner.newcomer->Name(), "T200");
}

// A component already named after the base does not clash with itself, so it keeps the bare name.
TEST(RoutinesComponents, KeepsItsOwnNameWhenItIsTheBase) {
  Owner owner({"MainTranslator1"});
  owner.newcomer->SetName("MainTranslator");
  SetUniqueComponentName(*owner.newcomer, "MainTranslator");
  EXPECT_EQ(owner.newcomer->Name(), "MainTranslator");
}

// Without an owner there is nothing to clash with, so the bare base is used.
TEST(RoutinesComponents, WithoutOwnerTheBaseIsTaken) {
  TComponent loose(nullptr);
  SetUniqueComponentName(loose, "MainTranslator");
  EXPECT_EQ(loose.Name(), "MainTranslator");
}

// A name that can never be accepted must end the search with the naming error, not loop.
TEST(RoutinesComponents, InvalidBaseNameRaisesInsteadOfLooping) {
  // These bases start with a digit or hold a space or a hyphen. Every numbered variant is invalid
  // too, so the naming error is raised and the newcomer stays unnamed.
  for (const char* base : {"1Translator", "Main Translator", "Main-"}) {
    SCOPED_TRACE(base);
    Owner owner({"A", "B", "C"});
    EXPECT_THROW(SetUniqueComponentName(*owner.newcomer, base), EComponentError);
    EXPECT_EQ(owner.newcomer->Name(), "");
  }
  TComponent loose(nullptr);
  EXPECT_THROW(SetUniqueComponentName(loose, "9"), EComponentError);
}
