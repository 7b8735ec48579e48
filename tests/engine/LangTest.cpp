// The language text store: parsing of the style and caption files, lookups,
// applying to a window's components, and the shipped data files.
#include "engine/Lang.h"
#include "forms/Library.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

using testsupport::TempDir;

namespace {

// A component as the store sees it, recording what was set on it.
struct FakeComponent : LangComponent {
    // Name, owner, owner's owner and class are all the store reads from a component. The other
    // fields record what the store writes back, and each starts from a value no style in these
    // tests produces.
    std::string name, owner, ownerOwner, cls;
    // Starting with non-empty "built-in" texts lets a test tell an untouched caption or hint from
    // one the store wrote, including one it wrote as an empty string.
    std::string caption = "built-in", hint = "built-in hint";
    std::string fontName = "MS Sans Serif";
    // Character set 1 and 10 points match no style here, so any face change shows up in these two
    // values.
    int charset = 1, size = 10;
    // Italic starts on, and ChangeFont never touches it, so the tests can check that the store's
    // font changes keep the other style flags.
    bool bold = false, italic = true;
    // Counts every ChangeFont call, even one whose flags change nothing, so a test can tell a
    // component the store skipped from one it passed a style to.
    int fontChanges = 0;

    // The owner defaults to "frmTest", the key column most caption lines in these tests use. The
    // owner's owner defaults to empty.
    FakeComponent(std::string n, std::string c, std::string o = "frmTest", std::string oo = "")
        : name(std::move(n)), owner(std::move(o)), ownerOwner(std::move(oo)), cls(std::move(c)) {}
    std::string Name() const override { return name; }
    std::string OwnerName() const override { return owner; }
    std::string OwnerOwnerName() const override { return ownerOwner; }
    std::string ClassName() const override { return cls; }
    void SetCaption(const std::string& t) override { caption = t; }
    void SetHint(const std::string& t) override { hint = t; }
    // Mirrors the two separate parts of a LangFont. setFace replaces name, character set and size
    // together, and setBold replaces only the bold flag.
    void ChangeFont(const LangFont& f) override {
        ++fontChanges;
        if (f.setFace) {
            fontName = f.name;
            charset = f.charset;
            size = f.size;
        }
        if (f.setBold)
            bold = f.bold;
    }
};

// Holds each component through a unique_ptr, so the references Add hands out stay valid while the
// vector grows.
struct FakeForm : LangForm {
    std::vector<std::unique_ptr<FakeComponent>> items;
    // Every component added here gets the default owner "frmTest"; callers that need another owner
    // set it on the returned reference.
    FakeComponent& Add(std::string name, std::string cls) {
        items.push_back(std::make_unique<FakeComponent>(std::move(name), std::move(cls)));
        return *items.back();
    }
    int ComponentCount() override { return static_cast<int>(items.size()); }
    // at() throws on an index outside the vector, so a store that reads past ComponentCount fails
    // the test instead of reading stray memory.
    LangComponent& Component(int i) override { return *items.at(i); }
};

// The language code is set before parsing because the parse keeps only the text and style columns
// of the current language. Setting it afterwards would not change the stored records.
std::unique_ptr<MLang> Captions(const std::string& bytes, int16_t language = MLang::LangEnglish) {
    auto lang = std::make_unique<MLang>();
    lang->SetLanguageCode(language);
    lang->ParseCaptions(bytes);
    return lang;
}

// ---------------------------------------------------------------- parsing

struct CaptionCase {
    // Names the case in SCOPED_TRACE output.
    const char* what;
    std::string bytes;
    // 9 reads the English columns and 17 the Japanese ones, as the cases below show.
    int16_t language;
    // Expected records: key, name, text, style.
    std::vector<std::vector<std::string>> records;
};

// Builds the long fields used to find each slot's size limit.
std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

const std::string kJa = "\x83\x65\x83\x58\x83\x67"; // "テスト" in Shift-JIS

// A caption line holds tab-separated fields: key, name, English text, English style, two fields
// that are never stored, then Japanese text and Japanese style. A field ends at a TAB or a CR, and
// a line at its LF. A field that overflows its slot is stored empty while the rest of the line is
// still read. Key and name hold 99 bytes, text 199 and style 19. Lines starting "$$" are skipped,
// but an empty line still makes an all-empty record.
const CaptionCase kCaptionCases[] = {
    {"CR LF line, English pair",
     "frmA\tbtnOK\tOK\tSTD\tx\ty\tJA\tJST\r\n",
     9,
     {{"frmA", "btnOK", "OK", "STD"}}},
    {"CR LF line, Japanese pair",
     "frmA\tbtnOK\tOK\tSTD\tx\ty\t" + kJa + "\tJST\r\n",
     17,
     {{"frmA", "btnOK", kJa, "JST"}}},
    {"LF only: the last field has no end byte and is no field",
     "frmA\tbtnOK\tOK\tSTD\t\t\tJA\tJST\n",
     17,
     {{"frmA", "btnOK", "JA", ""}}},
    {"Japanese columns empty", "frmA\tbtnOK\tOK\tSTD\r\n", 17, {{"frmA", "btnOK", "", ""}}},
    {"fields after the eighth are not read",
     "k\tn\tE\tS\t\t\tJ\tT\textra\tmore\r\n",
     17,
     {{"k", "n", "J", "T"}}},
    {"comment line makes no record, a single $ does",
     "$$ comment\tx\ty\r\n$k\tn\tt\ts\r\n",
     9,
     {{"$k", "n", "t", "s"}}},
    {"empty line makes an empty record",
     "a\tb\tc\td\r\n\n\r\nz\ty\tx\tw\r\n",
     9,
     {{"a", "b", "c", "d"}, {"", "", "", ""}, {"", "", "", ""}, {"z", "y", "x", "w"}}},
    {"bytes after the last line feed are ignored",
     "a\tb\tc\td\r\nz\ty\tx\tw\r",
     9,
     {{"a", "b", "c", "d"}}},
    {"no line feed at all", "a\tb\tc\td\r", 9, {}},
    {"empty file", "", 9, {}},
    {"199-byte text is stored whole",
     "k\tn\t" + Repeat('x', 199) + "\ts\r\n",
     9,
     {{"k", "n", Repeat('x', 199), "s"}}},
    {"200-byte text is not stored, the rest is",
     "k\tn\t" + Repeat('x', 200) + "\ts\r\n",
     9,
     {{"k", "n", "", "s"}}},
    {"99-byte key and name fit, 100 bytes do not",
     Repeat('k', 99) + "\t" + Repeat('n', 100) + "\tt\ts\r\n",
     9,
     {{Repeat('k', 99), "", "t", "s"}}},
    {"19-byte style fits, 20 bytes do not",
     "k\tn\tt\t" + Repeat('s', 19) + "\r\nk\tn\tt\t" + Repeat('s', 20) + "\r\n",
     9,
     {{"k", "n", "t", Repeat('s', 19)}, {"k", "n", "t", ""}}},
    {"the other language's columns are skipped whatever their length",
     "k\tn\tE\tS\t" + Repeat('z', 5000) + "\t\t" + Repeat('j', 300) + "\tJS\r\n",
     9,
     {{"k", "n", "E", "S"}}},
    {"a CR ends a field as a TAB does", "k\rn\rt\rs\r\n", 9, {{"k", "n", "t", "s"}}},
    {"no trimming, no quoting", " k \t\"n\"\t t \ts\r\n", 9, {{" k ", "\"n\"", " t ", "s"}}},
    {"NUL bytes inside a field end the stored text early but overrun nothing",
     std::string("k\tn\tab\0cd\ts\r\n", 13),
     9,
     {{"k", "n", "ab", "s"}}},
    {"language 12 is never read", "k\tn\tE\tS\tL\tLS\tJ\tJS\r\n", 12, {{"k", "n", "", ""}}},
};

// Runs every case against a fresh store, and SCOPED_TRACE names the case in any failure.
TEST(LangParse, CaptionCases) {
    for (const CaptionCase& c : kCaptionCases) {
        SCOPED_TRACE(c.what);
        auto lang = Captions(c.bytes, c.language);
        // A count mismatch ends the test before Caption is indexed past the records actually
        // stored.
        ASSERT_EQ(lang->CaptionCount(), static_cast<int>(c.records.size()));
        for (size_t i = 0; i < c.records.size(); ++i) {
            // Caption returns the stored record by index. Its fields are compared as text against
            // the expected strings.
            const CaptionRecord& r = lang->Caption(static_cast<int>(i));
            EXPECT_EQ(r.key, c.records[i][0]);
            EXPECT_EQ(r.name, c.records[i][1]);
            EXPECT_EQ(r.text, c.records[i][2]);
            EXPECT_EQ(r.style, c.records[i][3]);
        }
    }
}

// The four style fields are kept as text: name, face, size and bold, with no conversion at parse
// time.
struct StyleCase {
    const char* what;
    std::string bytes;
    std::vector<std::vector<std::string>> records; // name, font, size, bold
};

// Style lines follow the caption rules: fields end at TAB or CR, an LF-only line loses its last
// field, "$$" skips a line only at its start, and the unended last line is dropped. The length
// cases show the slot limits: a 20-byte name, 60-byte face, 3-byte size ("100") and 6-byte bold
// ("false!") all stay empty, while 19, 59, 2 and 5 bytes fit.
const StyleCase kStyleCases[] = {
    {"CR LF", "STD\tArial\t9\tfalse\r\n", {{"STD", "Arial", "9", "false"}}},
    {"LF only loses the fourth field", "STD\tArial\t9\ttrue\n", {{"STD", "Arial", "9", ""}}},
    {"parsing stops after the fourth field",
     "STD\tArial\t9\ttrue\tmore\t\r\n",
     {{"STD", "Arial", "9", "true"}}},
    {"over-long fields stay empty",
     Repeat('n', 20) + "\t" + Repeat('f', 60) + "\t100\tfalse!\r\n",
     {{"", "", "", ""}}},
    {"longest fields fit",
     Repeat('n', 19) + "\t" + Repeat('f', 59) + "\t12\tFALSE\r\n",
     {{Repeat('n', 19), Repeat('f', 59), "12", "FALSE"}}},
    {"comments, blank line, missing last line feed",
     "$$ styles\r\nA\t$$\t\t$$\r\n\r\nB\tX\t1\tx\r\nC\tY\t2\ty\r",
     {{"A", "$$", "", "$$"}, {"", "", "", ""}, {"B", "X", "1", "x"}}},
};

// Same pattern as the caption cases, parsing with no language set because style lines have no
// language columns.
TEST(LangParse, StyleCases) {
    for (const StyleCase& c : kStyleCases) {
        SCOPED_TRACE(c.what);
        auto lang = std::make_unique<MLang>();
        lang->ParseStyles(c.bytes);
        ASSERT_EQ(lang->StyleCount(), static_cast<int>(c.records.size()));
        for (size_t i = 0; i < c.records.size(); ++i) {
            const StyleRecord& r = lang->Style(static_cast<int>(i));
            EXPECT_EQ(r.name, c.records[i][0]);
            EXPECT_EQ(r.fontName, c.records[i][1]);
            EXPECT_EQ(r.size, c.records[i][2]);
            EXPECT_EQ(r.bold, c.records[i][3]);
        }
    }
}

// Feeds 600 caption lines and 600 style lines to check that parsing stops adding records once a
// table is full.
TEST(LangParse, TablesKeepTheirLimitsAndIgnoreFurtherLines) {
    std::string captions, styles;
    for (int i = 0; i < 600; ++i) {
        // K0 goes in record 0, so the lookups below show where the table is cut: K499 is the last
        // record kept when the count equals MaxCaptions.
        captions += "PrgLevel\tK" + std::to_string(i) + "\tT" + std::to_string(i) + "\t\r\n";
        // Same for styles: S49 is kept as index 49, and S50 is dropped, so FindStyle gives 0, its
        // answer for a name it lacks.
        styles += "S" + std::to_string(i) + "\tArial\t9\tfalse\r\n";
    }
    auto lang = Captions(captions);
    EXPECT_EQ(lang->CaptionCount(), MLang::MaxCaptions);
    EXPECT_EQ(lang->GetText("K499"), "T499");
    EXPECT_EQ(lang->GetText("K500"), "");
    lang->ParseStyles(styles);
    EXPECT_EQ(lang->StyleCount(), MLang::MaxStyles);
    EXPECT_EQ(lang->FindStyle("S49"), 49);
    EXPECT_EQ(lang->FindStyle("S50"), 0);
}

// Bytes a damaged or hostile file may hold (random lines, separators, NUL and
// double-byte lead bytes): every parse ends, keeps the tables' limits and
// stores only texts that fit their slots.
TEST(LangParse, ArbitraryBytesNeverOverrun) {
    // A fixed seed makes the same 300 byte streams every run, so any failure repeats.
    uint32_t state = 12345;
    // A linear congruential step. Taking the state shifted right by 16 and cut to a byte uses its
    // higher bits.
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<unsigned char>(state >> 16);
    };
    const char alphabet[] = {'\t', '\r', '\n', '$', 'a', '\0', '\x83', 'P'};
    for (int round = 0; round < 300; ++round) {
        // The size runs from 0 to 255*7+6 = 1791 bytes, long enough to overflow every slot and to
        // span several lines.
        size_t size = next() * 7 + next() % 7;
        // One spare byte keeps the allocation valid for size 0. The string_view passes the exact
        // length, so embedded NULs reach the parser.
        auto bytes = std::make_unique<char[]>(size + 1);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = round % 2 ? static_cast<char>(next()) : alphabet[next() % 8];
        std::string_view view(bytes.get(), size);
        // Both languages are parsed because each reads a different pair of columns from the same
        // bytes.
        for (int16_t language : {MLang::LangEnglish, MLang::LangJapanese}) {
            auto lang = Captions(std::string(view), language);
            EXPECT_LE(lang->CaptionCount(), MLang::MaxCaptions);
            for (int i = 0; i < lang->CaptionCount(); ++i) {
                // strlen within the limit shows each stored key and text is NUL-terminated inside
                // its slot: under 100 bytes for keys and under 200 for texts.
                EXPECT_LT(std::strlen(lang->Caption(i).key), 100u);
                EXPECT_LT(std::strlen(lang->Caption(i).text), 200u);
            }
            // The same store then parses the bytes as styles, so a style parse after a caption
            // parse is covered too.
            lang->ParseStyles(view);
            EXPECT_LE(lang->StyleCount(), MLang::MaxStyles);
            // The lookup's result is ignored; the call only has to finish on whatever the parse
            // stored.
            lang->GetText("x");
        }
    }
}

