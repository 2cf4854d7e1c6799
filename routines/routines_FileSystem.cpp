// Asking the user for a folder: the shell's folder browser with controls of our own added.
#include "routines/routines_FileSystem.h"

#include <commctrl.h>
#include <objbase.h>

#include <cctype>
#include <exception>
#include <utility>
#include <vector>

#include "framework/Dialogs.h"
#include "framework/Exception.h"
#include "framework/FileStream.h"
#include "framework/Types.h"
#include "routines/routines_Strings.h"

IMPLEMENT_CLASS(TOFDCreateButton)
IMPLEMENT_CLASS(TOFDPathEdit)
IMPLEMENT_CLASS(TOpenFolderDialog)

namespace {

// Where a window stands inside the shell window, counted from the top-left corner of the
// shell window's outer rectangle (frame and caption included).
RECT ChildRect(HWND shellWindow, HWND child) {
  RECT shell{};
  RECT rect{};
  GetWindowRect(shellWindow, &shell);
  GetWindowRect(child, &rect);
  OffsetRect(&rect, -shell.left, -shell.top);
  return rect;
}

// The file-system path of a shell item; empty for an item that is no folder on disk (the
// Desktop, My Computer, a printer).
std::string PathOfItem(LPCITEMIDLIST itemList) {
  char path[MAX_PATH + 1] = {};
  if (itemList == nullptr || !SHGetPathFromIDListA(itemList, path)) return std::string();
  return path;
}

bool StartsWithIgnoringCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (std::toupper(static_cast<unsigned char>(*text)) !=
        std::toupper(static_cast<unsigned char>(*prefix))) {
      return false;
    }
  }
  return true;
}

// The shell window's children as the browser made them: its tree and its first two push
// buttons (OK, then Cancel).
struct TShellChildren {
  HWND tree = nullptr;
  HWND ok = nullptr;
  HWND cancel = nullptr;
  int buttons = 0;
};

BOOL CALLBACK EnumDialogChildProc(HWND child, LPARAM parameter) {
  auto& found = *reinterpret_cast<TShellChildren*>(parameter);
  char className[257] = {};
  GetClassNameA(child, className, sizeof className);
  if (StartsWithIgnoringCase(className, "SYSTREE")) {
    found.tree = child;
  } else if (StartsWithIgnoringCase(className, "BUTTON")) {
    ++found.buttons;
    if (found.buttons == 1) found.ok = child;
    if (found.buttons == 2) found.cancel = child;
  }
  return TRUE;
}

std::string OrFallback(std::string text, const char* fallback) {
  return text.empty() ? std::string(fallback) : text;
}

// Where the shell window keeps the dialog whose procedure stands in front of its own.
const char kDialogProperty[] = "KestrelFolderDialog";

const char kNotAFullPath[] =
    "Cannot create the folder \"%s\". Type its full path, starting with the drive, such as "
    "C:\\Folder.";

}  // namespace

std::string NearestExistingDirectory(const std::string& path) {
  // A loop over ever shorter parents, so a long path cannot exhaust the stack.
  std::string candidate = path;
  for (;;) {
    if (candidate.find_first_not_of(" \t\r\n") == std::string::npos) return std::string();
    if (DirectoryExists(candidate)) return candidate;
    const std::size_t lastBackslash = candidate.rfind('\\');
    if (lastBackslash == std::string::npos) return std::string();
    candidate.resize(lastBackslash);
  }
}

std::string LoadLibraryString(const std::string& dllName, std::int32_t ident) {
  HMODULE library = LoadLibraryA(dllName.c_str());
  if (library == nullptr) return std::string();
  std::vector<char> buffer(4096, '\0');
  const int length = LoadStringA(library, static_cast<UINT>(ident), buffer.data(),
                                 static_cast<int>(buffer.size()));
  FreeLibrary(library);
  if (length <= 0) return std::string();
  return std::string(buffer.data());
}

