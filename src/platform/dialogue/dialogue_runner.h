#pragma once
// The dialogue-script runner: a component that plays a compiled program
// (dialogue_program.h) node by node through its views, runs the program's commands
// through handlers registered by name, and resolves `{$name}` markers from its
// variable storage.
//
//   runner->program = DialogueProgram::Load(textAsset);       // or {"asset": key} in a scene
//   runner->dialogueViews = {nameView, stageView, textView};  // called in this order
//   runner->AddCommandHandler("Move", [](std::string actor, float seconds) { ... });
//   runner->AddCommandHandler("Net", SharedFrom(this), &Stage::Net);  // skipped once the stage is gone
//   runner->StartDialogue("Start");
//
// Steps: a line goes to every view's RunLine and the dialogue moves on once every one
// of them has called its line-finished callback (at once or in a later frame); options
// go to every view's RunOptions and the first selection jumps to its node; a command
// runs its handler at once; a jump goes on at the node; a stop, or the end of a node's
// steps, completes the dialogue (DialogueComplete on every view).
//
// Command arguments are typed by the handler: text, float, int32_t or int64_t, read
// from the token with std::from_chars (never the process locale), whole and in range.
// An unknown command, a wrong number of arguments, an argument that does not convert
// or a handler that raises writes one error line on the engine log naming the node,
// the step (counted from 1) and the command, and the dialogue goes on. Within one run
// of steps that do not wait (a loop) each fault is written once, with its count.
//
// Callbacks may do anything: a view or handler may stop the runner, start another
// node, or destroy the runner or itself; a late line-finished call of a dialogue that
// has since ended does nothing. The runner's state is final before it calls out: a
// view that starts the next dialogue from DialogueComplete keeps it running (the views
// after it then hear that start, not the old end). Stop() ends a dialogue without
// calling any view. An error out of a view callback goes to UnhandledError::Report and
// the dialogue goes on (a view whose RunLine raised counts as finished with the line;
// one destroyed before finishing it counts so at the next RequestInterrupt).
//
// Main thread only.

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/exceptions.h"
#include "platform/dialogue/dialogue_program.h"
#include "platform/engine/script_component.h"

namespace Norq::Platform::Dialogue {

// A line as the views get it, its variables replaced.
struct DialogueLine {
    std::string CharacterName;  // the speaker; may be empty
    std::string Text;           // the line without the speaker
    std::string RawText;        // "speaker: text" with a speaker, else the text
    std::string NodeName;
};

struct DialogueOption {
    int32_t DialogueOptionID = 0;  // its index, what the selection callback takes
    std::string Text;
    std::string DestinationNode;
};

// The base of the runner's views, with its seven callbacks in this order. Unless a view
// overrides them, RunLine, InterruptLine and DismissLine call their callback at once,
// and the others do nothing.
class DialogueViewBase : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(DialogueViewBase)
public:
    ~DialogueViewBase() override;

    virtual void DialogueStarted();
    virtual void RunLine(const DialogueLine& dialogueLine, System::Action<> onDialogueLineFinished);
    // The runner wants the line finished quickly (RequestInterrupt).
    virtual void InterruptLine(const DialogueLine& dialogueLine, System::Action<> onDialogueLineFinished);
    virtual void DismissLine(System::Action<> onDismissalComplete);
    // `onOptionSelected` takes a DialogueOptionID; the first call of a choice counts.
    virtual void RunOptions(const std::vector<DialogueOption>& dialogueOptions,
                            System::Action<int32_t> onOptionSelected);
    virtual void DialogueComplete();
    // The player asked this view to move on (its own input calls it).
    virtual void UserRequestedViewAdvancement();

protected:
    DialogueViewBase() = default;
};

// Raises the speaker of every line (possibly empty) on OnNameUpdate, then finishes
// the line.
class CharacterNameView : public DialogueViewBase {
    NORQ_OBJECT(CharacterNameView)
public:
    CharacterNameView();
    ~CharacterNameView() override;

    System::Action<const std::string&> OnNameUpdate() const { return onNameUpdate_; }
    void SetOnNameUpdate(System::Action<const std::string&> value) { onNameUpdate_ = std::move(value); }

