#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <utility>
#include <variant>

namespace tovrin {

// The outcome of an asynchronous operation: its value, or the error it failed with.
// Completion handlers receive one of these exactly once, on the main queue.
template <class T>
class Result {
public:
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(std::exception_ptr error) { return Result(std::in_place_index<1>, std::move(error)); }

    // Runs `body` and captures what it returns or throws.
    template <class Body>
    static Result capture(Body&& body) {
        try {
            return success(body());
        } catch (...) {
            return failure(std::current_exception());
        }
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; rethrows the error when the operation failed.
    T& value() & {
        rethrowIfFailed();
        return std::get<0>(m_state);
    }
    const T& value() const& {
        rethrowIfFailed();
        return std::get<0>(m_state);
    }
    T&& value() && {
        rethrowIfFailed();
        return std::get<0>(std::move(m_state));
    }

    std::exception_ptr error() const { return ok() ? nullptr : std::get<1>(m_state); }

private:
    template <std::size_t Index, class Arg>
    Result(std::in_place_index_t<Index> index, Arg&& arg)
        : m_state(index, std::forward<Arg>(arg)) {}

    void rethrowIfFailed() const {
        if (!ok()) std::rethrow_exception(std::get<1>(m_state));
    }

    std::variant<T, std::exception_ptr> m_state;
};

template <>
class Result<void> {
public:
    static Result success() { return Result(nullptr); }
    static Result failure(std::exception_ptr error) { return Result(std::move(error)); }

    template <class Body>
    static Result capture(Body&& body) {
        try {
            body();
            return success();
        } catch (...) {
            return failure(std::current_exception());
        }
    }

    bool ok() const { return m_error == nullptr; }
    explicit operator bool() const { return ok(); }
    void value() const {
        if (m_error) std::rethrow_exception(m_error);
    }
    std::exception_ptr error() const { return m_error; }

private:
    explicit Result(std::exception_ptr error)
        : m_error(std::move(error)) {}
    std::exception_ptr m_error;
};

template <class T>
using Completion = std::function<void(Result<T>)>;

// Thrown by an operation that ended because its stop token was triggered.
class CancellationError final : public std::runtime_error {
public:
    CancellationError()
        : std::runtime_error("cancelled") {}
};

inline void throwIfStopRequested(const std::stop_token& token) {
    if (token.stop_requested()) throw CancellationError();
}

// True when the error is a cancellation.
bool isCancellation(const std::exception_ptr& error);

} // namespace tovrin
