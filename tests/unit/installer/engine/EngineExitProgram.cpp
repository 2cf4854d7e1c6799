// A program that ends with install trees on its forms, one pointing across to the other: the
// application frees the forms at exit, before the engine's process-wide state goes. It prints
// what its watcher saw when its form was freed and ends with 0 when nothing went wrong.
#include <cstdio>

#include "framework/Application.h"
#include "framework/FormLoader.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

namespace {

// Tells, as it goes, whether the engine's lists still existed and still listed its container.
class TExitWatcher : public TRecordingDialog {
  DECLARE_CLASS(TExitWatcher, TRecordingDialog)
  using TRecordingDialog::TRecordingDialog;
  ~TExitWatcher() override {
    const bool listsAlive =
        GlobalContainerList != nullptr && AllPathSpecifiers != nullptr && SharedArchive != nullptr;
    std::printf("%s\n", listsAlive ? "watcher freed while the engine's lists lived"
                                   : "watcher freed after the engine's lists");
    std::fflush(stdout);
  }
};

IMPLEMENT_CLASS(TExitWatcher)

}  // namespace

int main() {
  RegisterEngineTestClasses();
  RegisterClasses<TExitWatcher>();
  Application->Initialize();
  TForm* main = Application->CreateForm<TForm>();
  LoadFormDescription(*main,
                      "object Main: TForm\n"
                      "object Install: TInstall end\n"
                      "object Readme: TInstallFile Container = Install end\n"
                      "end\n",
                      "Main");
  TForm* other = Application->CreateForm<TForm>();
  LoadFormDescription(*other,
                      "object Other: TForm\n"
                      "object Group: TTestGroup end\n"
                      "object Watcher: TExitWatcher Container = Group end\n"
                      "end\n",
                      "Other");
  static_cast<TInstallObject*>(other->FindComponent("Group"))->SetContainer(GlobalInstall);
  static_cast<TInstallObject*>(main->FindComponent("Readme"))
      ->SetContainer(static_cast<TInstallContainer*>(other->FindComponent("Group")));
  return 0;
}
