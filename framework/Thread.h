// The thread class: a worker with a stop request, pauses that end on it, and a wait for its end.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "framework/Exception.h"

// Misuse of a thread object (waiting for a thread that never started, or for itself).
DECLARE_EXCEPTION(EThread, Exception);

// A worker thread whose lifetime is its owner's: the owner asks it to stop (Terminate), waits
// for its end (WaitFor) and then frees it; it never frees itself. Execute runs on the new
// thread; an exception it raises is caught at the thread's entry and kept in FatalException.
//
// An object is created suspended: its system thread is made only by Start, so Execute never
// sees a half-constructed object. TThread::Run makes and starts one in a single step.
class TThread {
 public:
  // Suspended. Raises EOSError when the system cannot create the stop event.
  TThread();
  // Asks the thread to stop and waits for its end (a thread never started does not run
  // Execute). A derived class whose Execute uses its own members must stop the thread before
  // they go: free it through TThreadPtr, or call TerminateAndWait in its own destructor.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Creates the system thread, which runs Execute; a second call does nothing. Raises
  // EOSError when the system cannot create the thread.
  void Start();
  // Sets the stop request and ends the thread's current pause at once.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  // Waits until Execute has ended. Raises EThread for a thread never started or when
  // called on the thread itself.
  void WaitFor();
  // Terminate, then WaitFor when the thread was started.
  void TerminateAndWait();
  // True once Execute has returned (or raised).
  bool Finished() const { return finished_.load(); }
  // What Execute raised, or null; read it after WaitFor.
  std::exception_ptr FatalException() const { return fatalException_; }
  // The system's id of the thread; 0 before Start.
  DWORD ThreadId() const { return threadId_.load(); }

  // Deleter for owners: stops the thread and waits for it before the object goes.
  struct Stopper {
    void operator()(TThread* thread) const;
  };
  template <class T>
  using Ptr = std::unique_ptr<T, Stopper>;

  // Constructs a T from args and starts it.
  template <class T, class... Args>
  static Ptr<T> Run(Args&&... args) {
    Ptr<T> thread(new T(std::forward<Args>(args)...));
    thread->Start();
    return thread;
  }

 protected:
  // The thread's work; it should return soon after Terminated becomes true.
  virtual void Execute() = 0;
  // Pauses for milliseconds, or less when Terminate is called meanwhile. Returns true when
  // the whole pause passed, false when the stop request ended it (or was already set).
  bool Pause(std::uint32_t milliseconds);
  // How a pause that also ends on an event of the thread's own ended.
  enum class TPauseEnd { elapsed, stopped, signalled };
  // Pauses like Pause, and ends at once also when signal is set (an auto-reset event is reset
  // by that). The stop request wins when both are set.
  TPauseEnd PauseUntilSignalled(std::uint32_t milliseconds, HANDLE signal);

 private:
  static DWORD WINAPI Entry(LPVOID parameter);

  struct HandleCloser {
    void operator()(HANDLE handle) const;
  };
  using Handle = std::unique_ptr<void, HandleCloser>;

  Handle stopEvent_;
  Handle thread_;
  std::atomic<DWORD> threadId_{0};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::exception_ptr fatalException_;
};

template <class T>
using TThreadPtr = TThread::Ptr<T>;
