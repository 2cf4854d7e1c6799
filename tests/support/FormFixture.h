// A form made for one test in both steps (construction, then its form resource
// read and OnCreate) and freed again in both steps when the test ends, with the
// messages its going leaves handled. A form class names the classes of its
// description with Uses, so nothing needs registering first.
#pragma once

#include <memory>

#include "framework/Application.h"
#include "framework/Forms.h"

template <class T>
class TestForm {
 public:
  TestForm() {
    Application->ResetTerminated();
    form_ = NewForm<T>(*owner_);
  }
  ~TestForm() {
    FreeForm(form_);
    Application->ProcessMessages();
    Application->ResetTerminated();
  }
  TestForm(const TestForm&) = delete;
  TestForm& operator=(const TestForm&) = delete;

  T* operator->() const { return form_; }
  T& operator*() const { return *form_; }
  T* Get() const { return form_; }

 private:
  std::unique_ptr<TComponent> owner_ = std::make_unique<TComponent>(nullptr);
  T* form_ = nullptr;
};