// ---------------------------------------------------------------- files

TEST(LangFile, LoadResults) {
    TempDir dir;
    auto lang = std::make_unique<MLang>();
    // A missing file, a missing style file and a folder each make the load return false, and none
    // of them adds a record.
    EXPECT_FALSE(lang->LoadCaptions(dir / "missing.cpt"));
    EXPECT_FALSE(lang->LoadStyles(dir / "missing.sty"));
    EXPECT_FALSE(lang->LoadCaptions(dir.Path())); // a folder is no file
    EXPECT_EQ(lang->CaptionCount(), 0);

    // WriteFileBytes reports success, so a failed setup stops the test instead of showing up as a
    // load failure.
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / "a.cpt", "PrgLevel\tK\tText\t\r\n"));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / "a.sty", "D\t$$\t\t$$\r\nB\tArial\t9\ttrue\r\n"));
    EXPECT_TRUE(lang->LoadCaptions(dir / "a.cpt"));
    // The style file starts with an all-"$$" record, and the next record sets Arial, 9 points and
    // bold; both are counted.
    EXPECT_TRUE(lang->LoadStyles(dir / "a.sty"));
    EXPECT_EQ(lang->GetText("K"), "Text");
    EXPECT_EQ(lang->StyleCount(), 2);

    // A file that fails to load leaves the table as it was.
    EXPECT_FALSE(lang->LoadCaptions(dir / "missing.cpt"));
    EXPECT_EQ(lang->GetText("K"), "Text");

    // An empty file loads and empties the table.
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / "empty.cpt", ""));
    // An empty file loads and leaves no records, so a load replaces the table rather than adding
    // to it.
    EXPECT_TRUE(lang->LoadCaptions(dir / "empty.cpt"));
    EXPECT_EQ(lang->CaptionCount(), 0);
    EXPECT_EQ(lang->GetText("K"), "");
}