    void RunLine(const DialogueLine& dialogueLine, System::Action<> onDialogueLineFinished) override;

private:
    System::Action<const std::string&> onNameUpdate_;
};

// Variables by name, as texts. A name may be given with or without its "$".
class InMemoryVariableStorage : public MarletEngine::Component {
    NORQ_OBJECT(InMemoryVariableStorage)
public:
    InMemoryVariableStorage();
    ~InMemoryVariableStorage() override;

    void SetValue(std::string_view name, std::string value);
    bool TryGetValue(std::string_view name, std::string& value) const;
    void Clear();
    size_t Count() const { return values_.size(); }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// Command argument reading: the whole token, in the invariant form ("-0.5", "1e3",
// "+2"), finite and in range for the type. Shared with code that reads script numbers.
struct DialogueArguments {
    static bool TryParse(std::string_view text, float& value);
    static bool TryParse(std::string_view text, int32_t& value);
    static bool TryParse(std::string_view text, int64_t& value);
    static bool TryParse(std::string_view text, std::string& value) {
        value = std::string(text);
        return true;
    }
    template <class T>
    static const char* KindName();
};
template <>
inline const char* DialogueArguments::KindName<std::string>() { return "a text"; }
template <>
inline const char* DialogueArguments::KindName<float>() { return "a number"; }
template <>
inline const char* DialogueArguments::KindName<int32_t>() { return "a 32-bit whole number"; }
template <>
inline const char* DialogueArguments::KindName<int64_t>() { return "a 64-bit whole number"; }

namespace detail {
template <class T>
inline constexpr bool kArgumentType = std::is_same_v<T, std::string> || std::is_same_v<T, float> ||
                                      std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>;

template <class F>
struct CallableArguments : CallableArguments<decltype(&std::remove_cvref_t<F>::operator())> {};
template <class C, class R, class... A>
struct CallableArguments<R (C::*)(A...) const> {
    template <template <class...> class T>
    using Apply = T<A...>;
};
template <class C, class R, class... A>
struct CallableArguments<R (C::*)(A...)> {
    template <template <class...> class T>
    using Apply = T<A...>;
};
template <class R, class... A>
struct CallableArguments<R (*)(A...)> {
    template <template <class...> class T>
    using Apply = T<A...>;
};

// Converts every token into `values`; false with `problem` at the first that fails.
template <size_t I, class Tuple>
bool ConvertArguments(std::span<const std::string> tokens, Tuple& values, std::string& problem) {
    if constexpr (I == std::tuple_size_v<Tuple>) {
        return true;
    } else {
        using T = std::tuple_element_t<I, Tuple>;
        if (!DialogueArguments::TryParse(tokens[I], std::get<I>(values))) {
            problem = "argument " + std::to_string(I + 1) + " \"" + tokens[I] + "\" is not " +
                      DialogueArguments::KindName<T>();
            return false;
        }
        return ConvertArguments<I + 1>(tokens, values, problem);
    }
}
}  // namespace detail

class DialogueRunner : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(DialogueRunner)
public:
    // Runs a command's tokens after its name: false with `problem` when they do not
    // convert (the handler then does not run).
    using CommandInvoker = std::function<bool(std::span<const std::string> arguments, std::string& problem)>;

    DialogueRunner();
    ~DialogueRunner() override;

    // Scene fields: the program, the views in the order they are called, and where
    // variables live (the object's InMemoryVariableStorage, made if needed, when empty).
    std::shared_ptr<DialogueProgram> program;
    std::vector<std::shared_ptr<DialogueViewBase>> dialogueViews;
    std::shared_ptr<InMemoryVariableStorage> variableStorage;

    const std::vector<std::shared_ptr<DialogueViewBase>>& DialogueViews() const { return dialogueViews; }
    // The storage in use (made on the runner's object when none is set).
    const std::shared_ptr<InMemoryVariableStorage>& VariableStorage();

