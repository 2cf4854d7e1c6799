// The install file on real files: an archive made by the archive component, installed through
// the tree under each overwrite rule with its progress, the new-disk prompt answered Cancel,
// the property rules and the identifiers.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>

#include "framework/Application.h"
#include "framework/FileStream.h"
#include "routines/exceptions_Tamberly.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

std::string WinePath(const char* hostPath) {
  std::string path = std::string("Z:") + hostPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

const std::string kV1234 = WinePath(FIXTURE_VERSION1234);
const std::string kV12100 = WinePath(FIXTURE_VERSION12100);
constexpr double kDay = 44259.0 + (5 * 3600 + 6 * 60 + 8) / 86400.0;  // 4.3.2021 5:06:08
// Stands for a destination dated 1.6.1975, which the file system holds but a comparison by date
// cannot read: it reads dates in the two-second steps that begin in 1980.
constexpr double kBefore1980 = -1.0;

TBytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const TBytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TBytes Pattern(std::size_t size, std::uint8_t seed) {
  TBytes bytes(size);
  std::uint32_t x = seed;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

// Gives a file the modification time of days, or 1.6.1975 for kBefore1980.
bool SetModificationDays(const std::string& path, double days) {
  if (days != kBefore1980) return SetFileModificationDays(path, days);
  const SYSTEMTIME early = {1975, 6, 0, 1, 12, 0, 0, 0};
  FILETIME time;
  if (!SystemTimeToFileTime(&early, &time)) return false;
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool set = SetFileTime(file, nullptr, nullptr, &time) != 0;
  CloseHandle(file);
  return set;
}

// One source file of the archive: its name, contents and the identifier it is stored under.
struct TStored {
  std::string name;
  TBytes bytes;
  std::int32_t id;
};

class InstallFiles : public testing::Test {
 protected:
  InstallFiles() {
    RegisterEngineTestClasses();
    SeenMessages().clear();
    CreateDirectoryA(source_.c_str(), nullptr);
    CreateDirectoryA(dest_.c_str(), nullptr);
  }
  ~InstallFiles() override {
    if (form_ != nullptr) FreeTestForm(form_);
  }

  // The archive "files.1" in the source folder, made by the archive component, one entry per
  // file with its identifier.
  void MakeArchive(const std::vector<TStored>& files) {
    TTmbrCompress archive(nullptr);
    archive.SetCompressedFile(source_ + "\\files.1");
    bool first = true;
    for (const TStored& file : files) {
      const std::string path = source_ + "\\" + file.name;
      if (!file.bytes.empty()) WriteAll(path, file.bytes);
      ASSERT_TRUE(SetFileModificationDays(path, kDay));
      TStringList lines;
      lines.Add(path);
      archive.SetFilesToProcess(lines);
      archive.AddFiles(first ? lzcOverwrite : lzcOnlyAdd, file.id);
      ASSERT_FALSE(archive.Abort) << file.name;
      first = false;
    }
  }

  // A setup form: the install object, a progress recorder and one install file per entry.
  void StreamSetup(const std::vector<TStored>& files, TOverwriteType mode,
                   const std::string& extra = "") {
    std::string body =
        "object Install: TInstall end\nobject Progress: TRecordingDialog Container = Install end\n";
    int order = 0;
    for (const TStored& file : files) {
      body += "object File" + std::to_string(file.id) +
              ": TInstallFile Container = Install ArchiveFileType = psContainerArchiveFile "
              "DestDirType = psContainerDestDir FileName = '" +
              file.name + "' DestName = '" + file.name + "' IncludeFromDir = '" + source_ +
              "' OverwriteMode = " + std::string(EnumInfoOf(mode).NameOf(mode)) +
              " Order = " + std::to_string(order++) + " UniqueID = " + std::to_string(file.id) +
              " end\n";
    }
    form_ = StreamForm(holder_, "object Setup: TForm\n" + body + extra + "end\n");
    // The shared archive keeps a directory it read while its name stays: these cases make the
    // archive anew under the same name.
    SharedArchive->SetCompressedFile("");
    install_ = GlobalInstall;
    install_->SourceDir = source_;
    install_->SetDestDirType(nullptr);
    install_->SetDestDir(dest_);
    install_->OnStatus = [this](TCustomInstallFile*, std::int32_t, std::int32_t total) {
      percents_.push_back(total);
    };
  }
  TCustomInstallFile* File(std::int32_t id) {
    return dynamic_cast<TCustomInstallFile*>(form_->FindComponent("File" + std::to_string(id)));
  }
  void ExpectPercentsRiseTo100() {
    ASSERT_FALSE(percents_.empty());
    EXPECT_TRUE(std::is_sorted(percents_.begin(), percents_.end()));
    EXPECT_EQ(percents_.back(), 100);
    EXPECT_LE(*std::max_element(percents_.begin(), percents_.end()), 100);
    EXPECT_GE(*std::min_element(percents_.begin(), percents_.end()), 0);
  }

  TempFolder folder_;
  std::string source_ = folder_.File("src");
  std::string dest_ = folder_.File("dest");
  TComponent holder_{nullptr};
  TForm* form_ = nullptr;
  TCustomInstall* install_ = nullptr;
  std::vector<std::int32_t> percents_;
};

TEST_F(InstallFiles, FilesOfTheArchiveLandByteForByteWithTheArchivesDate) {
  const std::vector<TStored> files = {{"readme.txt", Pattern(5000, 1), 0},
                                      {"kestrel.scr", Pattern(300000, 2), 1},
                                      {"uninstall.exe", Pattern(70000, 3), 5}};
  MakeArchive(files);
  StreamSetup(files, owAlways);
  install_->InstallTree();
  for (const TStored& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = dest_ + "\\" + file.name;
    EXPECT_EQ(ReadAll(path), file.bytes);
    ASSERT_TRUE(FileModificationDays(path).has_value());
    EXPECT_NEAR(*FileModificationDays(path), kDay, 1e-6);
    EXPECT_EQ(File(file.id)->FileSize, static_cast<std::int32_t>(file.bytes.size()));
    EXPECT_EQ(File(file.id)->GetDestinationPath(), path);
  }
  EXPECT_FALSE(SharedArchive->Abort);
  ExpectPercentsRiseTo100();
  // The progress dialog saw the same totals, the walk's messages around them.
  auto* progress = static_cast<TRecordingDialog*>(form_->FindComponent("Progress"));
  EXPECT_EQ(progress->TotalPercents, percents_);
  EXPECT_EQ(SeenMessages().front().code, -990);
  EXPECT_EQ(SeenMessages().back().code, -989);
}

TEST_F(InstallFiles, EachOverwriteRuleDecidesWhatIsWritten) {
  const struct {
    const char* stored;       // a version fixture or plain bytes ("")
    const char* destination;  // "" nothing, "plain", "1234", "12100"
    double destinationDate;
    TOverwriteType mode;
    bool written;
  } cases[] = {
      {"", "plain", kDay - 10, owAlways, true},
      {"", "plain", kDay - 10, owNever, false},
      {"", "", 0, owNever, true},
      {"", "", 0, owVersion, false},  // no version in the archive, nothing there: kept out
      {"", "", 0, owVersionDate, true},
      {"12100", "1234", kDay + 10, owVersion, true},
      {"1234", "12100", kDay - 10, owVersion, false},
      {"", "plain", kDay, owDate, false},  // exactly the archive's date
      {"", "plain", kDay - 1, owDate, true},
      {"12100", "12100", kDay - 1, owVersionDate, true},
      {"12100", "12100", kDay, owVersionDate, false},
      // A destination date that cannot be read: the file is written.
      {"", "plain", kBefore1980, owDate, true},
      {"12100", "12100", kBefore1980, owVersionDate, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    const std::string stored = *c.stored ? std::string(c.stored) : "";
    const TBytes bytes = stored.empty() ? Pattern(3000, static_cast<std::uint8_t>(i))
                                        : ReadAll(stored == "1234" ? kV1234 : kV12100);
    const std::vector<TStored> files = {{"lib.dll", bytes, 0}};
    MakeArchive(files);
    const std::string dest = dest_ + "\\lib.dll";
    DeleteFileA(dest.c_str());
    TBytes before;
    if (std::string(c.destination) == "plain") before = Pattern(10, 99);
    if (std::string(c.destination) == "1234") before = ReadAll(kV1234);
    if (std::string(c.destination) == "12100") before = ReadAll(kV12100);
    if (*c.destination) {
      before.push_back(7);  // tells it apart from the stored bytes
      WriteAll(dest, before);
      ASSERT_TRUE(SetModificationDays(dest, c.destinationDate));
    }
    percents_.clear();
    StreamSetup(files, c.mode);
    // Left by an earlier operation under another mode, the shared archive decides nothing here.
    SharedArchive->Overwrite = owNever;
    int afterInstall = 0;
    File(0)->OnAfterInstall = [&](TCustomInstallFile*) { ++afterInstall; };
    EXPECT_EQ(MessageOf([&] { install_->InstallTree(); }), "(nothing raised)");
    if (c.written) {
      EXPECT_EQ(ReadAll(dest), bytes);
    } else if (*c.destination) {
      EXPECT_EQ(ReadAll(dest), before);
    } else {
      EXPECT_FALSE(FileExists(dest));
    }
    // A kept file still counts as done, and its after-install steps run.
    EXPECT_EQ(afterInstall, 1);
    ExpectPercentsRiseTo100();
    FreeTestForm(form_);
    form_ = nullptr;
  }
}

TEST_F(InstallFiles, ASkippedFileCountsAsDoneAndTheWalkGoesOn) {
  const std::vector<TStored> files = {{"a.bin", Pattern(100, 1), 0}, {"b.bin", Pattern(300, 2), 1}};
  MakeArchive(files);
  StreamSetup(files, owAlways);
  File(0)->OnBeforeInstall = [](TCustomInstallFile*) { Abort(); };
  install_->InstallTree();
  EXPECT_FALSE(FileExists(dest_ + "\\a.bin"));
  EXPECT_EQ(ReadAll(dest_ + "\\b.bin"), files[1].bytes);
  // The skipped 100 bytes are a quarter of the walk, with the file's own 100 %.
  ASSERT_FALSE(percents_.empty());
  EXPECT_EQ(percents_.front(), 25);
  ExpectPercentsRiseTo100();
}

TEST_F(InstallFiles, PercentagesStayWithinTheWalkWhenSizesDoNotAddUp) {
  const std::vector<TStored> files = {{"a.bin", Pattern(100, 1), 0}, {"b.bin", Pattern(300, 2), 1}};
  MakeArchive(files);
  StreamSetup(files, owAlways);
  // The second entry is not found by its identifier: its size stays unknown (0), so the bytes
  // done run past the walk's total.
  File(1)->SetUniqueID(7);
  install_->InstallTree();
  EXPECT_EQ(ReadAll(dest_ + "\\b.bin"), files[1].bytes);
  ExpectPercentsRiseTo100();
  // Two files of 100 and 300 bytes: status events of the second after the first is done.
  TFileStatusParameter status;
  TList report;
  report.Add(File(1));
  report.Add(&status);
  static_cast<TInstallContainer*>(install_)->SetCurrentInstallType(itAlways);
  install_->OnBeforeInstallObjects = [&](TInstallContainer*) {
    install_->Done = 100;
    install_->Total = 400;
    for (std::int32_t fileDone : {150, 160}) {
      status.FileDone = fileDone;
      install_->DoInformationEventControl(File(1), icInstallStatus, &report);
      percents_.push_back(status.TotalDone * 1000 + status.TotalPercent);
    }
    Abort();
  };
  percents_.clear();
  install_->InstallTree();
  EXPECT_EQ(percents_, (std::vector<std::int32_t>{62, 250062, 65, 260065}));
}

// The archive reports each 4 KiB block; the install passes on only the blocks that move a
// percentage (and the file's end), so that the dialogs are not repainted thousands of times.
TEST_F(InstallFiles, ProgressIsPassedOnOnlyWhenAPercentageMoves) {
  constexpr std::int32_t kSize = 2 * 1024 * 1024;  // 512 blocks
  const std::vector<TStored> files = {{"big.bin", Pattern(kSize, 5), 0}};
  MakeArchive(files);
  StreamSetup(files, owAlways);
  std::vector<std::pair<std::int32_t, std::int32_t>> reports;
  File(0)->OnStatus = [&](TCustomInstallFile*, std::int32_t file, std::int32_t total) {
    reports.emplace_back(file, total);
  };
  install_->InstallTree();
  EXPECT_EQ(ReadAll(dest_ + "\\big.bin"), files[0].bytes);
  ASSERT_GE(reports.size(), 2u);
  EXPECT_LE(reports.size(), 102u);  // each percentage once at most, and the end
  EXPECT_EQ(reports.front(), std::make_pair(0, 0));
  EXPECT_EQ(reports.back(), std::make_pair(100, 100));
  // Only the end may repeat what was passed on before it.
  for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(reports[i], reports[i - 1]);
    EXPECT_GE(reports[i].first, reports[i - 1].first);
  }
}

TEST_F(InstallFiles, CancelOnTheInsertDiskBoxIsTheUsersAbort) {
  const std::vector<TStored> files = {{"a.bin", Pattern(100, 1), 0}};
  MakeArchive(files);
  StreamSetup(files, owAlways);
  // The disk goes after the directory was read: the archive asks for it again.
  File(0)->OnBeforeInstall = [this](TCustomInstallFile*) {
    ASSERT_TRUE(DeleteFileA((source_ + "\\files.1").c_str()));
  };
  std::string raised;
  {
    TBoxAnswerer answerer;
    try {
      install_->InstallTree();
    } catch (const EAIUserAbort& e) {
      raised = e.Message();
    }
    EXPECT_EQ(answerer.Text, "Please insert disk #1");
  }
  EXPECT_EQ(raised, "Installation aborted by the user");
  EXPECT_TRUE(SharedArchive->Abort);
  EXPECT_FALSE(FileExists(dest_ + "\\a.bin"));
  // Every handler the file gave the shared archive went with the operation.
  EXPECT_FALSE(static_cast<bool>(SharedArchive->OnNewDisk));
  EXPECT_FALSE(static_cast<bool>(SharedArchive->OnStatus));
  EXPECT_FALSE(static_cast<bool>(SharedArchive->OnAborted));
  // An answer given on the container instead means no box: the request counts as answered.
  int asked = 0;
  install_->OnNewDisk = [&](TCustomInstallFile*, std::int32_t disk, std::string&) {
    asked = disk;
    SharedArchive->Abort = true;
  };
  MakeArchive(files);
  EXPECT_THROW(install_->InstallTree(), EAIUserAbort);
  EXPECT_EQ(asked, 1);
}

// A destination held open by another program gets the new file under a numbered name beside
// it; when that extraction is cancelled the entry keeps its own name, which the uninstall
// record and the registrations use, and the held file stays as it was.
TEST_F(InstallFiles, ACancelledExtractionOverAHeldFileKeepsTheEntrysOwnName) {
  const std::vector<TStored> files = {{"app.exe", Pattern(20000, 5), 0}};
  MakeArchive(files);
  StreamSetup(files, owAlways);
  const std::string held = dest_ + "\\app.exe";
  WriteAll(held, Pattern(10, 6));
  HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  TCustomInstallFile* file = File(0);
  std::string nameWhileExtracting;
  file->OnStatus = [&](TCustomInstallFile* f, std::int32_t, std::int32_t) {
    nameWhileExtracting = f->DestName();
    SharedArchive->Abort = true;
  };
  EXPECT_EQ(MessageOf([&] { install_->InstallTree(); }), "Installation aborted by the user");
  CloseHandle(holder);
  EXPECT_EQ(nameWhileExtracting, "app.1");
  EXPECT_EQ(file->DestName(), "app.exe");
  EXPECT_EQ(file->GetDestinationPath(), held);
  EXPECT_EQ(ReadAll(held), Pattern(10, 6));
  EXPECT_FALSE(FileExists(dest_ + "\\app.1"));
}

TEST_F(InstallFiles, ACancelledCopyIsTheUsersAbort) {
  StreamSetup({{"a.bin", {}, 0}}, owAlways);
  WriteAll(source_ + "\\a.bin", Pattern(20000, 4));
  TCustomInstallFile* file = File(0);
  file->OnStatus = [](TCustomInstallFile*, std::int32_t, std::int32_t) {
    SharedArchive->Abort = true;
  };
  EXPECT_EQ(MessageOf([&] { file->Copy(); }), "Installation aborted by the user");
  EXPECT_FALSE(FileExists(dest_ + "\\a.bin"));
  EXPECT_EQ(file->State(), ifsNone);
  EXPECT_FALSE(static_cast<bool>(SharedArchive->OnAborted));
  // Without a Cancel the copy lands.
  file->OnStatus = nullptr;
  file->Copy();
  EXPECT_EQ(ReadAll(dest_ + "\\a.bin"), Pattern(20000, 4));
}

TEST_F(InstallFiles, InformationEventsAreCheckedAndStopAtAnIdleContainer) {
  MakeArchive({{"a.bin", Pattern(10, 1), 0}});
  StreamSetup({{"a.bin", {}, 0}}, owAlways, "object Group: TTestGroup Container = Install end\n");
  TCustomInstallFile* file = File(0);
  auto* group = static_cast<TFileContainer*>(form_->FindComponent("Group"));
  // Idle: neither handled nor passed on.
  group->DoInformationEventControl(file, icSkipped, nullptr);
  EXPECT_TRUE(percents_.empty());
  std::vector<std::string> messages;
  install_->OnBeforeInstallObjects = [&](TInstallContainer*) {
    TList empty, wrongFirst, wrongSecond;
    TMessageParameter text;
    TDiskParameter disk;
    wrongFirst.Add(&text);
    wrongFirst.Add(&disk);
    wrongSecond.Add(file);
    wrongSecond.Add(&text);
    const struct {
      std::int32_t code;
      TObject* PO;
    } cases[] = {
        {icKept, nullptr},         {icReplacing, &text},        {icInstallStatus, &text},
        {icInstallStatus, &empty}, {icCopyStatus, &wrongFirst}, {icCompressStatus, &wrongSecond},
        {icNewDisk, &wrongFirst},  {icNewDisk, &wrongSecond},   {icDownloadStatus, &text},
        {icSkipped, &text},
    };
    for (const auto& c : cases) {
      messages.push_back(
          MessageOf([&] { install_->DoInformationEventControl(file, c.code, c.PO); }));
    }
    Abort();
  };
  install_->InstallTree();
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "Install got a nil PO parameter",
                "DoInformationEventControl parameter is not TInstallFile",
                "DoInformationEventControl--PO is not a TList object",
                "DoInformationEventControl--Not engouh parameters for status event",
                "DoInformationEventControl says bad first parameter",
                "DoInformationEventControl says bad second parameter",
                "DoInformationEventControl says bad 1 parameter",
                "DoInformationEventControl says bad 2 parameter",
                "The PO object passed to Install is not a TDownloadStatusParameter object",
                "DoInformationEventControl says bad first parameter",
            }));
}

