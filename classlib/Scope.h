// Guards that undo a step at the end of a scope, on return and on unwinding alike.
#pragma once

#include <type_traits>
#include <utility>

namespace classlib {

// Runs a clean-up step when the scope ends, unless dismissed. The step must not throw.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F step) : step_(std::move(step)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (armed_) step_();
  }
  void Dismiss() noexcept { armed_ = false; }

 private:
  F step_;
  bool armed_ = true;
};

template <class F>
ScopeExit(F) -> ScopeExit<F>;

// Gives a variable a value for the scope; at its end the variable takes the value it had, or the
// one given. Only the variable decides the type, so a null pointer can be the value to restore.
template <class T>
class ScopedValue {
 public:
  ScopedValue(T& variable, std::type_identity_t<T> value)
      : variable_(variable), restore_(std::exchange(variable, std::move(value))) {}
  ScopedValue(T& variable, std::type_identity_t<T> value, std::type_identity_t<T> restore)
      : variable_(variable), restore_(std::move(restore)) {
    variable_ = std::move(value);
  }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;
  ~ScopedValue() { variable_ = std::move(restore_); }

 private:
  T& variable_;
  T restore_;
};

// A flag raised for the scope and lowered at its end, whatever it was before: the flags guarded
// this way are never raised twice.
class ScopedFlag : public ScopedValue<bool> {
 public:
  explicit ScopedFlag(bool& flag) : ScopedValue(flag, true, false) {}
};

}  // namespace classlib