// This handle holds the file open with write access. Windows only lets LoadCaptions open the file
// if its own share mode allows that writer, so the success checks the share flags the load uses.
TEST(LangFile, FileOpenForWritingElsewhereStillLoads) {
    TempDir dir;
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / "b.cpt", "PrgLevel\tK\tT\t\r\n"));
    HANDLE h = CreateFileA((dir / "b.cpt").c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    auto lang = std::make_unique<MLang>();
    EXPECT_TRUE(lang->LoadCaptions(dir / "b.cpt"));
    CloseHandle(h);
    EXPECT_EQ(lang->GetText("K"), "T");
}

// ---------------------------------------------------------------- texts

TEST(LangText, GetText) {
    // Only records keyed "PrgLevel" are program texts, and the first match wins, so MSG_A gives
    // "First". Unlike FindCaption, the lookup goes on past the blank record and finds MSG_B.
    // Comparison is exact, so "msg_c" does not answer "MSG_C".
    const std::string file = "frmA\tMSG_X\tnot a program text\t\r\n"
                             "PrgLevel\tMSG_A\tFirst\t\t\t\tIchi\t\r\n"
                             "PrgLevel\tMSG_A\tSecond\t\r\n"
                             "\r\n"
                             "PrgLevel\tMSG_B\tBelow the blank line\t\r\n"
                             "PrgLevel\tmsg_c\tlower\t\r\n";
    auto en = Captions(file);
    EXPECT_EQ(en->GetText("MSG_A"), "First");
    EXPECT_EQ(en->GetText("MSG_B"), "Below the blank line");
    EXPECT_EQ(en->GetText("MSG_X"), "");
    EXPECT_EQ(en->GetText("MSG_C"), ""); // exact comparison
    EXPECT_EQ(en->GetText("MISSING"), "");
    EXPECT_EQ(en->GetText(""), "");
    // A missing key gives an empty string rather than a placeholder, so a concatenated message
    // just loses that part.
    EXPECT_EQ(en->GetText("MSG_A") + "\n" + en->GetText("MISSING"), "First\n");
    // The overload with an output string clears it on a miss instead of leaving "old" in place.
    std::string out = "old";
    en->GetText("MISSING", out);
    EXPECT_EQ(out, "");
    // In Japanese, MSG_A answers from its seventh column, and MSG_B, which has no Japanese
    // columns, gives an empty string.
    auto ja = Captions(file, MLang::LangJapanese);
    EXPECT_EQ(ja->GetText("MSG_A"), "Ichi");
    EXPECT_EQ(ja->GetText("MSG_B"), "");
    // A store that has loaded nothing answers every key with an empty string.
    MLang none;
    EXPECT_EQ(none.GetText("MSG_A"), "");
}

