// The language text store: loading and parsing the style and caption files,
// looking texts up, and applying them to the components of a window.
#include "engine/Lang.h"

#include "engine/LangParse.h"

#include "forms/Classes.h"
#include "forms/Controls.h"
#include "forms/Forms.h"
#include "forms/Graphics.h"
#include "forms/Menus.h"
#include "forms/SysUtils.h"

#include <windows.h>

#include <array>
#include <cstring>

MLang* g_Lang = nullptr;

namespace {

// Key value that marks a program text record, the only kind GetText returns.
constexpr char kPrgLevel[] = "PrgLevel";
// Style value that makes a tool button or button record set the hint instead of the caption.
constexpr char kHint[] = "HINT";
// Font or bold value that leaves that part of the component's font unchanged.
constexpr char kKeep[] = "$$";

// The leading decimal number of a text, 0 when it starts with none.
int LeadingNumber(const char* s) {
    int value = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        value = value * 10 + (*s - '0');
    return value;
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// A component of the form library as the text store sees it.
class FormsComponent : public LangComponent {
public:
    // Holds the pointer without owning it; the component must outlive this wrapper.
    explicit FormsComponent(forms::TComponent* c) : c_(c) {}
    std::string Name() const override { return c_->Name; }
    std::string OwnerName() const override { return NameOf(c_->Owner()); }
    std::string OwnerOwnerName() const override {
        return c_->Owner() ? NameOf(c_->Owner()->Owner()) : std::string();
    }
    std::string ClassName() const override { return c_->ClassName(); }
    void SetCaption(const std::string& text) override {
        if (auto* item = dynamic_cast<forms::TMenuItem*>(c_))
            item->SetCaption(text);
        else if (auto* control = dynamic_cast<forms::TControl*>(c_))
            control->SetCaption(text);
    }
    void SetHint(const std::string& text) override {
        if (auto* control = dynamic_cast<forms::TControl*>(c_))
            control->Hint = text;
    }
    // Non-controls are skipped. Face, character set and size change together; the bold step adds
    // or removes only fsBold.
    void ChangeFont(const LangFont& f) override {
        auto* control = dynamic_cast<forms::TControl*>(c_);
        if (!control)
            return;
        forms::TFont* font = control->Font();
        if (f.setFace) {
            font->SetName(f.name);
            font->SetCharset(static_cast<BYTE>(f.charset));
            font->SetSize(f.size);
        }
        if (f.setBold) {
            forms::TFontStyles style = font->Style();
            font->SetStyle(f.bold ? style | forms::fsBold : style & ~forms::fsBold);
        }
    }

private:
    static std::string NameOf(const forms::TComponent* c) { return c ? c->Name : std::string(); }
    forms::TComponent* c_;
};

// The components a form owns, in its component order.
class FormsForm : public LangForm {
public:
    // Copies the component list once, so components added later are not seen; a null form gives
    // none.
    explicit FormsForm(forms::TComponent* form) {
        if (form)
            for (int i = 0; i < form->ComponentCount(); ++i)
                items_.emplace_back(form->Components(i));
    }
    int ComponentCount() override { return static_cast<int>(items_.size()); }
    LangComponent& Component(int index) override { return items_.at(index); }

private:
    std::vector<FormsComponent> items_;
};

} // namespace

MLang::MLang() = default;

MLang::~MLang() {
    ReleaseBuffer();
}

// Only the low byte, the primary language, decides: 0x0411 gives 17, while 0x040C, with primary
// code 12, gives 9.
int16_t MLang::LanguageFor(uint16_t langId) {
    return (langId & 0xFF) == 0x11 ? LangJapanese : LangEnglish;
}

// Call before LoadCaptions: the caption parse keeps only the current language's columns.
int16_t MLang::SetLanguage() {
    language_ = LanguageFor(GetUserDefaultLangID());
    return language_;
}

// Resets pointer and size, so a repeated call does nothing and Buffer() then returns an empty
// view.
void MLang::ReleaseBuffer() {
    if (buffer_)
        VirtualFree(buffer_, 0, MEM_RELEASE);
    buffer_ = nullptr;
    fileSize_ = 0;
}

std::string_view MLang::Buffer() const {
    if (!buffer_)
        return {};
    return std::string_view(static_cast<const char*>(buffer_), fileSize_);
}

bool MLang::LoadFile(const std::string& path) {
    ReleaseBuffer();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(file, &info) != 0;
    // An empty file holds no lines: nothing to allocate or read.
    if (ok && info.nFileSizeLow != 0) {
        void* block =
            VirtualAlloc(nullptr, info.nFileSizeLow, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        DWORD read = 0;
        if (block && ReadFile(file, block, info.nFileSizeLow, &read, nullptr) &&
            read == info.nFileSizeLow) {
            buffer_ = block;
            fileSize_ = info.nFileSizeLow;
        } else {
            // No memory for it, or the file could not be read whole.
            if (block)
                VirtualFree(block, 0, MEM_RELEASE);
            ok = false;
        }
    }
    CloseHandle(file);
    // True for an existing empty file too; the buffer stays null and a parse then sees no lines.
    return ok;
}

void MLang::ParseStyles(std::string_view bytes) {
    styles_ = ParseStyleRecords(bytes, MaxStyles);
}

void MLang::ParseCaptions(std::string_view bytes) {
    // Reads language_ now; choosing another language afterwards needs the caption file parsed
    // again before the texts change.
    captions_ = ParseCaptionRecords(bytes, MaxCaptions, language_);
}

bool MLang::LoadAndParse(const std::string& path, void (MLang::*parse)(std::string_view)) {
    if (!LoadFile(path))
        return false;
    (this->*parse)(Buffer());
    // The parsers copy every field into the records' fixed slots, so the file bytes can be freed
    // straight after parsing.
    ReleaseBuffer();
    return true;
}

bool MLang::LoadStyles(const std::string& path) {
    return LoadAndParse(path, &MLang::ParseStyles);
}

bool MLang::LoadCaptions(const std::string& path) {
    return LoadAndParse(path, &MLang::ParseCaptions);
}

int MLang::FindStyle(const std::string& name) const {
    for (size_t i = 0; i < styles_.size(); ++i)
        if (name == styles_[i].name)
            return static_cast<int>(i);
    return 0;
}

int MLang::FindCaption(const LangComponent* component) const {
    if (!component)
        return -1;
    const std::string name = component->Name();
    const std::string owner = component->OwnerName();
    const std::string ownerOwner = component->OwnerOwnerName();
    for (size_t i = 0; i < captions_.size(); ++i) {
        const CaptionRecord& r = captions_[i];
        // A record without a key ends the walk: a blank line hides every
        // later record from the windows.
        if (r.key[0] == '\0')
            return -1;
        // Three ways to match, and the first matching record wins: the key is the owner and the
        // name is the component (key frmMain, name btnOK for btnOK on frmMain); the key is the
        // owner's owner with the same name; or the key is the component's own name, whatever its
        // owner.
        bool belongs = (owner == r.key && name == r.name) ||
                       (ownerOwner == r.key && name == r.name) || name == r.key;
        if (belongs)
            return static_cast<int>(i);
    }
    return -1;
}

void MLang::ApplyToForm(forms::TComponent* form) const {
    ApplyToForm(form, forms::Screen->PixelsPerInch());
}

void MLang::ApplyToForm(forms::TComponent* form, int pixelsPerInch) const {
    // The wrapper lives only for this call; the form's components must stay alive until it
    // returns.
    FormsForm components(form);
    ApplyToForm(components, pixelsPerInch);
}

void MLang::ApplyToForm(LangForm& form) const {
    ApplyToForm(form, forms::Screen->PixelsPerInch());
}

void MLang::ApplyToForm(LangForm& form, int pixelsPerInch) const {
    // Above 108 pixels per inch every styled font is one point smaller: size "10" gives 10 at 96
    // and 9 at 120.
    const int sizeAdjust = pixelsPerInch > 108 ? 1 : 0;
    const int count = form.ComponentCount();
    for (int i = 0; i < count; ++i) {
        LangComponent& c = form.Component(i);
        int index = FindCaption(&c);
        if (index < 0)
            continue;
        const CaptionRecord& r = captions_[index];
        const std::string cls = c.ClassName();
        const bool hint = std::strcmp(r.style, kHint) == 0;
        bool withFont = false;
        // Class names compare exactly, so a derived class reporting its own name gets nothing
        // here.
        if (cls == "TMenuItem") {
            c.SetCaption(r.text);
        } else if (cls == "TToolButton") {
            hint ? c.SetHint(r.text) : c.SetCaption(r.text);
        } else if (IsOneOf(cls, {"TBitBtn", "TButton"})) {
            hint ? c.SetHint(r.text) : c.SetCaption(r.text);
            // A button gets a font only when its caption was set; a hint record leaves its font
            // alone.
            withFont = !hint;
        } else if (IsOneOf(cls, {"TLabel", "TRadioButton", "TRadioGroup", "TGroupBox", "TTabSheet",
                                 "TCheckBox"})) {
            // These classes take the text as caption even when the record is styled HINT.
            c.SetCaption(r.text);
            withFont = true;
        } else if (IsOneOf(cls,
                           {"TPageControl", "TListBox", "TComboBox", "TEdit", "TStringGrid"})) {
            // Lists, edits and similar controls take only the font; the record's text is unused.
            withFont = true;
        }
        if (!withFont)
            continue;
        int style = FindStyle(r.style);
        // For a button, only records not styled HINT get here; a style name missing from the table
        // stops here with the font untouched.
        if (style <= 0)
            continue;
        const StyleRecord& s = styles_[style];
        LangFont font;
        if (std::strcmp(s.fontName, kKeep) != 0) {
            font.setFace = true;
            font.name = s.fontName;
            // The character set follows the current language, not the style: Shift-JIS for 17,
            // ANSI otherwise.
            font.charset = language_ == LangJapanese ? SHIFTJIS_CHARSET : ANSI_CHARSET;
            font.size = LeadingNumber(s.size) - sizeAdjust;
        }
        if (std::strcmp(s.bold, kKeep) != 0) {
            font.setBold = true;
            // Any case of "true" makes it bold; every other value except "$$", an empty one too,
            // clears bold.
            font.bold = forms::AnsiLowerCase(s.bold) == "true";
        }
        if (font.setFace || font.setBold)
            c.ChangeFont(font);
    }
}

void MLang::GetText(const std::string& key, std::string& text) const {
    // Every record counts here, those after a blank line too.
    for (const CaptionRecord& r : captions_) {
        // The first record keyed PrgLevel with that name wins; later duplicates are never
        // returned.
        if (std::strcmp(r.key, kPrgLevel) == 0 && key == r.name) {
            text = r.text;
            return;
        }
    }
    // An unknown key gives the empty text, clearing whatever the caller passed in.
    text.clear();
}

std::string MLang::GetText(const std::string& key) const {
    std::string text;
    GetText(key, text);
    return text;
}
