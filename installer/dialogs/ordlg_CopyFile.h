// The copy-progress window: the file being processed, its progress and the total progress,
// a picture for extraction or for downloads, and Cancel.
#pragma once

#include "framework/ComCtrls.h"
#include "framework/ExtCtrls.h"
#include "installer/components/translator/cmp_TTranslateControls.h"
#include "installer/dialogs/dlgcmp_TBaseContainer.h"

class TCopyFileForm : public TBaseDuringCopyForm {
  DECLARE_CLASS(TCopyFileForm, TBaseDuringCopyForm)
  // Belongs to the manager of the during-copy messages.
  explicit TCopyFileForm(TComponent* owner);
  static void DescribeClass(TClassBuilder<TCopyFileForm>& c);

  TPanel *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr,
         *Panel5 = nullptr, *Panel6 = nullptr, *Panel7 = nullptr;
  TImage* UnZipImage = nullptr;
  TImage* TransferBitmap = nullptr;
  TTranslateBitBtn* CancelBtn = nullptr;
  TTranslateLabel *lblCopyFileHeader = nullptr, *lblCopyingFile = nullptr;
  TTranslateLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr,
                  *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr;
  TProgressBar* ProgressBar1 = nullptr;  // the file's (or the download's) progress
  TProgressBar* ProgressBar2 = nullptr;  // the total progress

  // A file status moves both bars and hides the transfer picture; a download status shows it
  // and moves only the upper bar.
  void UpdateProgress(TFileStatusParameter* fileStatus,
                      TDownloadStatusParameter* downloadStatus) override;
  void CancelBtnClick(TObject* Sender);
};
