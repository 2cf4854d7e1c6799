// What the install engine's tests share.
#include "tests/unit/installer/engine/EngineTestSupport.h"

#include <cstring>

#include "framework/FormLoader.h"
#include "installer/components/engine/cmp_TUninstallEXE.h"
#include "routines/routines_CommandLine.h"
#include "routines/routines_Strings.h"

namespace {
// The install object reads setup's command line when its form is loaded: in-process tests give
// it a line without switches instead of the test runner's arguments.
const TCommandLineOverride kNoSwitches("engine_test.exe");

}  // namespace

// Walks the running executable's own import table: from the DOS header to the NT headers, then to
// the import directory, whose list of descriptors ends with one whose Name is zero.
void** ImportSlot(const char* module, const char* function) {
  auto* base = reinterpret_cast<std::uint8_t*>(GetModuleHandleA(nullptr));
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    // Module names compare without regard to case, so "KERNEL32.dll" matches "kernel32.dll"; the
    // first matching module that imports the function by name wins.
    if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), module) != 0) continue;
    // OriginalFirstThunk holds the names and FirstThunk the addresses calls go through, entry for
    // entry, so both advance together and the returned pointer lies in FirstThunk.
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal carries no name to compare, so it is passed over.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  // No such module, or the function imported only by ordinal, gives null; TTempNamesFrom then
  // leaves the import alone.
  return nullptr;
}

void* SwapImport(void** slot, void* value) {
  DWORD protection = 0;
  // The slot is made writable for the one store, and its previous protection is put back
  // afterwards.
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
  void* previous = *slot;
  *slot = value;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
  return previous;
}

// A function-local static, so the list exists at first use whatever order other static objects are
// built in.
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
  // Recorded before any reaction below, so a code that frees or raises is still listed; a null
  // sender is recorded as an empty name.
  SeenMessages().push_back({Name(), Sender != nullptr ? Sender->Name() : "", Code});
  if (auto* message = dynamic_cast<TMessageParameter*>(PO)) Texts.push_back(message->Text);
  if (auto* status = dynamic_cast<TFileStatusParameter*>(PO)) {
    TotalPercents.push_back(status->TotalPercent);
  }
  if (FreeOnCode == Code && FreeTarget != nullptr) {
    // Clearing FreeTarget first means a second message with the same code frees nothing more.
    TComponent* target = std::exchange(FreeTarget, nullptr);
    target->Owner()->FreeComponent(target);
  }
  if (OnMessage) OnMessage(Code);
  // Raising comes last, after the freeing and OnMessage have both run.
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
  // The test descriptions are streamed into plain forms, which declare no classes of their own.
  RegisterPathSpecifierClasses();
  RegisterClasses<TInstall, TInstallFile, TUninstallEXE>();
  RegisterClasses<TForm, TRecordingDialog, TOrderedHelper, TInstallBDE, TTestGroup>();
}

TForm* StreamForm(TComponent& holder, const std::string& description) {
  TForm* form = NewForm<TForm>(holder);
  try {
    // On failure the half-filled form is freed before the exception goes on, so the caller never
    // receives it.
    LoadFormDescription(*form, description, "TestForm");
  } catch (...) {
    FreeForm(form);
    throw;
  }
  return form;
}

void FreeTestForm(TForm* form) { FreeForm(form); }

// Only Exception and its subclasses are caught; anything else thrown passes on to the caller.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

TBoxAnswerer::TBoxAnswerer()
    : thread_([this] {
        // Polls up to 500 times, 20 ms apart (about ten seconds), stopping early once the
        // destructor sets done_.
        for (int i = 0; i < 500 && !done_; ++i) {
          HWND box = nullptr;
          EnumWindows(
              [](HWND window, LPARAM found) -> BOOL {
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                char cls[16] = {};
                GetClassNameA(window, cls, sizeof cls);
                // Only a visible window of this process with that class counts; returning FALSE
                // stops the enumeration at the first.
                if (process == GetCurrentProcessId() && std::string(cls) == "#32770" &&
                    IsWindowVisible(window)) {
                  *reinterpret_cast<HWND*>(found) = window;
                  return FALSE;
                }
                return TRUE;
              },
              reinterpret_cast<LPARAM>(&box));
          if (box != nullptr) {
            char text[256] = {};
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            // Text is written on the watcher thread, so read it only after the destructor has
            // joined.
            Text = text;
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
            return;
          }
          Sleep(20);
        }
      }) {}

TBoxAnswerer::~TBoxAnswerer() {
  // done_ ends the polling early; join waits for the thread before Text and the object go away.
  done_ = true;
  thread_.join();
}

TTempNamesFrom::TTempNamesFrom(const std::string& folder, UINT first) : folder_(folder) {
  CreateDirectoryA(folder.c_str(), nullptr);
  char saved[MAX_PATH] = {};
  // Whether TMP existed is kept so the destructor removes it again, rather than leaving it empty,
  // when it had not been set.
  hadTemp_ = GetEnvironmentVariableA("TMP", saved, MAX_PATH) != 0;
  savedTemp_ = saved;
  SetEnvironmentVariableA("TMP", folder.c_str());
  first_ = first;
  // Without a named import of GetTempFileNameA the slot is null: only TMP changes, and Hooked()
  // reports false.
  slot_ = ImportSlot("kernel32.dll", "GetTempFileNameA");
  if (slot_ != nullptr) {
    // original_ and first_ are static because Numbered is reached through a plain function pointer
    // and has no object.
    original_ =
        reinterpret_cast<TGetTempFileName>(SwapImport(slot_, reinterpret_cast<void*>(&Numbered)));
  }
}

TTempNamesFrom::~TTempNamesFrom() {
  // The import is put back first, then TMP is restored or removed.
  if (slot_ != nullptr) SwapImport(slot_, reinterpret_cast<void*>(original_));
  SetEnvironmentVariableA("TMP", hadTemp_ ? savedTemp_.c_str() : nullptr);
}

std::string TTempNamesFrom::Path(UINT n, const std::string& extension) const {
  char name[MAX_PATH] = {};
  // Calls the system function directly, so with a nonzero n it only forms a name and creates no
  // file; a zero result gives "".
  const auto nameOf = original_ != nullptr ? original_ : &GetTempFileNameA;
  if (nameOf(folder_.c_str(), "bat", n, name) == 0) return "";
  return ChangeFileExt(name, extension);
}

// Given a number, the system only names it; asked for a new one, it takes the first number from
// first_ on whose ".tmp" it can create.
UINT WINAPI TTempNamesFrom::Numbered(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR name) {
  // A nonzero number only asks for a name, so the call goes straight to the system.
  if (unique != 0) return original_(folder, prefix, unique, name);
  UINT n = first_;
  // n wraps from 0xFFFF to 1 (0xFFFF % 0xFFFF + 1), never 0; at most 0xFFFF numbers are tried
  // before giving up with 0.
  for (UINT tried = 0; tried < 0xFFFF; ++tried, n = n % 0xFFFF + 1) {
    if (original_(folder, prefix, n, name) == 0) return 0;
    // CREATE_NEW fails on an existing file, so the first free number claims its file: with first_
    // 5 and 5's file taken, 6 is returned.
    HANDLE file =
        CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return n;
    }
    // Any error other than an existing file ends the search with 0, the system's failure value.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  return 0;
}
