// File-related components and file containers: net archives through a stand-in location
// (folders, a good, failed and stopped download, the tracking key) and the compress walk with
// its refusals and the helpers' settings put back.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

#include "framework/FileStream.h"
#include "installer/components/netlocation/cmp_TNetInstallLocation.h"
#include "routines/exceptions_Tamberly.h"
#include "routines/routines_Strings.h"
#include "tests/e2e/driver/Registry.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

namespace {

// A location whose downloads come from memory in three blocks; it may fail after the first
// block, or have the user stop it there.
class TStandInLocation : public TCustomNetInstallLocation {
 public:
  using TCustomNetInstallLocation::TCustomNetInstallLocation;
  enum TEnding { Whole, Fails, Stopped } Ending = Whole;
  std::string Contents = "0123456789ab";
  std::vector<std::string> Requested;

  void Download(const std::string& remoteName, const std::string& localFile) override {
    Requested.push_back(remoteName);
    std::ofstream out(localFile, std::ios::binary);
    const auto total = static_cast<std::int32_t>(Contents.size());
    for (std::int32_t done = 0; done < total;) {
      const std::int32_t block = std::min<std::int32_t>(4, total - done);
      out.write(Contents.data() + done, block);
      out.flush();
      done += block;
      if (DownloadProgressHook) DownloadProgressHook(this, remoteName, block, done, total, nullptr);
      if (Ending == Fails)
        throw ENIL_ReadFile(0, "Could not read from file %s on the server", {remoteName});
      if (Ending == Stopped) NetAbort = true;
      if (NetAbort) return;
    }
  }
};

class FileRelated : public testing::Test {
 protected:
  FileRelated() {
    RegisterEngineTestClasses();
    SeenMessages().clear();
    form_ = StreamForm(holder_,
                       "object Net: TForm\n"
                       "object Group: TTestGroup end\n"
                       "object Dialog: TRecordingDialog Container = Group end\n"
                       "object File: TInstallFile Container = Group FileName = 'a.bin'\n"
                       "  ArchiveFileType = psContainerArchiveFile end\n"
                       "end\n");
    group_ = static_cast<TTestGroup*>(form_->FindComponent("Group"));
    file_ = static_cast<TCustomInstallFile*>(form_->FindComponent("File"));
    location_ = TComponent::Create<TStandInLocation>(*form_);
    location_->LoginInformation()->Hostname = "files.example";
  }
  ~FileRelated() override {
    FreeTestForm(form_);
    NetAbort = false;
    TrackingKeyPath.clear();
    e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, trackingKey_);
  }

  TComponent holder_{nullptr};
  TForm* form_;
  TTestGroup* group_;
  TCustomInstallFile* file_;
  TStandInLocation* location_;
  std::string trackingKey_ =
      "\\Software\\KestrelTests\\Tracking-" + std::to_string(GetCurrentProcessId());
  TempFolder folder_;
};

TEST_F(FileRelated, NetFoldersAreNamedAfterTheServer) {
  EXPECT_EQ(MessageOf([&] { file_->NetSubPath(); }),
            "Could not find a net install location for File");
  group_->SetNetLocation(location_);
  // The file falls back on its group's location.
  EXPECT_EQ(file_->NetLocationOf(), location_);
  location_->LoginInformation()->Protocol = ipFTP;
  EXPECT_EQ(file_->NetSubPath(), "files.example\\FTP Root directory");
  location_->LoginInformation()->Protocol = ipHTTP;
  EXPECT_EQ(file_->NetSubPath(), "files.example\\HTTP Root directory");
  location_->LoginInformation()->Directory = "/pub/files";
  EXPECT_EQ(file_->NetSubPath(), "files.example\\-pub-files");
  // A location that goes leaves no reference behind.
  form_->FreeComponent(location_);
  EXPECT_EQ(group_->NetLocation(), nullptr);
}

TEST_F(FileRelated, AGoodDownloadIsRecordedAndItsPlaceholderGoes) {
  TrackingKeyPath = trackingKey_;
  group_->SetNetLocation(location_);
  group_->Download();
  EXPECT_EQ(location_->Requested, std::vector<std::string>{"Group.1"});
  ASSERT_FALSE(group_->LocalFile.empty());
  EXPECT_EQ(ExtractFileExt(group_->LocalFile), ".1");
  // Read without keeping it open: the case removes the download at its end.
  EXPECT_EQ(e2e::ReadWholeFile(group_->LocalFile), location_->Contents);
  EXPECT_FALSE(FileExists(ChangeFileExt(group_->LocalFile, ".tmp")));
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, trackingKey_ + "\\Group", "LocalFile"),
            group_->LocalFile);
  EXPECT_FALSE(static_cast<bool>(location_->DownloadProgressHook));
  // Progress went to the group's own dialogs with its percentages.
  std::vector<std::int32_t> codes;
  for (const TSeenMessage& m : SeenMessages()) codes.push_back(m.code);
  EXPECT_EQ(codes, (std::vector<std::int32_t>{-988, -988, -988}));
  // A later start finds the download again.
  const std::string first = group_->LocalFile;
  group_->LocalFile.clear();
  EXPECT_TRUE(group_->IsDownloaded());
  group_->Download();
  EXPECT_EQ(group_->LocalFile, first);
  EXPECT_EQ(location_->Requested.size(), 1u);
  EXPECT_TRUE(DeleteFileA(first.c_str()));
}

