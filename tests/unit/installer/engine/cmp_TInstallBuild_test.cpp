// The build of an install into its archives and the self-extracting program, the trailer
// checks, the remote file list both ways and the floppy transfer onto a folder, in-process on
// an install object streamed from a small form.
#include <map>

#include "tests/support/QueuedAction.h"
#include "tests/support/TimeZone.h"
#include "tests/unit/installer/engine/BuildTestSupport.h"

namespace {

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

  // Started from the self-extracting program, the install reads "files.1" inside it.
  install_->SetArchiveFileType(nullptr);
  install_->SetArchiveFile(exe);
  ApplyTrailerOffset(*install_);
  EXPECT_EQ(SharedArchive->Offset, trailer.FilesFirst);
  const std::string out = folder_.File("installed");
  for (TCustomInstallFile* file : {readme_, picture_}) {
    file->SetDestDirType(nullptr);
    file->SetDestDir(out);
    file->SetState(ifsInstall);
  }
  EXPECT_EQ(ReadAll(out + "\\readme.txt"), "read me first\r\n");
  EXPECT_EQ(ReadAll(out + "\\pic.bin"), NoiseBytes(20000, 3));
  SharedArchive->Offset = 0;
}

// Where an install file is read from, set up on a freshly made form.
enum class TSource { InstallArchive, LeftOutInstallArchive, OwnArchive, Net };
const char* const kSourceNames[] = {"install archive", "install archive, left out", "own archive",
                                    "net"};

void ReadFrom(TCustomInstallFile& file, TSource source) {
  file.SetNet(source == TSource::Net);
  file.Include = source != TSource::LeftOutInstallArchive;
  if (source != TSource::OwnArchive) return;
  // Beside the self-extracting program, where the build writes it.
  file.SetArchiveFileType(StandardPathSpecifiers->FindByClass<TpsInstallSource>());
  file.SetArchiveFile("\\" + file.Name() + ".1");
}

// A traditional install with net files whose local files each name an archive of their own:
// its build writes no "files.1", and started from its self-extracting program it installs, since
// no file is read from the install's own archive.
TEST_F(Build, AMixedInstallWhoseLocalFilesHaveArchivesOfTheirOwnNeedsNoFilesArchive) {
  MakeNetForm("dtTraditionalNet");
  ReadFrom(*readme_, TSource::OwnArchive);
  ReadFrom(*picture_, TSource::Net);
  BuildInstall(*install_, program_, build_, true, "K", settings_);
  EXPECT_FALSE(FileExists(build_ + "\\files.1"));
  EXPECT_EQ(Entries(build_ + "\\Readme.1"), std::vector<std::string>{"readme.txt"});
  EXPECT_EQ(Entries(build_ + "\\files.example\\HTTP Root directory\\Install.1"),
            std::vector<std::string>{"pic.bin"});

  // The user's folder: the self-extracting program and the archive beside it.
  const std::string user = folder_.File("user");
  CreateDirectoryA(user.c_str(), nullptr);
  for (const char* name : {"setup.exe", "Readme.1"}) {
    ASSERT_TRUE(CopyFileA((build_ + "\\" + name).c_str(), (user + "\\" + name).c_str(), FALSE));
  }
  ASSERT_FALSE(ReadSelfExtractorTrailer(user + "\\setup.exe").HasFilesArchive());
  install_->SourceDir = user;
  install_->SetArchiveFileType(nullptr);
  install_->SetArchiveFile(user + "\\setup.exe");
  EXPECT_EQ(MessageOf([&] { ApplyTrailerOffset(*install_); }), "(nothing raised)");
  const std::string out = folder_.File("installed");
  readme_->SetDestDirType(nullptr);
  readme_->SetDestDir(out);
  readme_->SetState(ifsInstall);
  EXPECT_EQ(ReadAll(out + "\\readme.txt"), "read me first\r\n");
}

