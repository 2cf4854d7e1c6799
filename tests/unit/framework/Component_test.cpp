// Tests of class information, ownership, names, notifications and the class registry.
#include "framework/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Properties.h"

namespace {

// Shared log that TLogged writes to; LogFixture points it at its own vector in SetUp and nulls it
// in TearDown, so TLogged objects made in plain TESTs log nothing.
std::vector<std::string>* g_log = nullptr;

// Logs its destruction and every notification it gets.
class TLogged : public TComponent {
  DECLARE_CLASS(TLogged, TComponent)
  using TComponent::TComponent;
  ~TLogged() override {
    // Name() is read as the object is destroyed, so an unnamed component logs just "free ".
    if (g_log) g_log->push_back("free " + Name());
  }
  // Logs entries such as "Owner -C" (receiver, + or -, sender); the sender's name is read when the
  // call arrives, so a component inserted before it was named shows up as "Owner +".
  void Notification(TComponent* component, TOperation operation) override {
    if (g_log && component != nullptr) {
      g_log->push_back(Name() + (operation == opInsert ? " +" : " -") + component->Name());
    }
    // Forwards to the base so its own handling of the notification still runs after logging.
    TComponent::Notification(component, operation);
  }
};
IMPLEMENT_CLASS(TLogged)

// Holds a published reference and a private one that it clears through FreeNotification.
class TLinked : public TComponent {
  DECLARE_CLASS(TLinked, TComponent)
  using TComponent::TComponent;
  TComponent* Peer() const { return peer_; }
  void SetPeer(TComponent* peer) { peer_ = peer; }
  // Stores the pointer and asks the other component for a free notification, which works even when
  // the two have different owners.
  void Watch(TComponent* other) {
    watched = other;
    other->FreeNotification(this);
  }
  void Notification(TComponent* component, TOperation operation) override {
    // Clears the private pointer once the watched component is removed, so a later read never sees
    // a freed object.
    if (operation == opRemove && component == watched) watched = nullptr;
    TComponent::Notification(component, operation);
  }
  // Publishing Peer lets the base notification handling find and null it when the peer is freed,
  // as RemovalClearsPublishedReferences checks; watched is not published, so the override above
  // clears it.
  static void DescribeClass(TClassBuilder<TLinked>& c) {
    c.Property("Peer", &TLinked::Peer, &TLinked::SetPeer);
  }
  TComponent* watched = nullptr;

 private:
  TComponent* peer_ = nullptr;
};
IMPLEMENT_CLASS(TLinked)

class TAbstractThing : public TComponent {
  DECLARE_CLASS(TAbstractThing, TComponent)
  using TComponent::TComponent;
  // The pure virtual makes the class abstract: its CanCreate is false and CreateInstance throws
  // EComponentError.
  virtual void Run() = 0;
};
IMPLEMENT_CLASS(TAbstractThing)

class LogFixture : public testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  void TearDown() override { g_log = nullptr; }
  std::vector<std::string> log;
};

using ComponentTest = LogFixture;
using V = std::vector<std::string>;

// Creates a TLogged owned by owner and names it afterwards; the owner keeps ownership and the raw
// pointer stays valid until the owner frees it. Because insertion happens before SetName, insert
// notifications carry an empty name.
TLogged* Named(TComponent& owner, const char* name) {
  TLogged* c = TComponent::Create<TLogged>(owner);
  c->SetName(name);
  return c;
}

