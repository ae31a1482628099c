// A module loaded at run time: its types register while it loads, and it uses the
// host's records, interfaces and error kinds.
#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"
#include "platform/core/system.h"
#include "platform/core/type_builder.h"

namespace Hotfix {

class Probe final : public System::IDisposable {
    NORQ_OBJECT(Probe)
public:
    Probe() = default;
    void Dispose() override { ++disposals; }
    static int disposals;
};
int Probe::disposals = 0;

class HotfixMain : public virtual System::Object {
    NORQ_OBJECT(HotfixMain)
};

}  // namespace Hotfix

NORQ_TYPE(Hotfix::Probe) {
    b.Interfaces<System::IDisposable>().Ctor<>().Mark<System::Attribute>();
}

NORQ_TYPE(Hotfix::HotfixMain) {
    b.Method("Disposals", System::BindingFlags::Public | System::BindingFlags::Static, {},
             [](const System::ObjectPtr&, const System::ArgumentList&) { return System::Box(Hotfix::Probe::disposals); })
        .StaticMethod("Fail", [] { throw System::InvalidOperationException("from the module"); });
}