TEST_F(FileRelated, AFailedOrStoppedDownloadLeavesNothingBehind) {
  group_->SetNetLocation(location_);
  for (auto ending : {TStandInLocation::Fails, TStandInLocation::Stopped}) {
    SCOPED_TRACE(static_cast<int>(ending));
    NetAbort = false;
    location_->Ending = ending;
    std::string partial;
    location_->OnDownloadProgress = nullptr;
    location_->DownloadProgressHook = nullptr;
    group_->OnDownloadStatus = [&](TObject*, const std::string&, std::int32_t, std::int32_t,
                                   std::int32_t, const void*) { partial = group_->LocalFile; };
    if (ending == TStandInLocation::Fails) {
      EXPECT_THROW(group_->Download(), ENIL_ReadFile);
    } else {
      EXPECT_EQ(MessageOf([&] { group_->Download(); }), "Installation aborted by the user");
    }
    ASSERT_FALSE(partial.empty());
    EXPECT_FALSE(FileExists(partial));
    EXPECT_TRUE(group_->LocalFile.empty());
    EXPECT_FALSE(group_->IsDownloaded());
    EXPECT_FALSE(static_cast<bool>(location_->DownloadProgressHook));
  }
}

// The system hands out temporary names by number and takes the first number whose ".tmp" is
// free; once a download's ".tmp" is gone, its clock comes round to that number again while the
// archive downloaded under it is still recorded for a later start. The archives of earlier
// downloads under the numbers handed out next must all survive a new download, and none of
// the numbers it tried stays taken.
TEST_F(FileRelated, ADownloadNeverWritesOverTheArchiveOfAnEarlierOne) {
  constexpr UINT kNext = 0x4B1;
  const TTempNamesFrom names(folder_.File("temp"), kNext);
  ASSERT_TRUE(names.Hooked());
  std::vector<std::pair<std::string, std::string>> recorded;
  for (UINT n = kNext; n < kNext + 3; ++n) {
    recorded.emplace_back(names.Path(n, ".1"), "recorded " + std::to_string(n));
    std::ofstream(recorded.back().first, std::ios::binary) << recorded.back().second;
  }
  group_->SetNetLocation(location_);
  group_->Download();
  for (const auto& [path, contents] : recorded) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), contents) << path;
    EXPECT_FALSE(SameText(path, group_->LocalFile)) << path;
  }
  // The first number past them is the one handed out.
  EXPECT_TRUE(SameText(group_->LocalFile, names.Path(kNext + 3, ".1"))) << group_->LocalFile;
  std::ifstream in(group_->LocalFile, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), location_->Contents);
  for (UINT n = kNext; n <= kNext + 3; ++n) EXPECT_FALSE(FileExists(names.Path(n, ".tmp"))) << n;
}

TEST_F(FileRelated, DownloadsNeedALocationWithLoginInformation) {
  EXPECT_EQ(MessageOf([&] { group_->Download(); }),
            "Could not find a net install location for Group");
  location_->LoginInformation()->Hostname = "  ";
  group_->SetNetLocation(location_);
  EXPECT_EQ(MessageOf([&] { group_->Download(); }),
            "Group could not install itself because the TNetLocation component's properties, in "
            "the NetLocation property, have not been filled in");
  group_->SetNetLocation(nullptr);
  MainNetLocation = location_;
  EXPECT_EQ(MessageOf([&] { group_->Download(); }),
            "Group could not install itself because the LoginInformation property of the "
            "TInstall component has not been properly filled in");
  MainNetLocation = nullptr;
  EXPECT_EQ(MessageOf([&] { group_->GetDownloadedArchive(); }),
            "Group has not yet downloaded the archive file and therefore cannot retrieve the path "
            "of the archive file");
}

