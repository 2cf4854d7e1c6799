// The banner label's style rules, defaults, requested font and assignment, and the
// backdrop with its banner streamed as the setup window describes them.
#include "installer/components/backdrop/cmp_Rotate3DLabel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/FormLoader.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "installer/components/backdrop/cmp_TBackDrop.h"
#include "tests/unit/installer/backdrop/GdiShortage.h"

namespace {

using backdrop_test::TBlackPicture;
using backdrop_test::TGdiHandlesTaken;

// Pins what a freshly built style reports before anything is set: the raised effect, no turn, a
// shadow offset of 5 across and -5 down, a grey lower-right shade, and a white upper-left shade
// that is not forced.
TEST(TLabelStyleTest, StartsRaisedWithWhiteAndGreyShadesAndShadowOffsets) {
  TLabelStyle style;
  EXPECT_EQ(style.AStyle3D(), A3dRaised);
  EXPECT_EQ(style.Angle(), 0);
  EXPECT_EQ(style.AHShadeOffSet(), 5);
  EXPECT_EQ(style.AVShadeOffSet(), -5);
  EXPECT_EQ(style.AShadeRightBottom(), static_cast<TColor>(RGB(128, 128, 128)));
  EXPECT_EQ(style.AShadeLeftTop(), static_cast<TColor>(RGB(255, 255, 255)));
  EXPECT_FALSE(style.AShadeLTSet());
}

// Each case sets 45 first, so a stored 0 can only come from the rule for angles outside one turn
// and never from the default left alone: 360, 400, -30 and -1 all end at 0, while 359 is the
// largest angle kept as given.
TEST(TLabelStyleTest, AnglesOutsideOneTurnBecomeZero) {
  struct Case {
    std::int32_t set;
    std::int32_t stored;
  };
  const Case cases[] = {{360, 0}, {400, 0}, {-30, 0}, {-1, 0}, {359, 359}, {90, 90}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    TLabelStyle style;
    style.SetAngle(45);
    style.SetAngle(c.set);
    EXPECT_EQ(style.Angle(), c.stored);
  }
}

// Which changes fire OnChange (and so repaint the label).
TEST(TLabelStyleTest, FiresOnChangeOnlyForChangesThatAlterThePicture) {
  // The before step runs ahead of attaching the handler, so anything it changes is never counted;
  // only change is counted, and it must fire exactly once or not at all.
  struct Case {
    const char* what;
    std::function<void(TLabelStyle&)> before;
    std::function<void(TLabelStyle&)> change;
    bool fires;
  };
  // Used as before for the cases that need no preparation.
  auto none = [](TLabelStyle&) {};
  // Shadow offsets fire only under the shadowed effect, and forcing white fires only when it
  // alters the upper-left shade that is shown; under the shadowed effect, which the paint tests
  // show drawing no upper-left shade, it fires nothing.
  const Case cases[] = {
      {"new angle", none, [](TLabelStyle& s) { s.SetAngle(30); }, true},
      {"same angle", none, [](TLabelStyle& s) { s.SetAngle(0); }, false},
      {"angle 360 while 0", none, [](TLabelStyle& s) { s.SetAngle(360); }, true},
      {"new effect", none, [](TLabelStyle& s) { s.SetAStyle3D(A3dResit); }, true},
      {"same effect", none, [](TLabelStyle& s) { s.SetAStyle3D(A3dRaised); }, false},
      {"lower-right shade", none, [](TLabelStyle& s) { s.SetAShadeRightBottom(clRed); }, true},
      {"upper-left shade", none, [](TLabelStyle& s) { s.SetAShadeLeftTop(clBlack); }, true},
      {"upper-left shade while forced white", [](TLabelStyle& s) { s.SetAShadeLTSet(true); },
       [](TLabelStyle& s) { s.SetAShadeLeftTop(clBlack); }, false},
      {"shadow offset, raised", none, [](TLabelStyle& s) { s.SetAHShadeOffSet(8); }, false},
      {"vertical shadow offset, raised", none, [](TLabelStyle& s) { s.SetAVShadeOffSet(3); },
       false},
      {"shadow offset, shadowed", [](TLabelStyle& s) { s.SetAStyle3D(A3dShadowed); },
       [](TLabelStyle& s) { s.SetAHShadeOffSet(8); }, true},
      {"vertical shadow offset, shadowed", [](TLabelStyle& s) { s.SetAStyle3D(A3dShadowed); },
       [](TLabelStyle& s) { s.SetAVShadeOffSet(3); }, true},
      {"same shadow offset, shadowed", [](TLabelStyle& s) { s.SetAStyle3D(A3dShadowed); },
       [](TLabelStyle& s) { s.SetAHShadeOffSet(5); }, false},
      {"forcing white over white", none, [](TLabelStyle& s) { s.SetAShadeLTSet(true); }, false},
      {"forcing white over black", [](TLabelStyle& s) { s.SetAShadeLeftTop(clBlack); },
       [](TLabelStyle& s) { s.SetAShadeLTSet(true); }, true},
      {"forcing white again over black",
       [](TLabelStyle& s) {
         // Black is kept behind the forced white here, and setting the flag true a second time
         // still fires, although the shade shown stays white.
         s.SetAShadeLeftTop(clBlack);
         s.SetAShadeLTSet(true);
       },
       [](TLabelStyle& s) { s.SetAShadeLTSet(true); }, true},
      {"forcing white over black, shadowed",
       [](TLabelStyle& s) {
         // The effect is switched after the colour, so when white is forced the only difference
         // left is a shade the shadowed effect does not draw.
         s.SetAShadeLeftTop(clBlack);
         s.SetAStyle3D(A3dShadowed);
       },
       [](TLabelStyle& s) { s.SetAShadeLTSet(true); }, false},
      {"black back after forced white",
       [](TLabelStyle& s) {
         // Turning the flag off after this brings the kept black back into view, so that change
         // fires.
         s.SetAShadeLeftTop(clBlack);
         s.SetAShadeLTSet(true);
       },
       [](TLabelStyle& s) { s.SetAShadeLTSet(false); }, true},
      {"not forced, switched off again", none, [](TLabelStyle& s) { s.SetAShadeLTSet(false); },
       false},
  };
  // A fresh style for each case keeps one case's shade, flag or effect from leaking into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLabelStyle style;
    c.before(style);
    int changes = 0;
    TObject* sender = nullptr;
    // The sender is recorded as well, because a firing change must pass the style itself, not its
    // label.
    style.OnChange = [&](TObject* s) {
      ++changes;
      sender = s;
    };
    c.change(style);
    EXPECT_EQ(changes, c.fires ? 1 : 0);
    if (c.fires) {
      EXPECT_EQ(sender, &style);
    }
  }
}