bool IsFullPath(const std::string& path) {
  const auto separator = [&](std::size_t i) { return path[i] == '\\' || path[i] == '/'; };
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      separator(2)) {
    return true;
  }
  // "\\server\share": both names present.
  if (path.size() < 5 || !separator(0) || !separator(1)) return false;
  std::size_t server = 2;
  while (server < path.size() && !separator(server)) ++server;
  return server > 2 && server + 1 < path.size() && !separator(server + 1);
}

// ---- TOFDResourceStrings

std::string TOFDResourceStrings::CreateFolderCaption() {
  return OrFallback(LoadLibraryString("comdlg32.dll", 703), "Create New Folder");
}

std::string TOFDResourceStrings::CreateFolderPrompt() {
  return OrFallback(LoadLibraryString("shell32.dll", 8977), "Name of the new folder:");
}

std::string TOFDResourceStrings::BrowseTitle() {
  // Shown as it stands: a text from a system library is never used as a format.
  return OrFallback(LoadLibraryString("shell32.dll", 9248), "Choose a folder:");
}

// ---- TOFDCreateButton

TOFDCreateButton::TOFDCreateButton(TOpenFolderDialog& dialog) : TButton(nullptr), dialog_(dialog) {}

void TOFDCreateButton::Click() {
  TButton::Click();
  // This runs inside the shell's modal loop: a failure is told here and the browser stays
  // open, rather than leaving through the shell's code.
  try {
    dialog_.CreateNewFolder();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    dialog_.ShowFailure(e.what());
  }
}

// ---- TOFDPathEdit

TOFDPathEdit::TOFDPathEdit(TOpenFolderDialog& dialog) : TEdit(nullptr), dialog_(dialog) {}

bool TOFDPathEdit::KeyUp(std::uint16_t& key, TShiftState shift) {
  const bool passOn = TEdit::KeyUp(key, shift);
  dialog_.SyncPathEdit();
  return passOn;
}

// ---- TOpenFolderDialog

TOpenFolderDialog::TOpenFolderDialog(TComponent* owner) : TComponent(owner) {}

TOpenFolderDialog::~TOpenFolderDialog() {
  createButton_.reset();
  pathEdit_.reset();
}

bool TOpenFolderDialog::Execute() {
  // The shell's browser needs COM on this thread; a thread that has it keeps it as it was.
  struct TComScope {
    HRESULT result = CoInitialize(nullptr);
    ~TComScope() {
      if (SUCCEEDED(result)) CoUninitialize();
    }
  } com;
  // An earlier run's path must not become this one's answer.
  currentPath_.clear();
  // Each folder made with the button closes the shell's window; it opens again on that
  // folder, and the last opening answers.
  for (;;) {
    const bool chosen = BrowseOnce();
    if (!reopen_) return chosen;
    directory_ = currentPath_;
  }
}

bool TOpenFolderDialog::BrowseOnce() {
  reopen_ = false;
  createButton_.reset();
  pathEdit_.reset();
  shellWindow_ = nullptr;
  okHandle_ = nullptr;
  cancelHandle_ = nullptr;
  treeHandle_ = nullptr;

  const std::string title = TOFDResourceStrings::BrowseTitle();
  char displayName[MAX_PATH + 1] = {};
  BROWSEINFOA info{};
  info.hwndOwner = GetActiveWindow();
  info.pidlRoot = nullptr;
  info.pszDisplayName = displayName;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = &BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(this);
  LPITEMIDLIST itemList = SHBrowseForFolderA(&info);
  // The shell's window has gone, and our controls' windows with it.
  shellWindow_ = nullptr;
  shellWindowProc_ = nullptr;
  if (itemList == nullptr) return false;
  const std::string chosen = showPathEdit_ ? currentPath_ : PathOfItem(itemList);
  CoTaskMemFree(itemList);
  // OK is enabled on items that are no folder (the Desktop), which name none.
  if (!IsFullPath(chosen)) return false;
  if (showPathEdit_) ForceDirectories(chosen);
  directory_ = chosen;
  return true;
}

