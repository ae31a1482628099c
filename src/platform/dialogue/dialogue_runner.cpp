/*
 * Plays a dialogue program step by step, giving lines and options to views and commands to
 * registered handlers. Run repeats Step until a line or an options step leaves a Wait behind; the
 * views' callbacks then reach LineFinished or OptionSelected, which clear the wait and call Run
 * again. A callback may come at once, late, twice or after a stop, so each carries its own Wait
 * and counts only while that is the current one. generation_ changes with every stop, which tells
 * a loop over the views that one of them stopped or restarted the dialogue. Faults met while
 * looping are gathered and logged when the loop ends.
 */
#include "platform/dialogue/dialogue_runner.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/engine/field_table.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"

namespace D = Norq::Platform::Dialogue;

NORQ_TYPE(Norq::Platform::Dialogue::DialogueViewBase) { b.Base<MarletEngine::ScriptComponent>(); }
NORQ_TYPE(Norq::Platform::Dialogue::CharacterNameView) { b.Base<D::DialogueViewBase>().Ctor<>(); }
NORQ_TYPE(Norq::Platform::Dialogue::InMemoryVariableStorage) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_TYPE(Norq::Platform::Dialogue::DialogueRunner) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Norq::Platform::Dialogue::DialogueRunner) {
    using R = Norq::Platform::Dialogue::DialogueRunner;
    f.Field("program", &R::program).Field("dialogueViews", &R::dialogueViews).Field("variableStorage", &R::variableStorage);
}

namespace Norq::Platform::Dialogue {

namespace {

// A dialogue whose steps never wait (a jump loop) would hold the frame forever.
constexpr size_t kMaxStepsWithoutWaiting = 100'000;
// Passed to LineFinished in place of a view's index; no vector can be long enough to make it a
// real one.
constexpr size_t kDeliveryHold = std::numeric_limits<size_t>::max();

std::string Quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    out.append(s);
    out.push_back('"');
    return out;
}

// Reports what a view throws and goes on, so one failing view neither ends the dialogue nor keeps
// the others from being called.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        UnhandledError::Report(std::current_exception());
    }
}

