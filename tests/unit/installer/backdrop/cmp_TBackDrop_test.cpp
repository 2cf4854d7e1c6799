// The backdrop's defaults, published properties, tag rule (shared with the banner label)
// and assignment.
#include "installer/components/backdrop/cmp_TBackDrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/Properties.h"
#include "installer/components/backdrop/cmp_Rotate3DLabel.h"
#include "tests/unit/installer/backdrop/GdiShortage.h"

namespace {

std::vector<std::string> PublishedNames(const TClassInfo& cls) {
  std::vector<std::string> names;
  for (const TPropInfo* info : GetPropList(cls)) names.push_back(info->name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TBackdropTest, StartsAsABlueToBlackGradientFromTheTop) {
  TBackdrop backdrop(nullptr);
  EXPECT_EQ(backdrop.Direction(), bdUp);
  EXPECT_EQ(backdrop.StartColor(), static_cast<TColor>(RGB(0, 0, 255)));
  EXPECT_EQ(backdrop.EndColor(), static_cast<TColor>(RGB(0, 0, 0)));
  EXPECT_EQ(backdrop.Tag(), 0);
  EXPECT_EQ(backdrop.Align(), alClient);
  EXPECT_EQ(GetEnumProp(backdrop, "Align"), "alClient");
  EXPECT_EQ(GetEnumProp(backdrop, "Direction"), "bdUp");
  SetEnumProp(backdrop, "Direction", "bdVertOut");
  EXPECT_EQ(backdrop.Direction(), bdVertOut);
  SetColorProp(backdrop, "StartColor", "clRed");
  EXPECT_EQ(backdrop.StartColor(), clRed);
}

// What a panel shows but the backdrop does not draw (caption, colour, font, bevels) is not
// in its published list, and neither are events.
TEST(TBackdropTest, PublishesItsGradientAndPlacementOnly) {
  const std::vector<std::string> expected = {
      "Align",   "BorderStyle", "BorderWidth", "Direction", "Enabled",    "EndColor",
      "Height",  "Hint",        "Left",        "Name",      "StartColor", "TabOrder",
      "TabStop", "Tag",         "Top",         "Visible",   "Width"};
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(PublishedNames(TBackdrop::StaticClassInfo()), sorted);
  // Still settable by name, for descriptions written with them.
  TBackdrop backdrop(nullptr);
  SetStrProp(backdrop, "Caption", "not drawn");
  EXPECT_EQ(backdrop.Caption(), "not drawn");
}

TEST(TBackdropTest, AssignCopiesTheGradientAndRefusesOtherSources) {
  TBackdrop source(nullptr);
  source.SetDirection(bdHorzIn);
  source.SetStartColor(clYellow);
  source.SetEndColor(clNavy);
  source.SetTag(7);
  source.SetAlign(alTop);
  TBackdrop copy(nullptr);
  copy.Assign(source);
  EXPECT_EQ(copy.Align(), alTop);
  EXPECT_EQ(copy.Direction(), bdHorzIn);
  EXPECT_EQ(copy.StartColor(), clYellow);
  EXPECT_EQ(copy.EndColor(), clNavy);
  EXPECT_EQ(copy.Tag(), 0);
  TFont font;
  EXPECT_THROW(copy.Assign(font), EConvertError);
  EXPECT_EQ(copy.Direction(), bdHorzIn);
}

// A paint that cannot make its brush (the process is out of GDI objects) has nobody to tell:
// it leaves the bands as they were, raises nothing, and fills them all once a brush can be made.
TEST(TBackdropTest, WithoutABrushToBeMadeAPaintFillsNothingAndRaisesNothing) {
  using backdrop_test::TBlackPicture;
  TBackdrop backdrop(nullptr);
  backdrop.SetAlign(alNone);
  backdrop.SetBounds(0, 0, TBlackPicture::kWidth, TBlackPicture::kHeight);
  backdrop.SetStartColor(clRed);
  backdrop.SetEndColor(clBlue);
  TBlackPicture picture;
  TCanvas canvas(picture.Dc(), false);
  backdrop_test::TGdiHandlesTaken taken;
  HBRUSH any = CreateSolidBrush(RGB(0, 0, 0));
  ASSERT_EQ(any, nullptr) << "a brush could still be made";
  EXPECT_NO_THROW(backdrop.Paint(canvas));
  EXPECT_EQ(picture.Painted(), 0);
  ASSERT_TRUE(taken.GiveBackOne());
  backdrop.Paint(canvas);
  EXPECT_EQ(picture.Painted(), TBlackPicture::kWidth * TBlackPicture::kHeight);
}

// The tag rule is the same for both components, each with its own process-wide reference.
template <class T>
struct Tagging;
template <>
struct Tagging<TBackdrop> {
  static TBackdrop* Tagged() { return TaggedBackdrop(); }
};
template <>
struct Tagging<TRotate3DLabel> {
  static TRotate3DLabel* Tagged() { return TaggedLabel(); }
};

template <class T>
class TagRuleTest : public testing::Test {};
using TaggedClasses = testing::Types<TBackdrop, TRotate3DLabel>;
TYPED_TEST_SUITE(TagRuleTest, TaggedClasses);

TYPED_TEST(TagRuleTest, OnlyTheLastOneTaggedMinusOneIsTheTaggedOne) {
  using Tagged = Tagging<TypeParam>;
  ASSERT_EQ(Tagged::Tagged(), nullptr);
  auto first = std::make_unique<TypeParam>(nullptr);
  auto second = std::make_unique<TypeParam>(nullptr);
  EXPECT_EQ(Tagged::Tagged(), nullptr) << "made outside the designer, nothing is tagged";

  first->SetTag(-1);
  EXPECT_EQ(Tagged::Tagged(), first.get());
  // Through the property table, as a form description sets it.
  SetOrdProp(*second, "Tag", -1);
  EXPECT_EQ(Tagged::Tagged(), second.get());
  EXPECT_EQ(first->Tag(), 0);
  EXPECT_EQ(second->Tag(), -1);

  // Another value on one that is not tagged changes nothing else.
  first->SetTag(4);
  EXPECT_EQ(Tagged::Tagged(), second.get());
  second->SetTag(2);
  EXPECT_EQ(Tagged::Tagged(), nullptr);
  EXPECT_EQ(second->Tag(), 2);

  first->SetTag(-1);
  first.reset();
  EXPECT_EQ(Tagged::Tagged(), nullptr) << "a destroyed component is not left tagged";
  second->SetTag(-1);
  second.reset();
  EXPECT_EQ(Tagged::Tagged(), nullptr);
}

TYPED_TEST(TagRuleTest, TheFirstOnePlacedInTheDesignerTagsItself) {
  using Tagged = Tagging<TypeParam>;
  TComponent designer(nullptr);
  designer.SetDesigning(true);
  auto* first = TComponent::Create<TypeParam>(designer);
  auto* second = TComponent::Create<TypeParam>(designer);
  EXPECT_EQ(first->Tag(), -1);
  EXPECT_EQ(second->Tag(), 0);
  EXPECT_EQ(Tagged::Tagged(), first);
  designer.DestroyComponents();
  EXPECT_EQ(Tagged::Tagged(), nullptr);
}

}  // namespace
