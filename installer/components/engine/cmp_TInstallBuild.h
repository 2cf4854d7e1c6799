// What the install object does besides installing: the build of an install into its archives
// and the self-extracting setup program (-b), the trailer of that program, the remote file list
// of a net install, and the copy of a self-extracting program onto floppy disks (-f). The
// install object calls these; they read and change only what their arguments name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "installer/components/engine/cmp_TInstall.h"
#include "installer/components/buildformats/routines_BuildFormats.h"

// What of the install object a build reads besides its archive settings.
struct TBuildSettings {
  bool UseLoadingProgram = true;
  // Full paths of the files that go into "setup.1" after the setup program, in order.
  std::vector<std::string> PresetupFiles;
};

// The install object's own: its UseLoadingProgram and its pre-setup files.
TBuildSettings BuildSettingsOf(const TCustomInstall& install);

// ---- The build

// The build folder: the first line of "BUILD.INF" in programFolder, unchanged; a file without
// lines or with a blank first line raises IEInstall "Must be 1 line in BUILD.INF. ...".
std::string ReadBuildFolder(const std::string& programFolder);
// The -b start: the build folder from "BUILD.INF" beside program, the install's
// OnBeforeBuild, then a stand-alone build with the saver name "SaverName". An Exception is
// shown in a message box and ends there with exit code 1; the application is told to end
// either way.
void BuildFromBuildInf(TCustomInstall& install, const std::string& program,
                       const TBuildSettings& settings);
// Packs "setup.1", compresses the install into "files.1" (and writes "filelist.lst" for a net
// install) in buildFolder; standAlone appends both to the loading program "setup.exe" there.
void BuildInstall(TCustomInstall& install, const std::string& program,
                  const std::string& buildFolder, bool standAlone, const std::string& saverName,
                  const TBuildSettings& settings);
// "setup.1" with the program first and the pre-setup files behind it; without the loading
// program only a copy of the program in buildFolder.
void CopyOrPackLoader(const std::string& buildFolder, const std::string& program,
                      const TBuildSettings& settings);
void PackLoader(const std::string& buildFolder, const std::string& program,
                const std::vector<std::string>& presetupFiles);
// The compress options of a build for each way of distributing.
TCompressOptions BuildCompressOptions(TDistributeType type);
// The install object's compress: clears the build flag of every install file, then the
// container's compress, so that the remote list names only what this build compressed.
void CompressInstall(TCustomInstall& install, TCompressOptions options);
// "filelist.lst" in the folder of the install's archive and its net sub-path: a record for
// each install file this build put into an archive. A name the record cannot carry back whole
// is refused before anything is written.
void WriteRemoteFileList(TFileRelated& install);
// Appends "setup.1" and, when it exists, "files.1" and the trailer to setupExe. A setupExe
// that already ends with a trailer is first cut back to its loading program, so that builds do
// not stack; a failure cuts it back to the loading program too.
void AppendSelfExtractor(const std::string& setupExe, const std::string& setupArchive,
                         const std::string& filesArchive, const std::string& saverName);

// ---- The trailer

// The trailer of a self-extracting program, its positions checked against the file's size;
// raises IEInstall "Could not read the extraction info ..." when the file cannot be read or
// carries no usable trailer.
TSelfExtractorTrailer ReadSelfExtractorTrailer(const std::string& path);
// The shared archive reads "files.1" inside the install's self-extracting program; a trailer
// that names no "files.1" raises the message of a trailer that cannot be used when some file
// of the install is read from the install's own archive.
void ApplyTrailerOffset(TFileContainer& install);

// ---- The remote file list

// Downloads "filelist.lst" through the install's net location and applies every record; a
// list announcing more records than it holds raises IEInstall "Cannot read the remote list of
// files: %s" after the whole records before it are applied. The temporary copy is deleted.
void ReadRemoteFileList(TFileRelated& install);
// The first install file named name (ignoring case) takes the size, date and version; a name
// without a file is ignored.
void ApplyRemoteFileInfo(const std::string& name, const std::string& version, std::int32_t size,
                         double date);

// ---- Floppies

// Asks for disk number diskNumber; false when the user cancels.
using TDiskPrompt = std::function<bool(std::int32_t diskNumber)>;
// The confirmation box "Please insert disk %d" with OK and Cancel.
bool AskForDisk(std::int32_t diskNumber);

// The loading program and "setup.1" of the self-extracting program selfExtractor (empty
// without -e) onto drive, then "files.1" spanned over as many disks as it takes, asking for each
// through prompt. A disk that still holds the set's file of an earlier disk (its name, size and
// first bytes) is left as it is and the disk asked for again; another "files.1" on a later disk
// is removed once the disk is in the drive; when disk 1 is asked for again at the end, a disk
// with another "files.1" is not written over but asked for again. It starts with the shared
// archive's Abort clear, as each of the archive's operations does; a Cancel (Abort set in any
// of its message pumps) ends it as a Cancel at a prompt does: no disk is asked for after it,
// the file being written goes, and a Cancel before the first block leaves the disk as it was.
// Raises.
void CopyToFloppies(TFileRelated& install, const std::string& selfExtractor,
                    const std::string& drive, const TDiskPrompt& prompt);
// The -f start: the loading program and "setup.1" of the self-extracting program
// (selfExtractor, empty without -e) onto drive, then "files.1" spanned over as many disks as
// it takes, asking for each through prompt. It starts with the shared archive's Abort clear,
// before its first message pump.
// Errors (a Cancel among them) are shown in a message box and end with exit code 1; the
// application is told to end either way.
void TransferToFloppies(TFileRelated& install, const std::string& selfExtractor,
                        const std::string& drive, const TDiskPrompt& prompt = AskForDisk);