// Forcing white hides the colour set earlier instead of overwriting it: red set while forced is
// dropped, black returns when forcing stops, and only then does a new colour take.
TEST(TLabelStyleTest, ForcedWhiteUpperLeftShadeKeepsAndRestoresTheColour) {
  TLabelStyle style;
  style.SetAShadeLeftTop(clBlack);
  style.SetAShadeLTSet(true);
  EXPECT_EQ(style.AShadeLeftTop(), clWhite);
  style.SetAShadeLeftTop(clRed);
  EXPECT_EQ(style.AShadeLeftTop(), clWhite) << "ignored while forced white";
  style.SetAShadeLTSet(false);
  EXPECT_EQ(style.AShadeLeftTop(), clBlack) << "the colour kept when it was forced";
  style.SetAShadeLeftTop(clRed);
  EXPECT_EQ(style.AShadeLeftTop(), clRed);
}

// A single Assign fires OnChange exactly once, however many of the seven values differ between the
// two styles.
TEST(TLabelStyleTest, AssignCopiesTheValuesWithoutTheSetterRules) {
  TLabelStyle source;
  source.SetAngle(270);
  source.SetAStyle3D(A3dShadowed);
  source.SetAShadeRightBottom(clNavy);
  source.SetAShadeLeftTop(clMaroon);
  source.SetAHShadeOffSet(-2);
  source.SetAVShadeOffSet(9);
  source.SetAShadeLTSet(true);  // forces the copied upper-left shade to white
  TLabelStyle copy;
  copy.SetAShadeLeftTop(clLime);
  int changes = 0;
  copy.OnChange = [&](TObject*) { ++changes; };
  copy.Assign(source);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(copy.Angle(), 270);
  EXPECT_EQ(copy.AStyle3D(), A3dShadowed);
  EXPECT_EQ(copy.AShadeRightBottom(), clNavy);
  EXPECT_EQ(copy.AShadeLeftTop(), clWhite);
  EXPECT_TRUE(copy.AShadeLTSet());
  EXPECT_EQ(copy.AHShadeOffSet(), -2);
  EXPECT_EQ(copy.AVShadeOffSet(), 9);
  // Its own kept colour (never the source's) comes back when it stops forcing white.
  copy.SetAShadeLTSet(false);
  EXPECT_EQ(copy.AShadeLeftTop(), clWhite);
  TFont font;
  // Assign takes only another label style; a font raises EConvertError.
  EXPECT_THROW(copy.Assign(font), EConvertError);
}

