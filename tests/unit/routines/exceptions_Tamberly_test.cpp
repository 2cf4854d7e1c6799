// The library's exception families: which handlers catch which failures.
#include "routines/exceptions_Tamberly.h"

#include <gtest/gtest.h>

#include <type_traits>

// The inner handlers stand for the library's error root and for silent aborts. A user abort has to
// get past both of them and reach the outer EAI handler. It arrives there with the fixed text and
// a help context of 0, so it derives from EAI but from neither of the other two.
TEST(ExceptionsTamberly, UserAbortHasItsFixedMessageAndStandsOutsideTheErrorFamily) {
  bool caughtAsAbort = false;
  try {
    try {
      throw EAIUserAbort();
    } catch (const ECustomTamberlyAbnormal&) {
      FAIL() << "a user abort was caught as a library error";
    } catch (const EAbort&) {
      FAIL() << "a user abort was caught as a silent abort";
    }
  } catch (const EAI& e) {
    caughtAsAbort = true;
    EXPECT_EQ(e.Message(), "Installation aborted by the user");
    EXPECT_EQ(e.HelpContext(), 0);
  }
  // Setting the flag only inside the outer handler proves that that handler, and no other, took
  // the exception.
  EXPECT_TRUE(caughtAsAbort);
}

TEST(ExceptionsTamberly, ErrorFamiliesSitBelowTheLibraryRoot) {
  static_assert(std::is_base_of_v<Exception, EAI>);
  static_assert(std::is_base_of_v<ETamberlyAbnormal, ETmbrCompress>);
  static_assert(std::is_base_of_v<ETmbrCompress, EacDiskFull>);
  static_assert(std::is_base_of_v<ETmbrCompress, EacAborted>);
  static_assert(std::is_base_of_v<ETamberlyAbnormal, EAPIRoutines>);
  static_assert(std::is_base_of_v<ECustomTamberlyAbnormal, ETamberlyAbnormal>);
  static_assert(!std::is_base_of_v<ECustomTamberlyAbnormal, EAI>);
  static_assert(!std::is_base_of_v<EAbort, EAI>);
  // No fields: each class is its parent under a new name.
  static_assert(sizeof(EAIUserAbort) == sizeof(Exception));
  static_assert(sizeof(EacDiskFull) == sizeof(Exception));
  static_assert(sizeof(EAPIRoutines) == sizeof(Exception));

  try {
    throw EacDiskFull("The disk is full");
  } catch (const ETmbrCompress& e) {
    EXPECT_EQ(e.Message(), "The disk is full");
  }
  // The EacAborted handler comes first but never matches. EAPIRoutines sits under
  // ETamberlyAbnormal and outside ETmbrCompress, so the throw falls through to the
  // ECustomTamberlyAbnormal handler.
  try {
    throw EAPIRoutines("Cannot create a temporary file");
  } catch (const EacAborted&) {
    FAIL() << "a Windows routine's failure was caught as an archive abort";
  } catch (const ECustomTamberlyAbnormal& e) {
    EXPECT_EQ(e.Message(), "Cannot create a temporary file");
  }
}
