// The uninstaller's window as its form resource makes it: controls, places, fonts, picture.
#include "tests/support/FormFixture.h"
#include "uninstaller/UnInstallMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/ComCtrls.h"
#include "framework/ExtCtrls.h"
#include "framework/StdCtrls.h"

namespace {

// Each test gets its own form from TestForm, reached through form_-> and form_.Get().
class UnInstallMainForm : public testing::Test {
 protected:
  TestForm<TUnInstallMainForm> form_;
};

// The trace names the control in any failure; a negative height gives the character height, as
// Windows fonts take it.
void ExpectFont(TControl& control, const char* name, int height) {
  SCOPED_TRACE(control.Name());
  EXPECT_EQ(control.Font()->Name(), name);
  EXPECT_EQ(control.Font()->Height(), height);
}

}  // namespace

TEST_F(UnInstallMainForm, HoldsTheControlsInTheirPlaces) {
  const struct {
    TControl* control;
    TRect bounds;
  } places[] = {
      {form_->Panel1, Bounds(0, 0, 277, 270)},
      {form_->ThemeBitmap, Bounds(14, 10, 252, 143)},
      {form_->Bevel2, Bounds(14, 10, 252, 143)},
      {form_->Label1, Bounds(16, 161, 245, 28)},
      {form_->ProgressBar1, Bounds(14, 196, 252, 23)},
      {form_->Bevel1, Bounds(7, 219, 265, 9)},
      {form_->StartBtn, Bounds(128, 235, 64, 27)},
      {form_->CloseBtn, Bounds(200, 235, 64, 27)},
  };
  for (const auto& p : places) {
    ASSERT_NE(p.control, nullptr);
    SCOPED_TRACE(p.control->Name());
    EXPECT_EQ(p.control->BoundsRect(), p.bounds);
    // Panel1 lies on the form itself and every other control on Panel1, so each bounds is relative
    // to its parent.
    const TWinControl* parent =
        p.control == form_->Panel1 ? static_cast<TWinControl*>(form_.Get()) : form_->Panel1;
    EXPECT_EQ(p.control->Parent(), parent);
  }
  // The form is 285 by 298, larger than the 277 by 270 panel that fills its inside from the top
  // left.
  EXPECT_EQ(form_->Width(), 285);
  EXPECT_EQ(form_->Height(), 298);
  EXPECT_EQ(form_->Position(), poScreenCenter);

  EXPECT_EQ(form_->Label1->Caption(),
            "To remove the software from your computer, click the &Start button below.");
  EXPECT_TRUE(form_->Label1->WordWrap());
  EXPECT_EQ(form_->StartBtn->Caption(), "&Start");
  EXPECT_EQ(form_->CloseBtn->Caption(), "&Close");
  EXPECT_EQ(form_->StartBtn->TabOrder(), 1);
  // CloseBtn comes first in the tab order, ahead of StartBtn.
  EXPECT_EQ(form_->CloseBtn->TabOrder(), 0);
  EXPECT_EQ(form_->CloseBtn->ModalResult(), mrOk);
  EXPECT_EQ(form_->ProgressBar1->Min(), 0);
  EXPECT_EQ(form_->ProgressBar1->Max(), 100);
  EXPECT_EQ(form_->Bevel1->Shape(), bsBottomLine);
  EXPECT_TRUE(form_->ThemeBitmap->Stretch());
  // The picture is exactly the size of the ThemeBitmap control, so stretching leaves it at its own
  // size.
  EXPECT_EQ(form_->ThemeBitmap->Picture()->Width(), 252);
  EXPECT_EQ(form_->ThemeBitmap->Picture()->Height(), 143);

  // The form keeps "MS Sans Serif" while the label and buttons use Arial, all at the same height.
  ExpectFont(*form_, "MS Sans Serif", -11);
  ExpectFont(*form_->Label1, "Arial", -11);
  ExpectFont(*form_->StartBtn, "Arial", -11);
  ExpectFont(*form_->CloseBtn, "Arial", -11);
}

// The test program's own name is not the uninstaller's, so its whole command line names the
// product, as for any program that does not carry that name.
TEST_F(UnInstallMainForm, NamesTheProductFromTheCommandLine) {
  const std::string commandLine = GetCommandLineA();
  EXPECT_EQ(form_->UninstallName, commandLine);
  EXPECT_EQ(form_->Caption(), "Remove " + commandLine);
  // The key path is the uninstall list's path with the name added after it.
  EXPECT_EQ(form_->UninstallKeyPath,
            "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + commandLine);
}
