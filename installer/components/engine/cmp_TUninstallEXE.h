// The uninstall entry: installs the uninstaller program itself and writes the record's display
// name and uninstall command instead of a file line.
#pragma once

#include <string>

#include "installer/components/engine/cmp_TInstallContainer.h"

DECLARE_EXCEPTION(IEUninstallEXE, IException);

class TUninstallEXE : public TCustomInstallFile {
  DECLARE_CLASS(TUninstallEXE, TCustomInstallFile)
  static void DescribeClass(TClassBuilder<TUninstallEXE>& c);

  // Net is True; in the designer the uninstaller of the design-time library is taken.
  explicit TUninstallEXE(TComponent* owner);

  // "DisplayName" = the product name and "UninstallString" = the uninstaller's path (quoted
  // when it holds a blank) + " " + the product name; no "UninstallString" when the last install
  // skipped the uninstaller. Raises IEUninstallEXE without an install object or for an
  // unusable product name, before anything is written.
  void WriteUninstallInfo(const std::string& UninstallKey) override;
};