// Width stays 0 even after a caption is set, so every label here must be given its bounds
// explicitly.
TEST(TRotate3DLabelTest, StartsAsATransparentBoldArialLabel) {
  TRotate3DLabel label(nullptr);
  EXPECT_EQ(label.Font()->Name(), "Arial");
  EXPECT_EQ(label.Font()->Style(), TFontStyles{fsBold});
  EXPECT_FALSE(label.ParentFont());
  EXPECT_TRUE(label.MyTransparent());
  EXPECT_TRUE(label.ParentColor());
  EXPECT_EQ(label.Alignment(), taLeftJustify);
  EXPECT_EQ(label.CosAngle(), 1.0);
  EXPECT_EQ(label.SinAngle(), 0.0);
  EXPECT_EQ(label.LabelStyle()->AStyle3D(), A3dRaised);
  EXPECT_EQ(label.Width(), 0) << "it never sizes itself to its caption";
  label.SetCaption("a long caption");
  EXPECT_EQ(label.Width(), 0);
}

// The font the label asks GDI for: its own, turned by the angle, outline fonts only.
TEST(TRotate3DLabelTest, AsksForItsFontTurnedByTheAngleInTenthsOfADegree) {
  // The charset is set explicitly so that lfCharSet can be compared with ANSI_CHARSET rather than
  // whatever the font starts with.
  TRotate3DLabel label(nullptr);
  label.Font()->SetHeight(-23);
  label.Font()->SetStyle({fsBold, fsItalic});
  label.Font()->SetCharset(TFontCharset(ANSI_CHARSET));
  for (std::int32_t angle : {0, 90, 275}) {
    SCOPED_TRACE(angle);
    const LOGFONTA font = RotatedLogFont(*label.Font(), angle);
    EXPECT_STREQ(font.lfFaceName, "Arial");
    EXPECT_EQ(font.lfHeight, -23);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_TRUE(font.lfItalic);
    EXPECT_EQ(font.lfCharSet, ANSI_CHARSET);
    // The escapement is the angle times ten, so 275 degrees asks for 2750, while the name, height,
    // weight, italic and charset pass through unchanged whatever the angle.
    EXPECT_EQ(font.lfEscapement, angle * 10);
    EXPECT_EQ(font.lfOutPrecision, 7);
  }
}

// A paint that finds no font to draw with (the system is out of GDI objects) has nobody to
// tell: it leaves the label undrawn, raises nothing, and draws it once fonts can be made.
TEST(TRotate3DLabelTest, WithoutAFontToBeMadeAPaintDrawsNothingAndRaisesNothing) {
  // Sized to the picture so that every pixel the label could paint lies where Painted counts it.
  TRotate3DLabel label(nullptr);
  label.SetBounds(0, 0, TBlackPicture::kWidth, TBlackPicture::kHeight);
  label.SetCaption("kestrel");
  label.Font()->SetHeight(-23);
  label.Font()->SetColor(clWhite);
  // Both ways are tried, because the opaque way also fills a box and so needs GDI objects beyond
  // its fonts.
  for (const bool opaque : {false, true}) {
    SCOPED_TRACE(opaque ? "opaque" : "transparent");
    label.SetMyTransparent(!opaque);
    label.SetColor(clRed);
    // Made before the handles are taken, so its DC and bitmap already exist when nothing more can
    // be created.
    const TBlackPicture picture;
    TCanvas canvas(picture.Dc(), false);
    {
      const TGdiHandlesTaken taken;
      // A plain font request proves the shortage is real; if a font could still be made, the test
      // stops instead of passing without testing the failing path.
      LOGFONTA any{};
      any.lfHeight = -23;
      HFONT font = CreateFontIndirectA(&any);
      ASSERT_EQ(font, nullptr) << "a font could still be made";
      EXPECT_NO_THROW(label.Paint(canvas));
    }
    EXPECT_EQ(picture.Painted(), 0);
    label.Paint(canvas);
    EXPECT_GT(picture.Painted(), 50);
  }
}