// Each id whose low byte is 0x11 gives 17, whatever its high byte (0x0411, 0x0011, 0x1111). Every
// other id here, including 0, gives 9.
TEST(LangText, LanguageFromUserLanguageId) {
    const struct {
        uint16_t id;
        int16_t language;
    } cases[] = {{0x0411, 17}, {0x0011, 17}, {0x0409, 9},  {0x0809, 9}, {0x040C, 9},
                 {0x0804, 9},  {0x0000, 9},  {0x1111, 17}, {0x0412, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(MLang::LanguageFor(c.id), c.language) << std::hex << c.id;
}

// ---------------------------------------------------------------- finding captions

TEST(LangFind, RecordThatBelongsToAComponent) {
    // A record belongs to a component when its key equals the component's owner or owner's owner
    // and its name column equals the component's name. A record whose key is the component's own
    // name matches whatever its name column holds. "PrgLevel" records never match, and the search
    // stops at the first blank record, so record 7 is never reached.
    auto lang = Captions("frmMain\tbtnA\tA on main\t\r\n"           // 0
                         "frmOther\tbtnB\tB on other\t\r\n"         // 1
                         "frmMain\tbtnB\tB on main\t\r\n"           // 2
                         "mnuEdit\tanything\tmenu\t\r\n"            // 3
                         "frmHost\tbtnC\tC via owner's owner\t\r\n" // 4
                         "PrgLevel\tbtnD\tprogram text\t\r\n"       // 5
                         "\r\n"                                     // 6
                         "frmMain\tbtnE\thidden\t\r\n");            // 7
    const struct {
        const char *name, *owner, *ownerOwner;
        int index;
    } cases[] = {
        {"btnA", "frmMain", "", 0},
        {"btnB", "frmMain", "", 2}, // key matches at 1 but name differs: walk on
        {"btnB", "frmOther", "", 1},
        {"mnuEdit", "frmMain", "", 3},    // own name, whatever the name column
        {"btnC", "frame1", "frmHost", 4}, // owner's owner
        {"btnC", "frmMain", "", -1},
        {"btnD", "frmMain", "", -1}, // program texts are no window's records
        {"btnE", "frmMain", "", -1}, // below the blank line
        {"", "frmMain", "", -1},
        {"BTNA", "frmMain", "", -1}, // exact comparison
    };
    // Each case builds its own component, and only its name, owner and owner's owner vary.
    for (const auto& c : cases) {
        FakeComponent comp(c.name, "TButton", c.owner, c.ownerOwner);
        EXPECT_EQ(lang->FindCaption(&comp), c.index) << c.name << " of " << c.owner;
    }
    // A null component gives -1 rather than a crash.
    EXPECT_EQ(lang->FindCaption(nullptr), -1);
}

// FindStyle gives the index of the first style with exactly that name, and 0 when none matches.
// Since 0 is also the first style's own index, a style stored first cannot be told apart from a
// miss, and the duplicate "SECOND" answers with index 1.
TEST(LangFind, FirstStyleIsNeverFound) {
    auto lang = std::make_unique<MLang>();
    lang->ParseStyles("FIRST\tArial\t9\ttrue\r\nSECOND\tArial\t9\ttrue\r\nSECOND\tX\t1\tx\r\n");
    EXPECT_EQ(lang->FindStyle("FIRST"), 0);
    EXPECT_EQ(lang->FindStyle("SECOND"), 1);
    EXPECT_EQ(lang->FindStyle("second"), 0);
    EXPECT_EQ(lang->FindStyle("NONE"), 0);
}

// ---------------------------------------------------------------- applying

const char kStyles[] = "FIRST\tCourier New\t20\ttrue\r\n"
                       "STD\tArial\t9\tfalse\r\n"
                       "BOLDONLY\t$$\t14\tTRUE\r\n"
                       "FACEONLY\tTahoma\t7x\t$$\r\n"
                       "NOSIZE\tVerdana\t\tTrue\r\n"
                       "KEEP\t$$\t\t$$\r\n"
                       "HINT\tImpact\t30\ttrue\r\n";

// One row of the class table: the component's class and the style its caption line names, then
// what the component holds afterwards.
struct ApplyCase {
    const char* cls;
    const char* style;
    // Expected after applying: caption, hint, font name, charset, size, bold.
    const char *caption, *hint, *font;
    int charset, size;
    bool bold;
};

// The component starts with caption "built-in", hint "built-in hint" and the
// font "MS Sans Serif", character set 1, 10 points, not bold, italic.
const ApplyCase kApplyCases[] = {
    {"TMenuItem", "STD", "Text", "built-in hint", "MS Sans Serif", 1, 10, false},
    {"TMenuItem", "HINT", "Text", "built-in hint", "MS Sans Serif", 1, 10, false},
    {"TToolButton", "STD", "Text", "built-in hint", "MS Sans Serif", 1, 10, false},
    {"TToolButton", "HINT", "built-in", "Text", "MS Sans Serif", 1, 10, false},
    {"TButton", "STD", "Text", "built-in hint", "Arial", 0, 9, false},
    {"TButton", "HINT", "built-in", "Text", "MS Sans Serif", 1, 10, false},
    {"TBitBtn", "BOLDONLY", "Text", "built-in hint", "MS Sans Serif", 1, 10, true},
    {"TBitBtn", "hint", "Text", "built-in hint", "MS Sans Serif", 1, 10, false},
    {"TLabel", "FACEONLY", "Text", "built-in hint", "Tahoma", 0, 7, false},
    {"TLabel", "FIRST", "Text", "built-in hint", "MS Sans Serif", 1, 10, false},
    {"TLabel", "", "Text", "built-in hint", "MS Sans Serif", 1, 10, false},
    {"TLabel", "NOSUCH", "Text", "built-in hint", "MS Sans Serif", 1, 10, false},
    {"TRadioButton", "NOSIZE", "Text", "built-in hint", "Verdana", 0, 0, true},
    {"TRadioGroup", "KEEP", "Text", "built-in hint", "MS Sans Serif", 1, 10, false},
    {"TGroupBox", "STD", "Text", "built-in hint", "Arial", 0, 9, false},
    {"TTabSheet", "STD", "Text", "built-in hint", "Arial", 0, 9, false},
    {"TCheckBox", "HINT", "Text", "built-in hint", "Impact", 0, 30, true},
    {"TPageControl", "STD", "built-in", "built-in hint", "Arial", 0, 9, false},
    {"TListBox", "STD", "built-in", "built-in hint", "Arial", 0, 9, false},
    {"TComboBox", "STD", "built-in", "built-in hint", "Arial", 0, 9, false},
    {"TEdit", "STD", "built-in", "built-in hint", "Arial", 0, 9, false},
    {"TStringGrid", "STD", "built-in", "built-in hint", "Arial", 0, 9, false},
    // Exact class names only: derived and other classes get nothing.
    {"TCSpinEdit", "STD", "built-in", "built-in hint", "MS Sans Serif", 1, 10, false},
    {"TPanel", "STD", "built-in", "built-in hint", "MS Sans Serif", 1, 10, false},
    {"TForm", "STD", "built-in", "built-in hint", "MS Sans Serif", 1, 10, false},
    {"TSpeedButton", "STD", "built-in", "built-in hint", "MS Sans Serif", 1, 10, false},
    {"tbutton", "STD", "built-in", "built-in hint", "MS Sans Serif", 1, 10, false},
};

// The class table as the cases show it. Menu items and tool buttons get text but no font, and
// buttons, bit buttons and tool buttons with style "HINT" get the text as a hint instead. Labels,
// radio buttons, groups, tab sheets and check boxes get the caption and the style's font. Page,
// list, combo, edit and grid controls get the font only. Any other class, matched exactly, gets
// nothing.
TEST(LangApply, ClassTable) {
    for (const ApplyCase& c : kApplyCases) {
        SCOPED_TRACE(std::string(c.cls) + " with style " + c.style);
        // A one-line caption file that puts the case's style in the English style column for
        // component "cmp" of "frmTest".
        auto lang = Captions(std::string("frmTest\tcmp\tText\t") + c.style + "\r\n");
        lang->ParseStyles(kStyles);
        FakeForm form;
        FakeComponent& comp = form.Add("cmp", c.cls);
        // At 96 pixels per inch, a style's size is applied unchanged.
        lang->ApplyToForm(form, 96);
        EXPECT_EQ(comp.caption, c.caption);
        EXPECT_EQ(comp.hint, c.hint);
        // A face of "$$" keeps the face, character set and size, as BOLDONLY and KEEP show. A real
        // face also sets character set 0 and the size read as a number: "7x" gives 7 and an empty
        // size gives 0.
        EXPECT_EQ(comp.fontName, c.font);
        EXPECT_EQ(comp.charset, c.charset);
        EXPECT_EQ(comp.size, c.size);
        // Bold "$$" keeps the flag; "TRUE" and "True" turn it on, so the bold text is compared
        // without regard to case. The first style, FIRST, is never applied.
        EXPECT_EQ(comp.bold, c.bold);
        EXPECT_TRUE(comp.italic); // other style flags stay
    }
}

// The Japanese language sets character set 128, and English sets 0. Above 108 pixels per inch the
// size drops by one point: STD's 9 stays 9 at 108 and becomes 8 at 109, 120 and 144.
TEST(LangApply, JapaneseCharsetAndSizeAdjustment) {
    // STD in both style columns means only the language and the pixel density differ between
    // cases.
    const std::string file = "frmTest\tcmp\tText\tSTD\t\t\t" + kJa + "\tSTD\r\n";
    const struct {
        int16_t language;
        int ppi;
        const char* caption;
        int charset, size;
    } cases[] = {
        {9, 96, "Text", 0, 9},  {9, 108, "Text", 0, 9},        {9, 109, "Text", 0, 8},
        {9, 120, "Text", 0, 8}, {17, 96, kJa.c_str(), 128, 9}, {17, 144, kJa.c_str(), 128, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " at " << c.ppi);
        auto lang = Captions(file, c.language);
        lang->ParseStyles(kStyles);
        FakeForm form;
        FakeComponent& comp = form.Add("cmp", "TButton");
        lang->ApplyToForm(form, c.ppi);
        EXPECT_EQ(comp.caption, c.caption);
        EXPECT_EQ(comp.charset, c.charset);
        EXPECT_EQ(comp.size, c.size);
    }
}

// Checks a whole window: the first matching record wins, so btnOK's second record never applies
// its BOLDONLY. The HINT style sets btnHelp's hint without a font change. lblA gets its text, but
// its FIRST style changes no font. lblB's "PrgLevel" record, lblC's record below the blank line
// and the unnamed label all leave their components untouched.
TEST(LangApply, WholeWindow) {
    auto lang = Captions("frmTest\tbtnOK\tOK\tSTD\r\n"
                         "frmTest\tbtnOK\tsecond record never used\tBOLDONLY\r\n"
                         "frmTest\tbtnHelp\tShows the help\tHINT\r\n"
                         "frmTest\tlblA\tA label\tFIRST\r\n"
                         "PrgLevel\tlblB\tprogram text\t\r\n"
                         "\r\n"
                         "frmTest\tlblC\tbelow the blank line\t\r\n");
    lang->ParseStyles(kStyles);
    FakeForm form;
    FakeComponent& ok = form.Add("btnOK", "TButton");
    FakeComponent& help = form.Add("btnHelp", "TButton");
    FakeComponent& a = form.Add("lblA", "TLabel");
    FakeComponent& b = form.Add("lblB", "TLabel");
    FakeComponent& c = form.Add("lblC", "TLabel");
    FakeComponent& unnamed = form.Add("", "TLabel");
    lang->ApplyToForm(form, 96);
    EXPECT_EQ(ok.caption, "OK");
    EXPECT_EQ(ok.fontName, "Arial");
    EXPECT_FALSE(ok.bold);
    EXPECT_EQ(help.caption, "built-in");
    EXPECT_EQ(help.hint, "Shows the help");
    EXPECT_EQ(help.fontChanges, 0);
    EXPECT_EQ(a.caption, "A label");
    EXPECT_EQ(a.fontChanges, 0); // the first style is never applied
    EXPECT_EQ(b.caption, "built-in");
    EXPECT_EQ(c.caption, "built-in");
    EXPECT_EQ(unnamed.caption, "built-in");

    // The same file read in Japanese: the empty Japanese columns give empty
    // captions.
    auto ja = Captions("frmTest\tbtnOK\tOK\tSTD\r\n", MLang::LangJapanese);
    ja->ParseStyles(kStyles);
    // Applies to the same form again, now reading the Japanese columns of a line that has none.
    ja->ApplyToForm(form, 96);
    // An empty Japanese text is still written, replacing "OK" with an empty caption.
    EXPECT_EQ(ok.caption, "");
    // The count stays at the one change from the English pass, because the empty Japanese style
    // column names no style.
    EXPECT_EQ(ok.fontChanges, 1);

    // Without a caption file nothing changes.
    MLang none;
    FakeForm other;
    FakeComponent& d = other.Add("btnOK", "TButton");
    // Called without a pixel density; a store with no captions changes nothing.
    none.ApplyToForm(other);
    EXPECT_EQ(d.caption, "built-in");
    EXPECT_EQ(d.fontChanges, 0);
}

// The same rules on the form library's own components: a window with one
// component of each class the store knows and some it does not.
TEST(LangForms, AppliesToTheLibrarysComponents) {
    using namespace forms;
    // The application object is set up before any window is created on it.
    Application->Initialize();
    auto* form = new TForm(Application);
    form->Name = "frmTest";
    form->SetCaption("Window");
    std::vector<TControl*> controls;
    // Gives each control a known start: a "built-in" caption and hint, and a 12-point italic
    // Courier New font. A tab sheet gets its parent through SetPageControl rather than the form.
    auto control = [&](TControl* c, const char* name) {
        c->Name = name;
        if (!dynamic_cast<TTabSheet*>(c))
            c->SetParent(form);
        c->SetCaption("built-in");
        c->Hint = "built-in hint";
        c->Font()->SetName("Courier New");
        c->Font()->SetSize(12);
        c->Font()->SetStyle(fsItalic);
        controls.push_back(c);
        return c;
    };
    // A menu item is no TControl, so it stays out of the list and is checked on its own.
    auto* mnu = new TMenuItem(form);
    mnu->Name = "mnuFile";
    mnu->SetCaption("built-in");
    auto* pages = static_cast<TPageControl*>(control(new TPageControl(form), "pcPages"));
    auto* sheet = static_cast<TTabSheet*>(control(new TTabSheet(form), "tsFirst"));
    sheet->SetPageControl(pages);
    control(new TToolButton(form), "tbTool");
    control(new TBitBtn(form), "btnGlyph");
    control(new TButton(form), "btnOk");
    control(new TButton(form), "btnHelp");
    control(new TLabel(form), "lblName");
    control(new TRadioButton(form), "rbOne");
    control(new TRadioGroup(form), "rgRotate");
    control(new TGroupBox(form), "gbSize");
    control(new TCheckBox(form), "cbAsp");
    control(new TListBox(form), "lbFiles");
    control(new TComboBox(form), "cbFmt");
    control(new TEdit(form), "edName");
    control(new TStringGrid(form), "SG1");
    control(new TMemo(form), "memo");
    control(new TPanel(form), "pnlBack");

    // The record keyed and named "frmTest" matches the window through its own name, but the
    // window's caption must stay "Window", as TForm is not in the class table.
    std::string file = "frmTest\tfrmTest\tnot for the window itself\tSTD\r\n"
                       "frmTest\tbtnHelp\tShows help\tHINT\r\n";
    // Every control except btnHelp gets an STD record carrying its own name as text; btnHelp gets
    // the HINT record above.
    for (TControl* c : controls)
        if (c->Name != "btnHelp")
            file += "frmTest\t" + c->Name + "\tText " + c->Name + "\tSTD\r\n";
    file += "frmTest\tmnuFile\tText mnuFile\tSTD\r\n";
    auto lang = Captions(file);
    lang->ParseStyles(kStyles);
    // 120 pixels per inch is above 108, so STD's 9 points become 8.
    lang->ApplyToForm(form, 120);

    EXPECT_EQ(form->Caption(), "Window");
    EXPECT_EQ(mnu->Caption(), "Text mnuFile");
    // Only these classes take a caption from the table. The others in the list either get a font
    // only or, like the memo and the panel, nothing.
    const std::set<std::string> captioned = {"tsFirst", "tbTool",   "btnGlyph", "btnOk", "lblName",
                                             "rbOne",   "rgRotate", "gbSize",   "cbAsp"};
    // Tool buttons never get a font, a HINT record changes no font, and TMemo and TPanel are not
    // in the table.
    const std::set<std::string> noFont = {"tbTool", "btnHelp", "memo", "pnlBack"};
    for (TControl* c : controls) {
        SCOPED_TRACE(c->Name);
        if (c->Name == "btnHelp") {
            EXPECT_EQ(c->Caption(), "built-in");
            EXPECT_EQ(c->Hint, "Shows help");
        } else {
            EXPECT_EQ(c->Caption(), captioned.count(c->Name) ? "Text " + c->Name : "built-in");
            EXPECT_EQ(c->Hint, "built-in hint");
        }
        bool font = !noFont.count(c->Name);
        EXPECT_EQ(c->Font()->Name(), font ? "Arial" : "Courier New");
        EXPECT_EQ(c->Font()->Size(), font ? 8 : 12); // 9 points less one above 108 dpi
        // An applied face sets ANSI_CHARSET, and untouched controls keep the DEFAULT_CHARSET they
        // had after only SetName.
        EXPECT_EQ(c->Font()->Charset(), font ? ANSI_CHARSET : DEFAULT_CHARSET);
        // Italic stays set on every control, whether or not its font was changed.
        EXPECT_EQ(c->Font()->Style(), static_cast<TFontStyles>(fsItalic));
    }

    // Bold from a style that keeps the face; Japanese character set.
    auto ja = Captions("frmTest\tlblName\t\t\t\t\t" + kJa +
                           "\tBOLDONLY\r\n"
                           "frmTest\tbtnOk\t\t\t\t\t" +
                           kJa + "\tSTD\r\n",
                       MLang::LangJapanese);
    ja->ParseStyles(kStyles);
    ja->ApplyToForm(form, 96);
    TControl* label = static_cast<TControl*>(form->FindComponent("lblName"));
    TControl* ok = static_cast<TControl*>(form->FindComponent("btnOk"));
    EXPECT_EQ(label->Caption(), kJa);
    // BOLDONLY's "$$" face keeps the Arial set by the English pass and adds bold on top of the
    // italic.
    EXPECT_EQ(label->Font()->Name(), "Arial");
    EXPECT_EQ(label->Font()->Style(), static_cast<TFontStyles>(fsItalic | fsBold));
    EXPECT_EQ(ok->Font()->Charset(), SHIFTJIS_CHARSET);
    // At 96 pixels per inch the Japanese STD keeps 9 points and sets SHIFTJIS_CHARSET.
    EXPECT_EQ(ok->Font()->Size(), 9);

    // No caption file: nothing changes; no window: nothing happens.
    MLang none;
    // A store with no captions leaves the window as the Japanese pass left it.
    none.ApplyToForm(form);
    // The cast selects the overload taking a component pointer, and a null window is ignored.
    none.ApplyToForm(static_cast<TComponent*>(nullptr));
    EXPECT_EQ(ok->Caption(), kJa);
    form->Free();
}

// ---------------------------------------------------------------- shipped files

// The program folder of the build, where the data files are copied.
std::string ProgramDir() {
    // The data files are looked for two folders above the test program's folder, then in
    // "program".
    return testsupport::ExeDir() + "\\..\\..\\program";
}

// Every program text the windows and commands ask for by key.
const char* const kProgramTexts[] = {
    "MODEL_ID",        "ALBUM_NAME",      "TI_MAIN",         "TI_VEWER",       "TI_FORMAT",
    "TI_MOVIE",        "TI_HTALBUM",      "TI_TITLE",        "TI_AUTOSAVE",    "TI_SSTIME",
    "TI_IMGPROP",      "TI_AUTO",         "TI_DVCTL",        "TI_DEVSEL",      "MB_TI_CLOSE",
    "MB_TI_AUTO",      "MB_TI_SCAN",      "MSG_FSTRANS",     "IC_ALBUM",       "IC_IMG",
    "IC_CPT",          "IC_MAIL",         "IC_MULTI",        "IC_HTML",        "IC_MOVIE",
    "IC_FORMAT",       "FD_ALBUM",        "FD_IMAGE",        "FD_MOVIE",       "MSG_CLOSE",
    "MSG_SAVE1",       "MSG_SAVE2",       "MSG_SAVEOW1",     "MSG_SAVEOW2",    "MSG_SAVE_ERR",
    "MSG_NOSELECT1",   "MSG_NOSELECT2",   "MSG_DEL1",        "MSG_DEL2",       "MSG_FRMOVER1",
    "MSG_FRMOVER2",    "MSG_ADDALBUM",    "MSG_ASSOCIATE1",  "MSG_ASSOCIATE2", "MSG_IMG_SAVE",
    "MSG_STOP_SAVE",   "MSG_SAME_FMT",    "MSG_PLAYMOVIE",   "MSG_HTMDISP",    "MSG_MAILOVER",
    "MSG_NOTCARD",     "MSG_NOTIFOLDER1", "MSG_NOTIFOLDER2", "MSG_AUTOSAVE1",  "MSG_AUTOSAVE2",
    "MSG_AUTOSAVE3",   "RB_NONE",         "RB_MOVE",         "RB_FIELD",       "RB_CLK",
    "RB_CNTCLK",       "LBL_USS",         "LBL_UANIME",      "LBL_UN",         "LBL_NONE",
    "PM_SHOWFRM",      "PM_HIDEBTN",      "HT_PREV",         "HT_INDEX",       "HT_NEXT",
    "HINT_CAPT",       "HINT_AUTO",       "MSG_NOSIG",       "MSG_CANTCPT",    "MSG_COMERR",
    "MSG_AUTOERRSTOP", "CB_NOUSE",        "LB_CANTUSE",      "LB_CAT",         "LB_NAME",
    "LB_NOTCONN",      "TX_NODEV",        "SG_MOVIE",        "SG_PRINTER",     "SG_UNKNOWN",
    "MNU_SCAN",        "MNU_IDCH",
};

// Components whose caption or hint comes from the caption file, per window.
const struct {
    // The owner given to each FakeComponent, which FindCaption compares with the key column.
    const char* form;
    // The class each FakeComponent is given for this window's names.
    const char* cls;
    std::vector<const char*> names;
} kCaptioned[] = {
    {"frmMain", "TLabel", {"lblImp", "lblExp"}},
    {"frmMain",
     "TMenuItem",
     {"mnuFile",    "mnuNew",     "mnuExit",   "mnuEdit",      "mnuCut",        "mnuCopy",
      "mnuPaste",   "mnuDelete",  "mnuAllSel", "mnuInv",       "mnuInport",     "mnuAlbumOpen",
      "mnuImgOpen", "mnuCapture", "mnuExport", "mnuAlbumSave", "mnuImgSave",    "mnuMail",
      "mnuMulti",   "mnuHTML",    "mnuMovie",  "mnuFmt",       "mnuTitleImage", "mnuWin",
      "mnuView",    "mnuHelp",    "mnuKey",    "mnuAbout",     "pmCut",         "pmCopy",
      "pmPaste",    "pmDelete",   "pmProp"}},
    {"frmView",
     "TMenuItem",
     {"pmZoom", "pmAZoom", "pmZoomR", "pmZoomIn", "pmZoomOut", "pmSlideShow", "pmSSAuto", "pmSSSet",
      "pmFirst", "pmPrevious", "pmNext", "pmLast", "pmButton", "pmFrm", "pmColor"}},
    {"frmViewBtn", "TBitBtn", {"btnFirst", "btnPrev", "btnStop", "btnSS", "btnNext", "btnLast"}},
    {"frmWait", "TButton", {"btnAbort", "btnErr"}},
    {"frmWait", "TLabel", {"lblWait"}},
    {"frmImgFmt",
     "TLabel",
     {"gbSize", "lblW", "lblH", "rbOrg", "rbExed", "cbAsp", "rbGen", "rbPDA", "gbJpeg", "gbFmt",
      "rgRevImage", "rgRotate", "btnOk", "btnCancel"}},
    {"frmMovie",
     "TLabel",
     {"gbInt", "rbSS", "rbAnime", "gbSize", "gbColor", "btnColor", "gbComp", "btnComp", "btnOk",
      "btnCancel"}},
    {"frmHTML",
     "TLabel",
     {"gbTitle", "btnFColor", "btnBColor", "gbImage", "cbImgSize", "lblMax", "btnOk", "btnCancel"}},
    {"frmTiView",
     "TLabel",
     {"lblSLevel", "cbWOCut", "btnPrev", "btnNext", "lblDrive", "lblSize", "btnOk", "btnCancel"}},
    {"frmAutoSave", "TButton", {"btnOk"}},
    {"frmSSTime", "TLabel", {"lblSec", "btnOk", "btnCancel"}},
    {"frmImgProp",
     "TLabel",
     {"lblWidth", "lblHeight", "lblFormat", "lblFSize", "lblTimecode", "lblFileTime"}},
    {"frmMltImg", "TLabel", {"gbNum", "btnBColor", "btnSave", "btnClose", "pmDelete"}},
    {"frmTitle", "TBitBtn", {"btnOk"}},
    {"frmAuto",
     "TLabel",
     {"rbPhoto", "cbRewind", "rbInterval", "lblIntvNum", "rbTimecode", "btnExR", "btnCancel"}},
    {"frmAvCtl", "TMenuItem", {"pmDevice"}},
    {"frmVexilDev",
     "TLabel",
     {"lblSerial", "lblRate", "lblSDiv", "lblVsel", "btnVsel", "lblCsel", "btnCsel", "btnScan",
      "btnOk", "btnCancel", "mnuScan", "mnuChID"}},
};

// Runs each shipped-file test once per language code.
class ShippedTexts : public ::testing::TestWithParam<int16_t> {};

// Checks that the shipped style and caption files load, and that every key and component the
// program asks for finds a record in this language.
TEST_P(ShippedTexts, LoadAndHoldEveryText) {
    auto lang = std::make_unique<MLang>();
    lang->SetLanguageCode(GetParam());
    ASSERT_TRUE(lang->LoadStyles(ProgramDir() + "\\xqw40.sty"));
    ASSERT_TRUE(lang->LoadCaptions(ProgramDir() + "\\xqw40.cpt"));
    // Within the tables, nothing ignored, no blank record hiding later ones.
    EXPECT_LT(lang->CaptionCount(), MLang::MaxCaptions);
    EXPECT_LT(lang->StyleCount(), MLang::MaxStyles);
    for (int i = 0; i < lang->CaptionCount(); ++i)
        EXPECT_NE(lang->Caption(i).key[0], '\0') << "record " << i;

    for (const char* key : kProgramTexts)
        EXPECT_NE(lang->GetText(key), "") << key;
    EXPECT_EQ(lang->GetText("MODEL_ID"), "YKS"); // the full model: no command hidden
    EXPECT_EQ(lang->GetText("ALBUM_NAME"), "Quillon.Album");

    // Catches a window and component pair listed twice in kCaptioned.
    std::set<std::string> seen;
    for (const auto& form : kCaptioned) {
        for (const char* name : form.names) {
            FakeComponent c(name, form.cls, form.form);
            // ASSERT stops at the first component with no record, so its name appears in the
            // message.
            int index = lang->FindCaption(&c);
            ASSERT_GE(index, 0) << form.form << " " << name;
            // A record is not enough: its text in the chosen language must be non-empty too.
            EXPECT_NE(std::string(lang->Caption(index).text), "") << form.form << " " << name;
            EXPECT_TRUE(seen.insert(std::string(form.form) + "." + name).second);
        }
    }

    // Every style a record names exists, and applying it gives a font.
    for (int i = 0; i < lang->CaptionCount(); ++i) {
        const CaptionRecord& r = lang->Caption(i);
        // Records with no style and those naming "HINT" are left out. Every other style must be
        // found at an index above 0, since 0 means missing or the first style, which is never
        // applied.
        if (r.style[0] && std::strcmp(r.style, "HINT") != 0) {
            EXPECT_GT(lang->FindStyle(r.style), 0) << r.key << " " << r.name;
        }
    }
}

// Applies the shipped files at 96 pixels per inch and checks each language's face and character
// set, 9 points, and bold only on lblImp.
TEST_P(ShippedTexts, FontsOfTheLanguage) {
    auto lang = std::make_unique<MLang>();
    lang->SetLanguageCode(GetParam());
    ASSERT_TRUE(lang->LoadStyles(ProgramDir() + "\\xqw40.sty"));
    ASSERT_TRUE(lang->LoadCaptions(ProgramDir() + "\\xqw40.cpt"));
    FakeForm form;
    for (auto& c : {"btnOk", "btnCancel", "lblSec"})
        form.Add(c, "TButton").owner = "frmSSTime";
    form.Add("lblImp", "TLabel").owner = "frmMain";
    lang->ApplyToForm(form, 96);
    const bool ja = GetParam() == MLang::LangJapanese;
    for (auto& c : form.items) {
        SCOPED_TRACE(c->name);
        EXPECT_EQ(c->fontName,
                  ja ? "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e" : "Arial");
        EXPECT_EQ(c->charset, ja ? 128 : 0);
        EXPECT_EQ(c->size, 9);
        EXPECT_EQ(c->bold, c->name == "lblImp");
    }
    // items[1] is btnCancel, the second component added.
    EXPECT_EQ(form.items[1]->caption, ja ? "\x83\x4c\x83\x83\x83\x93\x83\x5a\x83\x8b" : "Cancel");
}

// Both language codes the store knows.
INSTANTIATE_TEST_SUITE_P(BothLanguages, ShippedTexts,
                         ::testing::Values(MLang::LangEnglish, MLang::LangJapanese));

// The language each user gets: 17 for a Japanese user, 9 for every other
// one. The test's registration starts the program in a known locale and
// names the language it must give in QUILLON_EXPECT_LANGUAGE.
struct UserLanguage {
    // The user language id the system reports.
    LANGID user;
    // The language code SetLanguage should choose for that user.
    int16_t language;
};
const UserLanguage kUserLanguages[] = {
    {0x0411, MLang::LangJapanese}, // Japanese
    {0x0409, MLang::LangEnglish},  // English (United States)
    {0x0809, MLang::LangEnglish},  // English (United Kingdom)
    {0x0407, MLang::LangEnglish},  // German
    {0x040C, MLang::LangEnglish},  // French
    {0x0804, MLang::LangEnglish},  // Chinese (simplified)
    {0x0412, MLang::LangEnglish},  // Korean
    {0x0011, MLang::LangJapanese}, // Japanese, no country
};

// A missing variable gives 0, as does text that atoi cannot read. 0 is neither language, so the
// Japanese test skips and the default test fails its ASSERT.
int16_t LanguageOfTheRun() {
    const char* e = getenv("QUILLON_EXPECT_LANGUAGE");
    return e ? static_cast<int16_t>(atoi(e)) : 0;
}

// Run again with the user's language set to Japanese (the second CTest entry
// starts the test program with a Japanese locale); skipped otherwise.
TEST(LangJapaneseUser, SetLanguageChoosesJapaneseTexts) {
    // Skipped unless this run was started expecting Japanese.
    if (LanguageOfTheRun() != MLang::LangJapanese)
        GTEST_SKIP() << "the user's language is not Japanese";
    auto lang = std::make_unique<MLang>();
    // SetLanguage returns the code it chose from the user's language.
    EXPECT_EQ(lang->SetLanguage(), MLang::LangJapanese);
    ASSERT_TRUE(lang->LoadCaptions(ProgramDir() + "\\xqw40.cpt"));
    EXPECT_EQ(lang->GetText("TI_VEWER"), "\x89\xe6\x91\x9c\x83\x72\x83\x85\x81\x5b\x83\x41");
}

// Checks the chosen language against both the expected code and the system's own user language id,
// which must appear in kUserLanguages.
TEST(LangDefaultUser, SetLanguageFollowsTheUser) {
    const int16_t want = LanguageOfTheRun();
    ASSERT_TRUE(want == MLang::LangEnglish || want == MLang::LangJapanese)
        << "QUILLON_EXPECT_LANGUAGE names no language";
    auto lang = std::make_unique<MLang>();
    EXPECT_EQ(lang->SetLanguage(), want);
    // The system's user language is one the table knows, with that language.
    const LANGID user = GetUserDefaultLangID();
    const UserLanguage* row = nullptr;
    // The loop keeps the last row whose id matches; the table lists each id once.
    for (const auto& r : kUserLanguages)
        if (r.user == user)
            row = &r;
    ASSERT_NE(row, nullptr) << std::hex << user;
    EXPECT_EQ(row->language, want);
    ASSERT_TRUE(lang->LoadCaptions(ProgramDir() + "\\xqw40.cpt"));
    // The English viewer title is checked only when English is expected.
    if (want == MLang::LangEnglish) {
        EXPECT_EQ(lang->GetText("TI_VEWER"), "Image Viewer");
    }
}

} // namespace