TEST(ClassInfoTest, DescribesTheClassChain) {
  TLinked linked(nullptr);
  EXPECT_EQ(linked.ClassName(), "TLinked");
  EXPECT_TRUE(linked.InheritsFrom<TComponent>());
  EXPECT_TRUE(linked.InheritsFrom<TPersistent>());
  EXPECT_TRUE(linked.InheritsFrom<TObject>());
  EXPECT_FALSE(linked.InheritsFrom<TLogged>());
  const TClassInfo& info = TLinked::StaticClassInfo();
  ASSERT_NE(info.Parent(), nullptr);
  EXPECT_EQ(info.Parent()->Name(), "TComponent");
  EXPECT_EQ(info.Parent()->Parent()->Name(), "TPersistent");
  EXPECT_EQ(info.Parent()->Parent()->Parent()->Name(), "TObject");
  EXPECT_EQ(info.Parent()->Parent()->Parent()->Parent(), nullptr);
  // A concrete registered class can be created from its class info, while the abstract class and
  // TPersistent cannot.
  EXPECT_TRUE(info.CanCreate());
  EXPECT_FALSE(TAbstractThing::StaticClassInfo().CanCreate());
  EXPECT_FALSE(TPersistent::StaticClassInfo().CanCreate());
  TComponent owner(nullptr);
  EXPECT_THROW(TAbstractThing::StaticClassInfo().CreateInstance(owner), EComponentError);
  // The new instance is inserted into owner, which frees it at the end of the test.
  TComponent* made = info.CreateInstance(owner);
  EXPECT_EQ(made->ClassName(), "TLinked");
  EXPECT_EQ(made->Owner(), &owner);
  EXPECT_EQ(owner.Components(0), made);
}

TEST(ClassInfoTest, DefaultAssignNamesBothClasses) {
  TPersistent a;
  TLinked b(nullptr);
  try {
    // The default Assign throws EConvertError; the message names the source class first, then the
    // target.
    a.Assign(b);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TLinked to a TPersistent");
  }
}

// Frees its components while it is still whole, as forms and controls do.
class TLoggedOwner : public TLogged {
 public:
  using TLogged::TLogged;
  // Freeing the components in the derived destructor keeps TLogged's Notification override
  // reachable; once the base destructors run, virtual calls no longer reach it and the "Owner -"
  // entries would be missing.
  ~TLoggedOwner() override { DestroyComponents(); }
};

TEST_F(ComponentTest, OwnerFreesItsComponentsLastFirst) {
  {
    TLoggedOwner owner(nullptr);
    owner.SetName("Owner");
    Named(owner, "A");
    TLogged* b = Named(owner, "B");
    Named(*b, "B1");
    Named(owner, "C");
    EXPECT_EQ(owner.ComponentCount(), 3);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_EQ(b->Owner(), &owner);
    // Clears the insert notifications so that only what happens on destruction is compared.
    log.clear();
  }
  // Each component leaves and the rest of the family hears of it, newest first.
  // (A component's own destructor body runs before its components go: B before B1.)
  EXPECT_EQ(log, (V{"Owner -C", "A -C", "B -C", "B1 -C", "free C", "Owner -B", "A -B", "free B",
                    "free B1", "Owner -A", "free A", "free Owner"}));
}

