// What the build tests share: files of known bytes, a floppy that fills up, a location serving
// from memory, an install object with two files, and a drive whose disks are swapped.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "framework/Application.h"
#include "framework/FileStream.h"
#include "installer/components/netlocation/cmp_TNetInstallLocation.h"
#include "installer/components/engine/cmp_TInstallBuild.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/support/NoiseBytes.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The shared archive writing its disk files onto floppies of diskSize bytes.
class TFloppyArchive : public TTmbrCompress {
 public:
  explicit TFloppyArchive(std::int64_t diskSize) : TTmbrCompress(nullptr), diskSize_(diskSize) {}

 protected:
  std::unique_ptr<TStream> CreateOutputFile(const std::string& path, std::uint16_t mode) override {
    return std::make_unique<TSmallDisk>(path, mode, diskSize_);
  }

 private:
  std::int64_t diskSize_;
};
inline std::int64_t SizeOf(const std::string& path) {
  return static_cast<std::int64_t>(ReadAll(path).size());
}

// A location that serves one file from memory, whatever is asked for.
class TMemoryLocation : public TCustomNetInstallLocation {
 public:
  using TCustomNetInstallLocation::TCustomNetInstallLocation;
  std::string Contents;
  std::vector<std::string> Requested, LocalFiles;
  void Download(const std::string& remoteName, const std::string& localFile) override {
    Requested.push_back(remoteName);
    LocalFiles.push_back(localFile);
    WriteAll(localFile, Contents);
  }
};

class Build : public testing::Test {
 protected:
  Build() { MakeForm(""); }
  ~Build() override { FreeTestForm(form_); }

  // The install object with two files, its own properties given by installProperties.
  void MakeForm(const std::string& installProperties) {
    if (form_ != nullptr) FreeTestForm(form_);
    RegisterEngineTestClasses();
    form_ =
        StreamForm(holder_,
                   "object Main: TForm\n"
                   "object Install: TInstall " +
                       installProperties +
                       " end\n"
                       "object Readme: TInstallFile Container = Install FileName = 'readme.txt'\n"
                       "  ArchiveFileType = psContainerArchiveFile end\n"
                       "object Picture: TInstallFile Container = Install FileName = 'pic.bin'\n"
                       "  ArchiveFileType = psContainerArchiveFile end\n"
                       "end\n");
    install_ = static_cast<TCustomInstall*>(form_->FindComponent("Install"));
    readme_ = static_cast<TCustomInstallFile*>(form_->FindComponent("Readme"));
    picture_ = static_cast<TCustomInstallFile*>(form_->FindComponent("Picture"));
    source_ = folder_.File("source");
    build_ = folder_.File("build");
    CreateDirectoryA(source_.c_str(), nullptr);
    CreateDirectoryA(build_.c_str(), nullptr);
    WriteAll(source_ + "\\readme.txt", "read me first\r\n");
    WriteAll(source_ + "\\pic.bin", NoiseBytes(20000, 3));
    for (TCustomInstallFile* file : {readme_, picture_}) file->SetIncludeFromDir(source_);
    program_ = source_ + "\\setupprog.exe";
    WriteAll(program_, NoiseBytes(3000, 5));
    WriteAll(source_ + "\\helper.dll", NoiseBytes(700, 6));
    loader_ = NoiseBytes(100, 9);
    WriteAll(build_ + "\\setup.exe", loader_);
    settings_.PresetupFiles = {source_ + "\\helper.dll"};
  }

  // The same install distributed as distributeType, over a net location of its own on the host
  // "files.example".
  void MakeNetForm(const std::string& distributeType) {
    MakeForm("DistributeType = " + distributeType);
    auto* location = TComponent::Create<TMemoryLocation>(*form_);
    location->LoginInformation()->Hostname = "files.example";
    install_->SetNetLocation(location);
  }

  // The remote list written as the build does, with the install's archive at archive.
  void WriteRemoteFileListIn(const std::string& archive) {
    install_->SetArchiveFileType(nullptr);
    install_->SetArchiveFile(archive);
    WriteRemoteFileList(*install_);
  }
  // The source paths of an archive's entries.
  static std::vector<std::string> Entries(const std::string& path, std::int32_t offset = 0) {
    TTmbrCompress archive(nullptr);
    archive.Offset = offset;
    archive.SetCompressedFile(path);
    archive.GetFileCount();
    std::vector<std::string> names;
    for (const TArchiveEntryHeader& h : archive.Headers().Directory().Headers) {
      names.push_back(ExtractFileName(h.SourcePath.Text()));
    }
    return names;
  }

  TComponent holder_{nullptr};
  TForm* form_ = nullptr;
  TCustomInstall* install_;
  TCustomInstallFile *readme_, *picture_;
  TempFolder folder_;
  std::string source_, build_, program_, loader_;
  TBuildSettings settings_;
};

// One drive whose disks are swapped: the files on the disk in the drive are moved aside into
// the folder "disk<n>", and those of the wanted disk (a new one, or one moved aside before)
// are moved onto it. The drive is a folder of the case's own unless a drive is given.
class Floppies : public Build {
 protected:
  explicit Floppies(const std::string& drive = "") {
    BuildInstall(*install_, program_, build_, true, "Kestrel", settings_);
    exe_ = build_ + "\\setup.exe";
    drive_ = drive.empty() ? folder_.File("drive") : drive;
    if (drive.empty()) CreateDirectoryA(drive_.c_str(), nullptr);
    saved_ = SharedArchive;
    SharedArchive = &archive_;
  }
  ~Floppies() override { SharedArchive = saved_; }

