// Modules that differ in their entry points (the macros select the variant). Each has
// one preheated type, so a scan that runs shows.
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "startup/hotfix/attribute_filter.h"
#include "journal.h"

namespace Hotfix {

// The module's own error kind.
class GameRuleException : public System::Exception {
    NORQ_OBJECT(GameRuleException)
public:
    using System::Exception::Exception;
};

class Scanned : public virtual System::Object {
    NORQ_OBJECT(Scanned)
};

#ifndef NO_MAIN_TYPE
class HotfixMain : public virtual System::Object {
    NORQ_OBJECT(HotfixMain)
};
#else
class HotfixMainLookalike : public virtual System::Object {
    NORQ_OBJECT(HotfixMainLookalike)
};
#endif

}  // namespace Hotfix

NORQ_TYPE(Hotfix::GameRuleException) { b.Base<System::Exception>(); }
NORQ_TYPE(Hotfix::Scanned) { b.Mark<Main::PreheatStaticAttribute>().StaticInit([] { Hotfix::Journal("scanned"); }); }

#ifndef NO_MAIN_TYPE
NORQ_TYPE(Hotfix::HotfixMain) {
    using System::BindingFlags;
#ifndef NO_STARTUP
    b.StaticMethod("StartUp", [] { Hotfix::Journal("StartUp"); });
#endif
#if defined(HIDDEN_ENTRIES)
    // Found by neither lookup: an instance Main and a non-public Update.
    b.Method("Main", BindingFlags::Public | BindingFlags::Instance, {},
             [](const System::ObjectPtr&, const System::ArgumentList&) -> System::ObjectPtr {
                 Hotfix::Journal("instance Main");
                 return nullptr;
             });
    b.StaticMethod("Update", [] { Hotfix::Journal("hidden Update"); }, false);
#elif defined(MAIN_THROWS)
    b.StaticMethod("Main", [] { throw Hotfix::GameRuleException("the garden is closed"); });
#else
    b.StaticMethod("Main", [] { Hotfix::Journal("Main"); });
#endif
#ifdef OVERLOADED_MAIN
    b.Method("Main", BindingFlags::Public | BindingFlags::Static, {System::ParameterInfo{System::TypeOf<int32_t>(), "x", false, nullptr}},
             [](const System::ObjectPtr&, const System::ArgumentList&) -> System::ObjectPtr { return nullptr; });
#endif
#if !defined(NO_UPDATE) && !defined(HIDDEN_ENTRIES)
    b.StaticMethod("Update", [] { Hotfix::Journal("Update"); });
#endif
}
#else
NORQ_TYPE(Hotfix::HotfixMainLookalike) { b.StaticMethod("Main", [] { Hotfix::Journal("Main"); }); }
#endif