int CALLBACK TOpenFolderDialog::BrowseCallback(HWND window, UINT message, LPARAM parameter,
                                               LPARAM dialog) {
  auto& self = *reinterpret_cast<TOpenFolderDialog*>(dialog);
  self.shellWindow_ = window;
  // Nothing may leave through the shell's code.
  try {
    if (message == BFFM_INITIALIZED) {
      self.DialogInitialized();
    } else if (message == BFFM_SELCHANGED) {
      self.SelectionChanged(reinterpret_cast<LPCITEMIDLIST>(parameter));
    }
  } catch (const std::exception& e) {
    self.ShowFailure(e.what());
  }
  return 0;
}

LRESULT CALLBACK TOpenFolderDialog::ShellWindowProc(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
  auto* self = static_cast<TOpenFolderDialog*>(GetPropA(window, kDialogProperty));
  const WNDPROC shellProc = self->shellWindowProc_;
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && !self->ConfirmTypedFolder()) return 0;
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(shellProc));
    RemovePropA(window, kDialogProperty);
    self->shellWindowProc_ = nullptr;
  }
  return CallWindowProcW(shellProc, window, message, wParam, lParam);
}

void TOpenFolderDialog::WatchOk() {
  if (shellWindow_ == nullptr || shellWindowProc_ != nullptr) return;
  if (!SetPropA(shellWindow_, kDialogProperty, this)) return;
  shellWindowProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(shellWindow_, GWLP_WNDPROC));
  SetWindowLongPtrW(shellWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ShellWindowProc));
}

bool TOpenFolderDialog::ConfirmTypedFolder() {
  // Nothing that names a folder on disk (the Desktop selected): the answer is no folder, as
  // without the edit.
  if (currentPath_.empty()) return true;
  try {
    if (!IsFullPath(currentPath_)) throw EInOutError(Format(kNotAFullPath, {currentPath_}));
    ForceDirectories(currentPath_);
    return true;
  } catch (const std::exception& e) {
    ShowFailure(e.what());
    return false;
  }
}

void TOpenFolderDialog::DialogInitialized() {
  LocateControls();
  if (showCreateButton_) AddCreateButton();
  if (showPathEdit_) {
    AddPathEdit();
    WatchOk();
  }
  if (treeHandle_) {
    // The selection stays visible while the path edit has the focus.
    const LONG_PTR style = GetWindowLongPtrA(treeHandle_, GWL_STYLE);
    SetWindowLongPtrA(treeHandle_, GWL_STYLE, style | TVS_SHOWSELALWAYS);
  }
  SetSelection(directory_);
  UpdateCreateButton();
}

void TOpenFolderDialog::LocateControls() {
  if (shellWindow_ == nullptr) return;
  TShellChildren found;
  EnumChildWindows(shellWindow_, &EnumDialogChildProc, reinterpret_cast<LPARAM>(&found));
  treeHandle_ = found.tree;
  okHandle_ = found.ok;
  cancelHandle_ = found.cancel;
  if (treeHandle_) treeRect_ = ChildRect(shellWindow_, treeHandle_);
  if (okHandle_) okRect_ = ChildRect(shellWindow_, okHandle_);
  if (cancelHandle_) cancelRect_ = ChildRect(shellWindow_, cancelHandle_);
}

void TOpenFolderDialog::AddCreateButton() {
  RECT reference{20, 230, 140, 253};
  if (okHandle_ && cancelHandle_) {
    const LONG pitch = cancelRect_.left - okRect_.left;
    reference = {okRect_.left - pitch, okRect_.top - 22, okRect_.right - pitch,
                 okRect_.bottom - 22};
  }
  createButton_ = std::make_unique<TOFDCreateButton>(*this);
  createButton_->SetParentWindow(shellWindow_);
  createButton_->SetTop(reference.top);
  createButton_->SetHeight(reference.bottom - reference.top);
  createButton_->SetCaption(TOFDResourceStrings::CreateFolderCaption());
  createButton_->SetLeft(treeRect_.left);
  createButton_->SetWidth(reference.right - treeRect_.left);
  createButton_->HandleNeeded();
}

