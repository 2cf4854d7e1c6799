// The settings dialog: shows the package's settings header in its controls and
// writes the fields it owns back into the header in place.
#pragma once

#include <string>

#include "framework/ComCtrls.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Spin.h"
#include "framework/StdCtrls.h"
#include "saver/PackageFile.h"

// Controls are bound by their names in DescribeClass. FormCreate fills them from the package
// header, and Apply or OK write back only the fields ControlsToHeader sets.
class TSaverConfigForm : public TForm {
  DECLARE_CLASS(TSaverConfigForm, TForm)
  using TForm::TForm;

  static void DescribeClass(TClassBuilder<TSaverConfigForm>& c);

  TPageControl* PageControl1 = nullptr;
  TSpinEdit* SpIntervals = nullptr;
  TComboBox* ImageSizeComboBox = nullptr;
  TRadioButton* rbNormalize = nullptr;
  TRadioButton* rbRandomize = nullptr;
  TRadioButton* rbSoundOn = nullptr;
  TRadioButton* rbSoundOff = nullptr;
  TEdit* EDUrl = nullptr;
  TEdit* EDCompanyName = nullptr;
  TEdit* EDCopyright = nullptr;
  TButton* OKBtn = nullptr;
  TButton* CancelBtn = nullptr;
  TButton* ApplyBtn = nullptr;
  // Indexed by TEffectFlag.
  TCheckBox* EffectBoxes[kEffectFlagCount] = {};

  void FormCreate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void SpIntervalsChange(TObject* Sender);
  void ImageSizeComboBoxChange(TObject* Sender);
  // An enabled Apply button marks unsaved changes. OKBtnClick saves only then, and it stays
  // enabled when SaveSettings raises.
  void ApplyBtnClick(TObject* Sender);
  void OKBtnClick(TObject* Sender);
  void CancelBtnClick(TObject* Sender);

  // Looks up the sixteen effect check boxes by name once the form is loaded and raises
  // EComponentError for a missing one, so HeaderToControls and ControlsToHeader index EffectBoxes
  // without null checks.
  void Loaded() override;

 private:
  void LoadSettings();
  void HeaderToControls(const TPackageHeader& header);
  void ControlsToHeader(TPackageHeader& header) const;
  void SaveSettings();

  // Set once in FormCreate from PackagePath; every later read and write of the header uses it.
  std::string packagePath_;
};
