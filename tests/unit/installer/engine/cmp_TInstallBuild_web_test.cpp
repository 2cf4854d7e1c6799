// A net install from a web build: the build's server folder is served by a real loopback HTTP
// server (started around each case by with-servers), the remote file list is read through a
// real net location, and the files are installed from the downloaded archive.
#include "tests/e2e/driver/Registry.h"
#include "tests/unit/installer/engine/BuildTestSupport.h"

namespace {

std::string Environment(const char* name) {
  char value[1024] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

class WebInstall : public Build {
 protected:
  void SetUp() override {
    root_ = Environment("KESTREL_NET_ROOT");
    ASSERT_FALSE(root_.empty()) << "run through tests/support/netservers/with-servers";
    MakeForm("DistributeType = dtWeb");
    location_ = TComponent::Create<TNetInstallLocation>(*form_);
    location_->LoginInformation()->Hostname = "files.example";
    install_->SetNetLocation(location_);
    // Downloads are found again through the tracking key.
    TrackingKeyPath = trackingKey_;
  }
  void TearDown() override {
    TrackingKeyPath.clear();
    e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, trackingKey_);
  }
  std::string trackingKey_ =
      "\\Software\\KestrelTests\\Tracking-" + std::to_string(GetCurrentProcessId());
  std::string root_;
  TNetInstallLocation* location_ = nullptr;
};

TEST_F(WebInstall, ListAndArchiveComeOverHttp) {
  BuildInstall(*install_, program_, build_, false, "K", settings_);
  const std::string built = build_ + "\\files.example\\HTTP Root directory\\";
  for (const char* name : {"filelist.lst", "Install.1"}) {
    ASSERT_TRUE(CopyFileA((built + name).c_str(), (root_ + "\\" + name).c_str(), FALSE)) << name;
  }
  const double pictureDate = picture_->FileDate;
  for (TCustomInstallFile* file : {readme_, picture_}) {
    file->FileSize = 0;
    file->FileDate = 0;
    file->FileVersion.clear();
  }
  ReadRemoteFileList(*install_);
  EXPECT_EQ(readme_->FileSize, 15);
  EXPECT_EQ(picture_->FileSize, 20000);
  EXPECT_EQ(picture_->FileDate, pictureDate);

  const std::string out = folder_.File("installed");
  install_->Download();
  for (TCustomInstallFile* file : {readme_, picture_}) {
    file->SetDestDirType(nullptr);
    file->SetDestDir(out);
    file->SetState(ifsInstall);
  }
  EXPECT_EQ(ReadAll(out + "\\readme.txt"), "read me first\r\n");
  EXPECT_EQ(ReadAll(out + "\\pic.bin"), NoiseBytes(20000, 3));
  // Both came from the server.
  const std::string requests = ReadAll(root_ + "\\..\\requests.log");
  EXPECT_NE(requests.find("filelist.lst"), std::string::npos) << requests;
  EXPECT_NE(requests.find("Install.1"), std::string::npos) << requests;
  // The download stays where it is for a later start of the installer; the case removes it.
  EXPECT_TRUE(DeleteFileA(install_->LocalFile.c_str())) << install_->LocalFile;
}

// A list the server does not have is the location's missing-file failure; nothing is applied.
TEST_F(WebInstall, AMissingListIsAFailure) {
  readme_->FileSize = 3;
  EXPECT_THROW(ReadRemoteFileList(*install_), ENIL);
  EXPECT_EQ(readme_->FileSize, 3);
}

}  // namespace
