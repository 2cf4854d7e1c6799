// Scopes that put things back on every path: a function run when the scope ends, and an
// update block of a string list or a collection.
#pragma once

#include <exception>
#include <utility>

// Runs its function when the scope ends, however it ends. The function must not raise.
template <class F>
class TScopeExit {
 public:
  explicit TScopeExit(F onExit) : onExit_(std::move(onExit)) {}
  ~TScopeExit() { onExit_(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  F onExit_;
};

// BeginUpdate now and EndUpdate when the scope ends, for a string list (TStrings) or a
// collection (TCollection): their change notification goes out once, at the end. On the
// normal path what EndUpdate's notification raises goes on up; while an exception is
// already on its way, that one wins and the notification's is dropped.
template <class T>
class TUpdateScope {
 public:
  explicit TUpdateScope(T& target) : target_(target), exceptions_(std::uncaught_exceptions()) {
    target_.BeginUpdate();
  }
  ~TUpdateScope() noexcept(false) {
    if (std::uncaught_exceptions() == exceptions_) {
      target_.EndUpdate();
      return;
    }
    try {
      target_.EndUpdate();
    } catch (...) {
    }
  }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  T& target_;
  int exceptions_;
};
