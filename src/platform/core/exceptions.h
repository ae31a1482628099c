#pragma once
// Error kinds. One class per kind, each defined out of line (exceptions.cpp) so that
// `catch` matches across the host and the hot-update modules. Messages are kept
// byte-exact: Message() is the text the thrower gave (or the kind's default text
// when it gave none); a parameter name is kept apart in ParamName().

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace System {

class Exception : public std::exception, public virtual Object {
    NORQ_OBJECT(Exception)
public:
    Exception();
    explicit Exception(std::string message);
    Exception(std::string message, std::exception_ptr inner);
    ~Exception() override;

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    std::exception_ptr InnerException() const { return inner_; }
    // Where the error was raised, as far as the thrower recorded it (often empty).
    const std::string& StackTrace() const { return stackTrace_; }
    void SetStackTrace(std::string trace) { stackTrace_ = std::move(trace); }
    // "<kind full name>: <message>", then the inner error and the stack trace on
    // further lines, as the platform renders an error as text.
    std::string ToString() const override;

private:
    std::string message_;
    std::exception_ptr inner_;
    std::string stackTrace_;
};

// Declares one error kind with the base it extends.
#define NORQ_DECLARE_EXCEPTION(Name, Base)                      \
    class Name : public Base {                                  \
        NORQ_OBJECT(Name)                                       \
    public:                                                     \
        Name();                                                 \
        explicit Name(std::string message);                     \
        Name(std::string message, std::exception_ptr inner);    \
        ~Name() override;                                       \
    };

NORQ_DECLARE_EXCEPTION(SystemException, Exception)
NORQ_DECLARE_EXCEPTION(InvalidOperationException, SystemException)
NORQ_DECLARE_EXCEPTION(InvalidCastException, SystemException)
NORQ_DECLARE_EXCEPTION(NullReferenceException, SystemException)
NORQ_DECLARE_EXCEPTION(NotSupportedException, SystemException)
NORQ_DECLARE_EXCEPTION(NotImplementedException, SystemException)
NORQ_DECLARE_EXCEPTION(FormatException, SystemException)
NORQ_DECLARE_EXCEPTION(IndexOutOfRangeException, SystemException)
NORQ_DECLARE_EXCEPTION(KeyNotFoundException, SystemException)
NORQ_DECLARE_EXCEPTION(InsufficientExecutionStackException, SystemException)
NORQ_DECLARE_EXCEPTION(OperationCanceledException, SystemException)
NORQ_DECLARE_EXCEPTION(AmbiguousMatchException, SystemException)
NORQ_DECLARE_EXCEPTION(IOException, SystemException)
NORQ_DECLARE_EXCEPTION(EndOfStreamException, IOException)
NORQ_DECLARE_EXCEPTION(ObjectDisposedException, InvalidOperationException)
NORQ_DECLARE_EXCEPTION(ArithmeticException, SystemException)
NORQ_DECLARE_EXCEPTION(OverflowException, ArithmeticException)
NORQ_DECLARE_EXCEPTION(CryptographicException, SystemException)
#undef NORQ_DECLARE_EXCEPTION

class ArgumentException : public SystemException {
    NORQ_OBJECT(ArgumentException)
public:
    ArgumentException();
    explicit ArgumentException(std::string message);
    ArgumentException(std::string message, std::string paramName);
    ArgumentException(std::string message, std::exception_ptr inner);
    ~ArgumentException() override;
    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

class ArgumentNullException : public ArgumentException {
    NORQ_OBJECT(ArgumentNullException)
public:
    ArgumentNullException();
    explicit ArgumentNullException(std::string paramName);
    ArgumentNullException(std::string paramName, std::string message);
    ~ArgumentNullException() override;
};

class ArgumentOutOfRangeException : public ArgumentException {
    NORQ_OBJECT(ArgumentOutOfRangeException)
public:
    ArgumentOutOfRangeException();
    explicit ArgumentOutOfRangeException(std::string paramName);
    ArgumentOutOfRangeException(std::string paramName, std::string message);
    ~ArgumentOutOfRangeException() override;
};

class AggregateException : public Exception {
    NORQ_OBJECT(AggregateException)
public:
    AggregateException();
    explicit AggregateException(std::vector<std::exception_ptr> inner);
    AggregateException(std::string message, std::vector<std::exception_ptr> inner);
    ~AggregateException() override;
    const std::vector<std::exception_ptr>& InnerExceptions() const { return inner_; }

private:
    std::vector<std::exception_ptr> inner_;
};

// A socket error carries its number (10053 call cut off, 10050 connect failed, ...).
class SocketException : public SystemException {
    NORQ_OBJECT(SocketException)
public:
    explicit SocketException(int32_t errorCode);
    SocketException(int32_t errorCode, std::string message);
    ~SocketException() override;
    int32_t ErrorCode() const { return errorCode_; }
    int32_t SocketErrorCode() const { return errorCode_; }

private:
    int32_t errorCode_;
};

// The message of an error of any kind: Message() of ours, what() of the others.
std::string ExceptionMessage(const std::exception& e);
std::string ExceptionMessage(const std::exception_ptr& e);
// The full text ("kind: message ...") of an error of any kind.
std::string ExceptionText(const std::exception& e);
std::string ExceptionText(const std::exception_ptr& e);

}  // namespace System
