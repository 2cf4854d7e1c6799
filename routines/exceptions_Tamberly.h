// Exception classes of the shared routine library; callers tell failures apart by class alone.
#pragma once

#include "framework/Exception.h"

// Installation aborts stand apart from the library's error family and from EAbort, so that a
// handler that swallows either never swallows a user abort.
DECLARE_EXCEPTION(EAI, Exception);

// The user cancelled a dialog, the file copy or a download; the message is fixed.
class EAIUserAbort : public EAI {
 public:
  EAIUserAbort();
};

// Root of the library's error classes; never raised itself.
DECLARE_EXCEPTION(ECustomTamberlyAbnormal, Exception);
// Parent of the archive's and the Windows routines' errors; never raised itself.
DECLARE_EXCEPTION(ETamberlyAbnormal, ECustomTamberlyAbnormal);

// Archive component errors, with formatted messages.
DECLARE_EXCEPTION(ETmbrCompress, ETamberlyAbnormal);
DECLARE_EXCEPTION(EacDiskFull, ETmbrCompress);  // "The disk is full"
DECLARE_EXCEPTION(EacAborted, ETmbrCompress);   // "Operation aborted by user"

// A Windows call made by routines_API failed.
DECLARE_EXCEPTION(EAPIRoutines, ETamberlyAbnormal);
