/*
 * Checks the messages, type names, inheritance and nesting of the exception classes. Errors are
 * really thrown and caught through base classes, so both the C++ hierarchy and the runtime type
 * information are exercised. Standard C++ exceptions pass through the same text helpers and must
 * give usable text too.
 */
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/type.h"

using namespace System;

namespace {

TEST(Exceptions, DefaultAndGivenMessages) {
    struct Case {
        // Each case throws from its own function, so the exact class is thrown while the loop
        // catches them all through one Exception reference, without slicing.
        std::function<void()> raise;
        const char* kind;
        const char* message;
    };
    // The cases cover default messages, given ones and one looked up from a socket error code. The
    // parameter name "descriptor" does not become part of the ArgumentException's message.
    const Case cases[] = {
        {[] { throw NullReferenceException(); }, "System.NullReferenceException",
         "Object reference not set to an instance of an object."},
        {[] { throw InvalidOperationException(" NoServiceRegistered Norq.Game.IUIManager"); },
         "System.InvalidOperationException", " NoServiceRegistered Norq.Game.IUIManager"},
        {[] { throw ArgumentNullException(); }, "System.ArgumentNullException", "Value cannot be null."},
        {[] { throw ArgumentException("TryAddIndistinguishableTypeToEnumerable", "descriptor"); },
         "System.ArgumentException", "TryAddIndistinguishableTypeToEnumerable"},
        {[] { throw InsufficientExecutionStackException(); }, "System.InsufficientExecutionStackException",
         "Insufficient stack to continue executing the program safely. This can happen from having too many "
         "functions on the call stack or function on the stack using too much stack space."},
        {[] { throw KeyNotFoundException("找不到Handle: 3, hash=3"); }, "System.Collections.Generic.KeyNotFoundException",
         "找不到Handle: 3, hash=3"},
        {[] { throw SocketException(10053); }, "System.Net.Sockets.SocketException",
         "An established connection was aborted by the software in your host machine."},
        {[] { throw OperationCanceledException(); }, "System.OperationCanceledException", "The operation was canceled."},
        {[] { throw OverflowException(); }, "System.OverflowException", "Arithmetic operation resulted in an overflow."},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            // Reached only when raise returns normally; without it, such a case would pass
            // unnoticed.
            ADD_FAILURE() << "nothing raised";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.GetType()->FullName(), c.kind);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Exceptions, KindsFormAHierarchy) {
    EXPECT_THROW(throw ArgumentNullException("services"), ArgumentException);
    EXPECT_THROW(throw EndOfStreamException(), IOException);
    EXPECT_THROW(throw ObjectDisposedException(), InvalidOperationException);
    EXPECT_THROW(throw OverflowException(), ArithmeticException);
    try {
        throw ArgumentOutOfRangeException("index");
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "index");
    }
    try {
        throw SocketException(10050);
    } catch (const SystemException& e) {
        // The reference form of dynamic_cast throws if the caught object is not a SocketException,
        // so a copy cut down to the base would fail here.
        EXPECT_EQ(dynamic_cast<const SocketException&>(e).SocketErrorCode(), 10050);
    }
    // The runtime type objects must agree with the C++ inheritance tested above.
    EXPECT_TRUE(TypeOf<Exception>()->IsAssignableFrom(TypeOf<ArgumentNullException>()));
}

TEST(Exceptions, TextAndInnerErrors) {
    InvalidOperationException e("outer", std::make_exception_ptr(FormatException("inner")));
    EXPECT_EQ(ExceptionMessage(e.InnerException()), "inner");
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves
    // whatever follows it open.
    EXPECT_EQ(e.ToString().rfind("System.InvalidOperationException: outer ---> System.FormatException: inner", 0), 0u);
    AggregateException all("Some services are not able to be constructed",
                           {std::make_exception_ptr(InvalidCastException()), std::make_exception_ptr(FormatException())});
    EXPECT_EQ(all.InnerExceptions().size(), 2u);
    // An exception from outside the System hierarchy keeps its what() text as the message, and the
    // full text below labels it System.Exception.
    EXPECT_EQ(ExceptionMessage(std::make_exception_ptr(std::runtime_error("plain"))), "plain");
    EXPECT_EQ(ExceptionText(std::runtime_error("plain")), "System.Exception: plain");
}

}  // namespace