  std::string Disk(int number) const { return folder_.File("disk" + std::to_string(number)); }
  // Puts disk wanted into the drive; a disk never seen before holds a stale "files.1" and a
  // file of its owner's.
  void Swap(int wanted) {
    MoveFiles(drive_, Disk(inDrive_));
    if (DirectoryExists(Disk(wanted))) {
      MoveFiles(Disk(wanted), drive_);
    } else {
      WriteAll(drive_ + "\\files.1", "stale");
      WriteAll(drive_ + "\\owner.txt", "keep");
    }
    inDrive_ = wanted;
  }
  static void MoveFiles(const std::string& from, const std::string& to) {
    CreateDirectoryA(to.c_str(), nullptr);
    for (const std::string& name : e2e::ListDirectory(from)) {
      ASSERT_TRUE(MoveFileExA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(),
                              MOVEFILE_COPY_ALLOWED))
          << name;
    }
  }
  // The transfer asks for disk 2, then for disk 1 again to finish its directory; the set
  // reads back.
  void ExpectSpannedSetOnTheDisks() {
    CopyToFloppies(*install_, exe_, drive_, [&](std::int32_t disk) {
      asked_.push_back(disk);
      Swap(disk);
      return true;
    });
    EXPECT_EQ(asked_, (std::vector<int>{2, 1}));
    EXPECT_EQ(ReadAll(drive_ + "\\setup.exe"), loader_);
    EXPECT_EQ(ReadAll(drive_ + "\\setup.1"), ReadAll(build_ + "\\setup.1"));
    // The stale "files.1" of disk 2 went before it was written; its owner's file stayed.
    EXPECT_EQ(e2e::ListDirectory(Disk(2)), (std::vector<std::string>{"files.2", "owner.txt"}));
    ExpectTheSetReadsBack();
  }
  // The spanned set, disk 1 in the drive and disk 2 aside, reads back.
  void ExpectTheSetReadsBack() {
    TTmbrCompress reader(nullptr);
    reader.SetCompressedFile(drive_ + "\\files.1");
    reader.OnNewDisk = [&](TTmbrCompress*, std::int32_t disk, std::string& path) {
      path = Disk(disk);
    };
    ASSERT_EQ(reader.GetFileCount(), 2);
    EXPECT_TRUE(reader.Headers().Spanned);
    const std::string out = folder_.File("out");
    CreateDirectoryA(out.c_str(), nullptr);
    reader.ExtractDirectory = out;
    TStringList wanted;
    wanted.Add(source_ + "\\pic.bin");
    reader.SetFilesToProcess(wanted);
    reader.Extract();
    EXPECT_EQ(ReadAll(out + "\\pic.bin"), NoiseBytes(20000, 3));
  }
  // Cancel on the last prompt: every disk keeps what it has.
  void ExpectCancelKeepsTheDisks() {
    const std::string message = MessageOf([&] {
      CopyToFloppies(*install_, exe_, drive_, [&](std::int32_t disk) {
        asked_.push_back(disk);
        if (disk == 1) return false;
        Swap(disk);
        return true;
      });
    });
    EXPECT_EQ(message, "Aborted by user");
    EXPECT_EQ(asked_, (std::vector<int>{2, 1}));
    EXPECT_EQ(e2e::ListDirectory(drive_), (std::vector<std::string>{"files.2", "owner.txt"}));
    EXPECT_EQ(e2e::ListDirectory(Disk(1)),
              (std::vector<std::string>{"files.1", "setup.1", "setup.exe"}));
    EXPECT_TRUE(SharedArchive->Abort);
    EXPECT_FALSE(static_cast<bool>(SharedArchive->OnNewDisk));
  }

  TFloppyArchive archive_{12000};
  TTmbrCompress* saved_;
  std::string exe_, drive_;
  int inDrive_ = 1;
  std::vector<int> asked_;
};

// A user at the boxes of the -b and -f starts, on a thread of its own so that the boxes' loops run:
// each step waits for a box with that caption and text, may act, then presses a button.
struct TBoxStep {
  std::string caption, text;
  const char* button;
  std::function<void()> before;
};
class BoxUser {
 public:
  explicit BoxUser(std::vector<TBoxStep> steps) {
    thread_ = std::thread([this, steps] {
      try {
        for (const TBoxStep& step : steps) {
          HWND box = e2e::WaitForTopLevel({.caption = step.caption, .visibleOnly = true}, 10000);
          e2e::WaitForChild(box, {.className = "Static", .caption = step.text}, 2000);
          if (step.before) step.before();
          HWND button =
              e2e::WaitForChild(box, {.className = "Button", .caption = step.button}, 2000);
          PostMessageA(button, BM_CLICK, 0, 0);
          e2e::WaitUntilGone(box, 5000);
          ++answered_;
        }
      } catch (const std::exception& e) {
        failure_ = e.what();
      }
    });
  }
  ~BoxUser() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  int Answered() const { return answered_; }
  const std::string& Failure() const { return failure_; }

 private:
  std::atomic<int> answered_{0};
  std::string failure_;
  std::thread thread_;
};