TEST_F(ComponentTest, InsertAndRemoveTellTheFamily) {
  TLogged owner(nullptr);
  owner.SetName("Owner");
  Named(owner, "A");
  Named(owner, "B");
  // A is inserted, then B; A hears of B's arrival too, giving the third entry.
  EXPECT_EQ(log, (V{"Owner +", "Owner +", "A +"}));  // inserted before they had names
  log.clear();
  // Lookup ignores case: "a" finds the component named A.
  TComponent* a = owner.FindComponent("a");
  // RemoveComponent hands ownership to the caller and clears the component's owner.
  std::unique_ptr<TComponent> taken = owner.RemoveComponent(a);
  ASSERT_EQ(taken.get(), a);
  EXPECT_EQ(taken->Owner(), nullptr);
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(log, (V{"Owner -A", "B -A"}));
  EXPECT_EQ(owner.RemoveComponent(a), nullptr);  // not owned any more
  log.clear();
  // Reinsertion appends at the end, so A now sits at index 1 after B.
  owner.InsertComponent(std::move(taken));
  EXPECT_EQ(owner.Components(1), a);
  EXPECT_EQ(log, (V{"Owner +A", "B +A"}));
  log.clear();
  // FreeComponent notifies the owner and its other components first, then deletes.
  owner.FreeComponent(a);
  EXPECT_EQ(log, (V{"Owner -A", "B -A", "free A"}));
  EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(ComponentNameTest, NamesAreIdentifiersUniqueInTheOwner) {
  TComponent owner(nullptr);
  TComponent* first = TComponent::Create<TComponent>(owner);
  first->SetName("Button1");
  TComponent* second = TComponent::Create<TComponent>(owner);
  struct Case {
    const char* name;
    // Each case starts from the name "Before", so a refused name must leave that name in place.
    const char* error;  // null: accepted
  } cases[] = {
      {"Label1", nullptr},
      {"_private", nullptr},
      {"x", nullptr},
      {"", nullptr},
      {"1abc", "'1abc' is not a valid component name"},
      {"has space", "'has space' is not a valid component name"},
      {"dash-name", "'dash-name' is not a valid component name"},
      {"dotted.name", "'dotted.name' is not a valid component name"},
      {"BUTTON1", "A component named BUTTON1 already exists"},
      {"button1", "A component named button1 already exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    second->SetName("Before");
    if (c.error == nullptr) {
      EXPECT_NO_THROW(second->SetName(c.name));
      EXPECT_EQ(second->Name(), c.name);
    } else {
      try {
        second->SetName(c.name);
        ADD_FAILURE() << "no exception";
      } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), c.error);
      }
      EXPECT_EQ(second->Name(), "Before");
    }
  }
  // The only clash would be with itself, so changing just the case of its own name is allowed.
  EXPECT_NO_THROW(first->SetName("BUTTON1"));  // its own name in other letters
  EXPECT_EQ(owner.FindComponent("button1"), first);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  EXPECT_EQ(owner.FindComponent("Nobody"), nullptr);
}

TEST(ComponentOwnershipTest, RefusesDuplicatesCyclesAndBadIndexes) {
  TComponent owner(nullptr);
  TComponent::Create<TComponent>(owner)->SetName("Same");
  // "same" differs from the owned "Same" only in case, which still counts as a clash, so insertion
  // throws and the count stays at 1.
  auto loose = std::make_unique<TComponent>(nullptr);
  loose->SetName("same");
  EXPECT_THROW(owner.InsertComponent(std::move(loose)), EComponentError);
  EXPECT_EQ(owner.ComponentCount(), 1);

  TComponent* child = TComponent::Create<TComponent>(owner);
  std::unique_ptr<TComponent> taken = owner.RemoveComponent(child);
  TComponent* raw = taken.get();
  TComponent::Create<TComponent>(*raw);
  // Inserting raw into its own child would make raw its own ancestor, so InsertComponent refuses
  // the cycle.
  EXPECT_THROW(raw->Components(0)->InsertComponent(std::move(taken)), EComponentError);

  try {
    // With two components, index 4 is out of range; the message carries the index.
    owner.Components(4);
    FAIL() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (4)");
  }
  EXPECT_THROW(owner.Components(-1), EListError);
}

TEST(ComponentStateTest, DestroyingAndDesigningReachOwnedComponents) {
  TComponent owner(nullptr);
  TComponent* child = TComponent::Create<TComponent>(owner);
  // SetDesigning reaches components that are already owned and, as late shows, those created
  // afterwards; clearing it reaches them too.
  owner.SetDesigning(true);
  EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
  TComponent* late = TComponent::Create<TComponent>(owner);
  EXPECT_TRUE(late->ComponentState().Contains(csDesigning));
  owner.SetDesigning(false);
  EXPECT_FALSE(child->ComponentState().Contains(csDesigning));
  EXPECT_FALSE(owner.ComponentState().Contains(csLoading));

  struct TWatcher : TComponent {
    using TComponent::TComponent;
    // Records whether csDestroying is already set when the owned component's destructor runs.
    ~TWatcher() override { *seen = ComponentState().Contains(csDestroying); }
    bool* seen = nullptr;
  };
  bool seen = false;
  {
    TComponent parent(nullptr);
    TComponent::Create<TWatcher>(parent)->seen = &seen;
  }
  EXPECT_TRUE(seen);
}