// Started from a self-extracting program without "files.1", an install is refused with the
// trailer's message exactly when one of its files is read from the install's own archive: a
// local file that names no archive of its own, left out of the install or not (the size, date
// and version of every file are read before the install), directly below the install object or
// in a group of its, in any install but a web one.
TEST_F(Build, AProgramWithoutFilesArchiveIsRefusedWhenAFileReadsTheInstallsArchive) {
  const std::string exe = folder_.File("nofiles.exe");
  PackLoader(build_, program_, {});
  WriteAll(exe, loader_);
  AppendSelfExtractor(exe, build_ + "\\setup.1", build_ + "\\files.1", "K");
  ASSERT_FALSE(ReadSelfExtractorTrailer(exe).HasFilesArchive());
  const std::string refusal = "Could not read the extraction info from the archive file " + exe +
                              " when trying to find the correct offset into the self extracting "
                              "file";
  using enum TSource;
  const struct {
    const char* type;
    TSource readme, picture;
    bool refused;
    bool pictureInGroup = false;
  } cases[] = {
      {"dtTraditionalNet", OwnArchive, Net, false},
      {"dtTraditionalNet", OwnArchive, OwnArchive, false},
      {"dtTraditionalNet", InstallArchive, Net, true},
      {"dtTraditionalNet", LeftOutInstallArchive, Net, true},
      {"dtTraditionalNet", InstallArchive, InstallArchive, true},
      {"dtTraditional", OwnArchive, OwnArchive, false},
      {"dtTraditional", OwnArchive, Net, true},  // Net means nothing to a traditional install
      {"dtTraditional", LeftOutInstallArchive, OwnArchive, true},
      {"dtWeb", InstallArchive, InstallArchive, false},
      {"dtTraditionalNet", OwnArchive, InstallArchive, true, true},
      {"dtTraditionalNet", OwnArchive, Net, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + ": " + kSourceNames[static_cast<int>(c.readme)] + "; " +
                 kSourceNames[static_cast<int>(c.picture)] +
                 (c.pictureInGroup ? ", in a group" : ""));
    MakeForm(std::string("DistributeType = ") + c.type);
    if (c.pictureInGroup) {
      auto* group = TComponent::Create<TTestGroup>(*form_);
      group->SetContainer(install_);
      picture_->SetContainer(group);
    }
    ReadFrom(*readme_, c.readme);
    ReadFrom(*picture_, c.picture);
    install_->SetArchiveFileType(nullptr);
    install_->SetArchiveFile(exe);
    SharedArchive->Offset = 7;
    EXPECT_EQ(MessageOf([&] { ApplyTrailerOffset(*install_); }),
              c.refused ? refusal : "(nothing raised)");
    // A refused trailer gives the archive no offset.
    EXPECT_EQ(SharedArchive->Offset, c.refused ? 7 : 0);
  }
  SharedArchive->Offset = 0;
}

// A source file that another program holds open for writing is read and built all the same.
TEST_F(Build, AFileOpenForWritingElsewhereIsBuilt) {
  const std::string path = source_ + "\\pic.bin";
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(MessageOf([&] { BuildInstall(*install_, program_, build_, false, "K", settings_); }),
            "(nothing raised)");
  CloseHandle(held);
  EXPECT_EQ(picture_->FileSize, 20000);
  EXPECT_EQ(Entries(build_ + "\\files.1"), (std::vector<std::string>{"readme.txt", "pic.bin"}));
}

