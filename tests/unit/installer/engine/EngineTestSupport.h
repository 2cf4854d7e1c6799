// What the install engine's tests share: helper classes of each registered type that record
// what reaches them, forms streamed from small descriptions, and a folder of the test's own.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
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
// it raises for that code, with FreeOnCode it frees the component FreeTarget first; OnMessage,
// when set, is then called with the code.
class TRecordingDialog : public TInstallObject {
  DECLARE_CLASS(TRecordingDialog, TInstallObject)
  static void DescribeClass(TClassBuilder<TRecordingDialog>& c);
  using TInstallObject::TInstallObject;

  std::int32_t RegisteredType() override { return 9000; }
  void DialogMessage(TInstallContainer* Sender, std::int32_t Code, TObject* PO) override;

  std::int32_t RaiseOn = 0;
  std::int32_t FreeOnCode = 0;
  TComponent* FreeTarget = nullptr;
  std::function<void(std::int32_t code)> OnMessage;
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

// Answers the first message box of this process with Cancel and keeps its text.
class TBoxAnswerer {
 public:
  TBoxAnswerer();
  ~TBoxAnswerer();
  TBoxAnswerer(const TBoxAnswerer&) = delete;
  TBoxAnswerer& operator=(const TBoxAnswerer&) = delete;
  std::string Text;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The program's import address of function from module; null when it imports none.
void** ImportSlot(const char* module, const char* function);
// Points the import at slot to value; returns what it pointed at.
void* SwapImport(void** slot, void* value);

// While it lives, the temporary folder is folder (made when missing) and the program's new
// temporary names are numbered from first on instead of from the system's clock: each takes the
// first number from there whose ".tmp" is free, as the system does once its clock has come
// round to that number again. The program's import of GetTempFileNameA points at a stand-in
// meanwhile.
class TTempNamesFrom {
 public:
  TTempNamesFrom(const std::string& folder, UINT first);
  ~TTempNamesFrom();
  TTempNamesFrom(const TTempNamesFrom&) = delete;
  TTempNamesFrom& operator=(const TTempNamesFrom&) = delete;
  bool Hooked() const { return slot_ != nullptr; }
  // The system's temporary name of number n in the folder, with extension (".tmp", ".bat" ...).
  std::string Path(UINT n, const std::string& extension) const;

 private:
  using TGetTempFileName = UINT(WINAPI*)(LPCSTR, LPCSTR, UINT, LPSTR);
  static UINT WINAPI Numbered(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR name);

  std::string folder_;
  std::string savedTemp_;
  bool hadTemp_ = false;
  void** slot_ = nullptr;
  static inline TGetTempFileName original_ = nullptr;
  static inline UINT first_ = 1;
};
