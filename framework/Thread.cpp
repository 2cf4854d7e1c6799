// The thread class over the system's threads and a manual-reset stop event.
#include "framework/Thread.h"

#include "framework/SysError.h"

void TThread::HandleCloser::operator()(HANDLE handle) const {
  if (handle != nullptr) CloseHandle(handle);
}

void TThread::Stopper::operator()(TThread* thread) const {
  if (thread == nullptr) return;
  thread->TerminateAndWait();
  delete thread;
}

TThread::TThread() {
  stopEvent_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!stopEvent_) RaiseLastOSError("CreateEventA");
}

TThread::~TThread() {
  if (GetCurrentThreadId() == threadId_.load()) return;  // nothing sound is left to wait for
  if (!thread_) return;                                  // never started: no system thread
  Terminate();
  WaitForSingleObject(thread_.get(), INFINITE);
}

void TThread::Start() {
  if (thread_) return;
  DWORD id = 0;
  thread_.reset(CreateThread(nullptr, 0, &TThread::Entry, this, 0, &id));
  if (!thread_) RaiseLastOSError("CreateThread");
  threadId_.store(id);
}

void TThread::Terminate() {
  terminated_.store(true);
  SetEvent(stopEvent_.get());
}

void TThread::WaitFor() {
  // The thread itself is recognised before thread_ is read: only its owner touches that.
  if (GetCurrentThreadId() == threadId_.load()) throw EThread("A thread cannot wait for itself");
  if (!thread_) throw EThread("Cannot wait for a thread that was never started");
  if (WaitForSingleObject(thread_.get(), INFINITE) == WAIT_FAILED)
    RaiseLastOSError("WaitForSingleObject");
}

void TThread::TerminateAndWait() {
  Terminate();
  if (GetCurrentThreadId() != threadId_.load() && thread_) WaitFor();
}

bool TThread::Pause(std::uint32_t milliseconds) {
  if (Terminated()) return false;
  return WaitForSingleObject(stopEvent_.get(), milliseconds) == WAIT_TIMEOUT;
}

TThread::TPauseEnd TThread::PauseUntilSignalled(std::uint32_t milliseconds, HANDLE signal) {
  if (Terminated()) return TPauseEnd::stopped;
  const HANDLE handles[] = {stopEvent_.get(), signal};
  switch (WaitForMultipleObjects(2, handles, FALSE, milliseconds)) {
    case WAIT_TIMEOUT:
      return TPauseEnd::elapsed;
    case WAIT_OBJECT_0 + 1:
      return TPauseEnd::signalled;
    default:
      return TPauseEnd::stopped;  // the stop event, or a wait that failed: nothing to wait for
  }
}

DWORD WINAPI TThread::Entry(LPVOID parameter) {
  TThread* self = static_cast<TThread*>(parameter);
  // Set here as well as by Start, so the thread knows itself before CreateThread returns.
  self->threadId_.store(GetCurrentThreadId());
  // Nothing may unwind out of a thread entry: keep the failure for the owner.
  try {
    self->Execute();
  } catch (...) {
    self->fatalException_ = std::current_exception();
  }
  self->finished_.store(true);
  return 0;
}
