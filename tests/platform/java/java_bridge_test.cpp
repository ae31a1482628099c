#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/java/headless_java_runtime.h"

namespace Norq::Platform {
namespace {

class JavaBridgeTest : public ::testing::Test {
protected:
    std::shared_ptr<HeadlessJavaRuntime> runtime = HeadlessJavaRuntime::Create();
    ScopedJavaRuntime scope{runtime};

    template <class F>
    static std::string JavaError(F&& f) {
        try {
            f();
        } catch (const JavaException& e) {
            return e.Message();
        }
        return "no error";
    }
};

HeadlessValue Nothing(HeadlessCall&) { return HeadlessValue(); }

TEST_F(JavaBridgeTest, ArgumentKindsMatchDeclaredSignaturesExactly) {
    runtime->DeclareClass("test.Kinds")
        .Static("takeInt", "(I)V", Nothing)
        .Static("takeInteger", "(Ljava/lang/Integer;)V", Nothing)
        .Static("takeLong", "(J)V", Nothing)
        .Static("takeBool", "(Z)V", Nothing)
        .Static("takeString", "(Ljava/lang/String;)V", Nothing)
        .Static("takeObject", "(Ljava/lang/Object;)V", Nothing);
    runtime->DeclareInterface("test.Listener");
    JavaObject integer("java.lang.Integer", 5);
    JavaObject boxedLong("java.lang.Long", int64_t{5});
    auto proxy = std::make_shared<JavaProxy>("test.Listener");
    struct Case {
        const char* method;
        JavaValue arg;
        const char* recorded;  // empty: refused
    } cases[] = {
        {"takeInt", 5, "test.Kinds.takeInt(5)"},
        {"takeInt", int64_t{5}, ""},
        {"takeInt", integer, ""},
        {"takeInt", true, ""},
        {"takeInt", nullptr, ""},
        {"takeInteger", integer, "test.Kinds.takeInteger(java.lang.Integer(5))"},
        {"takeInteger", nullptr, "test.Kinds.takeInteger(null)"},
        {"takeInteger", 5, ""},
        {"takeInteger", boxedLong, ""},
        {"takeInteger", "5", ""},
        {"takeLong", int64_t{-7}, "test.Kinds.takeLong(-7L)"},
        {"takeLong", 7, ""},
        {"takeBool", false, "test.Kinds.takeBool(false)"},
        {"takeBool", "true", ""},  // a C string is a Java string, never a boolean
        {"takeBool", 1, ""},
        {"takeString", "中文", "test.Kinds.takeString(\"中文\")"},
        {"takeString", std::optional<std::string>(), "test.Kinds.takeString(null)"},
        {"takeString", std::string(), "test.Kinds.takeString(\"\")"},
        {"takeString", nullptr, "test.Kinds.takeString(null)"},
        {"takeString", static_cast<const char*>(nullptr), "test.Kinds.takeString(null)"},
        {"takeString", 1, ""},
        {"takeString", integer, ""},
        {"takeObject", "s", "test.Kinds.takeObject(\"s\")"},
        {"takeObject", integer, "test.Kinds.takeObject(java.lang.Integer(5))"},
        {"takeObject", proxy, "test.Kinds.takeObject(proxy test.Listener)"},
        {"takeObject", int64_t{1}, ""},
    };
    JavaClass kinds("test.Kinds");
    for (const auto& c : cases) {
        runtime->ClearCalls();
        SCOPED_TRACE(std::string(c.method) + " " + ToText(c.arg.Kind()));
        if (*c.recorded) {
            kinds.CallStaticWith(c.method, std::span<const JavaValue>(&c.arg, 1), JavaType::Void);
            EXPECT_EQ(runtime->CallTexts(), std::vector<std::string>{c.recorded});
        } else {
            EXPECT_THROW(kinds.CallStaticWith(c.method, std::span<const JavaValue>(&c.arg, 1), JavaType::Void),
                         JavaException);
            EXPECT_TRUE(runtime->Calls().empty());
        }
    }
}

TEST_F(JavaBridgeTest, OverloadsAreChosenByArgumentKinds) {
    std::vector<std::string> ran;
    runtime->DeclareClass("test.Put")
        .Static("put", "(I)V", [&](HeadlessCall&) { ran.push_back("int"); return HeadlessValue(); })
        .Static("put", "(J)V", [&](HeadlessCall&) { ran.push_back("long"); return HeadlessValue(); })
        .Static("put", "(Ljava/lang/String;I)V", [&](HeadlessCall&) { ran.push_back("string,int"); return HeadlessValue(); });
    JavaClass put("test.Put");
    put.CallStatic("put", int64_t{1});
    put.CallStatic("put", 1);
    put.CallStatic("put", "a", 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"long", "int", "string,int"}));
}