    // Handlers by command name; registering a name again replaces its handler.
    //   AddCommandHandler<std::string, float>("Move", handler)   the argument types named
    //   AddCommandHandler("Move", [](std::string a, float t) {})  taken from the parameters
    template <class... Args>
    void AddCommandHandler(std::string name, std::type_identity_t<System::Action<Args...>> handler) {
        AddTyped<Args...>(std::move(name), std::move(handler));
    }
    template <class F>
        requires(!System::IsDelegate<std::remove_cvref_t<F>>::value)
    void AddCommandHandler(std::string name, F&& handler) {
        using Action = typename detail::CallableArguments<std::decay_t<F>>::template Apply<System::Action>;
        AddTyped(std::move(name), Action(std::forward<F>(handler)));
    }
    // A method of an object the runner does not keep alive: once the object is gone (or
    // destroyed, for an engine object) the command writes an error line instead.
    template <class C, class... Args>
    void AddCommandHandler(std::string name, const std::shared_ptr<C>& target, void (C::*method)(Args...)) {
        std::weak_ptr<C> weak = target;
        AddTyped<Args...>(std::move(name), System::Action<Args...>([weak, method](Args... args) {
                              auto t = weak.lock();
                              if (!t || !TargetAlive(t.get())) ThrowTargetGone();
                              ((*t).*method)(args...);
                          }));
    }
    void RemoveCommandHandler(std::string_view name);
    bool HasCommandHandler(std::string_view name) const;

    // Stops a running dialogue (without callbacks), then starts the node: the views get
    // DialogueStarted and the first steps run at once. An error line and nothing else
    // when there is no program or no such node.
    void StartDialogue(std::string_view nodeName);
    // Ends the dialogue without calling any view.
    void Stop();
    // Asks every view that has not finished the current line to finish it quickly
    // (InterruptLine). Nothing when no line is waiting.
    void RequestInterrupt();

    bool IsDialogueRunning() const { return running_; }
    // The node being played, or "".
    const std::string& CurrentNodeName() const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    template <class... Args>
    void AddTyped(std::string name, System::Action<Args...> handler) {
        static_assert((detail::kArgumentType<std::remove_cvref_t<Args>> && ...),
                      "command arguments are std::string, float, int32_t or int64_t");
        if (!handler) throw System::ArgumentNullException("handler");
        AddInvoker(std::move(name), sizeof...(Args),
                   [handler = std::move(handler)](std::span<const std::string> tokens, std::string& problem) {
                       std::tuple<std::remove_cvref_t<Args>...> values;
                       if (!detail::ConvertArguments<0>(tokens, values, problem)) return false;
                       std::apply([&](auto&... v) { handler(v...); }, values);
                       return true;
                   });
    }

    struct Wait;
    struct Handler {
        size_t arity;
        CommandInvoker invoke;
    };
    void AddInvoker(std::string name, size_t arity, CommandInvoker invoke);
    static bool TargetAlive(const void*) { return true; }
    static bool TargetAlive(const MarletEngine::Object* o) { return !o->IsDestroyed(); }
    [[noreturn]] static void ThrowTargetGone();

    void StopRun();
    void Run();
    void Step();
    void DeliverLine(const DialogueStep& step);
    void DeliverOptions(const DialogueStep& step);
    void RunCommand(const DialogueStep& step);
    void Complete();
    void LineFinished(const std::shared_ptr<Wait>& wait, size_t view);
    void OptionSelected(const std::shared_ptr<Wait>& wait, int32_t index);
    std::string Resolve(const DialogueText& text);
    std::vector<std::shared_ptr<DialogueViewBase>> LiveViews() const;
    void Error(const std::string& problem);
    void FlushErrors() noexcept;
    std::string StepName() const;

    std::map<std::string, std::shared_ptr<const Handler>, std::less<>> handlers_;
    std::shared_ptr<DialogueProgram> runProgram_;  // the program of the running dialogue
    const DialogueNode* node_ = nullptr;
    size_t next_ = 0;  // the next step of node_
    std::shared_ptr<Wait> wait_;
    uint64_t generation_ = 0;  // changes with every start and end
    bool running_ = false;
    bool looping_ = false;
    // The faults of the running steps, in order, each with how often it came.
    std::vector<std::pair<std::string, size_t>> runErrors_;
    std::unordered_map<std::string, size_t> runErrorIndex_;
};

}  // namespace Norq::Platform::Dialogue