void TOpenFolderDialog::AddPathEdit() {
  ShrinkTree(60);
  RECT reference{20, 230, 140, 253};
  if (okHandle_ && treeHandle_) {
    reference = {treeRect_.left, treeRect_.bottom + 15, treeRect_.right, treeRect_.bottom + 28};
  }
  pathEdit_ = std::make_unique<TOFDPathEdit>(*this);
  pathEdit_->SetParentWindow(shellWindow_);
  pathEdit_->SetTop(reference.top);
  pathEdit_->SetLeft(reference.left);
  pathEdit_->SetWidth(reference.right - reference.left);
  // What the edit shows is what OK answers, also for a selection made before it existed.
  pathEdit_->SetText(currentPath_);
  pathEdit_->HandleNeeded();
}

void TOpenFolderDialog::ShrinkTree(std::int32_t pixels) {
  if (treeHandle_ == nullptr) return;
  treeRect_.bottom -= pixels;
  MoveWindow(treeHandle_, treeRect_.left, treeRect_.top, treeRect_.right - treeRect_.left,
             treeRect_.bottom - treeRect_.top, FALSE);
}

void TOpenFolderDialog::SelectionChanged(LPCITEMIDLIST itemList) {
  selectionArrived_ = true;
  currentPath_ = PathOfItem(itemList);
  if (pathEdit_ && !editing_) pathEdit_->SetText(currentPath_);
  UpdateCreateButton();
}

void TOpenFolderDialog::SyncPathEdit() {
  if (settingSelection_ || !pathEdit_ || shellWindow_ == nullptr) return;
  const std::string typed = pathEdit_->Text();
  {
    TFlagScope editing(editing_);
    SendMessageA(shellWindow_, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(typed.c_str()));
  }
  // The typed text wins over whatever the shell made of it.
  currentPath_ = typed;
  UpdateCreateButton();
}

void TOpenFolderDialog::SetSelection(const std::string& path) {
  if (shellWindow_ == nullptr) return;
  TFlagScope setting(settingSelection_);
  if (path.empty()) return;
  std::string nearest = NearestExistingDirectory(path);
  nearest = nearest.size() > 3 ? RemoveTrailingBackslash(nearest) : AddTrailingBackslash(nearest);
  selectionArrived_ = false;
  SendMessageA(shellWindow_, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(nearest.c_str()));
  // The shell now and then does not find a folder made a moment ago (the one it reopens on);
  // the edit then still offers it, as if typed.
  if (!selectionArrived_ && pathEdit_ && IsFullPath(nearest)) {
    currentPath_ = nearest;
    pathEdit_->SetText(nearest);
  }
}

void TOpenFolderDialog::CreateNewFolder() {
  bool proceed = true;
  if (OnBeforeCreateFolder) OnBeforeCreateFolder(createButton_.get(), proceed);
  if (!proceed) return;
  std::string folder;
  if (pathEdit_ && !DirectoryExists(pathEdit_->Text())) {
    // The typed folder, which SyncPathEdit made the current path.
    folder = currentPath_;
  } else {
    if (!IsFullPath(currentPath_)) {
      throw EInOutError(Format(kNotAFullPath, {currentPath_}));
    }
    std::string name;
    if (!InputQuery(TOFDResourceStrings::CreateFolderCaption(),
                    TOFDResourceStrings::CreateFolderPrompt(), name)) {
      return;
    }
    folder = AddTrailingBackslash(currentPath_) + name;
  }
  // A relative text would make a folder wherever the program happens to stand.
  if (!IsFullPath(folder)) throw EInOutError(Format(kNotAFullPath, {folder}));
  ForceDirectories(folder);
  currentPath_ = folder;
  reopen_ = true;
  // Cancel is always enabled, unlike OK; Execute opens the window again on the new folder.
  if (shellWindow_) PostMessageA(shellWindow_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void TOpenFolderDialog::UpdateCreateButton() {
  if (createButton_) createButton_->SetVisible(!currentPath_.empty());
}

void TOpenFolderDialog::ShowFailure(const std::string& message) {
  MessageBoxA(shellWindow_, message.c_str(), TOFDResourceStrings::CreateFolderCaption().c_str(),
              MB_OK | MB_ICONERROR);
}