TEST_F(FileRelated, WithoutATrackingKeyNothingIsLookedUpOrRecorded) {
  TrackingKeyPath.clear();
  const std::string found = folder_.File("found.1");
  std::ofstream(found) << "x";
  // Where a blank tracking key path would put the record: below the hive's root.
  e2e::WriteString(HKEY_LOCAL_MACHINE, "\\Group", "LocalFile", found);
  std::string path = "sentinel";
  EXPECT_FALSE(group_->FindLocalFile(path));
  EXPECT_EQ(path, "");
  e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, "\\Group");
  group_->RecordLocalFile(found);
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, "\\Group"));
}

TEST_F(FileRelated, CompressRefusesBeforeItDeletesAnything) {
  EXPECT_EQ(MessageOf([&] {
              group_->Compress({coForceNetFilesLocal, coForceFilesNet});
            }),
            "Cannot pass both coForceNetFilesLocal and coForceFilesNet to Compress");
  EXPECT_TRUE(SeenMessages().empty());
  // A blank archive would name ".1" in the current folder.
  char saved[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, saved);
  SetCurrentDirectoryA(folder_.Path().c_str());
  std::ofstream(folder_.File(".1")) << "keep";
  EXPECT_EQ(MessageOf([&] { group_->Compress({coForceNetFilesLocal}); }),
            "Cannot either compress or decompress the following file because it's archive file "
            "property is blank. File is :Group");
  SetCurrentDirectoryA(saved);
  EXPECT_TRUE(FileExists(folder_.File(".1")));
  EXPECT_EQ(group_->State(), ifsNone);
  EXPECT_EQ(SeenMessages().back().code, -996);
}

TEST_F(FileRelated, CompressPutsEveryHelpersSettingsBack) {
  const std::string source = folder_.File("a.bin");
  std::ofstream(source, std::ios::binary) << "contents of a";
  file_->SetIncludeFromDir(folder_.Path());
  file_->Include = false;
  group_->SetArchiveFile(folder_.File("group.arc"));
  std::ofstream(folder_.File("group.1")) << "old";
  TCustomPathSpecifier* type = file_->ArchiveFileType();
  ASSERT_NE(type, nullptr);
  group_->Compress({coForceNetFilesLocal, coIncludeExcluded});
  // The old archive of the group went; the file was appended to the group's archive.
  EXPECT_FALSE(FileExists(folder_.File("group.1")));
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("group.arc"));
  EXPECT_EQ(archive.IndexOfId(file_->UniqueID()), 0);
  EXPECT_EQ(file_->Compressed, 2);
  EXPECT_FALSE(file_->Include);
  EXPECT_EQ(file_->ArchiveFileType(), type);
  EXPECT_EQ(file_->AddToArchive, lzcOverwrite);
  EXPECT_FALSE(static_cast<bool>(SharedArchive->OnStatus));
  EXPECT_FALSE(static_cast<bool>(SharedArchive->OnAborted));
}

TEST_F(FileRelated, NetFilesGoToArchivesNamedAfterTheirServer) {
  const std::string source = folder_.File("a.bin");
  std::ofstream(source, std::ios::binary) << "contents of a";
  auto* second = TComponent::Create<TInstallFile>(*form_);
  second->SetName("Second");
  second->SetContainer(group_);
  second->SetIncludeFromDir(folder_.Path());
  second->SetFileName("a.bin");
  file_->SetIncludeFromDir(folder_.Path());
  group_->SetArchiveFile(folder_.File("group.arc"));
  group_->SetNetLocation(location_);
  // The first file has a location of its own, the second shares the group's net archive.
  auto* own = TComponent::Create<TStandInLocation>(*form_);
  own->LoginInformation()->Hostname = "own.example";
  own->LoginInformation()->Directory = "/dl";
  file_->SetNet(true);
  file_->SetNetLocation(own);
  second->SetNet(true);
  group_->Compress({});
  const std::string shared = folder_.File("files.example\\HTTP Root directory\\Group.1");
  EXPECT_EQ(group_->LocalFile, shared);
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("own.example\\-dl\\File.1"));
  EXPECT_EQ(archive.IndexOfId(file_->UniqueID()), 0);
  TTmbrCompress groupArchive(nullptr);
  groupArchive.SetCompressedFile(shared);
  EXPECT_EQ(groupArchive.IndexOfId(second->UniqueID()), 0);
  // The files' own settings are back.
  EXPECT_EQ(file_->ArchiveFile(), "");
  EXPECT_EQ(second->ArchiveFileType(),
            StandardPathSpecifiers->FindByClass<TpsContainerArchiveFile>());
  // Forced local, the same files join the group's own archive instead.
  group_->Compress({coForceNetFilesLocal});
  TTmbrCompress local(nullptr);
  local.SetCompressedFile(folder_.File("group.arc"));
  EXPECT_GE(local.IndexOfId(file_->UniqueID()), 0);
  EXPECT_GE(local.IndexOfId(second->UniqueID()), 0);
}

}  // namespace