// A self-extracting program without "files.1" goes onto disk 1 alone: the loading program and
// "setup.1", and no disk is asked for.
TEST_F(Build, AProgramWithoutFilesArchiveGoesOntoOneDisk) {
  MakeNetForm("dtTraditionalNet");
  ReadFrom(*readme_, TSource::OwnArchive);
  ReadFrom(*picture_, TSource::Net);
  BuildInstall(*install_, program_, build_, true, "K", settings_);
  const std::string exe = build_ + "\\setup.exe";
  ASSERT_FALSE(ReadSelfExtractorTrailer(exe).HasFilesArchive());
  const std::string drive = folder_.File("drive");
  CreateDirectoryA(drive.c_str(), nullptr);
  std::vector<int> asked;
  EXPECT_EQ(MessageOf([&] {
              CopyToFloppies(*install_, exe, drive, [&](std::int32_t disk) {
                asked.push_back(disk);
                return true;
              });
            }),
            "(nothing raised)");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(e2e::ListDirectory(drive), (std::vector<std::string>{"setup.1", "setup.exe"}));
  EXPECT_EQ(ReadAll(drive + "\\setup.exe"), loader_);
  EXPECT_EQ(ReadAll(drive + "\\setup.1"), ReadAll(build_ + "\\setup.1"));
}

TEST_F(Build, SettingsComeFromTheInstallObject) {
  install_->AddPresetupFile(source_ + "\\helper.dll", false);
  const TBuildSettings settings = BuildSettingsOf(*install_);
  EXPECT_EQ(settings.UseLoadingProgram, install_->UseLoadingProgram());
  EXPECT_EQ(settings.PresetupFiles, (std::vector<std::string>{source_ + "\\helper.dll"}));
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
  EXPECT_EQ(ReadAll(copyFolder + "\\setupprog.exe"), NoiseBytes(3000, 5));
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
  // No line, or a first line with no folder on it: a folder of "" would be the current one.
  for (const char* text : {"", "\r\nC:\\later", " \t \r\n"}) {
    SCOPED_TRACE(text);
    WriteAll(source_ + "\\BUILD.INF", text);
    EXPECT_EQ(MessageOf([&] { ReadBuildFolder(source_); }),
              "Must be 1 line in BUILD.INF. This line should specify the build directory");
  }
  WriteAll(source_ + "\\BUILD.INF", " C:\\out folder \r\nignored\r\n");
  EXPECT_EQ(ReadBuildFolder(source_ + "\\"), " C:\\out folder ");
}

// The -b start shows what stops it in the program's message box, then ends the program.
TEST_F(Build, TheBuildStartShowsItsFailureAndEndsTheProgram) {
  Application->ResetTerminated();
  BoxUser user({{Application->Title(),
                 "Need to have a BUILD.INF file in this directory with the first line specifying "
                 "the build directory",
                 "OK", nullptr}});
  BuildFromBuildInf(*install_, program_, settings_);
  user.Join();
  EXPECT_EQ(user.Failure(), "");
  EXPECT_EQ(user.Answered(), 1);
  EXPECT_TRUE(Application->Terminated());
  Application->ResetTerminated();
  EXPECT_FALSE(FileExists(build_ + "\\setup.1"));
}

TEST_F(Build, TheBuildStartReadsBuildInfAndEndsTheProgram) {
  WriteAll(source_ + "\\BUILD.INF", build_ + "\r\n");
  BuildFromBuildInf(*install_, program_, settings_);
  EXPECT_TRUE(Application->Terminated());
  Application->ResetTerminated();
  const TSelfExtractorTrailer trailer = ReadSelfExtractorTrailer(build_ + "\\setup.exe");
  EXPECT_EQ(trailer.Title.Text(), "SaverName Screen Saver");
  EXPECT_EQ(trailer.SetupFirst, 100);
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
    WriteAll(path, NoiseBytes(front, 1) + std::string(bytes.begin(), bytes.end()));
  };
  const std::string message =
      "Could not read the extraction info from the archive file " + path +
      " when trying to find the correct offset into the self extracting file";
  WriteAll(path, NoiseBytes(135, 2));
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
  MakeNetForm("dtWeb");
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