TEST_F(JavaBridgeTest, UnknownNamesAndResultMismatchesAreJavaErrors) {
    runtime->DeclareClass("test.R")
        .Static("text", "()Ljava/lang/String;", JavaReply::Value("t"))
        .Static("count", "()I", JavaReply::Value(int32_t{3}))
        .Static("nothing", "()V", Nothing)
        .Method("own", "()Z", JavaReply::Value(true));
    JavaClass r("test.R");
    struct Case {
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {[&] { r.CallStatic<bool>("text"); }, "java.lang.NoSuchMethodError: test.R.text() returns Ljava/lang/String;, not boolean"},
        {[&] { r.CallStatic<int64_t>("count"); }, "java.lang.NoSuchMethodError: test.R.count() returns I, not long"},
        {[&] { r.CallStatic<JavaObject>("text"); }, "java.lang.NoSuchMethodError: test.R.text() returns Ljava/lang/String;, not object"},
        {[&] { r.CallStatic("count"); }, "java.lang.NoSuchMethodError: test.R.count() returns I, not void"},
        {[&] { r.CallStatic<bool>("nothing"); }, "java.lang.NoSuchMethodError: test.R.nothing() returns V, not boolean"},
        {[&] { r.CallStatic("missing"); }, "java.lang.NoSuchMethodError: test.R.missing()"},
        {[&] { r.CallStatic("text", 1); }, "java.lang.NoSuchMethodError: test.R.text(int) fits no declared signature"},
        {[&] { r.CallStatic<bool>("own"); }, "java.lang.NoSuchMethodError: test.R.own()"},  // an instance method
        {[&] { JavaClass("test.Missing"); }, "java.lang.ClassNotFoundException: test.Missing"},
        {[&] { JavaObject("test.Missing"); }, "java.lang.ClassNotFoundException: test.Missing"},
        {[&] { JavaObject("java.lang.Integer", "5"); }, "java.lang.NoSuchMethodError: java.lang.Integer#<init>(string) fits no declared signature"},
    };
    for (const auto& c : cases) EXPECT_EQ(JavaError(c.call), c.error);
    EXPECT_EQ(r.CallStatic<std::optional<std::string>>("text"), "t");
    EXPECT_EQ(r.CallStatic<int32_t>("count"), 3);
    EXPECT_EQ(runtime->LiveObjectCount(), 0u);
}

TEST_F(JavaBridgeTest, EmptyHandlesAreNullReferences) {
    EXPECT_THROW(JavaObject().Call("toString"), System::NullReferenceException);
    EXPECT_THROW(JavaObject().Call<bool>("x", 1), System::NullReferenceException);
    EXPECT_THROW(JavaClass().CallStatic("getInstance"), System::NullReferenceException);
    EXPECT_THROW(JavaProxy{JavaClass()}, System::NullReferenceException);
    EXPECT_EQ(JavaObject().ClassName(), "");
}

