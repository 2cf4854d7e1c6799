// The build of an install into its archives and the self-extracting program, the trailer
// checks, the remote file list both ways and the floppy transfer, in-process on an install
// object streamed from a small form.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "framework/FileStream.h"
#include "installer/components/cmp_TNetInstallLocation.h"
#include "installer/components/engine/cmp_TInstallBuild.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
// Bytes that do not compress.
std::string Bytes(std::size_t count, int seed) {
  std::string s(count, '\0');
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed);
  for (char& c : s) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state >> 24);
  }
  return s;
}
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// A file that takes no more than capacity bytes: a floppy that fills up.
class TSmallDisk : public TStream {
 public:
  TSmallDisk(const std::string& path, std::uint16_t mode, std::int64_t capacity)
      : file_(path, mode), capacity_(capacity) {}
  std::int32_t Read(void* buffer, std::int32_t count) override { return file_.Read(buffer, count); }
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    const std::int64_t room = std::max<std::int64_t>(capacity_ - file_.Position(), 0);
    return file_.Write(buffer, static_cast<std::int32_t>(std::min<std::int64_t>(count, room)));
  }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    return file_.Seek(offset, origin);
  }
  void SetSize(std::int64_t size) override { file_.SetSize(size); }

 private:
  TFileStream file_;
  std::int64_t capacity_;
};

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
std::int64_t SizeOf(const std::string& path) {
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
    WriteAll(source_ + "\\pic.bin", Bytes(20000, 3));
    for (TCustomInstallFile* file : {readme_, picture_}) file->SetIncludeFromDir(source_);
    program_ = source_ + "\\setupprog.exe";
    WriteAll(program_, Bytes(3000, 5));
    WriteAll(source_ + "\\helper.dll", Bytes(700, 6));
    loader_ = Bytes(100, 9);
    WriteAll(build_ + "\\setup.exe", loader_);
    settings_.PresetupFiles = {source_ + "\\helper.dll"};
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

TEST_F(Build, StandAloneBuildMakesTheSelfExtractingProgram) {
  const TCustomPathSpecifier* type = install_->ArchiveFileType();
  BuildInstall(*install_, program_, build_, true, "Kestrel", settings_);
  const std::string exe = build_ + "\\setup.exe";
  const std::string setup1 = build_ + "\\setup.1";
  const std::string files1 = build_ + "\\files.1";
  EXPECT_EQ(Entries(setup1), (std::vector<std::string>{"setupprog.exe", "helper.dll"}));
  EXPECT_EQ(Entries(files1), (std::vector<std::string>{"readme.txt", "pic.bin"}));
  EXPECT_FALSE(FileExists(build_ + "\\filelist.lst"));
  const std::int64_t s1 = SizeOf(setup1), f1 = SizeOf(files1);
  ASSERT_EQ(SizeOf(exe), 100 + s1 + f1 + 136);
  const TSelfExtractorTrailer trailer = ReadSelfExtractorTrailer(exe);
  EXPECT_EQ(trailer.SetupFirst, 100);
  EXPECT_EQ(trailer.SetupLast, 100 + s1 - 1);
  EXPECT_EQ(trailer.FilesFirst, 100 + s1);
  EXPECT_EQ(trailer.FilesLast, 100 + s1 + f1 - 1);
  EXPECT_EQ(trailer.Title.Text(), "Kestrel Screen Saver");
  EXPECT_EQ(trailer.Tag.Text(), "SELFEXTRACTING");
  const std::string whole = ReadAll(exe);
  EXPECT_EQ(whole.substr(0, 100), loader_);
  EXPECT_EQ(whole.substr(100, s1), ReadAll(setup1));
  EXPECT_EQ(whole.substr(100 + s1, f1), ReadAll(files1));
  // The install's own archive settings are back; the files carry the build flag.
  EXPECT_EQ(install_->ArchiveFileType(), type);
  EXPECT_EQ(install_->ArchiveFile(), "");
  EXPECT_EQ(readme_->Compressed, 2);

  // A second build onto the extended program replaces what the first appended.
  BuildInstall(*install_, program_, build_, true, "Kestrel", settings_);
  EXPECT_EQ(SizeOf(exe), 100 + s1 + f1 + 136);
  EXPECT_EQ(ReadAll(exe).substr(0, 100), loader_);

  // The install reads its files from inside the program.
  install_->SetArchiveFileType(nullptr);
  install_->SetArchiveFile(exe);
  ApplyTrailerOffset(*install_);
  EXPECT_EQ(SharedArchive->Offset, trailer.FilesFirst);
  const std::string out = folder_.File("out");
  CreateDirectoryA(out.c_str(), nullptr);
  SharedArchive->SetCompressedFile(exe);
  SharedArchive->ExtractDirectory = out;
  TStringList wanted;
  wanted.Add(source_ + "\\pic.bin");
  SharedArchive->SetFilesToProcess(wanted);
  SharedArchive->Extract();
  EXPECT_EQ(ReadAll(out + "\\pic.bin"), Bytes(20000, 3));
  SharedArchive->Offset = 0;
}

TEST_F(Build, RefusalsAndAFailedAppend) {
  // Without the loading program there is nothing to append to.
  settings_.UseLoadingProgram = false;
  EXPECT_EQ(MessageOf([&] { BuildInstall(*install_, program_, build_, true, "K", settings_); }),
            "Cannot build a stand alone executable if the UseLoadingProgram property of the "
            "TInstall is set to False");
  // ... but the program is copied for a build that is not stand-alone.
  const std::string copyFolder = folder_.File("copy\\deep");
  BuildInstall(*install_, program_, copyFolder, false, "K", settings_);
  EXPECT_EQ(ReadAll(copyFolder + "\\setupprog.exe"), Bytes(3000, 5));
  settings_.UseLoadingProgram = true;
  EXPECT_EQ(MessageOf([&] { PackLoader(build_, "  ", {}); }),
            "Cannot create setup file. Executable is blank");
  EXPECT_EQ(MessageOf([&] { PackLoader(build_, source_ + "\\none.exe", {}); }),
            "TInstall: Cannot find the executable file " + source_ + "\\none.exe");

  // "files.1" held by someone else: the loading program is cut back to its own bytes.
  BuildInstall(*install_, program_, build_, false, "K", settings_);
  const std::string files1 = build_ + "\\files.1";
  HANDLE held = CreateFileA(files1.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string exe = build_ + "\\setup.exe";
  EXPECT_EQ(MessageOf([&] { AppendSelfExtractor(exe, build_ + "\\setup.1", files1, "K"); }),
            "Cannot create the self-extracting exe because " + files1 +
                " could not be loaded onto " + exe);
  CloseHandle(held);
  EXPECT_EQ(ReadAll(exe), loader_);
}

TEST_F(Build, BuildFolderFromBuildInf) {
  EXPECT_EQ(MessageOf([&] { ReadBuildFolder(source_); }),
            "Need to have a BUILD.INF file in this directory with the first line specifying the "
            "build directory");
  WriteAll(source_ + "\\BUILD.INF", "");
  EXPECT_EQ(MessageOf([&] { ReadBuildFolder(source_); }),
            "Must be 1 line in BUILD.INF. This line should specify the build directory");
  WriteAll(source_ + "\\BUILD.INF", " C:\\out folder \r\nignored\r\n");
  EXPECT_EQ(ReadBuildFolder(source_ + "\\"), " C:\\out folder ");
}

// Trailers that do not describe archives inside their file are refused before any seek.
TEST_F(Build, UnusableTrailersAreRefused) {
  const std::string path = folder_.File("bad.exe");
  auto withTrailer = [&](std::int32_t sf, std::int32_t sl, std::int32_t ff, std::int32_t fl,
                         std::size_t front) {
    TSelfExtractorTrailer t = TSelfExtractorTrailer::ForSaver("K");
    t.SetupFirst = sf;
    t.SetupLast = sl;
    t.FilesFirst = ff;
    t.FilesLast = fl;
    const TTrailerBytes bytes = WriteTrailer(t);
    WriteAll(path, Bytes(front, 1) + std::string(bytes.begin(), bytes.end()));
  };
  const std::string message =
      "Could not read the extraction info from the archive file " + path +
      " when trying to find the correct offset into the self extracting file";
  WriteAll(path, Bytes(135, 2));
  EXPECT_EQ(MessageOf([&] { ReadSelfExtractorTrailer(path); }), message);
  const struct {
    std::int32_t sf, sl, ff, fl;
  } cases[] = {{0, 10, 0, 0},  {10, 5, 0, 0},    {10, 300, 0, 0},
               {-5, 10, 0, 0}, {10, 20, 30, 25}, {10, 20, 30, 200}};
  for (const auto& c : cases) {
    withTrailer(c.sf, c.sl, c.ff, c.fl, 200);
    EXPECT_EQ(MessageOf([&] { ReadSelfExtractorTrailer(path); }), message) << c.sf << " " << c.ff;
  }
  withTrailer(10, 20, 21, 199, 200);
  EXPECT_EQ(ReadSelfExtractorTrailer(path).FilesLast, 199);
  EXPECT_EQ(MessageOf([&] { ReadSelfExtractorTrailer(folder_.File("none.exe")); }),
            "Could not read the extraction info from the archive file " + folder_.File("none.exe") +
                " when trying to find the correct offset into the self extracting file");
}

TEST_F(Build, WebBuildWritesTheRemoteFileList) {
  MakeForm("DistributeType = dtWeb");
  auto* location = TComponent::Create<TMemoryLocation>(*form_);
  location->LoginInformation()->Hostname = "files.example";
  install_->SetNetLocation(location);
  picture_->Include = false;  // excluded files are built all the same
  BuildInstall(*install_, program_, build_, false, "K", settings_);
  const std::string server = build_ + "\\files.example\\HTTP Root directory";
  const std::string list = server + "\\filelist.lst";
  ASSERT_TRUE(FileExists(list));
  const std::string bytes = ReadAll(list);
  const TRemoteFileListRead read =
      ReadRemoteFileList(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(read.Complete);
  ASSERT_EQ(read.Records.size(), 2u);
  EXPECT_EQ(read.Records[0].Name, "Readme");
  EXPECT_EQ(read.Records[0].FileSize, 15);
  EXPECT_EQ(read.Records[1].Name, "Picture");
  EXPECT_EQ(read.Records[1].FileSize, 20000);
  EXPECT_EQ(read.Records[1].FileDate, picture_->FileDate);
  EXPECT_NE(picture_->FileDate, 0);
  // The files went into the server's archive, not into "files.1".
  EXPECT_EQ(Entries(server + "\\Install.1"), (std::vector<std::string>{"readme.txt", "pic.bin"}));

  // Only what this build compressed is listed.
  picture_->Compressed = 0;
  WriteRemoteFileListIn(build_ + "\\files.1");
  EXPECT_EQ(ReadAll(list).size(), 4u + 72u);

  // A name the record cannot carry whole is refused and the old list stays.
  const std::string before = ReadAll(list);
  readme_->SetName(std::string(40, 'N'));
  EXPECT_EQ(MessageOf([&] { WriteRemoteFileListIn(build_ + "\\files.1"); }),
            "The name " + std::string(40, 'N') +
                " has more than 39 characters and cannot be written to the remote file list");
  EXPECT_EQ(ReadAll(list), before);
}

TEST_F(Build, RemoteFileListAppliedToTheFiles) {
  auto* location = TComponent::Create<TMemoryLocation>(*form_);
  install_->SetNetLocation(location);
  std::vector<std::uint8_t> list = WriteRemoteFileList(
      {{11, 44000.25, "PICTURE", "2.0"}, {5, 1.0, "Unknown", "9"}, {7, 2.0, "Readme", "3"}});
  location->Contents.assign(list.begin(), list.end());
  ReadRemoteFileList(*install_);
  EXPECT_EQ(location->Requested, (std::vector<std::string>{"filelist.lst"}));
  EXPECT_EQ(picture_->FileSize, 11);
  EXPECT_EQ(picture_->FileDate, 44000.25);
  EXPECT_EQ(picture_->FileVersion, "2.0");
  EXPECT_EQ(readme_->FileSize, 7);
  EXPECT_FALSE(FileExists(location->LocalFiles.back()));

  // A list announcing more than it holds: the whole records before are applied.
  list[0] = 5;
  list.resize(list.size() - 10);
  location->Contents.assign(list.begin(), list.end());
  picture_->FileSize = 0;
  const std::string temporary = "Cannot read the remote list of files: ";
  const std::string message = MessageOf([&] { ReadRemoteFileList(*install_); });
  EXPECT_EQ(message, temporary + location->LocalFiles.back());
  EXPECT_EQ(picture_->FileSize, 11);
  EXPECT_FALSE(FileExists(location->LocalFiles.back()));
  location->Contents = "ab";
  const std::string shortCount = MessageOf([&] { ReadRemoteFileList(*install_); });
  EXPECT_EQ(shortCount, temporary + location->LocalFiles.back());
}

// One drive whose disks are swapped: the folder "drive" is the disk in the drive, and a
// swap moves it aside as "disk<n>" and puts the wanted disk (a new one, or one moved aside
// before) in its place.
class Floppies : public Build {
 protected:
  Floppies() {
    BuildInstall(*install_, program_, build_, true, "Kestrel", settings_);
    exe_ = build_ + "\\setup.exe";
    drive_ = folder_.File("drive");
    CreateDirectoryA(drive_.c_str(), nullptr);
    saved_ = SharedArchive;
    SharedArchive = &archive_;
  }
  ~Floppies() override { SharedArchive = saved_; }

  std::string Disk(int number) const { return folder_.File("disk" + std::to_string(number)); }
  // Puts disk wanted into the drive; a disk never seen before holds a stale "files.1" and a
  // file of its owner's.
  void Swap(int wanted) {
    ASSERT_TRUE(MoveFileA(drive_.c_str(), Disk(inDrive_).c_str()));
    if (DirectoryExists(Disk(wanted))) {
      ASSERT_TRUE(MoveFileA(Disk(wanted).c_str(), drive_.c_str()));
    } else {
      CreateDirectoryA(drive_.c_str(), nullptr);
      WriteAll(drive_ + "\\files.1", "stale");
      WriteAll(drive_ + "\\owner.txt", "keep");
    }
    inDrive_ = wanted;
  }

  TFloppyArchive archive_{12000};
  TTmbrCompress* saved_;
  std::string exe_, drive_;
  int inDrive_ = 1;
  std::vector<int> asked_;
};

TEST_F(Floppies, TheSpannedSetAndTheLoaderGoOntoTheDisks) {
  std::vector<std::string> statuses;
  CopyToFloppies(*install_, exe_, drive_, [&](std::int32_t disk) {
    asked_.push_back(disk);
    Swap(disk);
    return true;
  });
  EXPECT_EQ(asked_, (std::vector<int>{2, 1}));
  EXPECT_EQ(ReadAll(drive_ + "\\setup.exe"), loader_);
  const TSelfExtractorTrailer trailer = ReadSelfExtractorTrailer(exe_);
  EXPECT_EQ(ReadAll(drive_ + "\\setup.1"), ReadAll(build_ + "\\setup.1"));
  EXPECT_EQ(FilesIn(Disk(2)), (std::vector<std::string>{"files.2", "owner.txt"}));
  // The set reads back, disk 2 from where it was put aside.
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
  EXPECT_EQ(ReadAll(out + "\\pic.bin"), Bytes(20000, 3));
  EXPECT_NE(trailer.FilesFirst, 0);
}

TEST_F(Floppies, CancelKeepsWhatIsOnTheDisks) {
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
  // Disk 2 is still in the drive with its whole file and its owner's; disk 1 is untouched.
  EXPECT_EQ(FilesIn(drive_), (std::vector<std::string>{"files.2", "owner.txt"}));
  EXPECT_EQ(FilesIn(Disk(1)), (std::vector<std::string>{"files.1", "setup.1", "setup.exe"}));
  EXPECT_TRUE(SharedArchive->Abort);
  EXPECT_FALSE(static_cast<bool>(SharedArchive->OnNewDisk));
}

TEST_F(Floppies, OnlyFromTheSelfExtractingProgram) {
  EXPECT_EQ(
      MessageOf([&] { CopyToFloppies(*install_, "", drive_, [](std::int32_t) { return true; }); }),
      "Sorry... You can only transfer this installation to floppies through the "
      "self-extracting file. Usage example: setup.exe *TODISK");
  EXPECT_TRUE(FilesIn(drive_).empty());
}

}  // namespace
