/*
 * Holds either a value or an AppError in one variant, index 0 for the value and 1 for the error,
 * so ok() is an index test. Accessors use std::get, so reading value() of a failed Result or
 * error() of a successful one throws std::bad_variant_access. The void specialisation keeps a flag
 * and a placeholder error instead.
 */
#pragma once
// A value or an AppError: the return type of every fallible operation.

#include <utility>
#include <variant>

#include "error.h"

template <class T>
class [[nodiscard]] Result {
public:
    // Implicit, so a function can return a T or an AppError directly; in_place_index keeps the two
    // alternatives apart.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(AppError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    // Rvalue overloads move the content out, as in std::move(result).value().
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const AppError& error() const& { return std::get<1>(state_); }
    AppError&& error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, AppError> state_;
};

// Result of an operation that yields nothing but may fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(AppError error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const AppError& error() const& { return error_; }
    AppError&& error() && { return std::move(error_); }

private:
    // On success, error() returns this placeholder rather than throwing.
    AppError error_{AppError::other({})};
    bool failed_ = false;
};

inline Result<void> success() { return {}; }