TEST_F(ComponentTest, FreeNotificationReachesAcrossOwners) {
  TComponent formA(nullptr);
  auto formB = std::make_unique<TComponent>(nullptr);
  TLinked* linked = TComponent::Create<TLinked>(formA);
  TLogged* target = Named(*formB, "Target");
  linked->Watch(target);
  // Freeing formB frees Target across owners, and its free notification nulls linked->watched.
  formB.reset();
  EXPECT_EQ(linked->watched, nullptr);

  // The other way round: a watcher that goes first is forgotten by its target, so
  // the target's end tells nobody (ASan sees any use of the freed watcher).
  auto formC = std::make_unique<TComponent>(nullptr);
  TLogged* other = Named(*formC, "Other");
  linked->Watch(other);
  linked->SetName("Linked");
  log.clear();
  // Freeing linked tells Other of its removal, so Other drops linked from its list; the later free
  // of Other then notifies nobody.
  formA.FreeComponent(linked);
  EXPECT_EQ(log, (V{"Other -Linked"}));  // the link works both ways
  log.clear();
  formC.reset();
  EXPECT_EQ(log, (V{"free Other"}));
}

TEST(ComponentNotificationTest, RemovalClearsPublishedReferences) {
  TComponent form(nullptr);
  TLinked* linked = TComponent::Create<TLinked>(form);
  TComponent* peer = TComponent::Create<TComponent>(form);
  linked->SetPeer(peer);
  // Freeing the peer through the form reaches linked, which nulls its published Peer.
  form.FreeComponent(peer);
  EXPECT_EQ(linked->Peer(), nullptr);
}

TEST(ClassRegistryTest, FindsRegisteredClassesIgnoringCase) {
  RegisterClasses<TLogged, TLinked>();
  // Registering a class that is already registered is ignored.
  RegisterClasses<TLogged>();  // again: nothing happens
  // FindClass returns a reference and throws when the class is missing; GetClass returns null
  // instead. Both ignore case.
  EXPECT_EQ(&FindClass("tlogged"), &TLogged::StaticClassInfo());
  EXPECT_EQ(GetClass("TLINKED"), &TLinked::StaticClassInfo());
  EXPECT_EQ(GetClass("TNope"), nullptr);
  try {
    FindClass("TNope");
    FAIL() << "no exception";
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Class TNope not found");
  }
  // A different class info under a registered name is refused, even though its name matches.
  static const TClassInfo impostor("TLogged", &TComponent::StaticClassInfo(), nullptr, nullptr);
  EXPECT_THROW(RegisterClass(impostor), EComponentError);
  // Both classes are unregistered, so the registry holds neither of them after this test.
  UnRegisterClass(TLinked::StaticClassInfo());
  EXPECT_EQ(GetClass("TLinked"), nullptr);
  UnRegisterClass(TLogged::StaticClassInfo());
}

TEST(NameRulesTest, IdentifiersAndSameText) {
  EXPECT_TRUE(IsValidIdent("a1_"));
  EXPECT_FALSE(IsValidIdent(""));
  EXPECT_FALSE(IsValidIdent("9"));
  // Bytes above 127 are refused even where a code page would read them as letters.
  EXPECT_FALSE(IsValidIdent("\xE9t\xE9"));  // 8-bit letters are not identifiers
  EXPECT_TRUE(SameText("Form1", "FORM1"));
  EXPECT_FALSE(SameText("Form1", "Form"));
  // In ASCII, '[' and '{' are 32 apart, as 'A' and 'a' are, so a fold that ignored that bit
  // everywhere would wrongly match them.
  EXPECT_FALSE(SameText("[", "{"));  // only letters fold
}

}  // namespace
