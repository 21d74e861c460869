#pragma once
// Errors are values: a failing function returns its error instead of throwing. An error has a
// kind, which callers decide by, and a text, which only people read.

#include <string>
#include <utility>
#include <variant>

namespace ao {

enum class ErrorKind {
  kFailed,       // anything the kinds below do not describe
  kNotFound,     // no such file, zone, table or row
  kUnreachable,  // the server could not be reached: the statement never got there
  // The statement went out but no answer came (the connection broke, a time-out): the server
  // may have carried it out.
  kUnknownOutcome,
  kRefused,  // the server answered and refused the statement as a whole
  // The server refused the statement for its table itself (no privilege, no such table or
  // column, a read-only server): no statement on that table will fare better.
  kTableRefused,
  kBadData,  // a value that cannot be read, converted or stored
};

struct Error {
  Error(ErrorKind errorKind, std::string text, unsigned errorCode = 0)
      : kind(errorKind), message(std::move(text)), code(errorCode) {}

  ErrorKind kind = ErrorKind::kFailed;
  std::string message;
  unsigned code = 0;  // the peer's or the client library's own error number, where one was given
  // The layer that returned it has already tried again what failed, for as long as the run lets
  // it (a MySQL statement that met an outage, mysql_statement.h): no caller tries it again, so
  // that each failure is retried by one layer and nothing waits for the same outage twice.
  bool retriedBelow = false;
};

// Either a value or an error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // The error, to hand on unchanged; its text and kind.
  const Error& failure() const { return std::get<Error>(state_); }
  const std::string& error() const { return failure().message; }
  ErrorKind kind() const { return failure().kind; }

 private:
  std::variant<T, Error> state_;
};

// Success, or an error.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& failure() const { return error_; }
  const std::string& error() const { return error_.message; }
  ErrorKind kind() const { return error_.kind; }

 private:
  Error error_{ErrorKind::kFailed, ""};
  bool failed_ = false;
};

}  // namespace ao
