// The copy-progress window.
#include "installer/dialogs/ordlg_CopyFile.h"

#include <windows.h>

IMPLEMENT_FORM_CLASS(TCopyFileForm)

TCopyFileForm::TCopyFileForm(TComponent* owner) : TBaseDuringCopyForm(owner) {
  DM = FindDialogManager(dmDuringCopyFiles);
}

void TCopyFileForm::DescribeClass(TClassBuilder<TCopyFileForm>& c) {
  c.Field("Panel1", &TCopyFileForm::Panel1);
  c.Field("Panel2", &TCopyFileForm::Panel2);
  c.Field("Panel3", &TCopyFileForm::Panel3);
  c.Field("Panel4", &TCopyFileForm::Panel4);
  c.Field("Panel5", &TCopyFileForm::Panel5);
  c.Field("Panel6", &TCopyFileForm::Panel6);
  c.Field("Panel7", &TCopyFileForm::Panel7);
  c.Field("UnZipImage", &TCopyFileForm::UnZipImage);
  c.Field("TransferBitmap", &TCopyFileForm::TransferBitmap);
  c.Field("CancelBtn", &TCopyFileForm::CancelBtn);
  c.Field("lblCopyFileHeader", &TCopyFileForm::lblCopyFileHeader);
  c.Field("lblCopyingFile", &TCopyFileForm::lblCopyingFile);
  c.Field("Label1", &TCopyFileForm::Label1);
  c.Field("Label2", &TCopyFileForm::Label2);
  c.Field("Label3", &TCopyFileForm::Label3);
  c.Field("Label4", &TCopyFileForm::Label4);
  c.Field("Label5", &TCopyFileForm::Label5);
  c.Field("Label6", &TCopyFileForm::Label6);
  c.Field("Label7", &TCopyFileForm::Label7);
  c.Field("Label8", &TCopyFileForm::Label8);
  c.Field("ProgressBar1", &TCopyFileForm::ProgressBar1);
  c.Field("ProgressBar2", &TCopyFileForm::ProgressBar2);
  c.Handler("CancelBtnClick", &TCopyFileForm::CancelBtnClick);
  c.Uses<TPanel, TImage, TTranslateBitBtn, TTranslateLabel, TProgressBar>();
}

void TCopyFileForm::UpdateProgress(TFileStatusParameter* fileStatus,
                                   TDownloadStatusParameter* downloadStatus) {
  if (fileStatus != nullptr) {
    // The copy reports every block it writes; a window that would look the same is left alone,
    // as each change and paint is a round trip to the window system.
    if (!TransferBitmap->Visible() && ProgressBar2->Position() == fileStatus->TotalPercent &&
        ProgressBar1->Position() == fileStatus->FilePercent &&
        lblCopyingFile->Caption() == fileStatus->FileName) {
      return;
    }
    TransferBitmap->Hide();
    // Only what moved: each change is a round trip, and a label given its caption again is
    // sized and painted again.
    if (ProgressBar2->Position() != fileStatus->TotalPercent) {
      ProgressBar2->SetPosition(fileStatus->TotalPercent);
    }
    if (ProgressBar1->Position() != fileStatus->FilePercent) {
      ProgressBar1->SetPosition(fileStatus->FilePercent);
    }
    if (lblCopyingFile->Caption() != fileStatus->FileName) {
      lblCopyingFile->SetCaption(fileStatus->FileName);
    }
  } else if (downloadStatus != nullptr) {
    TransferBitmap->Show();
    TransferBitmap->BringToFront();
    ProgressBar1->SetPosition(downloadStatus->Percent);
    lblCopyingFile->SetCaption(downloadStatus->FileName);
  }
  // At once, children included: the copy runs on this thread and pumps messages only between
  // blocks. Only what the changes above made invalid is painted: painting the whole window
  // again for every block of the copy took far longer than the copy itself.
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TCopyFileForm::CancelBtnClick(TObject*) { CancelCopy(); }