TEST_F(InstallFiles, PropertyRulesFollowTheFileName) {
  StreamSetup({}, owAlways, "object Loose: TInstallFile end\nobject Other: TRecordingDialog end\n");
  auto* file = static_cast<TCustomInstallFile*>(form_->FindComponent("Loose"));
  file->SetFileName("help.hlp");
  EXPECT_EQ(file->DestName(), "help.hlp");
  EXPECT_TRUE(file->RegisterAsHelp);
  EXPECT_FALSE(file->ActiveX());
  file->SetFileName("x.ocx");
  EXPECT_TRUE(file->ActiveX());
  EXPECT_FALSE(file->RegisterAsHelp);
  EXPECT_EQ(file->FileType(), iftSystemWideDLL);
  EXPECT_TRUE(file->UpdateDLLCounter);
  EXPECT_EQ(file->OverwriteMode, owVersionDate);
  EXPECT_EQ(file->DestDirType(), StandardPathSpecifiers->FindByClass<TpsSystem>());
  EXPECT_EQ(file->DestDir(), "");

  auto* library = static_cast<TCustomInstallFile*>(
      TCustomInstallFile::CreateInContainer(*form_, "C:\\Build\\app.dll", install_));
  EXPECT_EQ(library->IncludeFromDir(), "C:\\Build");
  EXPECT_EQ(library->FileName(), "app.dll");
  EXPECT_EQ(library->Container(), install_);
  library->SetFileType(iftApplicationSpecificDLL);
  EXPECT_EQ(library->DestDir(), "\\System");
  EXPECT_EQ(library->DestDirType(), StandardPathSpecifiers->FindByClass<TpsMainInstall>());
  library->SetDestDir("\\Elsewhere");
  EXPECT_EQ(library->DestDir(), "\\System");

  auto* other = static_cast<TInstallContainer*>(form_->FindComponent("Other"));
  EXPECT_EQ(MessageOf([&] { file->SetContainer(other); }),
            "The following TInstallFile component Loose requires the Container property to be a "
            "component descended from the TFileContainer component");
  EXPECT_EQ(file->Container(), nullptr);
}

