// Every form resource of a program streams into its class: a class the description
// names that the form does not use, a field without its component, a handler or a
// property that does not exist fails here rather than when the program runs.
#include "tests/support/FormStream.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/Forms.h"

namespace {

class ProgramFormTest : public testing::TestWithParam<const TClassInfo*> {};

TEST_P(ProgramFormTest, StreamsFromItsFormResource) {
  const TClassInfo& cls = *GetParam();
  TComponent owner(nullptr);
  auto* form = dynamic_cast<TCustomForm*>(cls.CreateInstance(owner));
  ASSERT_NE(form, nullptr) << cls.Name() << " is not a form";
  try {
    form->LoadFormResource();
  } catch (const Exception& e) {
    owner.FreeComponent(form);
    FAIL() << cls.Name() << ": " << e.Message();
  }
  for (const TFieldInfo* field : GetFieldList(cls)) {
    EXPECT_NE(field->get(*form), nullptr) << cls.Name() << "." << field->name;
  }
  owner.FreeComponent(form);
}

INSTANTIATE_TEST_SUITE_P(EveryForm, ProgramFormTest, testing::ValuesIn(ProgramFormClasses()),
                         [](const testing::TestParamInfo<const TClassInfo*>& info) {
                           return std::string(info.param->Name());
                         });

}  // namespace
