// The settings dialog over the package's settings header.
#include "saver/SaverConf.h"

#include "framework/FileStream.h"
#include "saver/SaverComm.h"

namespace {

constexpr char kOriginalSize[] = "Original";
constexpr char kFitToScreen[] = "Fit to screen";

// The check box of each effect flag, by TEffectFlag.
constexpr const char* kEffectBoxNames[kEffectFlagCount] = {
    "BlindHorizental", "BlindVertical", "DissolveLarge", "DissolveSmall",
    "LinesHorizental", "LinesVertical", "ZoomIn",        "ZoomOut",
    "SlideDown",       "SlideUp",       "SlideLeft",     "SlideRight",
    "WipeDown",        "WipeUp",        "WipeLeft",      "WipeRight"};

}  // namespace

IMPLEMENT_FORM_CLASS(TSaverConfigForm)

void TSaverConfigForm::DescribeClass(TClassBuilder<TSaverConfigForm>& c) {
  c.Uses<TPageControl, TTabSheet, TGroupBox, TLabel, TStaticText, TSpinEdit, TComboBox,
         TRadioButton, TCheckBox, TEdit, TBevel, TButton>();
  c.Handler("FormCreate", &TSaverConfigForm::FormCreate);
  c.Handler("FormClose", &TSaverConfigForm::FormClose);
  c.Handler("SpIntervalsChange", &TSaverConfigForm::SpIntervalsChange);
  c.Handler("ImageSizeComboBoxChange", &TSaverConfigForm::ImageSizeComboBoxChange);
  c.Handler("ApplyBtnClick", &TSaverConfigForm::ApplyBtnClick);
  c.Handler("OKBtnClick", &TSaverConfigForm::OKBtnClick);
  c.Handler("CancelBtnClick", &TSaverConfigForm::CancelBtnClick);
  c.Field("PageControl1", &TSaverConfigForm::PageControl1);
  c.Field("SpIntervals", &TSaverConfigForm::SpIntervals);
  c.Field("ImageSizeComboBox", &TSaverConfigForm::ImageSizeComboBox);
  c.Field("rbNormalize", &TSaverConfigForm::rbNormalize);
  c.Field("rbRandomize", &TSaverConfigForm::rbRandomize);
  c.Field("rbSoundOn", &TSaverConfigForm::rbSoundOn);
  c.Field("rbSoundOff", &TSaverConfigForm::rbSoundOff);
  c.Field("EDUrl", &TSaverConfigForm::EDUrl);
  c.Field("EDCompanyName", &TSaverConfigForm::EDCompanyName);
  c.Field("EDCopyright", &TSaverConfigForm::EDCopyright);
  c.Field("OKBtn", &TSaverConfigForm::OKBtn);
  c.Field("CancelBtn", &TSaverConfigForm::CancelBtn);
  c.Field("ApplyBtn", &TSaverConfigForm::ApplyBtn);
}

// The sixteen effect boxes are found by their names, which are the flags' names.
void TSaverConfigForm::Loaded() {
  TForm::Loaded();
  for (int flag = 0; flag < kEffectFlagCount; ++flag) {
    EffectBoxes[flag] = dynamic_cast<TCheckBox*>(FindComponent(kEffectBoxNames[flag]));
    if (EffectBoxes[flag] == nullptr) {
      throw EComponentError(
          Format("The settings form has no check box %s", {kEffectBoxNames[flag]}));
    }
  }
}

void TSaverConfigForm::FormCreate(TObject*) {
  packagePath_ = PackagePath();
  LoadSettings();
  // Setting the controls fired their change events.
  ApplyBtn->SetEnabled(false);
}

void TSaverConfigForm::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

// Without a package the controls keep the form's values.
void TSaverConfigForm::LoadSettings() {
  if (!FileExists(packagePath_)) return;
  TPackageHeader header;
  ReadPackageHeader(header, packagePath_);
  HeaderToControls(header);
}

void TSaverConfigForm::HeaderToControls(const TPackageHeader& header) {
  ImageSizeComboBox->SetText(header.ImageSize == kImageSizeOriginal ? kOriginalSize : kFitToScreen);
  SpIntervals->SetValue(header.IntervalSeconds);
  (header.Sequential == kSequentialOn ? rbNormalize : rbRandomize)->SetChecked(true);
  (header.SoundOff == 1 ? rbSoundOff : rbSoundOn)->SetChecked(true);
  for (int flag = 0; flag < kEffectFlagCount; ++flag) {
    EffectBoxes[flag]->SetChecked(header.EffectFlags[flag] == kEffectOn);
  }
  EDUrl->SetText(header.AuthorUrl.Text());
  EDCompanyName->SetText(header.AuthorCompany.Text());
  EDCopyright->SetText(header.AuthorCopyright.Text());
}

// Only the fields the dialog shows; everything else of the header stays as it is.
void TSaverConfigForm::ControlsToHeader(TPackageHeader& header) const {
  header.ImageSize = ImageSizeComboBox->Text() == kOriginalSize ? kImageSizeOriginal : 0;
  header.IntervalSeconds = SpIntervals->Value();
  header.Sequential = rbNormalize->Checked() ? kSequentialOn : 0;
  header.SoundOff = rbSoundOff->Checked() ? 1 : 0;
  for (int flag = 0; flag < kEffectFlagCount; ++flag) {
    header.EffectFlags[flag] = EffectBoxes[flag]->Checked() ? kEffectOn : 0;
  }
}

// The header is read afresh, so that what the dialog does not own is written back
// exactly as the file holds it now; a package whose header cannot be read whole is
// not written at all.
void TSaverConfigForm::SaveSettings() {
  TPackageHeader header;
  ReadPackageHeader(header, packagePath_);
  ControlsToHeader(header);
  WritePackageHeader(header, packagePath_);
}

void TSaverConfigForm::SpIntervalsChange(TObject*) {
  ApplyBtn->SetEnabled(true);
  if (SpIntervals->Value() <= 0) SpIntervals->SetValue(0);
}

void TSaverConfigForm::ImageSizeComboBoxChange(TObject*) { ApplyBtn->SetEnabled(true); }

// Apply stays enabled when the write fails, so the change is not lost.
void TSaverConfigForm::ApplyBtnClick(TObject*) {
  SaveSettings();
  ApplyBtn->SetEnabled(false);
}

void TSaverConfigForm::OKBtnClick(TObject* Sender) {
  if (ApplyBtn->Enabled()) ApplyBtnClick(Sender);
  Close();
}

void TSaverConfigForm::CancelBtnClick(TObject*) { Close(); }