// The dates of the remote list are the files' local modification times as day counts (from
// 30 December 1899), as the archive stores them. Each file's time is set as a UTC instant and
// the local day count worked out from the zone's offset, so a UTC time taken as local (or
// converted twice) shows wherever the offset is not zero.
TEST_F(Build, WebBuildListsTheFilesLocalModificationDates) {
  MakeNetForm("dtWeb");
  const auto ticks = [](const SYSTEMTIME& time) {
    FILETIME t{};
    EXPECT_TRUE(SystemTimeToFileTime(&time, &t));
    return static_cast<double>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 |
                               t.dwLowDateTime);
  };
  const double origin = ticks({1899, 12, 6, 30, 0, 0, 0, 0});  // Saturday 30.12.1899 0:00
  const int offsetMinutes = RunOffsetMinutes();
  const struct {
    std::string path;
    SYSTEMTIME utc;
  } files[] = {
      {source_ + "\\readme.txt", {2021, 3, 4, 4, 5, 6, 8, 0}},   // Thursday 4.3.2021 5:06:08
      {source_ + "\\pic.bin", {2019, 12, 2, 31, 22, 40, 2, 0}},  // Tuesday 31.12.2019 22:40:02
  };
  std::vector<double> expected;
  for (const auto& f : files) {
    FILETIME utc{};
    ASSERT_TRUE(SystemTimeToFileTime(&f.utc, &utc));
    HANDLE file = CreateFileA(f.path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << f.path;
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &utc));
    CloseHandle(file);
    expected.push_back((ticks(f.utc) - origin) / (86400 * 1e7) + offsetMinutes / (24.0 * 60));
  }
  EXPECT_NEAR(expected[0], 44259.2126 + offsetMinutes / (24.0 * 60), 0.0001);

  BuildInstall(*install_, program_, build_, false, "K", settings_);
  const std::string bytes = ReadAll(build_ + "\\files.example\\HTTP Root directory\\filelist.lst");
  const TRemoteFileListRead read =
      ReadRemoteFileList(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(read.Complete);
  ASSERT_EQ(read.Records.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(files[i].path);
    EXPECT_NEAR(read.Records[i].FileDate, expected[i], 0.001 / 86400)
        << "offset " << offsetMinutes << " minutes";
  }
}

