// What the install engine's tests share.
#include "tests/unit/installer/engine/EngineTestSupport.h"

#include "framework/FormLoader.h"
#include "routines/routines_CommandLine.h"

namespace {
// The install object reads setup's command line when its form is loaded: in-process tests give
// it a line without switches instead of the test runner's arguments.
const TCommandLineOverride kNoSwitches("engine_test.exe");
}  // namespace

std::vector<TSeenMessage>& SeenMessages() {
  static std::vector<TSeenMessage> seen;
  return seen;
}

IMPLEMENT_CLASS(TRecordingDialog)
IMPLEMENT_CLASS(TOrderedHelper)
IMPLEMENT_CLASS(TInstallBDE)
IMPLEMENT_CLASS(TTestGroup)

void TRecordingDialog::DescribeClass(TClassBuilder<TRecordingDialog>& c) {
  c.Property("Container", &TRecordingDialog::Container, &TRecordingDialog::SetContainer);
  c.Property("Order", &TRecordingDialog::Order, &TRecordingDialog::SetOrder);
}

void TRecordingDialog::DialogMessage(TInstallContainer* Sender, std::int32_t Code, TObject* PO) {
  SeenMessages().push_back({Name(), Sender != nullptr ? Sender->Name() : "", Code});
  if (auto* message = dynamic_cast<TMessageParameter*>(PO)) Texts.push_back(message->Text);
  if (auto* status = dynamic_cast<TFileStatusParameter*>(PO)) {
    TotalPercents.push_back(status->TotalPercent);
  }
  if (FreeOnCode == Code && FreeTarget != nullptr) {
    TComponent* target = std::exchange(FreeTarget, nullptr);
    target->Owner()->FreeComponent(target);
  }
  if (RaiseOn == Code) throw Exception("receiver refused " + std::to_string(Code));
}

void TOrderedHelper::DescribeClass(TClassBuilder<TOrderedHelper>& c) {
  c.Property("Container", &TOrderedHelper::Container, &TOrderedHelper::SetContainer);
  c.Property("Order", &TOrderedHelper::Order, &TOrderedHelper::SetOrder);
}

void TTestGroup::DescribeClass(TClassBuilder<TTestGroup>& c) {
  c.Property("Container", &TTestGroup::Container, &TTestGroup::SetContainer);
  c.Property("Order", &TTestGroup::Order, &TTestGroup::SetOrder);
  c.Property("DestDir", &TTestGroup::DestDir, &TTestGroup::SetDestDir);
  c.Property("DestDirType", &TTestGroup::DestDirType, &TTestGroup::SetDestDirType);
  c.Property("GroupName", &TTestGroup::GroupName, &TTestGroup::GroupName);
  c.Property("ArchiveFile", &TTestGroup::ArchiveFile, &TTestGroup::SetArchiveFile);
  c.Property("ArchiveFileType", &TTestGroup::ArchiveFileType, &TTestGroup::SetArchiveFileType);
}

void RegisterEngineTestClasses() {
  RegisterInstallEngineClasses();
  RegisterClasses<TForm, TRecordingDialog, TOrderedHelper, TInstallBDE, TTestGroup>();
}

TForm* StreamForm(TComponent& holder, const std::string& description) {
  TForm* form = NewForm<TForm>(holder);
  try {
    LoadFormDescription(*form, description, "TestForm");
  } catch (...) {
    FreeForm(form);
    throw;
  }
  return form;
}

void FreeTestForm(TForm* form) { FreeForm(form); }

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(nothing raised)";
}
