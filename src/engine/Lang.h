// The language text store.
//
// Every text the album program shows, and the fonts of its controls, come
// from two files beside the program: the style file "xqw40.sty" (named fonts)
// and the caption file "xqw40.cpt" (captions, hints and program texts in three
// language columns). MLang loads both once at start-up, applies captions,
// hints and fonts to the components of a window by the window's and the
// components' names, and returns program texts by key. A key that is not in
// its tables gives the empty text.
//
// Both files are read whole as bytes and parsed without any character set
// conversion (the Japanese columns hold Shift-JIS bytes):
//   - a line is the run of bytes before a line feed; bytes after the file's
//     last line feed are ignored;
//   - a line beginning with "$$" is a comment; every other line, an empty one
//     too, makes one record;
//   - a field ends at a TAB or a carriage return; bytes after the last of them
//     belong to no field;
//   - a field longer than its slot is not stored (the slot stays empty).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace forms {
class TComponent;
}

// One line of the style file: a named font.
struct StyleRecord {
    char name[20];
    char fontName[60]; // "$$": keep the component's own font
    char size[3];      // points, decimal
    char bold[6];      // "true" in any case: bold; "$$": keep
};

// One line of the caption file, with the texts of the current language.
struct CaptionRecord {
    char key[100];  // owner's component name, own name, or "PrgLevel"
    char name[100]; // component name, or the program text's key
    char style[20]; // style name, or "HINT"
    char text[200];
};

// A change of a component's font made from a style.
struct LangFont {
    bool setFace = false; // name, character set and size below apply
    std::string name;
    int charset = 0;
    int size = 0;         // points
    bool setBold = false; // bold below applies; other style flags stay
    bool bold = false;
};

// What the text store needs of one component of a window: its name, the names
// of its owner (the window) and of the owner's owner (empty when there is
// none), its exact class name, and the setters for what the files provide.
// The windows of the program are reached through the form library's
// components (ApplyToForm of a forms::TComponent); the interface keeps the
// lookup rules testable on their own.
class LangComponent {
public:
    virtual ~LangComponent() = default;
    virtual std::string Name() const = 0;
    virtual std::string OwnerName() const = 0;
    virtual std::string OwnerOwnerName() const = 0;
    virtual std::string ClassName() const = 0;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetHint(const std::string& text) = 0;
    virtual void ChangeFont(const LangFont& font) = 0;
};

// The components of a window, in the window's component order.
class LangForm {
public:
    virtual ~LangForm() = default;
    virtual int ComponentCount() = 0;
    virtual LangComponent& Component(int index) = 0;
};

class MLang {
public:
    // Primary language codes of Windows.
    static constexpr int16_t LangEnglish = 9;
    static constexpr int16_t LangThird = 12; // the caption file's second pair; never chosen
    static constexpr int16_t LangJapanese = 17;

    static constexpr int MaxStyles = 50;
    static constexpr int MaxCaptions = 500;
    static constexpr int StyleColumns = 4;
    static constexpr int CaptionColumns = 8;

    MLang();
    ~MLang();
    MLang(const MLang&) = delete;
    MLang& operator=(const MLang&) = delete;

    // 17 when the user's default language is Japanese, else 9; returns it.
    int16_t SetLanguage();
    // The language chosen for a Windows language ID.
    static int16_t LanguageFor(uint16_t langId);
    int16_t Language() const { return language_; }
    // Chooses the language without asking the system (the caption file is
    // read for the language current when it is loaded).
    void SetLanguageCode(int16_t language) { language_ = language; }

    // Reads the whole file into the buffer; false when it cannot be opened,
    // its size read, memory had or the whole of it read (nothing held then).
    bool LoadFile(const std::string& path);
    // Load and parse the style (caption) file; false when LoadFile failed.
    // Lines beyond the table's 50 (500) records are ignored.
    bool LoadStyles(const std::string& path);
    bool LoadCaptions(const std::string& path);
    // The same parses over bytes already in memory.
    void ParseStyles(std::string_view bytes);
    void ParseCaptions(std::string_view bytes);

    // Index of the first style of that exact name; 0 when there is none (so
    // the first style of the file is never applied: callers take only results
    // above 0).
    int FindStyle(const std::string& name) const;
    // Index of the caption record that belongs to the component, -1 when none.
    int FindCaption(const LangComponent* component) const;

    // Applies texts and fonts to every component the window owns, at the
    // screen's pixels per inch (or at the one given). The window itself is
    // not one of its components: windows set their captions from program
    // texts.
    void ApplyToForm(forms::TComponent* form) const;
    void ApplyToForm(forms::TComponent* form, int pixelsPerInch) const;
    void ApplyToForm(LangForm& form) const;
    void ApplyToForm(LangForm& form, int pixelsPerInch) const;

    // The current language's text of the program text key; empty when absent.
    void GetText(const std::string& key, std::string& text) const;
    std::string GetText(const std::string& key) const;

    int StyleCount() const { return static_cast<int>(styles_.size()); }
    int CaptionCount() const { return static_cast<int>(captions_.size()); }
    const StyleRecord& Style(int index) const { return styles_.at(index); }
    const CaptionRecord& Caption(int index) const { return captions_.at(index); }

private:
    bool LoadAndParse(const std::string& path, void (MLang::*parse)(std::string_view));
    void ReleaseBuffer();
    std::string_view Buffer() const;

    int16_t language_ = LangEnglish;
    std::vector<StyleRecord> styles_;
    std::vector<CaptionRecord> captions_;
    uint32_t fileSize_ = 0;
    void* buffer_ = nullptr;
};

// The program's one text store; made by the main window at creation.
extern MLang* g_Lang;
