// Status and Result: how every fallible call of the table engine reports.
// No exception crosses the engine's API.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace gardalis::xbase {

// Error numbers. The first three are the ones the application's error
// handlers route on; the others are the engine's own.
enum class Code : int {
    kOk = 0,
    kRecordOutOfRange = 5,   // "record out of range"
    kAccessDenied = 1705,    // lock conflict, refused write, read-only folder
    kDuplicateKey = 1884,    // candidate key violated
    kDamaged = 2001,         // a file whose bytes disagree with its own layout
    kDoesNotFit = 2002,      // a value too long or too large for its field
    kCodePage = 2003,        // unknown code page, or a character it cannot hold
    kNotFound = 2004,        // no such file, field, tag or variable
    kInvalidArgument = 2005, // a call that makes no sense (wrong type, bad name...)
    kUnsupported = 2006,     // a feature of the format we read but do not write
    kIo = 2007,              // any other failure of the operating system
    kLocked = 2008,          // a row or header held by another user
    kCrashRecovery = 2009,   // an interrupted file replacement could not be finished
};

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Code code, std::string message) : m_code(code), m_message(std::move(message)) {}

    static Status ok() { return {}; }

    bool isOk() const { return m_code == Code::kOk; }
    explicit operator bool() const { return isOk(); }
    Code code() const { return m_code; }
    int number() const { return static_cast<int>(m_code); }
    const std::string& message() const { return m_message; }

private:
    Code m_code = Code::kOk;
    std::string m_message;
};

// A value or the status that explains why there is none.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}  // NOLINT: implicit by design
    // A result without a value always says why: an ok status here is a
    // fault of the caller, reported as such rather than read as a value.
    Result(Status status)  // NOLINT
        : m_status(status.isOk() ? Status(Code::kInvalidArgument, "résultat sans valeur ni erreur")
                                 : std::move(status)) {}

    bool isOk() const { return m_value.has_value(); }
    explicit operator bool() const { return isOk(); }
    const Status& status() const { return m_status; }
    T& value() & { return *m_value; }
    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }

private:
    std::optional<T> m_value;
    Status m_status;
};

}  // namespace gardalis::xbase

// Early return of a failed Status.
#define GARDALIS_RETURN_IF_ERROR(expr)             \
    do {                                           \
        ::gardalis::xbase::Status _st = (expr);    \
        if (!_st.isOk()) return _st;               \
    } while (0)