// The versions of the remote list are the files' own version texts; a file without a version
// resource has none.
TEST_F(Build, WebBuildListsTheFilesVersions) {
  MakeNetForm("dtWeb");
  ASSERT_TRUE(CopyFileA(FIXTURE_VERSION12100, (source_ + "\\pic.bin").c_str(), FALSE));
  BuildInstall(*install_, program_, build_, false, "K", settings_);
  const std::string bytes = ReadAll(build_ + "\\files.example\\HTTP Root directory\\filelist.lst");
  const TRemoteFileListRead read =
      ReadRemoteFileList(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ASSERT_EQ(read.Records.size(), 2u);
  EXPECT_EQ(read.Records[0].Version, "");
  EXPECT_EQ(read.Records[1].Name, "Picture");
  EXPECT_EQ(read.Records[1].Version, "1.2.10.0");
  EXPECT_EQ(read.Records[1].FileSize, SizeOf(FIXTURE_VERSION12100));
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
  // A negative count is no list: refused, not taken for an empty one.
  list = WriteRemoteFileList({{13, 3.0, "Picture", "4"}});
  byte_fields::Put32(list.data(), 0, -1);
  location->Contents.assign(list.begin(), list.end());
  const std::string negative = MessageOf([&] { ReadRemoteFileList(*install_); });
  EXPECT_EQ(negative, temporary + location->LocalFiles.back());
  EXPECT_EQ(picture_->FileSize, 11);
}

// The system hands a number out again once its ".tmp" is gone. Another program that asks for a
// temporary file while the list is downloading is given the number the list's name came from:
// its file must survive the list's download and clean-up, and the list is still read.
TEST_F(Build, TheRemoteFileListNeverWritesOverATemporaryFileOfAnotherProgram) {
  constexpr UINT kNext = 0x3A5;
  const TTempNamesFrom names(folder_.File("temp"), kNext);
  ASSERT_TRUE(names.Hooked());
  class TRacedLocation : public TMemoryLocation {
   public:
    using TMemoryLocation::TMemoryLocation;
    std::string OtherFile;
    // Another program asks the system for a temporary file while the list is downloading.
    void Download(const std::string& remoteName, const std::string& localFile) override {
      char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
      GetTempPathA(MAX_PATH, folder);
      if (GetTempFileNameA(folder, "bat", 0, name) != 0) {
        OtherFile = name;
        WriteAll(OtherFile, "another program's");
      }
      TMemoryLocation::Download(remoteName, localFile);
    }
  };
  auto* location = TComponent::Create<TRacedLocation>(*form_);
  install_->SetNetLocation(location);
  const std::vector<std::uint8_t> list = WriteRemoteFileList({{11, 44000.25, "Picture", "2.0"}});
  location->Contents.assign(list.begin(), list.end());
  ReadRemoteFileList(*install_);
  ASSERT_TRUE(SameText(location->OtherFile, names.Path(kNext, ".tmp"))) << location->OtherFile;
  EXPECT_EQ(ReadAll(location->OtherFile), "another program's");
  EXPECT_EQ(picture_->FileSize, 11);
  EXPECT_FALSE(FileExists(location->LocalFiles.back()));
}

TEST_F(Floppies, TheSpannedSetAndTheLoaderGoOntoTheDisks) { ExpectSpannedSetOnTheDisks(); }

TEST_F(Floppies, CancelKeepsWhatIsOnTheDisks) { ExpectCancelKeepsTheDisks(); }

// A transfer started on its own again on the same archive, after one that a Cancel at the
// prompt for disk 1 ended (disk 1 put back) and then after a whole one: the earlier Cancel is
// not taken for its own, nor the set's directory for the archive's, and the whole set goes onto
// the disks again each time.
TEST_F(Floppies, ATransferStartedAgainWritesTheWholeSet) {
  ExpectCancelKeepsTheDisks();
  Swap(1);
  for (const char* after : {"a cancelled transfer", "a whole transfer"}) {
    SCOPED_TRACE(after);
    asked_.clear();
    EXPECT_EQ(MessageOf([&] { ExpectSpannedSetOnTheDisks(); }), "(nothing raised)");
  }
}

// OK at the prompt for disk 2 with disk 1 still in the drive: disk 1 keeps its part of the set
// and disk 2 is asked for again; the set then reads back.
TEST_F(Floppies, DiskOneLeftInTheDriveIsNotClearedButDiskTwoAskedForAgain) {
  CopyToFloppies(*install_, exe_, drive_, [&](std::int32_t disk) {
    asked_.push_back(disk);
    if (asked_.size() > 1) Swap(disk);
    return true;
  });
  EXPECT_EQ(asked_, (std::vector<int>{2, 2, 1}));
  EXPECT_EQ(e2e::ListDirectory(Disk(2)), (std::vector<std::string>{"files.2", "owner.txt"}));
  ExpectTheSetReadsBack();
}

// The -f start, which is to end as the user's Cancel does: in its box, with exit code 1 and
// the application told to end.
void ExpectTheTransferEndsAsACancel(TFileRelated& install, const std::string& exe,
                                    const std::string& drive, const TDiskPrompt& prompt) {
  const int exitCode = Application->ExitCode();
  Application->ResetTerminated();
  BoxUser user({{Application->Title(), "Aborted by user", "OK", nullptr}});
  TransferToFloppies(install, exe, drive, prompt);
  user.Join();
  EXPECT_EQ(user.Failure(), "");
  EXPECT_EQ(user.Answered(), 1);
  EXPECT_EQ(Application->ExitCode(), kExitFailed);
  EXPECT_TRUE(Application->Terminated());
  Application->ResetTerminated();
  Application->SetExitCode(exitCode);
}

// A disk that tells what it was written.
class TCountedDisk : public TSmallDisk {
 public:
  TCountedDisk(const std::string& path, std::uint16_t mode, std::int64_t capacity,
               std::function<void(std::int32_t)> wrote)
      : TSmallDisk(path, mode, capacity), wrote_(std::move(wrote)) {}
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    const std::int32_t written = TSmallDisk::Write(buffer, count);
    wrote_(written);
    return written;
  }

 private:
  std::function<void(std::int32_t)> wrote_;
};

