#pragma once
// Macros: a text "name#param#param..." naming an action or a function to run later
// with a sender. MacroControl maps macro names to invoker factories; a Macro parses
// its text, takes a fresh invoker for the name and hands it the parts. Offered to the
// hot-update module; main thread only.

#include <string>
#include <vector>

#include "platform/core/boxing.h"
#include "platform/core/delegate.h"
#include "platform/core/system.h"
#include "platform/core/type_builder.h"

namespace Norq {

class IMacroInvoker : public virtual System::Object {
    NORQ_INTERFACE(IMacroInvoker)
public:
    // Every part of the macro text, the name included as element 0.
    virtual void HandleParameters(const std::vector<std::string>& parameters) = 0;
};

// An invoker that runs and gives nothing back.
class AMacroAction : public IMacroInvoker {
    NORQ_OBJECT(AMacroAction)
public:
    virtual void Invoke(const System::ObjectPtr& sender) = 0;
};

// An invoker that returns an object.
class AMacroFun : public IMacroInvoker {
    NORQ_OBJECT(AMacroFun)
public:
    virtual System::ObjectPtr Invoke(const System::ObjectPtr& sender) = 0;
};

// The process-wide registry of invoker factories by macro name (ordinal).
class MacroControl {
public:
    using Factory = System::Func<System::ObjectPtr>;
    // The first factory of a name wins; later ones are ignored.
    static void AddInvokerInstanceFactory(const std::string& str, Factory invoker);
    // A new invoker from the name's factory, or empty.
    static System::ObjectPtr GetInvokerInstance(const std::string& key);
    // Forgets every factory (tests).
    static void ResetMacros();
};

// Marks a macro function by name; nothing reads it yet.
class FunAttribute : public System::Attribute {
    NORQ_OBJECT(FunAttribute)
public:
    explicit FunAttribute(std::string macroName) : macroName_(std::move(macroName)) {}
    const std::string& MacroName() const { return macroName_; }

private:
    std::string macroName_;
};

class Macro : public virtual System::Object {
    NORQ_OBJECT(Macro)
public:
    Macro();
    explicit Macro(std::string macroInfo);

    const std::string& MacroInfo() const { return _macroInfo; }
    // A different, non-empty text is parsed and gets a new invoker; the same text or
    // an empty one changes nothing.
    void SetMacroInfo(std::string value);
    // The part before the first "#".
    const std::string& MacroName() const { return macroName_; }

    // Runs an action invoker; nothing without one.
    void Invoke(const System::ObjectPtr& sender);
    // Runs a function invoker and reads its result as T (null-reference error without
    // a function invoker, invalid-cast error for a result of another class).
    template <class T>
    T Invoke(const System::ObjectPtr& sender) {
        return System::Unbox<T>(InvokeFun(sender));
    }

private:
    AMacroAction* Action() const;
    AMacroFun* Fun() const;
    System::ObjectPtr InvokeFun(const System::ObjectPtr& sender);

    std::string _macroInfo;
    std::string macroName_;
    std::vector<std::string> parameters_;
    std::shared_ptr<IMacroInvoker> _invoker;
};

}  // namespace Norq
