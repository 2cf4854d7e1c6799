// Asking the user for a folder: the shell's folder browser, with a create-folder button and a
// path edit of our own added to its window, so that a folder that does not exist yet can be
// named or made. Main thread only; one browser open at a time per dialog object.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/Component.h"
#include "framework/StdCtrls.h"

// The nearest folder that exists along path: path itself when it is a folder, else its
// parents, cut at each last "\" in turn ("C:\A\B" of which only "C:\A" exists gives "C:\A";
// a drive part alone that names a folder, such as "C:", is kept). Empty for a blank path or
// when nothing along it exists.
std::string NearestExistingDirectory(const std::string& path);

// String ident of library dllName's string table; empty when the library cannot be loaded or
// holds no such string.
std::string LoadLibraryString(const std::string& dllName, std::int32_t ident);

// Whether path names a folder wherever the program stands: a drive letter, ":" and "\"
// ("C:\Data"), or a network share ("\\server\share..."); "/" counts as "\". Relative and
// drive-relative texts ("Data", "\Data", "C:Data") are not.
bool IsFullPath(const std::string& path);

// The browser's texts in the language of the user's Windows, from the system's own string
// tables, with English texts of ours where the system has none.
class TOFDResourceStrings {
 public:
  // The create button's caption and the caption of the folder-name box.
  static std::string CreateFolderCaption();
  // The folder-name box's prompt.
  static std::string CreateFolderPrompt();
  // The title shown above the folder tree.
  static std::string BrowseTitle();
};

class TOpenFolderDialog;

// The create-folder button in the row of the shell window's OK and Cancel.
class TOFDCreateButton : public TButton {
  DECLARE_CLASS(TOFDCreateButton, TButton)

  explicit TOFDCreateButton(TOpenFolderDialog& dialog);
  // Creates the folder the user names; a failure is shown and the browser stays open.
  void Click() override;

 private:
  TOpenFolderDialog& dialog_;
};

// The path edit under the shell window's folder tree.
class TOFDPathEdit : public TEdit {
  DECLARE_CLASS(TOFDPathEdit, TEdit)

  explicit TOFDPathEdit(TOpenFolderDialog& dialog);

 protected:
  // After each key the typed text becomes the browser's current path.
  bool KeyUp(std::uint16_t& key, TShiftState shift) override;

 private:
  TOpenFolderDialog& dialog_;
};

// Sender is the create button; setting proceed false keeps the folder from being made.
using TBeforeCreateFolderEvent = std::function<void(TObject* sender, bool& proceed)>;

// The shell's folder browser. Set Directory (the folder selected when it opens; a folder that
// does not exist selects its nearest existing parent), call Execute, and read Directory when
// it answers true. With the path edit, the typed path is the answer and every missing folder
// of it is made when the user confirms; only full paths count: a relative path, or one that
// cannot be made, is told in a box and the browser stays open. Creating a folder with the
// button closes the browser and opens it again on the new folder.
class TOpenFolderDialog : public TComponent {
  DECLARE_CLASS(TOpenFolderDialog, TComponent)

  explicit TOpenFolderDialog(TComponent* owner);
  ~TOpenFolderDialog() override;

  // Runs the browser until the user confirms or cancels. True when a file-system folder was
  // chosen, which is then in Directory; false leaves Directory as it was. The typed folder is
  // made when OK is pressed; should it be gone and beyond making once the browser has closed
  // (another program took it away), EInOutError is raised.
  bool Execute();

  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& directory) { directory_ = directory; }
  bool ShowCreateButton() const { return showCreateButton_; }
  void SetShowCreateButton(bool show) { showCreateButton_ = show; }
  bool ShowPathEdit() const { return showPathEdit_; }
  void SetShowPathEdit(bool show) { showPathEdit_ = show; }

  TBeforeCreateFolderEvent OnBeforeCreateFolder;

 private:
  friend class TOFDCreateButton;
  friend class TOFDPathEdit;

  static int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM parameter, LPARAM dialog);
  // Stands in front of the shell window's own procedure while the path edit is there, to see
  // OK first.
  static LRESULT CALLBACK ShellWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void WatchOk();
  // On OK with the path edit: a typed folder must be a full path and is made if missing;
  // otherwise the user is told. Whether the shell may take OK.
  bool ConfirmTypedFolder();
  // One opening of the shell's window; true when a folder was confirmed.
  bool BrowseOnce();
  void DialogInitialized();
  void LocateControls();
  void AddCreateButton();
  void AddPathEdit();
  void ShrinkTree(std::int32_t pixels);
  void SelectionChanged(LPCITEMIDLIST itemList);
  void SyncPathEdit();
  void SetSelection(const std::string& path);
  void CreateNewFolder();
  // The button shows while there is a current path to create a folder in.
  void UpdateCreateButton();
  // A failure in our controls is told here, over the shell's window, which stays open.
  void ShowFailure(const std::string& message);

  std::unique_ptr<TOFDCreateButton> createButton_;
  std::string currentPath_;
  bool reopen_ = false;
  bool settingSelection_ = false;
  // Whether the shell told of a selection since SetSelection asked for one.
  bool selectionArrived_ = false;
  std::string directory_;
  std::unique_ptr<TOFDPathEdit> pathEdit_;
  bool showCreateButton_ = true;
  bool showPathEdit_ = true;
  bool editing_ = false;
  HWND shellWindow_ = nullptr;
  WNDPROC shellWindowProc_ = nullptr;
  RECT okRect_{};
  HWND okHandle_ = nullptr;
  RECT cancelRect_{};
  HWND cancelHandle_ = nullptr;
  HWND treeHandle_ = nullptr;
  RECT treeRect_{};
};