// Out of GDI objects once its fonts are made, an opaque label still draws its caption; its box
// comes with the handles for the box's brush and pen. The handles come back one at a time, so
// each paint can make one object more than the one before; none of them raises.
TEST(TRotate3DLabelTest, AnOpaqueLabelShortOfGdiObjectsDrawsWhatItCan) {
  TRotate3DLabel label(nullptr);
  label.SetBounds(0, 0, TBlackPicture::kWidth, TBlackPicture::kHeight);
  label.SetCaption("kestrel");
  label.Font()->SetHeight(-23);
  label.Font()->SetColor(clWhite);
  label.SetMyTransparent(false);
  label.SetColor(clRed);
  TBlackPicture picture;
  TCanvas canvas(picture.Dc(), false);
  bool captionWithoutBox = false;
  bool captionAndBox = false;
  {
    // Paints start with no handle to spare and get one more each round, up to six, so some round
    // falls between having the fonts and having the box's brush.
    TGdiHandlesTaken taken;
    for (int givenBack = 0; givenBack <= 6; ++givenBack) {
      SCOPED_TRACE(std::to_string(givenBack) + " handles given back");
      if (givenBack > 0) {
        ASSERT_TRUE(taken.GiveBackOne());
      }
      // Clearing first makes each round's counts belong to that paint alone.
      picture.Clear();
      EXPECT_NO_THROW(label.Paint(canvas));
      const int caption = picture.Count(RGB(255, 255, 255));
      const int box = picture.Count(RGB(255, 0, 0));
      // Red is allowed only alongside white: a paint that can afford the box must already have
      // drawn its caption.
      EXPECT_TRUE(caption > 0 || box == 0) << "a box without its caption";
      // More than 50 white pixels counts as the caption drawn; more than 1000 red ones, as the box
      // filled rather than a few stray pixels.
      captionWithoutBox = captionWithoutBox || (caption > 50 && box == 0);
      captionAndBox = captionAndBox || (caption > 50 && box > 1000);
    }
  }
  EXPECT_TRUE(captionWithoutBox) << "no paint had its fonts but not the box's brush";
  EXPECT_TRUE(captionAndBox);
}
// Turning opaque copies the parent's colour at that moment and stops following the parent: teal
// stays after the parent turns red, yet a colour set on the label afterwards still takes.
TEST(TRotate3DLabelTest, TurningOpaqueKeepsTheColourShownAsItsOwn) {
  TPanel parent(nullptr);
  parent.SetColor(clTeal);
  TRotate3DLabel label(nullptr);
  label.SetParent(&parent);
  label.SetMyTransparent(false);
  EXPECT_FALSE(label.ParentColor());
  EXPECT_EQ(label.Color(), clTeal);
  parent.SetColor(clRed);
  EXPECT_EQ(label.Color(), clTeal);
  label.SetColor(clYellow);
  EXPECT_EQ(label.Color(), clYellow);
}

// Alignment is not copied: the copy keeps its default left alignment although the source is
// centred.
TEST(TRotate3DLabelTest, AssignCopiesCaptionStyleFontBoundsAndTransparency) {
  TRotate3DLabel source(nullptr);
  source.SetCaption("  kestrel");
  source.LabelStyle()->SetAngle(90);
  source.Font()->SetHeight(-30);
  source.Font()->SetColor(clWhite);
  source.SetBounds(3, 4, 150, 65);
  source.SetMyTransparent(false);
  source.SetAlignment(taCenter);
  TRotate3DLabel copy(nullptr);
  copy.Assign(source);
  EXPECT_EQ(copy.Caption(), "  kestrel");
  EXPECT_EQ(copy.LabelStyle()->Angle(), 90);
  EXPECT_EQ(copy.Font()->Height(), -30);
  EXPECT_EQ(copy.Font()->Color(), clWhite);
  EXPECT_EQ(copy.BoundsRect(), Bounds(3, 4, 150, 65));
  EXPECT_FALSE(copy.MyTransparent());
  EXPECT_TRUE(copy.ParentColor()) << "the field alone is copied";
  EXPECT_EQ(copy.Alignment(), taLeftJustify);
  TFont font;
  EXPECT_THROW(copy.Assign(font), EConvertError);
}