TEST_F(InstallFiles, IdentifiersAreTakenInOrderAndStoredOnesAreKept) {
  TComponent owner(nullptr);
  auto* a = TComponent::Create<TInstallFile>(owner);
  auto* b = TComponent::Create<TInstallFile>(owner);
  EXPECT_EQ(a->UniqueID(), 0);
  EXPECT_EQ(b->UniqueID(), 1);
  owner.DestroyComponents();
  StreamSetup({{"a", {}, 0}, {"b", {}, 1}, {"c", {}, 5}}, owAlways,
              "object Odd: TInstallFile UniqueID = 4000 end\n");
  EXPECT_EQ(File(5)->UniqueID(), 5);
  auto* next = TComponent::Create<TInstallFile>(*form_);
  EXPECT_EQ(next->UniqueID(), 2);
  EXPECT_FALSE(UniqueIdTable[3]);
}

TEST_F(InstallFiles, MessagesOfTheInstallFileWordForWord) {
  StreamSetup({{"a.bin", {}, 0}}, owAlways);
  TCustomInstallFile* file = File(0);
  install_->SetDestDir("");
  install_->SetDestDirType(nullptr);
  EXPECT_EQ(MessageOf([&] { file->InstallHelpers(); }),
            "Cannot compress,copy, or install the following file because it's destination "
            "directory is blank. File is :File0");
  file->SetArchiveFileType(nullptr);
  file->SetArchiveFile("");
  EXPECT_EQ(MessageOf([&] { file->ReadInfoFromArchive(); }),
            "Cannot either compress or decompress the following file because it's archive file "
            "property is blank. File is :a.bin");
  EXPECT_EQ(MessageOf([&] { file->ReadInfoFromFile(); }),
            "Could not open or find the following file when trying to read the Size, Date, and "
            "Version :" +
                source_ + "\\a.bin");
  // A compress to a blank archive fails before anything is made.
  EXPECT_EQ(MessageOf([&] { file->Compress(); }),
            "Cannot either compress or decompress the following file because it's archive file "
            "property is blank. File is :a.bin");
  EXPECT_EQ(file->State(), ifsNone);
}

}  // namespace