TEST_F(JavaBridgeTest, ScriptedRepliesGiveValuesNullsAndJavaErrors) {
    runtime->DeclareClass("test.Script")
        .Static("name", "()Ljava/lang/String;", JavaReply::Null())
        .Static("make", "()Ljava/lang/Object;", JavaReply::Null())
        .Static("fail", "()V", JavaReply::Throw("java.lang.IllegalStateException", "not ready"));
    JavaClass s("test.Script");
    EXPECT_EQ(s.CallStatic<std::optional<std::string>>("name"), std::nullopt);
    EXPECT_FALSE(s.CallStatic<JavaObject>("make"));
    try {
        s.CallStatic("fail");
        FAIL();
    } catch (const JavaException& e) {
        EXPECT_EQ(e.JavaClassName(), "java.lang.IllegalStateException");
        EXPECT_EQ(e.Message(), "java.lang.IllegalStateException: not ready");
    }
    runtime->Override("test.Script", "name", JavaReply::Value("now"));
    EXPECT_EQ(s.CallStatic<std::optional<std::string>>("name"), "now");
    // A body may own C++ references; replacing it releases them.
    runtime->Override("test.Script", "make", [held = JavaObject("java.lang.Integer", 1)](HeadlessCall& c) {
        return HeadlessValue(c.runtime.Resolve(held));
    });
    EXPECT_EQ(s.CallStatic<JavaObject>("make").Call<int32_t>("intValue"), 1);
    EXPECT_EQ(runtime->LiveObjectCount(), 1u);
    // A body's result must fit what it declares.
    runtime->Override("test.Script", "make", JavaReply::Value(int32_t{1}));
    EXPECT_EQ(JavaError([&] { s.CallStatic<JavaObject>("make"); }),
              "java.lang.ClassCastException: make()Ljava/lang/Object; gave a int");
    EXPECT_EQ(runtime->LiveObjectCount(), 0u);
    // C++ errors inside Java code reach the caller as Java errors.
    runtime->Override("test.Script", "fail", [](HeadlessCall&) -> HeadlessValue { throw std::runtime_error("bug"); });
    EXPECT_EQ(JavaError([&] { s.CallStatic("fail"); }).rfind("java.lang.RuntimeException: ", 0), 0u);
}

TEST_F(JavaBridgeTest, LiveReferencesGoBackToTheirCountAfterEachCall) {
    auto shared = runtime->Instantiate("java.lang.Object");
    runtime->DeclareClass("test.Bean")
        .Property("Name", "Ljava/lang/String;")
        .Property("Count", "I")
        .Property("Boxed", "Ljava/lang/Integer;");
    runtime->DeclareClass("test.Store")
        .Static("shared", "()Ljava/lang/Object;", [&](HeadlessCall&) { return HeadlessValue(shared); })
        .Static("fresh", "()Ltest/Bean;", [](HeadlessCall& c) { return HeadlessValue(c.runtime.Instantiate("test.Bean")); })
        .Static("keep", "(Ltest/Bean;)V", Nothing);
    JavaClass store("test.Store");
    ASSERT_EQ(runtime->LiveObjectCount(), 0u);
    {
        JavaObject bean("test.Bean");
        bean.Call("setName", "n");
        bean.Call("setBoxed", JavaObject("java.lang.Integer", 4));
        EXPECT_EQ(bean.Call<int32_t>("getCount"), 0);  // primitives read their default when unset
        EXPECT_EQ(runtime->LiveObjectCount(), 1u);
        store.CallStatic("keep", bean);
        EXPECT_EQ(runtime->LiveObjectCount(), 1u);
        JavaObject a = store.CallStatic<JavaObject>("shared");
        JavaObject b = store.CallStatic<JavaObject>("shared");
        EXPECT_FALSE(a == b);  // two references to one object
        EXPECT_EQ(runtime->Resolve(a), runtime->Resolve(b));
        EXPECT_EQ(runtime->LiveObjectCount(), 3u);
        store.CallStatic<JavaObject>("fresh");  // dropped at once
        EXPECT_EQ(runtime->LiveObjectCount(), 3u);
    }
    EXPECT_EQ(runtime->LiveObjectCount(), 0u);
    // The recorded argument is the bean as it was at the call.
    auto calls = runtime->Calls();
    auto keep = std::find_if(calls.begin(), calls.end(), [](const JavaCall& c) { return c.method == "keep"; });
    ASSERT_NE(keep, calls.end());
    auto fields = keep->args.at(0).AsObject()->Fields();
    EXPECT_EQ(fields.at("Name").AsString(), "n");
    EXPECT_EQ(Describe(fields.at("Boxed")), "java.lang.Integer(4)");
}

class EchoProxy : public JavaProxy {
public:
    EchoProxy() : JavaProxy("test.Echo") {}
    std::function<JavaValue(std::string_view, JavaArguments)> onCall;
    JavaValue Invoke(std::string_view method, JavaArguments args) override { return onCall(method, args); }
};

