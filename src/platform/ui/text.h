#pragma once
// UI texts. Nothing is drawn: a text keeps its string and size, and the rich text can
// say how many lines its text takes in a fixed layout (every character one advance of
// the font size wide; a line ends at a line break, or before a character that would
// pass the rectangle's width).

#include <memory>
#include <string>

#include "platform/ui/graphic.h"

namespace MarletEngine::UI {

// What the legacy and the rich text share.
class TextGraphic : public MaskableGraphic {
    NORQ_OBJECT(TextGraphic)
public:
    ~TextGraphic() override;
    const std::string& GetText() const { return text_; }
    void SetText(std::string v);
    float FontSize() const { return fontSize_; }
    void SetFontSize(float v);

    std::string DumpState() const override;

protected:
    explicit TextGraphic(float fontSize);
    // No glyphs here: the mesh is empty.
    void OnPopulateMesh(VertexHelper& vh) override;
    virtual void OnTextChanged() {}

private:
    std::string text_;
    float fontSize_;
};

// The engine's legacy text (a font asset, whole-number sizes).
class Text : public TextGraphic {
    NORQ_OBJECT(Text)
public:
    Text();
    ~Text() override;
    const std::shared_ptr<MarletEngine::Font>& GetFont() const { return font_; }
    void SetFont(std::shared_ptr<MarletEngine::Font> v);
    int32_t IntFontSize() const { return static_cast<int32_t>(FontSize()); }

    std::string DumpState() const override;

private:
    std::shared_ptr<MarletEngine::Font> font_;
};

// The rich text. Tags in angle brackets take no room when rich text is on, and
// "<br>" breaks the line.
class RichText : public TextGraphic {
    NORQ_OBJECT(RichText)
public:
    RichText();
    ~RichText() override;
    bool RichTextEnabled() const { return richText_; }
    void SetRichTextEnabled(bool v);
    bool EnableWordWrapping() const { return wrap_; }
    void SetEnableWordWrapping(bool v);

    // Lines of the current text at the current width and size (0 for an empty text).
    int32_t LineCount();
    // Lays the text out again now (LineCount does so when anything changed).
    void ForceMeshUpdate();

protected:
    void OnTextChanged() override { layoutDirty_ = true; }
    void OnRectTransformDimensionsChange() override;

private:
    bool richText_ = true;
    bool wrap_ = true;
    bool layoutDirty_ = true;
    int32_t lineCount_ = 0;
};

}  // namespace MarletEngine::UI
