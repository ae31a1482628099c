#include "platform/core/exceptions.h"

#include "platform/core/type.h"
#include "platform/core/type_builder.h"

namespace System {

Exception::Exception() : Exception("Exception of type 'System.Exception' was thrown.") {}
Exception::Exception(std::string message) : message_(std::move(message)) {}
Exception::Exception(std::string message, std::exception_ptr inner)
    : message_(std::move(message)), inner_(std::move(inner)) {}
Exception::~Exception() = default;

std::string Exception::ToString() const {
    std::string out = GetType()->FullName();
    if (!message_.empty()) out += ": " + message_;
    if (inner_) out += " ---> " + ExceptionText(inner_) + "\n   --- End of inner exception stack trace ---";
    if (!stackTrace_.empty()) out += "\n" + stackTrace_;
    return out;
}

#define NORQ_DEFINE_EXCEPTION(Name, Parent, DefaultText) NORQ_DEFINE_EXCEPTION_IN("System", Name, Parent, DefaultText)
#define NORQ_DEFINE_EXCEPTION_IN(Ns, Name, Parent, DefaultText)                                                 \
    Name::Name() : Parent(std::string(DefaultText)) {}                                                   \
    Name::Name(std::string message) : Parent(std::move(message)) {}                                      \
    Name::Name(std::string message, std::exception_ptr inner) : Parent(std::move(message), std::move(inner)) {} \
    Name::~Name() = default;                                                                             \
    NORQ_TYPE(System::Name) { b.Named(Ns, #Name).Base<Parent>(); }

NORQ_TYPE(System::Exception) {}
NORQ_DEFINE_EXCEPTION(SystemException, Exception, "System error.")
NORQ_DEFINE_EXCEPTION(InvalidOperationException, SystemException,
                      "Operation is not valid due to the current state of the object.")
NORQ_DEFINE_EXCEPTION(InvalidCastException, SystemException, "Specified cast is not valid.")
NORQ_DEFINE_EXCEPTION(NullReferenceException, SystemException, "Object reference not set to an instance of an object.")
NORQ_DEFINE_EXCEPTION(NotSupportedException, SystemException, "Specified method is not supported.")
NORQ_DEFINE_EXCEPTION(NotImplementedException, SystemException, "The method or operation is not implemented.")
NORQ_DEFINE_EXCEPTION(FormatException, SystemException, "One of the identified items was in an invalid format.")
NORQ_DEFINE_EXCEPTION(IndexOutOfRangeException, SystemException, "Index was outside the bounds of the array.")
NORQ_DEFINE_EXCEPTION_IN("System.Collections.Generic", KeyNotFoundException, SystemException, "The given key was not present in the dictionary.")
NORQ_DEFINE_EXCEPTION(InsufficientExecutionStackException, SystemException,
                      "Insufficient stack to continue executing the program safely. This can happen from having too "
                      "many functions on the call stack or function on the stack using too much stack space.")
NORQ_DEFINE_EXCEPTION(OperationCanceledException, SystemException, "The operation was canceled.")
NORQ_DEFINE_EXCEPTION_IN("System.Reflection", AmbiguousMatchException, SystemException, "Ambiguous match found.")
NORQ_DEFINE_EXCEPTION_IN("System.IO", IOException, SystemException, "I/O error occurred.")
NORQ_DEFINE_EXCEPTION_IN("System.IO", EndOfStreamException, IOException, "Unable to read beyond the end of the stream.")
NORQ_DEFINE_EXCEPTION(ObjectDisposedException, InvalidOperationException, "Cannot access a disposed object.")
NORQ_DEFINE_EXCEPTION(ArithmeticException, SystemException, "Overflow or underflow in the arithmetic operation.")
NORQ_DEFINE_EXCEPTION(OverflowException, ArithmeticException, "Arithmetic operation resulted in an overflow.")
NORQ_DEFINE_EXCEPTION_IN("System.Security.Cryptography", CryptographicException, SystemException,
                         "Error occurred during a cryptographic operation.")
#undef NORQ_DEFINE_EXCEPTION
#undef NORQ_DEFINE_EXCEPTION_IN

ArgumentException::ArgumentException() : SystemException(std::string("Value does not fall within the expected range.")) {}
ArgumentException::ArgumentException(std::string message) : SystemException(std::move(message)) {}
ArgumentException::ArgumentException(std::string message, std::string paramName)
    : SystemException(std::move(message)), paramName_(std::move(paramName)) {}
ArgumentException::ArgumentException(std::string message, std::exception_ptr inner)
    : SystemException(std::move(message), std::move(inner)) {}
ArgumentException::~ArgumentException() = default;
NORQ_TYPE(System::ArgumentException) { b.Base<SystemException>(); }

ArgumentNullException::ArgumentNullException() : ArgumentException(std::string("Value cannot be null.")) {}
ArgumentNullException::ArgumentNullException(std::string paramName)
    : ArgumentException("Value cannot be null.", std::move(paramName)) {}
ArgumentNullException::ArgumentNullException(std::string paramName, std::string message)
    : ArgumentException(std::move(message), std::move(paramName)) {}
ArgumentNullException::~ArgumentNullException() = default;
NORQ_TYPE(System::ArgumentNullException) { b.Base<ArgumentException>(); }

ArgumentOutOfRangeException::ArgumentOutOfRangeException()
    : ArgumentException(std::string("Specified argument was out of the range of valid values.")) {}
ArgumentOutOfRangeException::ArgumentOutOfRangeException(std::string paramName)
    : ArgumentException("Specified argument was out of the range of valid values.", std::move(paramName)) {}
ArgumentOutOfRangeException::ArgumentOutOfRangeException(std::string paramName, std::string message)
    : ArgumentException(std::move(message), std::move(paramName)) {}
ArgumentOutOfRangeException::~ArgumentOutOfRangeException() = default;
NORQ_TYPE(System::ArgumentOutOfRangeException) { b.Base<ArgumentException>(); }

AggregateException::AggregateException() : Exception(std::string("One or more errors occurred.")) {}
AggregateException::AggregateException(std::vector<std::exception_ptr> inner)
    : Exception("One or more errors occurred.", inner.empty() ? nullptr : inner.front()), inner_(std::move(inner)) {}
AggregateException::AggregateException(std::string message, std::vector<std::exception_ptr> inner)
    : Exception(std::move(message), inner.empty() ? nullptr : inner.front()), inner_(std::move(inner)) {}
AggregateException::~AggregateException() = default;
NORQ_TYPE(System::AggregateException) {}

namespace {
// The texts the platform gives the Windows socket error numbers.
const char* SocketText(int32_t code) {
    switch (code) {
        case 995: return "The I/O operation has been aborted because of either a thread exit or an application request.";
        case 10004: return "A blocking operation was interrupted.";
        case 10040: return "A message sent on a datagram socket was larger than the internal message buffer or some other network limit, or the buffer used to receive a datagram into was smaller than the datagram itself.";
        case 10050: return "A socket operation encountered a dead network.";
        case 10051: return "A socket operation was attempted to an unreachable network.";
        case 10052: return "The connection has been broken due to keep-alive activity detecting a failure while the operation was in progress.";
        case 10053: return "An established connection was aborted by the software in your host machine.";
        case 10054: return "An existing connection was forcibly closed by the remote host.";
        case 10060: return "A connection attempt failed because the connected party did not properly respond after a period of time, or established connection failed because connected host has failed to respond.";
        case 10061: return "No connection could be made because the target machine actively refused it.";
        case 11001: return "No such host is known.";
        default: return "Unknown socket error.";
    }
}
}  // namespace

SocketException::SocketException(int32_t errorCode) : SystemException(std::string(SocketText(errorCode))), errorCode_(errorCode) {}
SocketException::SocketException(int32_t errorCode, std::string message)
    : SystemException(std::move(message)), errorCode_(errorCode) {}
SocketException::~SocketException() = default;
NORQ_TYPE(System::SocketException) { b.Named("System.Net.Sockets", "SocketException").Base<SystemException>(); }

std::string ExceptionMessage(const std::exception& e) {
    if (auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
    return e.what();
}

std::string ExceptionMessage(const std::exception_ptr& e) {
    if (!e) return std::string();
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return ExceptionMessage(x);
    } catch (...) {
        return "Unknown error.";
    }
}

std::string ExceptionText(const std::exception& e) {
    if (auto* x = dynamic_cast<const Exception*>(&e)) return x->ToString();
    return std::string("System.Exception: ") + e.what();
}

std::string ExceptionText(const std::exception_ptr& e) {
    if (!e) return std::string();
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return ExceptionText(x);
    } catch (...) {
        return "System.Exception: Unknown error.";
    }
}

}  // namespace System
