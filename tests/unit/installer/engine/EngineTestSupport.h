// What the install engine's tests share: helper classes of each registered type that record
// what reaches them, forms streamed from small descriptions, and a folder of the test's own.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/Forms.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/components/engine/cmp_TInstallContainer.h"
#include "installer/components/engine/cmp_TInstallPaths.h"

// One dialog message as a receiver saw it: the receiver's and the sender's names and the code.
struct TSeenMessage {
  std::string receiver;
  std::string sender;
  std::int32_t code;
  bool operator==(const TSeenMessage&) const = default;
};
// Every message any TRecordingDialog received, in order.
std::vector<TSeenMessage>& SeenMessages();

// A dialog helper (registered type 9000) that records the messages it gets; with RaiseOn set
// it raises for that code, with FreeOnCode it frees the component FreeTarget first.
class TRecordingDialog : public TInstallObject {
  DECLARE_CLASS(TRecordingDialog, TInstallObject)
  static void DescribeClass(TClassBuilder<TRecordingDialog>& c);
  using TInstallObject::TInstallObject;

  std::int32_t RegisteredType() override { return 9000; }
  void DialogMessage(TInstallContainer* Sender, std::int32_t Code, TObject* PO) override;

  std::int32_t RaiseOn = 0;
  std::int32_t FreeOnCode = 0;
  TComponent* FreeTarget = nullptr;
  // The parameter objects' texts, for the status messages, and the total percentages of the
  // progress messages.
  std::vector<std::string> Texts;
  std::vector<std::int32_t> TotalPercents;
};

// A helper of registered type 2000 without a file, for the ordering rules.
class TOrderedHelper : public TInstallObject {
  DECLARE_CLASS(TOrderedHelper, TInstallObject)
  static void DescribeClass(TClassBuilder<TOrderedHelper>& c);
  using TInstallObject::TInstallObject;
  std::int32_t RegisteredType() override { return 2000; }
};

// Its class name puts it first whatever its type and order.
class TInstallBDE : public TOrderedHelper {
  DECLARE_CLASS(TInstallBDE, TOrderedHelper)
  using TOrderedHelper::TOrderedHelper;
};

// A published file group below the install object.
class TTestGroup : public TFileContainer {
  DECLARE_CLASS(TTestGroup, TFileContainer)
  static void DescribeClass(TClassBuilder<TTestGroup>& c);
  using TFileContainer::TFileContainer;
};

void RegisterEngineTestClasses();

// A form owned by the fixture's holder, filled from a description ("object F: TForm ... end").
TForm* StreamForm(TComponent& holder, const std::string& description);
// Frees a form in both steps.
void FreeTestForm(TForm* form);

// The message an action raises ("(nothing raised)" when it raises none).
std::string MessageOf(const std::function<void()>& action);
