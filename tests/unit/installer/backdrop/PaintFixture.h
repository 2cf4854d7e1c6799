// A borderless form on the bench's screen to put backdrops and banner labels on, and the
// picture the screen then shows of it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "installer/components/backdrop/cmp_Rotate3DLabel.h"
#include "installer/components/backdrop/cmp_TBackDrop.h"
#include "tests/e2e/driver/Driver.h"

namespace backdrop_test {

// The form's own colour: wherever it shows, nothing of ours painted.
constexpr COLORREF kFormColor = RGB(0, 255, 0);

class PaintFixture : public testing::Test {
 protected:
  void SetUp() override {
    Application->ResetTerminated();
    form_ = NewForm<TForm>(*owner_);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(static_cast<TColor>(kFormColor));
    form_->SetBounds(30, 30, 840, 600);
  }
  void TearDown() override {
    FreeForm(form_);
    Application->ProcessMessages();
    Application->ResetTerminated();
  }

  // A backdrop on the form at bounds (not filling the form, as it would by default).
  TBackdrop* AddBackdrop(const TRect& bounds) {
    auto* backdrop = TComponent::Create<TBackdrop>(*form_);
    backdrop->SetAlign(alNone);
    backdrop->SetParent(form_);
    backdrop->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    return backdrop;
  }
  // A banner label on parent at bounds, in white bold italic Arial of height -23 like the
  // setup window's.
  TRotate3DLabel* AddLabel(TBackdrop& parent, const TRect& bounds, const std::string& caption) {
    auto* label = TComponent::Create<TRotate3DLabel>(*form_);
    label->SetParent(&parent);
    label->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    label->SetCaption(caption);
    label->Font()->SetHeight(-23);
    label->Font()->SetColor(clWhite);
    label->Font()->SetStyle({fsBold, fsItalic});
    return label;
  }
  void FreeControl(TControl* control) { form_->FreeComponent(control); }

  // Shows the form, lets everything paint and answers what the screen shows of its client
  // area (form coordinates).
  e2e::Image Shown() {
    form_->Show();
    e2e::Activate(form_->Handle(), 2000);
    RedrawWindow(form_->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Application->ProcessMessages();
    return e2e::CaptureClient(form_->Handle());
  }

  std::unique_ptr<TComponent> owner_ = std::make_unique<TComponent>(nullptr);
  TForm* form_ = nullptr;
};

}  // namespace backdrop_test
