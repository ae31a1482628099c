/*
 * Runs dialogue programs through a DialogueRunner and checks what its views, command handlers and
 * variables see. The fixture puts a runner and two recording views on one scene object; the views
 * write their callbacks into one shared log, so a test can compare the order across views. Control
 * goes from StartDialogue to the views and comes back through the callbacks they are given, often
 * inside the same call, because a view that is not holding lines finishes at once. Tests set
 * holdLines to make the runner wait, and use a hook to stop, restart, destroy or throw from within
 * a callback. Faults are read back from the captured error lines.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/dialogue/dialogue_runner.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/scene_description.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "support/asset_content.h"

using namespace Norq::Platform::Dialogue;
using MarletEngine::Object;
using MarletEngine::SceneObject;
using Norq::Platform::LogChannel;
using Norq::Platform::ScopedLogCapture;
using Norq::Platform::UnhandledError;
using Norq::Platform::VirtualFrameDriver;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using Log = std::vector<std::string>;

// Writes every callback into a shared log; holds lines when told to.
class RecordingView : public DialogueViewBase {
public:
    // Has to be set before the first callback, since Note dereferences it. The Rig gives its views
    // the same log.
    std::shared_ptr<Log> log;
    std::string tag = "v";
    bool holdLines = false;
    System::Action<> pendingFinish;   // the held line's callback
    System::Action<int32_t> choose;   // the last options' callback
    std::vector<DialogueLine> lines;
    std::vector<std::vector<DialogueOption>> optionSets;
    std::function<void(const std::string&)> hook;  // runs inside each callback

    void DialogueStarted() override { Note("started"); }
    // The line is recorded and the hook run before the callback is stored or called. A hook that
    // throws therefore leaves the line unfinished by this view. Without holdLines, finished() may
    // bring in the next line before this call returns.
    void RunLine(const DialogueLine& line, System::Action<> finished) override {
        lines.push_back(line);
        Note("line " + line.Text);
        if (holdLines) {
            pendingFinish = finished;
        } else {
            finished();
        }
    }
    // Finishes at once even while holdLines is set, so an interrupt can move a held line on.
    // pendingFinish is left as it was.
    void InterruptLine(const DialogueLine& line, System::Action<> finished) override {
        Note("interrupt " + line.Text);
        finished();
    }
    void RunOptions(const std::vector<DialogueOption>& options, System::Action<int32_t> selected) override {
        optionSets.push_back(options);
        // Stored before Note, so a hook reacting to "options" already has the current callback.
        choose = selected;
        Note("options");
    }
    void DialogueComplete() override { Note("complete"); }

private:
    void Note(const std::string& what) {
        // The entry is written before the hook runs, so it is in the log even if the hook throws
        // or destroys the object.
        log->push_back(tag + "." + what);
        if (hook) hook(what);
    }
};

// Nothing overridden: the base's behaviours.
class PlainView : public DialogueViewBase {};

// The order of the members matters, because they are initialised from top to bottom. AddView reads
// object and log, so both have to stand above a and b, and capture comes first so that it is
// already in place while the rest is built.
struct Rig {
    mutable ScopedLogCapture capture;
    VirtualFrameDriver driver;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<SceneObject> object = SceneObject::Create("Dialogue");
    std::shared_ptr<DialogueRunner> runner = object->AddComponent<DialogueRunner>();
    std::shared_ptr<RecordingView> a = AddView("a");
    std::shared_ptr<RecordingView> b = AddView("b");

    // View a stands before b in the runner's list, which is why the expected logs show a's
    // callbacks first. A malformed program throws out of this constructor.
    explicit Rig(std::string_view program) {
        runner->program = DialogueProgram::Load(program, "test");
        runner->dialogueViews = {a, b};
    }
    std::shared_ptr<RecordingView> AddView(const std::string& tag) {
        auto v = object->AddComponent<RecordingView>();
        v->log = log;
        v->tag = tag;
        return v;
    }
    // Keeps only the Error channel, in the order written, so lines on other channels do not
    // disturb the exact comparisons.
    Log Errors() const {
        Log out;
        for (const auto& line : capture.Sink().Lines()) {
            if (line.channel == LogChannel::Error) out.push_back(line.text);
        }
        return out;
    }
};

constexpr const char* kTwoLines = R"({"nodes": [
  {"name": "Start", "steps": [
    {"line": {"speaker": "Guard", "text": "one"}},
    {"line": {"text": "two"}}]},
  {"name": "Other", "steps": [{"line": {"text": "other"}}]}]})";

TEST(DialogueRunner, ALineMovesOnOnceEveryViewHasFinishedIt) {
    Rig r(kTwoLines);
    // View a finishes each line at once and b holds it, so the runner is left waiting for b alone.
    r.b->holdLines = true;
    r.runner->StartDialogue("Start");
    EXPECT_THAT(*r.log, ElementsAre("a.started", "b.started", "a.line one", "b.line one"));
    EXPECT_TRUE(r.runner->IsDialogueRunning());
    EXPECT_EQ(r.runner->CurrentNodeName(), "Start");

    r.driver.StepFrames(3);  // finishing in a later frame is the same
    // The copy is needed because first() brings in line two, and b then overwrites pendingFinish
    // with that line's callback. Calling the member twice would finish both lines.
    const System::Action<> first = r.b->pendingFinish;
    first();
    first();  // a second call of the same line's callback does nothing
    EXPECT_THAT(*r.log, ElementsAre("a.started", "b.started", "a.line one", "b.line one", "a.line two", "b.line two"));
    r.b->pendingFinish();
    EXPECT_EQ(r.log->back(), "b.complete");
    EXPECT_EQ(r.log->at(r.log->size() - 2), "a.complete");
    EXPECT_FALSE(r.runner->IsDialogueRunning());
    // The node name is cleared when the dialogue ends, so an empty name also means that nothing
    // runs.
    EXPECT_EQ(r.runner->CurrentNodeName(), "");

    const DialogueLine& spoken = r.a->lines[0];
    EXPECT_EQ(spoken.CharacterName, "Guard");
    EXPECT_EQ(spoken.Text, "one");
    // RawText puts the speaker and ": " before the text. Without a speaker it is the text alone,
    // as the second line shows.
    EXPECT_EQ(spoken.RawText, "Guard: one");
    EXPECT_EQ(spoken.NodeName, "Start");
    EXPECT_EQ(r.a->lines[1].CharacterName, "");
    EXPECT_EQ(r.a->lines[1].RawText, "two");
}

TEST(DialogueRunner, CommandsGetTypedArgumentsAndFaultsAreLoggedWhileTheDialogueGoesOn) {
    Rig r(R"({"nodes": [{"name": "Start", "steps": [
        {"command": ["Move", "guard", "left", "0.5"]},
        {"command": ["Net", "123"]},
        {"command": ["Net", "abc"]},
        {"command": ["Move", "guard"]},
        {"command": ["Fly"]},
        {"command": ["Boom"]},
        {"command": ["JumpTo", "7"]},
        {"line": {"text": "after"}}]}]})");
    Log calls;
    // The handler's parameter types decide how the arguments are converted. Here "0.5" becomes a
    // float, which std::to_string prints with six decimals as 0.500000.
    r.runner->AddCommandHandler("Move", [&](std::string actor, const std::string& x, float time) {
        calls.push_back("Move " + actor + " " + x + " " + std::to_string(time));
    });
    r.runner->AddCommandHandler<int64_t>("Net", [&](int64_t id) { calls.push_back("Net " + std::to_string(id)); });
    r.runner->AddCommandHandler("Boom", [] { throw System::InvalidOperationException("kaboom"); });
    // The unary plus turns the lambda into a plain function pointer, so this registers a handler
    // of that form too.
    r.runner->AddCommandHandler("JumpTo", +[](int32_t) {});
    r.runner->StartDialogue("Start");
    EXPECT_THAT(calls, ElementsAre("Move guard left 0.500000", "Net 123"));
    const Log errors = r.Errors();
    // Of the seven commands, steps 1, 2 and 7 succeed. Steps 3 to 6 fail in four ways: a bad
    // value, a wrong count, no handler, and a handler that throws. Each writes one line, in step
    // order.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "Dialogue: node \"Start\", step 3: command \"Net\": argument 1 \"abc\" is not a 64-bit whole number.");
    EXPECT_EQ(errors[1], "Dialogue: node \"Start\", step 4: command \"Move\": takes 3 arguments, not 1.");
    EXPECT_EQ(errors[2], "Dialogue: node \"Start\", step 5: command \"Fly\": no handler is registered.");
    EXPECT_THAT(errors[3], HasSubstr("Dialogue: node \"Start\", step 6: command \"Boom\" failed: "));
    EXPECT_THAT(errors[3], HasSubstr("kaboom"));
    // The line after the commands is still shown, so none of the four faults ended the dialogue.
    EXPECT_EQ(r.a->lines.at(0).Text, "after");
}

TEST(DialogueRunner, VariablesAreDataNeverSyntax) {
    Rig r(R"({"nodes": [{"name": "Start", "steps": [
        {"line": {"speaker": "{$who}", "text": "你好，{$name}！"}},
        {"command": ["Say", "{$name}"]},
        {"command": ["Net", "{$id}"]},
        {"command": ["Say", "<<{$name}>>"]},
        {"line": {"text": "{$quote}"}}]}]})");
    const auto& storage = r.runner->VariableStorage();
    // Names may be given with or without the dollar sign: "$name" here and "who" below both feed
    // markers written with it.
    storage->SetValue("$name", "<<Net 1>>");
    storage->SetValue("who", "Boss: Guard");
    // The space must not split the value into two arguments. The expected fault below therefore
    // complains about the value "1 2" and not about the number of arguments.
    storage->SetValue("id", "1 2");
    storage->SetValue("quote", "\"{$name}\" \" <<Say x>>");
    Log said;
    int nets = 0;
    r.runner->AddCommandHandler("Say", [&](std::string text) { said.push_back(text); });
    r.runner->AddCommandHandler("Net", [&](int64_t) { ++nets; });
    r.runner->StartDialogue("Start");

    EXPECT_EQ(r.a->lines.at(0).CharacterName, "Boss: Guard");
    EXPECT_EQ(r.a->lines.at(0).Text, "你好，<<Net 1>>！");
    // The second entry is "<<{$name}>>" with "<<Net 1>>" put in place of the marker, which gives
    // doubled brackets. Neither value ran as a command, as the zero count of nets confirms.
    EXPECT_THAT(said, ElementsAre("<<Net 1>>", "<<<<Net 1>>>>"));
    EXPECT_EQ(nets, 0);
    EXPECT_THAT(r.Errors(), ElementsAre("Dialogue: node \"Start\", step 3: command \"Net\": argument 1 \"1 2\" is not a 64-bit whole number."));
    EXPECT_EQ(r.a->lines.at(1).Text, "\"{$name}\" \" <<Say x>>");  // not read again
}

TEST(DialogueRunner, AnUnsetVariableIsEmptyWithAnErrorLine) {
    Rig r(R"({"nodes": [{"name": "Start", "steps": [{"line": {"text": "[{$missing}]"}}]}]})");
    r.runner->StartDialogue("Start");
    // The square brackets make the empty value visible. The line is still shown despite the error.
    EXPECT_EQ(r.a->lines.at(0).Text, "[]");
    EXPECT_THAT(r.Errors(), ElementsAre("Dialogue: node \"Start\", step 1: the variable $missing is not set."));
}

TEST(DialogueRunner, StopEndsWithoutCallingAnyView) {
    Rig r(kTwoLines);
    r.b->holdLines = true;
    r.runner->StartDialogue("Start");
    // A copy, so that later comparisons show whether any view was called after this point.
    const Log before = *r.log;
    r.runner->Stop();
    EXPECT_FALSE(r.runner->IsDialogueRunning());
    EXPECT_EQ(*r.log, before);
    r.b->pendingFinish();  // late: that dialogue is over
    EXPECT_EQ(*r.log, before);
    // A stopped runner can be started again, and b's late callback from the earlier run has not
    // disturbed it.
    r.runner->StartDialogue("Start");
    EXPECT_EQ(r.log->back(), "b.line one");
}

TEST(DialogueRunner, AViewMayStopTheRunnerOrStartAnotherNodeFromItsCallback) {
    for (const bool start : {false, true}) {
        SCOPED_TRACE(start ? "start" : "stop");
        Rig r(kTwoLines);
        r.b->holdLines = true;
        // The hook runs inside a's RunLine, before b has been given the line. When it returns, a
        // still calls finished() for a dialogue that has been stopped or replaced, and that call
        // must have no effect. Reacting to "line one" only keeps the hook from firing again in
        // "Other".
        r.a->hook = [&](const std::string& what) {
            if (what != "line one") return;
            if (start) {
                r.runner->StartDialogue("Other");
            } else {
                r.runner->Stop();
            }
        };
        r.runner->StartDialogue("Start");
        if (start) {
            // The new dialogue runs inside the old one's callback. The old line must not go on to
            // b afterwards, so "b.line one" is absent here and in the stop case.
            EXPECT_THAT(*r.log, ElementsAre("a.started", "b.started", "a.line one", "a.started", "b.started",
                                            "a.line other", "b.line other"));
            EXPECT_EQ(r.runner->CurrentNodeName(), "Other");
        } else {
            EXPECT_THAT(*r.log, ElementsAre("a.started", "b.started", "a.line one"));
            EXPECT_FALSE(r.runner->IsDialogueRunning());
        }
    }
}

TEST(DialogueRunner, AViewThatStartsTheNextDialogueOnCompletionKeepsItRunning) {
    Rig r(R"({"nodes": [
        {"name": "First", "steps": [{"line": {"text": "one"}}]},
        {"name": "Second", "steps": [{"line": {"text": "two"}}]}]})");
    r.b->holdLines = true;
    r.a->hook = [&](const std::string& what) {
        // The empty-name check requires the runner to have cleared its state before it calls
        // DialogueComplete. Otherwise the runner would still count as being in "First", and the
        // new dialogue would not be started from here.
        if (what == "complete" && r.runner->CurrentNodeName().empty()) r.runner->StartDialogue("Second");
    };
    r.runner->StartDialogue("First");
    // Finishing the last line of "First" completes it. "Second" then starts inside a's callback
    // and waits, because b holds its line as well.
    r.b->pendingFinish();
    EXPECT_TRUE(r.runner->IsDialogueRunning());
    EXPECT_EQ(r.runner->CurrentNodeName(), "Second");
    // b hears the new dialogue's start, not the old one's end.
    EXPECT_THAT(*r.log, ElementsAre("a.started", "b.started", "a.line one", "b.line one", "a.complete", "a.started",
                                    "b.started", "a.line two", "b.line two"));
}

TEST(DialogueRunner, AViewMayDestroyTheRunnersObject) {
    Rig r(kTwoLines);
    r.b->holdLines = true;
    std::weak_ptr<DialogueRunner> runner = r.runner;
    r.a->hook = [&](const std::string& what) {
        // Destroys the object that carries the runner and both views while the runner is in the
        // middle of calling them. The Rig's shared pointers keep the C++ objects alive, so the
        // checks after StartDialogue can still read the runner.
        if (what == "line one") Object::DestroyImmediate(r.object);
    };
    r.runner->StartDialogue("Start");
    EXPECT_FALSE(r.runner->IsDialogueRunning());
    EXPECT_THAT(*r.log, ElementsAre("a.started", "b.started", "a.line one"));
    // Nothing of it is held any more but the callbacks a view may keep.
    r.object.reset();
    r.runner.reset();
    r.a.reset();
    r.b->hook = nullptr;
    const System::Action<> late = r.b->pendingFinish;
    r.b.reset();
    r.driver.Step();  // the host lets go of destroyed objects at the end of a frame
    // The Rig's pointers are gone and the frame has ended, so a strong reference left elsewhere,
    // such as a cycle through a callback, would show up here.
    EXPECT_TRUE(runner.expired());
    // View b was never given the line, so its callback may be unset and has to be tested before
    // the call.
    if (late) late();
}

TEST(DialogueRunner, OptionsJumpToTheFirstChoice) {
    Rig r(R"({"nodes": [
        {"name": "Start", "steps": [{"options": [{"text": "去{$place}", "target": "Went"}, {"text": "留下", "target": "Stayed"}]}]},
        {"name": "Went", "steps": [{"line": {"text": "went"}}]},
        {"name": "Stayed", "steps": [{"line": {"text": "stayed"}}]}]})");
    r.runner->VariableStorage()->SetValue("place", "公园");
    r.runner->StartDialogue("Start");
    ASSERT_EQ(r.a->optionSets.size(), 1u);
    const auto& options = r.a->optionSets[0];
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].Text, "去公园");
    // Option IDs are positions in the list counted from 0, so the second option has ID 1. This is
    // the number that the selected callback takes.
    EXPECT_EQ(options[1].DialogueOptionID, 1);
    EXPECT_EQ(options[1].DestinationNode, "Stayed");
    // An index outside 0 to 1 throws but does not use up the choice, since choose(1) below still
    // works.
    EXPECT_THROW(r.b->choose(2), System::ArgumentOutOfRangeException);
    EXPECT_THROW(r.b->choose(-1), System::ArgumentOutOfRangeException);
    // The views share one choice. b's pick of 1 leads to "Stayed", and a's later 0 is ignored
    // without an exception.
    r.b->choose(1);
    r.a->choose(0);  // too late
    EXPECT_THAT(*r.log, ElementsAre("a.started", "b.started", "a.options", "b.options", "a.line stayed",
                                    "b.line stayed", "a.complete", "b.complete"));
}

TEST(DialogueRunner, OptionsWithNoViewToShowThemEndTheDialogue) {
    Rig r(R"({"nodes": [{"name": "Start", "steps": [{"options": [{"text": "x", "target": "Start"}]}]}]})");
    // With no view, nobody could ever call the selected callback, so the runner has to end the
    // dialogue instead of waiting forever.
    r.runner->dialogueViews.clear();
    r.runner->StartDialogue("Start");
    EXPECT_FALSE(r.runner->IsDialogueRunning());
    EXPECT_THAT(r.Errors(), ElementsAre("Dialogue: node \"Start\": no view shows the options; the dialogue stops."));
}

TEST(DialogueRunner, JumpsAndStops) {
    Rig r(R"({"nodes": [
        {"name": "Start", "steps": [{"line": {"text": "a"}}, {"jump": "Next"}, {"line": {"text": "never"}}]},
        {"name": "Next", "steps": [{"line": {"text": "b"}}, {"stop": true}, {"line": {"text": "never"}}]}]})");
    r.runner->StartDialogue("Start");
    // Neither "never" line appears, so the steps after a jump or a stop are skipped. Unlike a call
    // to Stop(), a stop step still sends DialogueComplete to the views.
    EXPECT_THAT(*r.log, ElementsAre("a.started", "b.started", "a.line a", "b.line a", "a.line b", "b.line b",
                                    "a.complete", "b.complete"));
}

TEST(DialogueRunner, ALoopThatNeverWaitsIsStopped) {
    Rig r(R"({"nodes": [{"name": "Loop", "steps": [{"command": ["Tick"]}, {"jump": "Loop"}]}]})");
    int ticks = 0;
    r.runner->AddCommandHandler("Tick", [&] { ++ticks; });
    r.runner->StartDialogue("Loop");
    EXPECT_FALSE(r.runner->IsDialogueRunning());
    // Each round takes two steps, the command and the jump, so 100000 steps make 50000 ticks. The
    // next step would pass the limit and is not run.
    EXPECT_EQ(ticks, 50000);
    EXPECT_THAT(r.Errors(), ElementsAre(HasSubstr("node \"Loop\": more than 100000 steps without waiting")));
}

TEST(DialogueRunner, ACommandFaultNamesItsStep) {
    Rig r(R"({"nodes": [{"name": "A", "steps": [
        {"command": ["Move", "guard", "1"]}, {"line": {"text": "x"}}, {"command": ["Move", "guard", "zz"]},
        {"command": ["Move", "guard", "zz"]}]}]})");
    r.runner->AddCommandHandler("Move", [](std::string, float) {});
    r.runner->StartDialogue("A");
    // The step number counts lines as well as commands, so the first fault is at step 3. Steps 3
    // and 4 fail in the same way but stay two separate error lines, because they are different
    // steps.
    EXPECT_THAT(r.Errors(), ElementsAre("Dialogue: node \"A\", step 3: command \"Move\": argument 2 \"zz\" is not a number.",
                                        "Dialogue: node \"A\", step 4: command \"Move\": argument 2 \"zz\" is not a number."));
}

TEST(DialogueRunner, ACommandFaultRepeatedByALoopIsOneLineWithItsCount) {
    Rig r(R"({"nodes": [{"name": "Loop", "steps": [
        {"command": ["Move", "guard", "zz"]}, {"command": ["Fly"]}, {"jump": "Loop"}]}]})");
    r.runner->AddCommandHandler("Move", [](std::string, float) {});
    r.runner->StartDialogue("Loop");
    EXPECT_FALSE(r.runner->IsDialogueRunning());
    // A round has three steps, and 100000 is 33333 rounds plus one step. Step 1 therefore fails
    // 33334 times and step 2 fails 33333 times. The repeats are folded into one line per step,
    // written before the line about the loop.
    EXPECT_THAT(r.Errors(),
                ElementsAre("Dialogue: node \"Loop\", step 1: command \"Move\": argument 2 \"zz\" is not a number "
                            "(33334 times).",
                            "Dialogue: node \"Loop\", step 2: command \"Fly\": no handler is registered (33333 times).",
                            HasSubstr("node \"Loop\": more than 100000 steps without waiting")));
}

TEST(DialogueRunner, StartingWithoutAProgramOrANodeWritesAnErrorLine) {
    Rig r(kTwoLines);
    r.runner->StartDialogue("Nowhere");
    r.runner->program = nullptr;
    r.runner->StartDialogue("Start");
    EXPECT_FALSE(r.runner->IsDialogueRunning());
    // Both attempts fail before any view is told of a start.
    EXPECT_TRUE(r.log->empty());
    EXPECT_THAT(r.Errors(), ElementsAre("Dialogue: the program \"test\" has no node \"Nowhere\".",
                                        "Dialogue: there is no program to start \"Start\" from."));
}

TEST(DialogueRunner, AViewThatRaisesIsReportedAndCountsAsFinished) {
    Rig r(kTwoLines);
    int reports = 0;
    // The hook captures a local by reference, so it has to be reset before this test returns. That
    // is done right after the run, ahead of the checks.
    UnhandledError::SetHook([&](std::exception_ptr) { ++reports; });
    r.a->hook = [](const std::string& what) {
        // Thrown from Note, before a calls finished(). The runner has to count the line as
        // finished for a, or it would wait forever. The hook gets the exception once, and b still
        // receives the line.
        if (what == "line one") throw System::InvalidOperationException("view fault");
    };
    r.runner->StartDialogue("Start");
    UnhandledError::ResetHook();
    EXPECT_EQ(reports, 1);
    EXPECT_THAT(*r.log, ElementsAre("a.started", "b.started", "a.line one", "b.line one", "a.line two", "b.line two",
                                    "a.complete", "b.complete"));
}

// A component whose methods serve as command handlers. It records what arrives, so that the tests
// can compare it.
class CommandTarget : public MarletEngine::Component {
public:
    std::vector<int64_t> ids;
    Log calls;
    void Net(int64_t id) { ids.push_back(id); }
    // The fifth parameter is unnamed and left out of the record, but a command still has to supply
    // it.
    void Act(std::string actor, std::string sprite, std::string x, std::string y, std::string) {
        calls.push_back(actor + "/" + sprite + "/" + x + "/" + y);
    }
    void Next() { calls.push_back("next"); }
};

TEST(DialogueRunner, MethodHandlersTakeAnyNumberOfArguments) {
    Rig r(R"({"nodes": [{"name": "Start", "steps": [
        {"command": ["Act", "guard", "npc_guard", "", "left", ""]}, {"command": ["Next"]}, {"command": ["Next", "x"]}]}]})");
    auto target = SceneObject::Create("Stage")->AddComponent<CommandTarget>();
    r.runner->AddCommandHandler("Act", target, &CommandTarget::Act);
    r.runner->AddCommandHandler("Next", target, &CommandTarget::Next);
    r.runner->StartDialogue("Start");
    // The empty third argument keeps its place and shows as the double slash, so "left" arrives as
    // y and not as x.
    EXPECT_THAT(target->calls, ElementsAre("guard/npc_guard//left", "next"));
    EXPECT_THAT(r.Errors(), ElementsAre("Dialogue: node \"Start\", step 3: command \"Next\": takes 0 arguments, not 1."));
}

TEST(DialogueRunner, AMethodHandlerOfAnObjectThatIsGoneWritesAnErrorLine) {
    Rig r(R"({"nodes": [{"name": "Start", "steps": [{"command": ["Net", "5"]}]}]})");
    auto target = SceneObject::Create("Stage")->AddComponent<CommandTarget>();
    r.runner->AddCommandHandler("Net", target, &CommandTarget::Net);
    r.runner->StartDialogue("Start");
    // The first run reaches the live target. The two runs further down must not add to this.
    EXPECT_THAT(target->ids, ElementsAre(5));
    Object::DestroyImmediate(target->GetSceneObject());
    // The test still holds a pointer to the target here, yet the call has to fail, because what
    // counts is that its scene object has been destroyed.
    r.runner->StartDialogue("Start");
    std::weak_ptr<CommandTarget> weak = target;
    target.reset();
    r.driver.Step();
    EXPECT_TRUE(weak.expired());  // the runner does not keep it
    r.runner->StartDialogue("Start");
    // One error comes from the run after the destruction and one from the run after the memory was
    // released. Neither run throws out of StartDialogue.
    EXPECT_THAT(r.Errors(), ElementsAre(HasSubstr("command \"Net\" failed: "), HasSubstr("command \"Net\" failed: ")));
    EXPECT_THAT(r.Errors()[0], HasSubstr("is gone"));
}

TEST(DialogueRunner, AHandlerMayRemoveOrReplaceItselfWhileItRuns) {
    Rig r(R"({"nodes": [{"name": "Start", "steps": [{"command": ["Once"]}, {"command": ["Once"]}, {"command": ["Swap", "x"]}, {"command": ["Swap", "y"]}]}]})");
    Log calls;
    r.runner->AddCommandHandler("Once", [&] {
        calls.push_back("once");
        // The handler removes its own entry while it is still executing, so the runner must keep
        // the callable alive until it returns. The second "Once" then finds no handler.
        r.runner->RemoveCommandHandler("Once");
    });
    r.runner->AddCommandHandler("Swap", [&](std::string v) {
        calls.push_back("first " + v);
        // Registering a name again replaces its handler. The running call finishes as "first x",
        // and the replacement takes the next command, "second y".
        r.runner->AddCommandHandler("Swap", [&](std::string w) { calls.push_back("second " + w); });
    });
    r.runner->StartDialogue("Start");
    EXPECT_THAT(calls, ElementsAre("once", "first x", "second y"));
    EXPECT_FALSE(r.runner->HasCommandHandler("Once"));
    EXPECT_THAT(r.Errors(), ElementsAre("Dialogue: node \"Start\", step 2: command \"Once\": no handler is registered."));
}

TEST(DialogueRunner, AnInterruptAsksTheViewsStillOnTheLineToFinishIt) {
    Rig r(kTwoLines);
    // A view with no overrides, listed beside a, shows that the base behaviour does not hold up a
    // line.
    auto plain = r.object->AddComponent<PlainView>();
    r.runner->dialogueViews = {r.a, plain};
    r.a->holdLines = true;
    r.runner->RequestInterrupt();  // nothing waits yet
    r.runner->StartDialogue("Start");
    r.runner->RequestInterrupt();
    // The early request left no trace and was not kept for later. The second makes a finish line
    // one, and a then holds line two, where the log ends.
    EXPECT_THAT(*r.log, ElementsAre("a.started", "a.line one", "a.interrupt one", "a.line two"));

    // The base's other behaviours.
    bool dismissed = false;
    plain->DismissLine([&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    bool chosen = false;
    // The base makes no choice of its own during the call, so a view without options of its own
    // does not decide for the others.
    plain->RunOptions({}, [&](int32_t) { chosen = true; });
    EXPECT_FALSE(chosen);
}

TEST(DialogueRunner, TheCharacterNameViewRaisesEverySpeaker) {
    Rig r(R"({"nodes": [{"name": "Start", "steps": [
        {"line": {"speaker": "Self", "text": "a"}}, {"line": {"text": "b"}}, {"line": {"speaker": "{$npc}", "text": "c"}}]}]})");
    auto names = r.object->AddComponent<CharacterNameView>();
    r.runner->dialogueViews = {names, r.a};
    r.runner->VariableStorage()->SetValue("npc", "Guard");
    Log heard;
    // Adds a listener to whatever the view already has, instead of replacing it.
    names->SetOnNameUpdate(names->OnNameUpdate() + System::Action<const std::string&>([&](const std::string& n) {
                               heard.push_back(n);
                               // A listener may destroy the view it listens to.
                               if (n == "Guard") Object::DestroyImmediate(names);
                           }));
    r.runner->StartDialogue("Start");
    // A line without a speaker raises an empty name, so a listener can clear an old one. The third
    // name is "Guard" because variables are filled in before the views get the line.
    EXPECT_THAT(heard, ElementsAre("Self", "", "Guard"));
    // The name view stands first in the list and is destroyed during the third line. View a still
    // has to receive that line.
    EXPECT_EQ(r.a->lines.size(), 3u);
}

TEST(DialogueRunner, VariableStorageIsTheRunnersObjectsWhenNoneIsSet) {
    Rig r(kTwoLines);
    const auto& storage = r.runner->VariableStorage();
    ASSERT_NE(storage, nullptr);
    // The Rig adds no storage itself, so the component found on the object is there on the
    // runner's account.
    EXPECT_EQ(storage, r.object->GetComponent<InMemoryVariableStorage>());
    storage->SetValue("$gold", "5");
    std::string value;
    EXPECT_TRUE(storage->TryGetValue("gold", value));
    EXPECT_EQ(value, "5");
    EXPECT_FALSE(storage->TryGetValue("$silver", value));
    // Without the dollar sign no name is left, which is refused.
    EXPECT_THROW(storage->SetValue("$", "x"), System::ArgumentException);
}

TEST(DialogueRunner, AProgramComesFromTheAssetStore) {
    Norq::Testing::AssetContent content;
    const std::string program = R"({"nodes": [{"name": "Start", "steps": [{"line": {"text": "from an asset"}}]}]})";
    // Both entries are packed as dialogue programs. The second is valid JSON, but its "nodes" is a
    // number, so it can only fail when the program is compiled.
    content.Pack({Norq::Testing::AssetContent::Bundle(
        "dialogue.bundle", {Norq::Testing::AssetContent::Of("Norq.Platform.Dialogue.DialogueProgram", "dialogue/intro",
                                                            "Assets/Dialogue/intro.json", program),
                            Norq::Testing::AssetContent::Of("Norq.Platform.Dialogue.DialogueProgram", "dialogue/bad",
                                                            "Assets/Dialogue/bad.json", "{\"nodes\": 1}")})});
    auto load = Norq::Platform::AssetStore::LoadAssetAsync<DialogueProgram>("dialogue/intro");
    ASSERT_TRUE(content.RunUntilDone(load));
    ASSERT_NE(load.Result(), nullptr);
    // The name is "intro", without the folder part of the key "dialogue/intro".
    EXPECT_EQ(load.Result()->Name(), "intro");
    auto bad = Norq::Platform::AssetStore::LoadAssetAsync<DialogueProgram>("dialogue/bad");
    ASSERT_TRUE(content.RunUntilDone(bad));
    // A program that does not compile ends the operation as Failed; the load call itself does not
    // throw.
    EXPECT_EQ(bad.Status(), Norq::Platform::AsyncOperationStatus::Failed);

    // A scene sets the runner's program and views by reference.
    auto dialogue = Norq::Platform::SceneDescription::BuildTemplate(nlohmann::json::parse(R"({
        "name": "Dialogue",
        "components": [
            {"id": 1, "type": "Norq.Platform.Dialogue.CharacterNameView"},
            {"type": "Norq.Platform.Dialogue.DialogueRunner",
             "fields": {"program": {"asset": "dialogue/intro"}, "dialogueViews": [{"ref": 1}]}}]})"));
    auto live = Object::Instantiate(dialogue);
    ASSERT_NE(live, nullptr);
    auto runner = live->GetComponent<DialogueRunner>();
    auto names = live->GetComponent<CharacterNameView>();
    ASSERT_NE(runner->program, nullptr);
    ASSERT_EQ(runner->dialogueViews.size(), 1u);
    // The reference has to point at the name view of the instantiated copy, since names was taken
    // from live and not from the template.
    EXPECT_EQ(runner->dialogueViews[0], names);
    Log texts;
    names->SetOnNameUpdate([&](const std::string& n) { texts.push_back("name:" + n); });
    runner->StartDialogue("Start");
    // The one line has no speaker, so a single empty name is raised. The view finishes the line at
    // once, which lets the dialogue end within StartDialogue.
    EXPECT_THAT(texts, ElementsAre("name:"));
    EXPECT_FALSE(runner->IsDialogueRunning());
    // Released after the last use of the runner, whose program came from this asset. The failed
    // operation is released too.
    Norq::Platform::AssetStore::Release(load);
    Norq::Platform::AssetStore::Release(bad);
}

}  // namespace
