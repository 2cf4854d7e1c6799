// The form that asks for the next disk of a spanned archive and where to read it from.
#pragma once

#include "framework/ExtCtrls.h"
#include "framework/StdCtrls.h"
#include "installer/components/translator/cmp_TTranslateControls.h"
#include "installer/dialogs/dlgcmp_TBaseContainer.h"

class TChangeDiskForm : public TBaseChangeDiskForm {
  DECLARE_CLASS(TChangeDiskForm, TBaseChangeDiskForm)
  // Belongs to the manager of the next-disk messages.
  explicit TChangeDiskForm(TComponent* owner);
  static void DescribeClass(TClassBuilder<TChangeDiskForm>& c);

  TImage* ThemeBitmap = nullptr;
  TTranslateLabel *PromptDiskLabel = nullptr, *Label2 = nullptr, *Label4 = nullptr;
  TBevel* Bevel1 = nullptr;
  TEdit* PathEdit = nullptr;
  TTranslateBitBtn *BrowseBtn = nullptr, *InstallBtn = nullptr, *CancelBtn = nullptr;

  // The prompt with the disk's number in the current language, and the proposed path.
  void FormShow(TObject* Sender);
  // The shell's folder browser; a chosen folder becomes the disk's path.
  void BrowseBtnClick(TObject* Sender);
  void CancelBtnClick(TObject* Sender);
};

// The prompt for that disk: the translation of "Please insert disk number %d" when it takes
// the number as the English text does, else the English text.
std::string DiskPrompt(std::int32_t diskNumber);

void RegisterChangeDiskFormClass();
extern TBCDFEntry* ChangeDiskFormRegistration;
