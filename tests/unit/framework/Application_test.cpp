// The end of a session and of the program: Windows' question whether the session may
// end answered by the form's close query, and the exit code the parent process sees.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "tests/e2e/driver/Driver.h"

namespace {

TEST(ApplicationEndTest, SessionEndIsAskedOfTheFormsCloseQuery) {
  enum class Answer { kNoHandler, kAgrees, kRefuses };
  const struct {
    const char* what;
    Answer answer;
    LRESULT result;
  } cases[] = {
      {"no handler", Answer::kNoHandler, TRUE},
      {"agrees", Answer::kAgrees, TRUE},
      {"refuses", Answer::kRefuses, FALSE},
  };
  auto owner = std::make_unique<TComponent>(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TForm* form = NewForm<TForm>(*owner);
    int asked = 0;
    if (c.answer != Answer::kNoHandler) {
      form->OnCloseQuery = [&asked, &c](TObject*, bool& canClose) {
        ++asked;
        canClose = c.answer == Answer::kAgrees;
      };
    }
    form->Show();
    const LRESULT result = SendMessageA(form->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    EXPECT_EQ(result != 0, c.result != 0);
    EXPECT_EQ(asked, c.answer == Answer::kNoHandler ? 0 : 1);
    // Only a question: the form stays open.
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    FreeForm(form);
  }
  Application->ProcessMessages();
}

TEST(ApplicationEndTest, TheParentProcessSeesTheExitCodeSetBeforeTerminate) {
  const struct {
    const char* arguments;
    std::uint32_t code;
  } cases[] = {
      {"0", 0},
      {"3", 3},
      {"1000", 1000},
      {"42 thread", 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    e2e::Process program = e2e::Process::Start(APP_EXIT_PROGRAM, c.arguments);
    EXPECT_EQ(program.ExitCode(20000), c.code);
  }
}

}  // namespace