// Floppies of diskSize bytes on which the user's Cancel is queued as the last of the set's
// setSize bytes is written: the status that reports that block handles it.
class TCancelAtTheLastBlock : public TTmbrCompress {
 public:
  TCancelAtTheLastBlock(std::int64_t diskSize, std::int64_t setSize)
      : TTmbrCompress(nullptr), diskSize_(diskSize), setSize_(setSize) {}
  TQueuedAction Cancel{[this] { Abort = true; }};

 protected:
  std::unique_ptr<TStream> CreateOutputFile(const std::string& path, std::uint16_t mode) override {
    return std::make_unique<TCountedDisk>(path, mode, diskSize_, [this](std::int32_t written) {
      written_ += written;
      if (written_ < setSize_ || armed_) return;
      armed_ = true;
      Cancel.Post();
    });
  }

 private:
  std::int64_t diskSize_, setSize_, written_ = 0;
  bool armed_ = false;
};

class CancelAtTheLastBlock : public Floppies {
 protected:
  // The -f start onto disks of diskSize bytes, the Cancel given in the status of the set's last
  // block: it ends as a Cancel and asks for no disk after it.
  void ExpectTheCancelEndsTheTransfer(std::int64_t diskSize) {
    TCancelAtTheLastBlock archive(diskSize, SizeOf(build_ + "\\files.1"));
    SharedArchive = &archive;
    ExpectTheTransferEndsAsACancel(*install_, exe_, drive_, [&](std::int32_t disk) {
      asked_.push_back(disk);
      Swap(disk);
      return true;
    });
    SharedArchive = &archive_;
    EXPECT_EQ(archive.Cancel.Done(), 1) << "the Cancel was never handled";
    EXPECT_TRUE(archive.Abort);
  }
};

// The set spans two disks: disk 2 is the last asked for, disk 1 is not asked for again to
// finish the set, and the unfinished "files.2" goes from disk 2; disk 1 keeps what it got.
TEST_F(CancelAtTheLastBlock, OfASpannedSetEndsTheTransferAsACancel) {
  ExpectTheCancelEndsTheTransfer(12000);
  EXPECT_EQ(asked_, (std::vector<int>{2}));
  EXPECT_EQ(e2e::ListDirectory(drive_), (std::vector<std::string>{"owner.txt"}));
  EXPECT_EQ(e2e::ListDirectory(Disk(1)),
            (std::vector<std::string>{"files.1", "setup.1", "setup.exe"}));
}

// The set fits on disk 1, which no prompt follows: the Cancel still ends the transfer, and the
// unfinished "files.1" goes.
TEST_F(CancelAtTheLastBlock, OfASetOnOneDiskEndsTheTransferAsACancel) {
  ExpectTheCancelEndsTheTransfer(1 << 20);
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(e2e::ListDirectory(drive_), (std::vector<std::string>{"setup.1", "setup.exe"}));
}

// The loading program and "setup.1" of a few blocks each, and a status window that can queue the
// user's Cancel as the "Please wait" shows or goes: a posted message is handled by the next
// message pump of the transfer. The same two also make a set without "files.1".
class CancelBeforeTheSpan : public Floppies {
 protected:
  CancelBeforeTheSpan() {
    loader_ = NoiseBytes(3 * 8192, 9);
    WriteAll(build_ + "\\setup.exe", loader_);
    WriteAll(program_, NoiseBytes(3 * 8192, 5));
    // Built on the archive the build uses, not on the floppies.
    SharedArchive = saved_;
    BuildInstall(*install_, program_, build_, true, "Kestrel", settings_);
    SharedArchive = &archive_;
    WriteAll(exeWithoutFiles_, loader_);
    AppendSelfExtractor(exeWithoutFiles_, build_ + "\\setup.1", folder_.File("none.1"), "K");
    status_ = TComponent::Create<TRecordingDialog>(*form_);
    status_->SetContainer(install_);
  }