// "+5" becomes "5", while "+", "+-5" and "++5" stay as they are and are refused by from_chars.
std::string_view WithoutSign(std::string_view text) {
    // C#'s parse takes a leading "+"; from_chars does not.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

// Accepts the text only if all of it is a number that fits: "12" passes, while "12a", an empty
// text and an overflowing number return false and leave `value` unchanged.
template <class T>
bool ParseWhole(std::string_view text, T& value) {
    text = WithoutSign(text);
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    value = v;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Arguments

bool DialogueArguments::TryParse(std::string_view text, float& value) {
    // The isfinite test below is needed because from_chars also reads "inf" and "nan" as numbers.
    text = WithoutSign(text);
    float v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(v)) return false;
    value = v;
    return true;
}
bool DialogueArguments::TryParse(std::string_view text, int32_t& value) { return ParseWhole(text, value); }
bool DialogueArguments::TryParse(std::string_view text, int64_t& value) { return ParseWhole(text, value); }

// ---------------------------------------------------------------------------
// Views

DialogueViewBase::~DialogueViewBase() = default;
void DialogueViewBase::DialogueStarted() {}
// Finishes at once, so a view that does not care about lines never holds the dialogue up.
void DialogueViewBase::RunLine(const DialogueLine&, System::Action<> onDialogueLineFinished) {
    if (onDialogueLineFinished) onDialogueLineFinished();
}
void DialogueViewBase::InterruptLine(const DialogueLine&, System::Action<> onDialogueLineFinished) {
    if (onDialogueLineFinished) onDialogueLineFinished();
}
void DialogueViewBase::DismissLine(System::Action<> onDismissalComplete) {
    if (onDismissalComplete) onDismissalComplete();
}
// Drops the callback: the base makes no choice, so the selection has to come from another view.
void DialogueViewBase::RunOptions(const std::vector<DialogueOption>&, System::Action<int32_t>) {}
void DialogueViewBase::DialogueComplete() {}
void DialogueViewBase::UserRequestedViewAdvancement() {}

CharacterNameView::CharacterNameView() = default;
CharacterNameView::~CharacterNameView() = default;

void CharacterNameView::RunLine(const DialogueLine& dialogueLine, System::Action<> onDialogueLineFinished) {
    // Locals only after the listeners run: one may destroy this view.
    const System::Action<const std::string&> listeners = onNameUpdate_;
    const std::string name = dialogueLine.CharacterName;
    if (listeners) listeners(name);
    if (onDialogueLineFinished) onDialogueLineFinished();
}

InMemoryVariableStorage::InMemoryVariableStorage() = default;
InMemoryVariableStorage::~InMemoryVariableStorage() = default;

namespace {
// Takes off one leading "$", so "$gold" and "gold" are the same variable. A name with nothing
// left, such as "$" alone, throws.
std::string_view VariableName(std::string_view name) {
    if (name.starts_with('$')) name.remove_prefix(1);
    if (name.empty()) throw System::ArgumentException("A variable needs a name.", "name");
    return name;
}
}  // namespace

void InMemoryVariableStorage::SetValue(std::string_view name, std::string value) {
    const std::string_view key = VariableName(name);
    // Searched by view first, so a std::string key is built only for a new variable.
    if (auto it = values_.find(key); it != values_.end()) {
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
}

bool InMemoryVariableStorage::TryGetValue(std::string_view name, std::string& value) const {
    auto it = values_.find(VariableName(name));
    if (it == values_.end()) return false;
    value = it->second;
    return true;
}

void InMemoryVariableStorage::Clear() { values_.clear(); }

// ---------------------------------------------------------------------------
// Runner

struct DialogueRunner::Wait {
    enum class Kind { Line, Options } kind = Kind::Line;
    DialogueLine line;
    std::vector<std::weak_ptr<DialogueViewBase>> views;  // those the line went to
    std::vector<bool> finished;
    size_t pending = 0;
    // Points into the running program. It is read only while this is the current wait, when
    // runProgram_ still holds that program.
    const DialogueStep* step = nullptr;  // options: their targets
    std::vector<DialogueOption> options;
};

DialogueRunner::DialogueRunner() = default;
DialogueRunner::~DialogueRunner() = default;

// Called for its effect: the storage is found or added before any step reads a variable.
void DialogueRunner::Awake() { VariableStorage(); }

void DialogueRunner::OnDestroy() { StopRun(); }

// Takes the assigned storage, else one on the same scene object, else adds one there, and
// remembers the result. Without a scene object it stays null, and Resolve then treats every
// variable as not set.
const std::shared_ptr<InMemoryVariableStorage>& DialogueRunner::VariableStorage() {
    if (!variableStorage) {
        if (auto object = GetSceneObject()) {
            variableStorage = object->GetComponent<InMemoryVariableStorage>();
            if (!variableStorage) variableStorage = object->AddComponent<InMemoryVariableStorage>();
        }
    }
    return variableStorage;
}

void DialogueRunner::AddInvoker(std::string name, size_t arity, CommandInvoker invoke) {
    if (name.empty()) throw System::ArgumentException("A command needs a name.", "name");
    // Shared and const, so a call in progress can keep the old handler while this name is
    // registered again, which replaces the entry.
    auto handler = std::make_shared<const Handler>(Handler{arity, std::move(invoke)});
    handlers_.insert_or_assign(std::move(name), std::move(handler));
}

void DialogueRunner::RemoveCommandHandler(std::string_view name) {
    if (auto it = handlers_.find(name); it != handlers_.end()) handlers_.erase(it);
}

bool DialogueRunner::HasCommandHandler(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

void DialogueRunner::ThrowTargetGone() {
    throw System::InvalidOperationException("The object that handles the command is gone.");
}

const std::string& DialogueRunner::CurrentNodeName() const {
    // Gives the reference something to point at when nothing runs. Otherwise it refers to a name
    // inside the running program, so a caller that keeps it past a stop needs a copy.
    static const std::string none;
    return running_ && node_ ? node_->name : none;
}

void DialogueRunner::Error(const std::string& problem) {
    if (!looping_) {
        EngineLog::LogError("Dialogue: " + problem + ".");
        return;
    }
    // Within a run of steps a loop may repeat a fault thousands of times: each fault
    // is counted and written once when the run ends.
    auto [at, added] = runErrorIndex_.try_emplace(problem, runErrors_.size());
    // The map holds positions in runErrors_, which keeps the order in which the faults first
    // appeared.
    if (added) {
        runErrors_.push_back({problem, 1});
    } else {
        ++runErrors_[at->second].second;
    }
}

// Runs from a destructor at the end of Run, possibly during unwinding, so nothing may escape. A
// fault met three times is written once with "(3 times)".
void DialogueRunner::FlushErrors() noexcept {
    try {
        for (const auto& [problem, count] : runErrors_) {
            EngineLog::LogError("Dialogue: " + problem + (count > 1 ? " (" + std::to_string(count) + " times)." : "."));
        }
    } catch (...) {
    }
    runErrors_.clear();
    runErrorIndex_.clear();
}

std::string DialogueRunner::StepName() const {
    // next_ has passed the step being run: it is that step's number, counted from 1.
    return "node " + Quoted(node_ ? node_->name : std::string()) + ", step " + std::to_string(next_);
}

// A snapshot of owning pointers: a callback may edit dialogueViews without disturbing the caller's
// loop, and each view's memory stays valid through its call.
std::vector<std::shared_ptr<DialogueViewBase>> DialogueRunner::LiveViews() const {
    std::vector<std::shared_ptr<DialogueViewBase>> views;
    views.reserve(dialogueViews.size());
    for (const auto& v : dialogueViews) {
        if (MarletEngine::Alive(v)) views.push_back(v);
    }
    return views;
}

void DialogueRunner::StartDialogue(std::string_view nodeName) {
    if (IsDestroyed()) return;
    // Keeps the runner alive even if a callback below drops the last outside reference to it.
    auto self = System::SharedFrom(this);
    const std::shared_ptr<DialogueProgram> prog = program;
    if (!prog) {
        Error("there is no program to start " + Quoted(nodeName) + " from");
        return;
    }
    const DialogueNode* node = prog->FindNode(nodeName);
    if (!node) {
        Error("the program " + Quoted(prog->Name()) + " has no node " + Quoted(nodeName));
        return;
    }
    // Comes after the checks, so a start with a missing program or an unknown node leaves the
    // current dialogue running.
    StopRun();
    running_ = true;
    runProgram_ = prog;
    node_ = node;
    next_ = 0;
    // Read after StopRun has raised it, so any difference seen later comes from a callback and not
    // from this start.
    const uint64_t generation = generation_;
    for (const auto& view : LiveViews()) {
        Guarded([&] { view->DialogueStarted(); });
        if (generation_ != generation) return;  // stopped or started again meanwhile
    }
    Run();
}

void DialogueRunner::Stop() { StopRun(); }

// Clearing wait_ disarms every callback still held by a view, since none of them matches the
// current wait any more. node_ is cleared along with the program because it points into it.
void DialogueRunner::StopRun() {
    running_ = false;
    wait_.reset();
    node_ = nullptr;
    next_ = 0;
    runProgram_.reset();
    ++generation_;
}

void DialogueRunner::Run() {
    // A callback that finishes a line or starts a dialogue from inside a step lands here. It has
    // already set the new state, and the outer loop picks that up, so the stack does not grow with
    // each step.
    if (looping_) return;  // the running loop goes on with whatever changed
    auto self = System::SharedFrom(this);
    looping_ = true;
    // Clears the flag on every way out, an exception included; otherwise no later Run would get
    // past its first line. It is declared after `self`, so it is destroyed first, while the runner
    // is still alive.
    struct Reset {
        DialogueRunner& runner;
        ~Reset() {
            runner.looping_ = false;
            runner.FlushErrors();
        }
    } reset{*this};
    // Counts within one Run, so time spent waiting starts it afresh, but lines that finish at once
    // still add up. Step 100,000 runs and the next one stops the dialogue.
    size_t steps = 0;
    while (running_ && !wait_) {
        if (++steps > kMaxStepsWithoutWaiting) {
            Error("node " + Quoted(node_->name) + ": more than " + std::to_string(kMaxStepsWithoutWaiting) +
                  " steps without waiting; the dialogue stops");
            StopRun();
            break;
        }
        const auto keep = runProgram_;  // the step stays valid whatever its callbacks do
        Step();
    }
}

void DialogueRunner::Step() {
    // Running off the end of a node completes the dialogue just as a stop step does.
    if (next_ >= node_->steps.size()) {
        Complete();
        return;
    }
    // Advanced before the step runs, so a wait resumes at the following step, and a jump or a
    // restart made by the step can set next_ without it being changed afterwards.
    const DialogueStep& step = node_->steps[next_++];
    switch (step.kind) {
        case DialogueStepKind::Line: DeliverLine(step); break;
        case DialogueStepKind::Command: RunCommand(step); break;
        case DialogueStepKind::Options: DeliverOptions(step); break;
        case DialogueStepKind::Jump:
            node_ = &runProgram_->Nodes()[step.targetNode];
            next_ = 0;
            break;
        case DialogueStepKind::Stop: Complete(); break;
    }
}

std::string DialogueRunner::Resolve(const DialogueText& text) {
    // A text without markers is returned as written, and the storage is not looked up.
    if (!text.HasVariables()) return text.Source();
    const std::string step = StepName();
    const std::shared_ptr<InMemoryVariableStorage> storage = VariableStorage();
    std::string out;
    for (const DialogueText::Piece& piece : text.Pieces()) {
        if (!piece.variable) {
            out += piece.text;
            continue;
        }
        // The value goes in as text, inside this one piece, and is never read again.
        std::string value;
        if (storage && storage->TryGetValue(piece.text, value)) {
            out += value;
        } else {
            // The marker adds nothing and the rest is kept: "Hi {$name}!" becomes "Hi !" when name
            // is not set.
            Error(step + ": the variable $" + piece.text + " is not set");
        }
    }
    return out;
}

void DialogueRunner::DeliverLine(const DialogueStep& step) {
    auto wait = std::make_shared<Wait>();
    wait->kind = Wait::Kind::Line;
    wait->line.CharacterName = Resolve(step.speaker);
    wait->line.Text = Resolve(step.text);
    wait->line.RawText =
        wait->line.CharacterName.empty() ? wait->line.Text : wait->line.CharacterName + ": " + wait->line.Text;
    wait->line.NodeName = node_->name;
    // With two views the count goes 1, 2, 3 if neither finishes at once. Releasing the hold leaves
    // 2, and the second finish brings it to 0. With no live view the release alone reaches 0 and
    // the dialogue goes straight on.
    wait->pending = 1;  // the delivery's own hold, so a view finishing at once cannot end it early
    wait_ = wait;
    const uint64_t generation = generation_;
    // The callbacks hold the runner weakly and the Wait strongly: a view that keeps one does not
    // keep the runner alive, and calling it after the runner is gone does nothing.
    const std::weak_ptr<DialogueRunner> weak = System::SharedFrom(this);
    for (const auto& view : LiveViews()) {
        const size_t index = wait->views.size();
        wait->views.push_back(view);
        wait->finished.push_back(false);
        // Counted before the call, because the view may finish inside RunLine.
        ++wait->pending;
        System::Action<> finished([weak, wait, index] {
            if (auto runner = weak.lock()) runner->LineFinished(wait, index);
        });
        try {
            view->RunLine(wait->line, finished);
        } catch (...) {
            UnhandledError::Report(std::current_exception());
            // A view that throws counts as finished, or the line would wait for it forever. If it
            // had called back before throwing, the `finished` flag makes this second call
            // harmless.
            LineFinished(wait, index);
        }
        // Only a stop or a restart gets here, since the hold keeps the count above zero; the
        // remaining views must not get a line that is no longer current.
        if (generation_ != generation || wait_ != wait) return;
    }
    LineFinished(wait, kDeliveryHold);
}

void DialogueRunner::LineFinished(const std::shared_ptr<Wait>& wait, size_t view) {
    if (wait_ != wait) return;  // a line of a dialogue that has moved on or ended
    if (view != kDeliveryHold) {
        // A repeated callback from one view must not use up the count of another.
        if (wait->finished[view]) return;
        wait->finished[view] = true;
    }
    if (--wait->pending > 0) return;
    // Cleared before Run, whose loop goes on only while there is no wait.
    wait_.reset();
    Run();
}

void DialogueRunner::RequestInterrupt() {
    auto self = System::SharedFrom(this);
    // A copy, because finishing the line resets wait_ while this loop still reads the views and
    // flags.
    const std::shared_ptr<Wait> wait = wait_;
    if (!wait || wait->kind != Wait::Kind::Line) return;
    const std::weak_ptr<DialogueRunner> weak = self;
    for (size_t i = 0; i < wait->views.size(); ++i) {
        // An earlier view may have finished the line, and Run may already have delivered the next
        // one, which this request must not interrupt.
        if (wait_ != wait) return;
        if (wait->finished[i]) continue;
        auto view = wait->views[i].lock();
        if (!MarletEngine::Alive(view)) {
            LineFinished(wait, i);  // gone with the line: it never will finish it
            continue;
        }
        System::Action<> finished([weak, wait, i] {
            if (auto runner = weak.lock()) runner->LineFinished(wait, i);
        });
        try {
            view->InterruptLine(wait->line, finished);
        } catch (...) {
            UnhandledError::Report(std::current_exception());
            LineFinished(wait, i);
        }
    }
}

void DialogueRunner::DeliverOptions(const DialogueStep& step) {
    auto wait = std::make_shared<Wait>();
    wait->kind = Wait::Kind::Options;
    wait->step = &step;
    for (size_t i = 0; i < step.options.size(); ++i) {
        // Each option's index is its place in the step, which is how OptionSelected finds the
        // target again.
        wait->options.push_back(
            DialogueOption{static_cast<int32_t>(i), Resolve(step.options[i].text), step.options[i].target});
    }
    wait_ = wait;
    const uint64_t generation = generation_;
    const std::string nodeName = node_->name;
    const std::weak_ptr<DialogueRunner> weak = System::SharedFrom(this);
    size_t shown = 0;
    for (const auto& view : LiveViews()) {
        ++shown;
        System::Action<int32_t> selected([weak, wait](int32_t index) {
            if (auto runner = weak.lock()) runner->OptionSelected(wait, index);
        });
        Guarded([&] { view->RunOptions(wait->options, selected); });
        // A view that chooses inside RunOptions has cleared the wait, so the remaining views are
        // not offered a choice already made.
        if (generation_ != generation || wait_ != wait) return;
    }
    // With no live view nobody could ever choose, so the dialogue ends with an error instead of
    // waiting.
    if (shown == 0) {
        Error("node " + Quoted(nodeName) + ": no view shows the options; the dialogue stops");
        StopRun();
    }
}

void DialogueRunner::OptionSelected(const std::shared_ptr<Wait>& wait, int32_t index) {
    if (wait_ != wait) return;  // already chosen, or the dialogue moved on
    // Throws to the view and leaves the wait in place, so a valid choice can still follow. With
    // two options, 0 and 1 are accepted and 2 throws.
    if (index < 0 || static_cast<size_t>(index) >= wait->options.size())
        throw System::ArgumentOutOfRangeException("index", "No option has this index.");
    // Looked up before the wait is cleared, since the target comes from its step.
    node_ = &runProgram_->Nodes()[wait->step->options[static_cast<size_t>(index)].targetNode];
    next_ = 0;
    wait_.reset();
    Run();
}

void DialogueRunner::RunCommand(const DialogueStep& step) {
    // Taken before the call: the handler may stop or restart the dialogue, after which StepName
    // would describe another place.
    const std::string where = StepName() + ": command " + Quoted(step.command);
    std::vector<std::string> arguments;
    arguments.reserve(step.arguments.size());
    for (const DialogueText& token : step.arguments) arguments.push_back(Resolve(token));
    auto it = handlers_.find(step.command);
    if (it == handlers_.end()) {
        Error(where + ": no handler is registered");
        return;
    }
    // Held for the call: the handler may remove or replace itself.
    const std::shared_ptr<const Handler> handler = it->second;
    // The count is compared without the name, and a mismatch skips the call. A command that fails
    // in any of these ways is logged, and the dialogue goes on with the next step.
    if (arguments.size() != handler->arity) {
        Error(where + ": takes " + std::to_string(handler->arity) + " arguments, not " + std::to_string(arguments.size()));
        return;
    }
    std::string problem;
    try {
        if (!handler->invoke(arguments, problem)) Error(where + ": " + problem);
    } catch (...) {
        Error(where + " failed: " + System::ExceptionText(std::current_exception()));
    }
}

void DialogueRunner::Complete() {
    StopRun();  // final before anyone hears of it
    // Read after StopRun, so only a view's own stop or start can change it. A dialogue started
    // from DialogueComplete is carried on by the Run loop that led here.
    const uint64_t generation = generation_;
    for (const auto& view : LiveViews()) {
        Guarded([&] { view->DialogueComplete(); });
        if (generation_ != generation) return;  // a view started another dialogue
    }
}

}  // namespace Norq::Platform::Dialogue
