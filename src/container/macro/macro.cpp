/*
 * Turns macro texts into invokers and runs them. Setting a text splits it at the hashes, looks up
 * the factory for the first part in a process-wide map and hands the new invoker all parts; later
 * calls go to that invoker according to its kind. Factories must therefore be registered before
 * the text is set, because a missing name is not looked up again at invocation.
 */
#include "container/macro/macro.h"

#include <string_view>
#include <unordered_map>

#include "platform/core/exceptions.h"
#include "platform/log/engine_log.h"

namespace Norq {

NORQ_TYPE(Norq::IMacroInvoker) {}
NORQ_TYPE(Norq::AMacroAction) { b.Interfaces<IMacroInvoker>(); }
NORQ_TYPE(Norq::AMacroFun) { b.Interfaces<IMacroInvoker>(); }
NORQ_TYPE(Norq::FunAttribute) {
    b.Base<System::Attribute>().Ctor<std::string>({System::Param("macroName")});
}
NORQ_TYPE(Norq::Macro) {
    b.Ctor<>().Ctor<std::string>({System::Param("macroInfo")});
}

namespace {
std::unordered_map<std::string, MacroControl::Factory>& Macros() {
    static std::unordered_map<std::string, MacroControl::Factory> macros;
    return macros;
}

// Splits at every '#', keeping empty parts.
std::vector<std::string> SplitParts(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t hash; (hash = text.find('#', start)) != std::string_view::npos; start = hash + 1) {
        parts.emplace_back(text.substr(start, hash - start));
    }
    // The rest after the last hash is added even when empty, so there is at least one part:
    // "heal#5#" gives "heal", "5" and "", and an empty text gives one empty part.
    parts.emplace_back(text.substr(start));
    return parts;
}
}  // namespace

void MacroControl::AddInvokerInstanceFactory(const std::string& str, Factory invoker) {
    // An empty factory also takes the name, and lookups of it then return empty.
    Macros().try_emplace(str, std::move(invoker));
}

System::ObjectPtr MacroControl::GetInvokerInstance(const std::string& key) {
    auto& macros = Macros();
    auto it = macros.find(key);
    if (it == macros.end() || !it->second) return nullptr;
    Factory factory = it->second;  // the factory may register more macros
    return factory();
}

void MacroControl::ResetMacros() { Macros().clear(); }

Macro::Macro() = default;

Macro::Macro(std::string macroInfo) { SetMacroInfo(std::move(macroInfo)); }

void Macro::SetMacroInfo(std::string value) {
    if (value.empty() || value == _macroInfo) return;
    _macroInfo = std::move(value);
    parameters_ = SplitParts(_macroInfo);
    macroName_ = parameters_.front();
    System::ObjectPtr made = MacroControl::GetInvokerInstance(macroName_);
    // An unknown name drops the previous invoker, so the old action cannot run under the new text.
    if (!made) {
        _invoker = nullptr;
        return;
    }
    auto invoker = std::dynamic_pointer_cast<IMacroInvoker>(made);
    if (!invoker) throw System::InvalidCastException();
    _invoker = std::move(invoker);
    _invoker->HandleParameters(parameters_);
}

AMacroAction* Macro::Action() const { return dynamic_cast<AMacroAction*>(_invoker.get()); }

AMacroFun* Macro::Fun() const { return dynamic_cast<AMacroFun*>(_invoker.get()); }

void Macro::Invoke(const System::ObjectPtr& sender) {
    auto keep = _invoker;  // the invoker may change this macro's text
    // A function invoker is passed over silently here, whereas InvokeFun throws when it meets an
    // action.
    if (AMacroAction* action = Action()) action->Invoke(sender);
}

System::ObjectPtr Macro::InvokeFun(const System::ObjectPtr& sender) {
    auto keep = _invoker;  // the invoker may change this macro's text
    if (!keep) throw System::NullReferenceException();
    Platform::EngineLog::Log(keep->GetType()->FullName());
    AMacroFun* fun = Fun();
    if (!fun) throw System::NullReferenceException();
    return fun->Invoke(sender);
}

}  // namespace Norq