  TQueuedAction cancel_{[this] { archive_.Abort = true; }};
  TRecordingDialog* status_;
  const std::string exeWithoutFiles_ = folder_.File("nofiles.exe");
};

// However early it comes, the Cancel ends the transfer as a Cancel: no disk is asked for, the
// file being copied goes, what was whole before it stays, and what the transfer had not yet
// come to stays as an earlier transfer left it.
TEST_F(CancelBeforeTheSpan, EndsTheTransferAndLeavesOnlyWholeFiles) {
  constexpr std::int32_t kBeforeTheStart = 0;
  using TDisk = std::map<std::string, std::string>;  // file name: bytes
  TDisk earlier;
  for (const char* name : {"files.1", "setup.1", "setup.exe"}) {
    earlier[name] = std::string("an earlier transfer's ") + name;
  }
  TDisk loaderGone = earlier;
  loaderGone.erase("setup.exe");
  TDisk bothOurs = earlier;
  bothOurs["setup.exe"] = loader_;
  bothOurs["setup.1"] = ReadAll(build_ + "\\setup.1");
  const struct {
    const char* when;
    std::int32_t queuedAt;  // the status message, or before the transfer starts
    const std::string& program;
    const TDisk& left;
  } cases[] = {
      {"handled by the first pump, before anything is copied", kBeforeTheStart, exe_, earlier},
      {"handled while the loading program is copied", dcShowStatus, exe_, loaderGone},
      {"handled as the please-wait goes, both whole", dcHideStatus, exe_, bothOurs},
      {"handled as the please-wait goes, a set without files.1", dcHideStatus, exeWithoutFiles_,
       bothOurs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    for (const std::string& name : e2e::ListDirectory(drive_)) {
      DeleteFileA((drive_ + "\\" + name).c_str());
    }
    for (const auto& [name, bytes] : earlier) WriteAll(drive_ + "\\" + name, bytes);
    asked_.clear();
    const int done = cancel_.Done();
    // Queued as the please-wait shows, the Cancel waits for the next pump: the one after the
    // loading program's first block. As it goes, the status window handles messages, as
    // setup's does.
    status_->OnMessage = [&](std::int32_t code) {
      if (code != c.queuedAt) return;
      cancel_.Post();
      if (code == dcHideStatus) Application->ProcessMessages();
    };
    if (c.queuedAt == kBeforeTheStart) cancel_.Post();
    ExpectTheTransferEndsAsACancel(*install_, c.program, drive_, [&](std::int32_t disk) {
      asked_.push_back(disk);
      Swap(disk);
      return true;
    });
    status_->OnMessage = nullptr;
    EXPECT_EQ(cancel_.Done(), done + 1);
    EXPECT_TRUE(asked_.empty()) << "a disk was asked for after the Cancel";
    std::vector<std::string> names;
    for (const auto& [name, bytes] : c.left) names.push_back(name);
    EXPECT_EQ(e2e::ListDirectory(drive_), names);
    for (const auto& [name, bytes] : c.left) {
      EXPECT_TRUE(ReadAll(drive_ + "\\" + name) == bytes) << name << " holds other bytes";
    }
  }
}

TEST_F(Floppies, OnlyFromTheSelfExtractingProgram) {
  EXPECT_EQ(
      MessageOf([&] { CopyToFloppies(*install_, "", drive_, [](std::int32_t) { return true; }); }),
      "Sorry... You can only transfer this installation to floppies through the "
      "self-extracting file. Usage example: setup.exe *TODISK");
  EXPECT_TRUE(e2e::ListDirectory(drive_).empty());
}

}  // namespace