// The setup window's backdrop and banner, with the settings its description gives them.
class TBannerForm : public TForm {
  // DescribeClass names both fields, so loading the description fills them with the components of
  // those names.
  DECLARE_CLASS(TBannerForm, TForm)
  using TForm::TForm;
  static void DescribeClass(TClassBuilder<TBannerForm>& c) {
    c.Field("BackDrop", &TBannerForm::BackDrop);
    c.Field("ProductLabel", &TBannerForm::ProductLabel);
  }
  TBackdrop* BackDrop = nullptr;
  TRotate3DLabel* ProductLabel = nullptr;
};
IMPLEMENT_CLASS(TBannerForm)

TEST(TRotate3DLabelTest, BannerStreamsWithTheSettingsOfTheSetupWindow) {
  // All three classes are registered before loading, so the loader can build each object from the
  // class name in the description.
  RegisterClasses<TBannerForm, TBackdrop, TRotate3DLabel>();
  const char* description = R"(object BannerForm: TBannerForm
  Left = -4
  Top = -4
  BorderStyle = bsNone
  ClientWidth = 800
  ClientHeight = 581
  object BackDrop: TBackdrop
    Left = 0
    Top = 0
    Width = 800
    Height = 581
    Tag = -1
    object ProductLabel: TRotate3DLabel
      Tag = -1
      Left = 0
      Top = 0
      Width = 800
      Height = 65
      Caption = '   VISTORIA'
      Font.Charset = ANSI_CHARSET
      Font.Color = clWhite
      Font.Height = -23
      Font.Name = 'Arial'
      Font.Style = [fsBold, fsItalic]
      LabelStyle.AShadeLeftTop = clBlack
      LabelStyle.AShadeLTSet = False
      ParentFont = False
    end
  end
end
)";
  auto form = std::make_unique<TBannerForm>(nullptr);
  LoadFormDescription(*form, description, "TBannerForm");
  ASSERT_NE(form->BackDrop, nullptr);
  ASSERT_NE(form->ProductLabel, nullptr);
  // Both components carry Tag = -1 in the description, and after loading TaggedBackdrop and
  // TaggedLabel return exactly these two.
  EXPECT_EQ(TaggedBackdrop(), form->BackDrop);
  EXPECT_EQ(TaggedLabel(), form->ProductLabel);
  // The description sets no direction, so bdUp is the backdrop's own default.
  EXPECT_EQ(form->BackDrop->Direction(), bdUp);
  EXPECT_EQ(form->ProductLabel->Parent(), form->BackDrop);
  EXPECT_EQ(form->ProductLabel->BoundsRect(), Bounds(0, 0, 800, 65));
  EXPECT_EQ(form->ProductLabel->Caption(), "   VISTORIA");
  TLabelStyle* style = form->ProductLabel->LabelStyle();
  // Neither the effect nor the lower-right shade is in the description, so raised and grey come
  // from the defaults, while the upper-left shade is the black it sets.
  EXPECT_EQ(style->AStyle3D(), A3dRaised);
  EXPECT_EQ(style->AShadeLeftTop(), clBlack);
  EXPECT_EQ(style->AShadeRightBottom(), clGray);
  EXPECT_FALSE(style->AShadeLTSet());
  // At the stored angle of 0 the requested font is unturned, with escapement 0.
  const LOGFONTA font = RotatedLogFont(*form->ProductLabel->Font(), style->Angle());
  EXPECT_STREQ(font.lfFaceName, "Arial");
  EXPECT_EQ(font.lfHeight, -23);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_TRUE(font.lfItalic);
  EXPECT_EQ(font.lfCharSet, ANSI_CHARSET);
  EXPECT_EQ(font.lfEscapement, 0);
  EXPECT_EQ(form->ProductLabel->Font()->Color(), clWhite);
  // Freeing the form must clear both tagged lookups, so that no later call gets a freed component.
  form.reset();
  EXPECT_EQ(TaggedBackdrop(), nullptr);
  EXPECT_EQ(TaggedLabel(), nullptr);
}

}  // namespace
