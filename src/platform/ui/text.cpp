/*
 * Keeps a text's string and font size, marks the graphic dirty when they change, and counts the
 * lines of a rich text. The shared setters call OnTextChanged, which RichText uses to flag its
 * layout as stale; its own setters and a change of the rectangle set the same flag. LineCount lays
 * the text out only when that flag is set and otherwise returns the stored count.
 */
#include "platform/ui/text.h"

#include <cstdio>

#include "platform/engine/field_table.h"
#include "platform/ui/ui_format.h"

namespace MarletEngine::UI {

TextGraphic::TextGraphic(float fontSize) : fontSize_(fontSize) {}
TextGraphic::~TextGraphic() = default;

void TextGraphic::SetText(std::string v) {
    // An equal string stops here, so setting the same text repeatedly costs no new layout or mesh.
    if (v == text_) return;
    text_ = std::move(v);
    OnTextChanged();
    SetVerticesDirty();
}

void TextGraphic::SetFontSize(float v) {
    if (v == fontSize_) return;
    fontSize_ = v;
    OnTextChanged();
    SetVerticesDirty();
}

void TextGraphic::OnPopulateMesh(VertexHelper& vh) { vh.Clear(); }

std::string TextGraphic::DumpState() const {
    std::string out = "\"" + text_ + "\" size " + Norq::Platform::detail::Fixed2(fontSize_);
    const std::string graphic = Graphic::DumpState();
    return graphic.empty() ? out : out + ' ' + graphic;
}

Text::Text() : TextGraphic(14.0f) {}
Text::~Text() = default;

void Text::SetFont(std::shared_ptr<MarletEngine::Font> v) {
    if (v == font_) return;
    font_ = std::move(v);
    SetVerticesDirty();
}

std::string Text::DumpState() const {
    return TextGraphic::DumpState() + (Alive(font_) ? " font \"" + font_->Name() + "\"" : std::string());
}

RichText::RichText() : TextGraphic(36.0f) {}
RichText::~RichText() = default;

void RichText::SetRichTextEnabled(bool v) {
    richText_ = v;
    layoutDirty_ = true;
}

void RichText::SetEnableWordWrapping(bool v) {
    wrap_ = v;
    layoutDirty_ = true;
}

void RichText::OnRectTransformDimensionsChange() {
    // Flagged before the base runs, so a LineCount asked for during that call already uses the new
    // width.
    layoutDirty_ = true;
    TextGraphic::OnRectTransformDimensionsChange();
}

int32_t RichText::LineCount() {
    if (layoutDirty_) ForceMeshUpdate();
    return lineCount_;
}

void RichText::ForceMeshUpdate() {
    layoutDirty_ = false;
    const std::string& text = GetText();
    if (text.empty()) {
        lineCount_ = 0;
        return;
    }
    // At font size 36 and width 100 two characters fit (72) and a third would reach 108, so
    // "abcde" takes 3 lines.
    const float width = GetPixelAdjustedRect().width;
    const float advance = FontSize();
    int32_t lines = 1;
    float x = 0.0f;
    auto newLine = [&] {
        ++lines;
        x = 0.0f;
    };
    size_t i = 0;
    while (i < text.size()) {
        if (richText_ && text[i] == '<') {
            const size_t close = text.find('>', i + 1);
            const size_t reopen = text.find('<', i + 1);
            // A tag needs its '>' before the next '<'. With no further '<', reopen is npos, the
            // largest value, so the test still holds. In "<<br>" the first '<' counts as a
            // character and the rest breaks the line.
            if (close != std::string::npos && close < reopen) {
                // The match is exact: "<BR>" and "<br/>" are skipped like other tags, without a
                // break.
                if (text.compare(i, close - i + 1, "<br>") == 0) newLine();
                i = close + 1;
                continue;
            }
        }
        if (text[i] == '\n') {
            // A break at the very end still opens a line, so "a\n" counts 2.
            newLine();
            ++i;
            continue;
        }
        // One character (a whole UTF-8 sequence) per advance.
        size_t len = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 0xC3 starts two bytes that take one advance. A
        // sequence cut off at the end only moves i past the size, which ends the loop.
        if (lead >= 0xF0) len = 4;
        else if (lead >= 0xE0) len = 3;
        else if (lead >= 0xC0) len = 2;
        // Needing x above 0 keeps at least one character on a line, so a width below one advance
        // gives one character per line and no endless empty ones. A width of 0 or less turns
        // wrapping off.
        if (wrap_ && width > 0 && x > 0 && x + advance > width) newLine();
        x += advance;
        i += len;
    }
    lineCount_ = lines;
}

}  // namespace MarletEngine::UI

// Registered without a constructor, as its own is protected; Text and RichText below have one.
NORQ_TYPE(MarletEngine::UI::TextGraphic) { b.Base<MarletEngine::UI::MaskableGraphic>(); }
NORQ_FIELDS(MarletEngine::UI::TextGraphic) {
    using T = MarletEngine::UI::TextGraphic;
    f.Property("text", &T::GetText, &T::SetText).Property("fontSize", &T::FontSize, &T::SetFontSize);
}
NORQ_TYPE(MarletEngine::UI::Text) { b.Base<MarletEngine::UI::TextGraphic>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::UI::Text) {
    using T = MarletEngine::UI::Text;
    f.Property("font", &T::GetFont, &T::SetFont);
}
NORQ_TYPE(MarletEngine::UI::RichText) { b.Base<MarletEngine::UI::TextGraphic>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::UI::RichText) {
    using T = MarletEngine::UI::RichText;
    f.Property("richText", &T::RichTextEnabled, &T::SetRichTextEnabled)
        .Property("enableWordWrapping", &T::EnableWordWrapping, &T::SetEnableWordWrapping);
}