TEST_F(JavaBridgeTest, ProxiesAnswerJavaAndTheirErrorsGoBackToJava) {
    runtime->DeclareInterface("test.Echo")
        .Abstract("echo", "(ILjava/lang/String;)Ljava/lang/String;")
        .Abstract("take", "(Ljava/lang/Object;)V");
    auto proxy = std::make_shared<EchoProxy>();
    proxy->onCall = [](std::string_view method, JavaArguments a) -> JavaValue {
        if (method == "echo") return JavaValue(*a[1].AsString() + std::to_string(a[0].AsInt()));
        return JavaValue();
    };
    EXPECT_EQ(runtime->CallProxy(proxy, "echo", {7, "x"}).AsString(), "x7");
    EXPECT_THROW(runtime->CallProxy(proxy, "echo", {"x", 7}), JavaException);
    EXPECT_THROW(runtime->CallProxy(proxy, "unknown", {}), JavaException);
    EXPECT_THROW(runtime->CallProxy(nullptr, "echo", {7, "x"}), JavaException);

    // An object argument is a reference for the length of the call only.
    JavaObject seen;
    proxy->onCall = [&](std::string_view, JavaArguments a) {
        EXPECT_EQ(runtime->LiveObjectCount(), 1u);
        EXPECT_EQ(a[0].AsObject().ClassName(), "java.lang.Integer");
        return JavaValue();
    };
    runtime->CallProxy(proxy, "take", {runtime->Instantiate("java.lang.Integer", {int32_t{1}})});
    EXPECT_EQ(runtime->LiveObjectCount(), 0u);

    proxy->onCall = [](std::string_view, JavaArguments) -> JavaValue { throw std::logic_error("game bug"); };
    try {
        runtime->CallProxy(proxy, "take", {nullptr});
        FAIL();
    } catch (const JavaException& e) {
        EXPECT_EQ(e.JavaClassName(), "java.lang.reflect.UndeclaredThrowableException");
        EXPECT_NE(e.Message().find("game bug"), std::string::npos);
    }
    // A proxy fits parameters of its own interface only.
    runtime->DeclareInterface("test.Other");
    runtime->DeclareClass("test.Register")
        .Static("echo", "(Ltest/Echo;)V", Nothing)
        .Static("other", "(Ltest/Other;)V", Nothing);
    JavaClass("test.Register").CallStatic("echo", proxy);
    EXPECT_THROW(JavaClass("test.Register").CallStatic("other", proxy), JavaException);
}

TEST_F(JavaBridgeTest, NoLockIsHeldWhileJavaCodeOrAProxyRuns) {
    runtime->DeclareInterface("test.Echo").Abstract("take", "(Ljava/lang/Object;)V");
    runtime->DeclareClass("test.Sdk")
        .Static("id", "()Ljava/lang/String;", JavaReply::Value("c1"))
        .Static("fire", "(Ltest/Echo;)V", [](HeadlessCall& c) {
            c.runtime.CallProxy(c.args[0].AsProxy(), "take", {nullptr});
            return HeadlessValue();
        });
    auto proxy = std::make_shared<EchoProxy>();
    std::optional<std::string> read;
    proxy->onCall = [&](std::string_view, JavaArguments) {
        read = JavaClass("test.Sdk").CallStatic<std::optional<std::string>>("id");  // back into Java
        return JavaValue();
    };
    JavaClass("test.Sdk").CallStatic("fire", proxy);
    EXPECT_EQ(read, "c1");
}

TEST(JavaRuntimeSlot, NoRuntimeAndAGoneRuntimeAreJavaErrors) {
    EXPECT_THROW(JavaClass("java.lang.Object"), JavaException);
    JavaObject orphan;
    {
        auto runtime = HeadlessJavaRuntime::Create();
        ScopedJavaRuntime scope{runtime};
        orphan = JavaObject("java.lang.Integer", 2);
    }
    EXPECT_THROW(orphan.Call<int32_t>("intValue"), JavaException);
    orphan = JavaObject();  // releasing into a gone runtime is a no-op
}

TEST_F(JavaBridgeTest, ConcurrentCallsAndReleasesFromSeveralThreads) {
    runtime->DeclareClass("test.Bean").Property("Name", "Ljava/lang/String;");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                JavaObject bean("test.Bean");
                bean.Call("setName", std::to_string(i));
                (void)bean.Call<std::optional<std::string>>("getName");
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(runtime->Calls().size(), 4u * 200u * 3u);
    EXPECT_EQ(runtime->LiveObjectCount(), 0u);
}

}  // namespace
}  // namespace Norq::Platform
