/*
 * Checks how a JSON text becomes a compiled dialogue program and how a malformed one is refused.
 * The first test loads a sample program and walks its nodes and steps as plain data, with no
 * runner involved. The next feeds a table of broken programs to the same loader and matches
 * fragments of the FormatException text, so the wording and the location given there are part of
 * what is tested. The remaining tests cover nesting depth and loading from a text asset, which
 * supplies both the bytes and the program's name.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "platform/assets/asset_types.h"
#include "platform/core/exceptions.h"
#include "platform/dialogue/dialogue_program.h"

using namespace Norq::Platform::Dialogue;
using ::testing::HasSubstr;

namespace {

// The sample mixes edge cases: braces without a dollar sign, a line with no speaker, an empty
// command argument, a variable followed by plain text, and a step after a jump, which is still
// compiled.
constexpr const char* kProgram = R"({"nodes": [
  {"name": "Start", "steps": [
    {"line": {"speaker": "Guard", "text": "站住，{$playerName}！{not a marker}"}},
    {"line": {"text": "No speaker."}},
    {"command": ["Move", "guard", "left", "", "{$time}s"]},
    {"options": [{"text": "好的", "target": "Calm"}, {"text": "不", "target": "Start"}]},
    {"jump": "Calm"},
    {"stop": true}]},
  {"name": "Calm", "steps": []}]})";

TEST(DialogueProgram, CompilesEveryKindOfStep) {
    auto program = DialogueProgram::Load(kProgram, "intro");
    ASSERT_EQ(program->Nodes().size(), 2u);
    EXPECT_EQ(program->Name(), "intro");
    const DialogueNode* start = program->FindNode("Start");
    ASSERT_NE(start, nullptr);
    // Node names are matched by exact case.
    EXPECT_EQ(program->FindNode("start"), nullptr);
    ASSERT_EQ(start->steps.size(), 6u);

    const DialogueStep& line = start->steps[0];
    EXPECT_EQ(line.kind, DialogueStepKind::Line);
    EXPECT_EQ(line.speaker.Source(), "Guard");
    // The text splits into "站住，", the variable playerName and "！{not a marker}". Braces without
    // "$" stay literal, so they join the plain text after the variable instead of forming a fourth
    // piece.
    ASSERT_EQ(line.text.Pieces().size(), 3u);
    EXPECT_FALSE(line.text.Pieces()[0].variable);
    EXPECT_TRUE(line.text.Pieces()[1].variable);
    EXPECT_EQ(line.text.Pieces()[1].text, "playerName");
    EXPECT_EQ(line.text.Pieces()[2].text, "！{not a marker}");
    EXPECT_EQ(start->steps[1].speaker.Source(), "");

    const DialogueStep& command = start->steps[2];
    EXPECT_EQ(command.command, "Move");
    // The list has five entries. The first is the command's name, which leaves four arguments. The
    // empty one keeps its place at index 2, so "{$time}s" is at index 3.
    ASSERT_EQ(command.arguments.size(), 4u);
    EXPECT_EQ(command.arguments[2].Source(), "");
    EXPECT_TRUE(command.arguments[3].HasVariables());

    const DialogueStep& options = start->steps[3];
    ASSERT_EQ(options.options.size(), 2u);
    // Targets are stored as indexes into Nodes(), not as names. "Calm" is declared after "Start",
    // so a target may refer to a later node, and "不" shows that a node may also target itself.
    EXPECT_EQ(program->Nodes()[options.options[0].targetNode].name, "Calm");
    EXPECT_EQ(program->Nodes()[options.options[1].targetNode].name, "Start");
    EXPECT_EQ(program->Nodes()[start->steps[4].targetNode].name, "Calm");
    EXPECT_EQ(start->steps[5].kind, DialogueStepKind::Stop);
}

TEST(DialogueProgram, AMalformedProgramIsRefusedNamingWhere) {
    struct Case {
        const char* json;
        const char* names;  // a fragment of the error
    };
    // Nodes and steps are counted from 1 in the messages. A node without a usable name is given by
    // its position, as in "node #1", and otherwise by its quoted name. Where two fragments could
    // fit, each row holds one fault, so the expected text shows which check answered.
    const Case cases[] = {
        {"not json", "not valid JSON"},
        {R"([1])", "not an object"},
        {R"({"nodes": {}})", "no list of \"nodes\""},
        {R"({"nodes": [], "extra": 1})", "unknown field \"extra\""},
        {R"({"nodes": [5]})", "node #1: the node is not an object"},
        {R"({"nodes": [{"steps": []}]})", "node #1: the node has no name"},
        {R"({"nodes": [{"name": "", "steps": []}]})", "node #1: the node has no name"},
        {R"({"nodes": [{"name": "A", "steps": []}, {"name": "A", "steps": []}]})", "node \"A\": the node name is used twice"},
        {R"({"nodes": [{"name": "A", "step": []}]})", "node \"A\": the node has an unknown field \"step\""},
        {R"({"nodes": [{"name": "A"}]})", "node \"A\": the node has no list"},
        {R"({"nodes": [{"name": "A", "steps": [{"line": {"text": "a"}, "stop": true}]}]})", "node \"A\", step 1: a step is"},
        {R"({"nodes": [{"name": "A", "steps": [{"say": "hi"}]}]})", "step 1: unknown step kind \"say\""},
        {R"({"nodes": [{"name": "A", "steps": [{"stop": true}, {"line": {"speaker": "x"}}]}]})", "node \"A\", step 2: the line has no \"text\""},
        {R"({"nodes": [{"name": "A", "steps": [{"line": {"text": 3}}]}]})", "the line's \"text\" is not a text"},
        {R"({"nodes": [{"name": "A", "steps": [{"line": {"text": "a", "mood": "sad"}}]}]})", "unknown field \"mood\""},
        {R"({"nodes": [{"name": "A", "steps": [{"line": "a"}]}]})", "the line is not an object"},
        {R"({"nodes": [{"name": "A", "steps": [{"command": []}]}]})", "the command is not a list"},
        {R"({"nodes": [{"name": "A", "steps": [{"command": ["Move", 1]}]}]})", "the command is not a list"},
        {R"({"nodes": [{"name": "A", "steps": [{"command": [""]}]}]})", "empty name"},
        {R"({"nodes": [{"name": "A", "steps": [{"command": ["{$cmd}", "1"]}]}]})", "command name \"{$cmd}\" holds a variable"},
        {R"({"nodes": [{"name": "A", "steps": [{"options": []}]}]})", "the options are not a list"},
        {R"({"nodes": [{"name": "A", "steps": [{"options": [{"text": "go"}]}]}]})", "the option has no \"target\""},
        {R"({"nodes": [{"name": "A", "steps": [{"options": [{"text": "go", "target": "B"}]}]}]})", "node \"A\", step 1: no node is named \"B\""},
        {R"({"nodes": [{"name": "A", "steps": [{"stop": true}, {"jump": "Nowhere"}]}]})", "node \"A\", step 2: no node is named \"Nowhere\""},
        {R"({"nodes": [{"name": "A", "steps": [{"jump": 1}]}]})", "the jump's target is not a text"},
        {R"({"nodes": [{"name": "A", "steps": [{"stop": false}]}]})", "a stop is written"},
        {R"({"nodes": [{"name": "A", "steps": [{"line": {"text": "hi {$name"}}]}]})", "is not closed"},
        {R"({"nodes": [{"name": "A", "steps": [{"line": {"text": "hi {$9lives}"}}]}]})", "\"{$9lives}\" has no valid name"},
        {R"({"nodes": [{"name": "A", "steps": [{"command": ["Say", "{$a b}"]}]}]})", "has no valid name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            DialogueProgram::Load(c.json, "bad");
            // Reached only when Load did not throw. ADD_FAILURE is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "loaded";
        } catch (const System::FormatException& e) {
            EXPECT_THAT(e.Message(), HasSubstr("Dialogue program \"bad\""));
            EXPECT_THAT(e.Message(), HasSubstr(c.names));
        }
    }
}

TEST(DialogueProgram, DeepNestingIsRefusedBeforeParsing) {
    // The brackets balance, so this is well-formed JSON. At 100000 levels it has to end in a
    // FormatException and not in an exhausted stack.
    std::string deep = R"({"nodes": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_THROW(DialogueProgram::Load(deep), System::FormatException);
    // Brackets inside texts do not count.
    std::string text = R"({"nodes": [{"name": "A", "steps": [{"line": {"text": ")" + std::string(100, '[') + R"("}}]}]})";
    // These 100 opening brackets are never closed, so a depth count that ignored quotes would see
    // 100 levels here.
    EXPECT_EQ(DialogueProgram::Load(text)->Nodes()[0].steps[0].text.Source(), std::string(100, '['));
}

TEST(DialogueProgram, LoadsFromATextAssetNamedByIt) {
    // The text starts with a UTF-8 byte order mark, which loading from an asset has to accept. It
    // sits in its own literal because escapes are not processed inside a raw string.
    const std::string json = "\xEF\xBB\xBF" R"({"nodes": [{"name": "A", "steps": [{"line": {"text": "你好"}}]}]})";
    MarletEngine::TextAsset asset("intro", std::vector<uint8_t>(json.begin(), json.end()));
    auto program = DialogueProgram::Load(asset);
    EXPECT_EQ(program->Name(), "intro");
    EXPECT_EQ(program->Nodes()[0].steps[0].text.Source(), "你好");

    // A lone brace is not valid JSON. No name is passed to Load here, so the one in the error has
    // to come from the asset.
    MarletEngine::TextAsset bad("broken", std::vector<uint8_t>{'{'});
    try {
        DialogueProgram::Load(bad);
        ADD_FAILURE() << "loaded";
    } catch (const System::FormatException& e) {
        EXPECT_THAT(e.Message(), HasSubstr("\"broken\""));
    }
}

}  // namespace
