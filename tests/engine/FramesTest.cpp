// The album list and its thumbnail cells on a real scroll box under Wine:
// grid places, selection by mouse and by range, moving, compaction, files
// removed with their items and the 200-picture limit.
#include "engine/Frames.h"

#include "TestSupport.h"
#include "UserInput.h"
#include "album/BmpWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

using namespace forms;
using testsupport::TempDir;

namespace {

// A small 24-bit ".bmp" of one colour.
void WriteBmp(const std::string& path, int w, int h, COLORREF colour) {
    // Every pixel gets the same colour. On failure the ASSERT returns only from this helper, so
    // the calling test goes on and fails at its next check.
    ASSERT_TRUE(WriteBmp24(path, w, h, [colour](int, int) { return colour; }));
}

bool Exists(const std::string& path) {
    // Any path the system reports attributes for counts, so a directory of that name would count
    // too.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each test gets a fresh scroll box and IFlames, published through g_Flames. The global input
// hooks are pointed at heldKeys and pointer, so a test decides which modifiers are down and where
// the pointer is when a cell handles a message.
class FramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The form is static and created only on the first SetUp. Later tests reuse the same
        // window and only replace the box inside it.
        Application->Initialize();
        if (!form) {
            Application->CreateForm(form);
            form->SetBounds(0, 0, 700, 500);
            form->Show();
        }
        box = new TScrollBox(form);
        box->SetParent(form);
        box->SetBorderStyle(bsNone);
        // A width of 482 gives four 118-pixel columns (482 / 118 rounds down to 4), the grid most
        // expectations below are worked out for.
        box->SetBounds(0, 0, 4 * 118 + 10, 400);
        list = new IFlames(box);
        // Set so code that reaches the list through the global sees this fixture's list. TearDown
        // and every test that recreates the list keep it in step.
        g_Flames = list;
        list->PropItem = &prop;
        // Each drag the list starts only bumps the counter, so tests can count drags without a
        // real drag and drop.
        list->StartFileDrag = [this] { ++drags; };
        // Starts disabled so the mouse cases can check that a click on a cell enables the item.
        prop.SetEnabled(false);
        // 0xFFFF is the value the tests expect whenever no cell is pressed.
        PressedCellIndex = 0xFFFF;
        // Stands in for GetAsyncKeyState. Only Ctrl and Shift are answered, from heldKeys, and a
        // down key is reported with the high bit 0x8000 set.
        g_CellInput.AsyncKeyState = [this](int key) -> SHORT {
            const bool down = (key == VK_CONTROL && (heldKeys & MK_CONTROL)) ||
                              (key == VK_SHIFT && (heldKeys & MK_SHIFT));
            return down ? static_cast<SHORT>(0x8000) : 0;
        };
        g_CellInput.CursorPos = [this] { return pointer; };
    }
    void TearDown() override {
        // The default hooks are restored before the list goes, so no later code calls lambdas that
        // capture this finished fixture.
        g_CellInput = CellInput{};
        // The list is deleted before its box is freed, and the global is cleared so it does not
        // point at a deleted list.
        delete list;
        g_Flames = nullptr;
        box->Free();
    }
    // Adds n items whose files are "<dir>/yxv1NNN.bmp" and "...TN.bmp".
    void AddItems(int n) {
        for (int i = 0; i < n; ++i) {
            // k is the count before the add, so each new item takes the next index. For k = 7 the
            // files are "\yxv1007.bmp" and "\yxv1007TN.bmp".
            const int k = list->count;
            char base[32];
            std::snprintf(base, sizeof base, "\\yxv1%03d", k);
            const std::string album = dir.Path() + base + ".bmp";
            const std::string thumb = dir.Path() + base + "TN.bmp";
            // The album file is 8×6 with red channel k. The thumbnail is 100×75, the size later
            // checks expect, and its colour repeats every 6 items.
            WriteBmp(album, 8, 6, RGB(k, 0, 0));
            WriteBmp(thumb, 100, 75, RGB(40 * (k % 6), 120, 200));
            // AddItem is expected to return the index it was given while that index equals the
            // count.
            ASSERT_EQ(list->AddItem(k, thumb), k);
            // The paths are written into the record after AddItem, which receives only the
            // thumbnail path. snprintf cuts them at MAX_PATH.
            std::snprintf(list->items[k]->albumFile, MAX_PATH, "%s", album.c_str());
            std::snprintf(list->items[k]->thumbnailFile, MAX_PATH, "%s", thumb.c_str());
            // width holds the item's original index as a marker. Later checks follow items through
            // moves, gaps and compaction by this value, not by their slot.
            list->items[k]->width = static_cast<uint16_t>(k);
        }
    }
    // Reads the selection from each cell's own flag, not from the list's summary fields.
    std::set<int> Selection() const {
        std::set<int> s;
        for (int i = 0; i < list->count; ++i)
            if (list->cells[i]->selected)
                s.insert(i);
        return s;
    }
    void Select(const std::set<int>& s) {
        for (int i = 0; i < list->count; ++i)
            list->cells[i]->SetSelected(s.count(i) != 0);
        // UpdateSelection refreshes the summary (selectedCount, firstSelected, lastSelected),
        // which later checks read after Select.
        list->UpdateSelection();
    }
    // A mouse message on the cell's thumbnail (panel point 50, 40), with the
    // modifier keys held and the pointer where the message says.
    void Mouse(int cell, UINT msg, WPARAM keys, int x = 50, int y = 40) {
        // The hooks are updated before SendMessageA, which runs the handler synchronously. The
        // cell reads the modifiers and pointer from the hooks while it handles the message.
        heldKeys = keys;
        pointer = list->cells[cell]->panel->ClientToScreen({x, y});
        SendMessageA(list->cells[cell]->panel->Handle(), msg, keys, MAKELPARAM(x, y));
    }
    std::string Number(int i) const { return list->cells[i]->numberLabel->Caption(); }

    // static inline keeps one form for all tests in the suite.
    static inline TForm* form = nullptr;
    TempDir dir;
    TScrollBox* box = nullptr;
    IFlames* list = nullptr;
    TMenuItem prop{nullptr};
    int drags = 0;
    WPARAM heldKeys = 0; // MK_CONTROL / MK_SHIFT held now
    POINT pointer{};     // where the pointer is now (screen)
};

// The column count is the width divided by 118, rounded down, and never less than 1. So 350 gives
// 2 (2.97), 600 gives 5, and 0 and 117 give 1. CellOrigin returns the same count CurrentColumns
// reports.
TEST_F(FramesTest, ColumnsFollowTheWidth) {
    const struct {
        int width, columns;
    } cases[] = {{350, 2}, {100, 1}, {0, 1}, {117, 1}, {118, 1}, {236, 2}, {472, 4}, {600, 5}};
    for (const auto& c : cases) {
        box->SetWidth(c.width);
        int x = 0, y = 0;
        EXPECT_EQ(list->CellOrigin(0, x, y), c.columns) << c.width;
        EXPECT_EQ(list->CurrentColumns(), c.columns) << c.width;
    }
}

// The origins follow x = 3 + 118·column and y = 3 + 108·row − scroll. Index 9 at scroll 60 is
// column 1, row 2: x = 121 and y = 3 + 216 − 60 = 159. Index 199 is row 49: y = 3 + 5292 = 5295.
TEST_F(FramesTest, CellOriginsOnTheGrid) {
    box->SetWidth(4 * 118 + 10);
    // The range is widened first so that a scroll position of 60 can be set. The ASSERT checks
    // that it took.
    box->VertScrollBar()->SetRange(2000);
    const struct {
        int index, scroll, x, y;
    } cases[] = {{0, 0, 3, 3},     {3, 0, 357, 3},    {4, 0, 3, 111},     {5, 0, 121, 111},
                 {5, 60, 121, 51}, {9, 60, 121, 159}, {199, 0, 357, 5295}};
    for (const auto& c : cases) {
        box->VertScrollBar()->SetPosition(c.scroll);
        ASSERT_EQ(box->VertScrollBar()->Position(), c.scroll);
        int x = 0, y = 0;
        EXPECT_EQ(list->CellOrigin(c.index, x, y), 4);
        EXPECT_EQ(x, c.x) << c.index;
        EXPECT_EQ(y, c.y) << c.index;
    }
}

TEST_F(FramesTest, CellsAreNumberedPlacedAndRelaidOnlyWhenColumnsChange) {
    AddItems(6);
    EXPECT_EQ(Number(0), "001");
    EXPECT_EQ(Number(5), "006");
    // Cell 5 is column 1, row 1 of the four-column grid. Its panel and thumbnail carry Tag 6, one
    // more than the index, matching its number label "006".
    EXPECT_EQ(list->cells[5]->panel->Left(), 121);
    EXPECT_EQ(list->cells[5]->panel->Top(), 111);
    EXPECT_TRUE(list->cells[5]->panel->Visible());
    EXPECT_EQ(list->cells[5]->panel->Tag, 6);
    EXPECT_EQ(list->cells[5]->thumbnail->Tag, 6);
    EXPECT_EQ(list->cells[5]->thumbnail->Width(), 100);

    list->Relayout(); // column count 0 -> 4: everything placed
    EXPECT_EQ(list->columnCount, 4);
    // A width of 374 gives 3 columns, so cell 5 moves to column 2: x = 3 + 236 = 239, still row 1
    // at y = 111.
    box->SetWidth(3 * 118 + 20); // 3 columns
    list->Relayout();
    EXPECT_EQ(list->columnCount, 3);
    EXPECT_EQ(list->cells[5]->panel->Left(), 239);
    EXPECT_EQ(list->cells[5]->panel->Top(), 111);
    // A resize that keeps the column count changes nothing.
    list->cells[5]->panel->SetLeft(1);
    box->SetWidth(3 * 118 + 40);
    list->Relayout();
    EXPECT_EQ(list->cells[5]->panel->Left(), 1);
}

// clickMode is 0 after a plain click, 1 after a Shift range and 3 after a Ctrl toggle. A plain
// press on a cell already selected keeps the selection until the release, which narrows it to that
// cell. A Shift range runs from the first selected cell, or from 0 when nothing is selected, to
// the clicked cell. With both Ctrl and Shift held, Ctrl decides.
TEST_F(FramesTest, SelectionByMouse) {
    AddItems(8);
    enum Gesture { Press, PressRelease, ReleaseOutside, RightClick };
    const struct {
        const char* name;
        std::set<int> before;
        int cell;
        WPARAM keys;
        Gesture gesture;
        std::set<int> after;
        int mode;
    } cases[] = {
        {"plain press on a selected cell", {2, 3, 4, 5}, 3, 0, Press, {2, 3, 4, 5}, 0},
        {"plain click on a selected cell", {2, 3, 4, 5}, 3, 0, PressRelease, {3}, 0},
        {"plain press on an unselected cell", {2, 3}, 6, 0, Press, {6}, 0},
        {"shift above the first", {2}, 7, MK_SHIFT, PressRelease, {2, 3, 4, 5, 6, 7}, 1},
        {"shift below the first", {2, 3, 4, 5}, 1, MK_SHIFT, PressRelease, {1, 2, 3, 4, 5}, 1},
        {"shift with nothing selected", {}, 4, MK_SHIFT, PressRelease, {0, 1, 2, 3, 4}, 1},
        {"ctrl adds", {2, 5}, 3, MK_CONTROL, PressRelease, {2, 3, 5}, 3},
        {"ctrl removes", {2, 3, 5}, 3, MK_CONTROL, PressRelease, {2, 5}, 3},
        {"ctrl wins over shift", {2}, 6, MK_CONTROL | MK_SHIFT, PressRelease, {2, 6}, 3},
        {"release outside the cell", {2, 3, 4}, 3, 0, ReleaseOutside, {2, 3, 4}, 0},
        {"right click", {2, 3}, 6, 0, RightClick, {2, 3}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.before);
        // clickMode is reset to -1 so the right-click case proves that no click mode was set.
        list->clickMode = -1;
        // The property item is disabled again for each case because every gesture, right click
        // included, is expected to enable it.
        prop.SetEnabled(false);
        if (c.gesture == RightClick) {
            Mouse(c.cell, WM_RBUTTONDOWN, MK_RBUTTON);
            Mouse(c.cell, WM_RBUTTONUP, 0);
        } else {
            Mouse(c.cell, WM_LBUTTONDOWN, MK_LBUTTON | c.keys);
            // Every left press records the pressed cell and arms a drag, whatever the modifiers.
            EXPECT_EQ(PressedCellIndex, c.cell);
            EXPECT_EQ(list->dragArmed, 1);
            if (c.gesture == PressRelease)
                Mouse(c.cell, WM_LBUTTONUP, c.keys);
            if (c.gesture == ReleaseOutside)
                Mouse(c.cell, WM_LBUTTONUP, 0, 300, 300);
        }
        EXPECT_TRUE(prop.Enabled());
        EXPECT_EQ(Selection(), c.after);
        EXPECT_EQ(list->clickMode, c.mode);
        // Only a bare press leaves the cell pressed. Every completed or cancelled gesture clears
        // PressedCellIndex.
        if (c.gesture != Press) {
            EXPECT_EQ(PressedCellIndex, 0xFFFF);
        }
        // An extra release outside the cell ends any press still open, so the next case starts
        // unpressed.
        Mouse(c.cell, WM_LBUTTONUP, 0, 300, 300); // end any press
    }
}

TEST_F(FramesTest, SelectedCellShowsHighlightColours) {
    AddItems(2);
    SFrame* cell = list->cells[1];
    EXPECT_EQ(cell->panel->Color(), clWhite);
    // Selecting turns the panel and number to the highlight colours and hides the back image.
    // Deselecting restores white and clBtnText and shows it again.
    cell->SetSelected(true);
    EXPECT_EQ(cell->selected, 1);
    EXPECT_EQ(cell->panel->Color(), clHighlight);
    EXPECT_EQ(cell->numberLabel->Font()->Color(), clHighlightText);
    EXPECT_FALSE(cell->backImage->Visible());
    cell->SetSelected(false);
    EXPECT_EQ(cell->panel->Color(), clWhite);
    EXPECT_EQ(cell->numberLabel->Font()->Color(), clBtnText);
    EXPECT_TRUE(cell->backImage->Visible());
}

TEST_F(FramesTest, MoveInsidePressedCellStartsOneDrag) {
    AddItems(3);
    Mouse(1, WM_LBUTTONDOWN, MK_LBUTTON);
    // A move of (2, 1) inside the pressed cell starts a drag and disarms it, so the next move
    // inside starts no second drag.
    Mouse(1, WM_MOUSEMOVE, MK_LBUTTON, 52, 41);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(list->dragArmed, 0);
    Mouse(1, WM_MOUSEMOVE, MK_LBUTTON, 53, 41);
    EXPECT_EQ(drags, 1);
    Mouse(1, WM_LBUTTONUP, 0);
    // A pointer that left the cell before its first move starts nothing.
    Mouse(2, WM_LBUTTONDOWN, MK_LBUTTON);
    // Moving to x = 200, outside the cell, leaves the drag armed without starting it. Only the
    // release disarms it.
    Mouse(2, WM_MOUSEMOVE, MK_LBUTTON, 200, 41);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(list->dragArmed, 1);
    Mouse(2, WM_LBUTTONUP, 0, 200, 41);
    EXPECT_EQ(list->dragArmed, 0);
}

// The keys and the pointer as they are when the cell handles the message
// count, not what the message recorded when it was queued.
TEST_F(FramesTest, CellsReadKeysAndPointerAsTheyAreNow) {
    AddItems(8);
    Select({2});
    // Shift at the press, Ctrl held by the time it is handled: a toggle.
    heldKeys = MK_CONTROL;
    pointer = list->cells[6]->panel->ClientToScreen({50, 40});
    SendMessageA(list->cells[6]->panel->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT,
                 MAKELPARAM(50, 40));
    EXPECT_EQ(list->clickMode, 3);
    EXPECT_EQ(Selection(), (std::set<int>{2, 6}));
    // Releasing outside the cell ends the press before the next part.
    Mouse(6, WM_LBUTTONUP, 0, 300, 300);

    // A move recorded inside the pressed cell, handled after the pointer left it.
    Mouse(1, WM_LBUTTONDOWN, MK_LBUTTON);
    // The message's coordinates (52, 41) are inside the cell, but the pointer hook is outside it,
    // so no drag starts.
    pointer = list->cells[1]->panel->ClientToScreen({200, 40});
    SendMessageA(list->cells[1]->panel->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(52, 41));
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(list->dragArmed, 1);
    // Released inside by the message, outside by the pointer: the selection stays.
    Select({1, 2});
    SendMessageA(list->cells[1]->panel->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
    EXPECT_EQ(Selection(), (std::set<int>{1, 2}));
    EXPECT_EQ(list->dragArmed, 0);
}

// The same through the system's own calls: Ctrl held on the keyboard and
// the pointer where the system has it, whatever the message recorded.
TEST_F(FramesTest, CellsReadTheSystemsKeysAndPointer) {
    // With the hooks reset, the cells read the real key state and cursor, which this test drives
    // with injected input and SetCursorPos.
    g_CellInput = CellInput{};
    AddItems(3);
    Select({0});
    const auto ctrl = [](bool down) {
        // SendUserInput is given one key event, and the test expects 1 back before trusting that
        // Ctrl is down.
        return testsupport::SendUserInput({testsupport::KeyInput(VK_CONTROL, down)});
    };
    const auto pointTo = [this](int cell, int x, int y) {
        const POINT p = list->cells[cell]->panel->ClientToScreen({x, y});
        return SetCursorPos(p.x, p.y) != FALSE;
    };
    const auto send = [this](int cell, UINT msg, WPARAM keys) {
        // Every message records (50, 40) and only the keys given. What counts is the state the
        // system reports when the message is handled.
        SendMessageA(list->cells[cell]->panel->Handle(), msg, keys, MAKELPARAM(50, 40));
    };
    ASSERT_TRUE(pointTo(2, 50, 40));
    // The key's own messages come to this window, not to another program's.
    SetForegroundWindow(form->Handle());
    ASSERT_EQ(ctrl(true), 1u);
    send(2, WM_LBUTTONDOWN, MK_LBUTTON);
    // Ctrl is down only while the press is handled. Releasing it right after the press still gives
    // a toggle, because the press already read the key.
    ctrl(false);
    EXPECT_EQ(list->clickMode, 3);
    EXPECT_EQ(Selection(), (std::set<int>{0, 2}));
    // The pointer outside the pressed cell: no drag; back inside: one.
    ASSERT_TRUE(pointTo(2, 200, 40));
    send(2, WM_MOUSEMOVE, MK_LBUTTON);
    EXPECT_EQ(drags, 0);
    // Back inside the pressed cell, the move starts the armed drag, though the message's
    // coordinates never changed.
    ASSERT_TRUE(pointTo(2, 52, 41));
    send(2, WM_MOUSEMOVE, MK_LBUTTON);
    EXPECT_EQ(drags, 1);
    send(2, WM_LBUTTONUP, 0);
    // Ctrl released: a press selects that cell alone.
    ASSERT_TRUE(pointTo(1, 50, 40));
    send(1, WM_LBUTTONDOWN, MK_LBUTTON);
    send(1, WM_LBUTTONUP, 0);
    EXPECT_EQ(list->clickMode, 0);
    EXPECT_EQ(Selection(), (std::set<int>{1}));
    // The system's own messages for the key and the pointer, handled here.
    Application->ProcessMessages();
}

TEST_F(FramesTest, DoubleClickOpensTheViewer) {
    AddItems(2);
    int opened = 0;
    list->OnOpenViewer = [&](TObject*) { ++opened; };
    // The double click comes after a full click. It opens the viewer once, and its release leaves
    // nothing armed or pressed.
    Mouse(1, WM_LBUTTONDOWN, MK_LBUTTON);
    Mouse(1, WM_LBUTTONUP, 0);
    Mouse(1, WM_LBUTTONDBLCLK, MK_LBUTTON);
    EXPECT_EQ(opened, 1);
    Mouse(1, WM_LBUTTONUP, 0);
    EXPECT_EQ(list->dragArmed, 0);
    EXPECT_EQ(PressedCellIndex, 0xFFFF);
}

TEST_F(FramesTest, RangeRectangleAndNeighbours) {
    AddItems(10);
    // The range is given high end first. Cells 2 through 7 are still selected, and the summary
    // counts 6 from 2 to 7.
    list->SelectRange(7, 2);
    EXPECT_EQ(Selection(), (std::set<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(list->selectedCount, 6);
    EXPECT_EQ(list->firstSelected, 2);
    EXPECT_EQ(list->lastSelected, 7);

    // Cell 5 is centred at (178, 163), cell 6 at (296, 163).
    list->SelectInRect(100, 100, 296, 200);
    EXPECT_EQ(Selection(), (std::set<int>{5}));
    EXPECT_TRUE(list->CentreInRect(6, RECT{100, 100, 297, 200}));
    EXPECT_FALSE(list->CentreInRect(6, RECT{100, 100, 296, 200}));

    Select({2, 5, 7});
    const struct {
        int index, prev, next;
    } cases[] = {{2, 2, 5}, {5, 2, 7}, {7, 5, 7}, {4, 2, 5}, {1, 0, 2}, {9, 7, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(list->PrevSelected(c.index), c.prev) << c.index;
        EXPECT_EQ(list->NextSelected(c.index), c.next) << c.index;
    }
    // With nothing selected, firstSelected is NoFirstSelected, and the neighbours of 3 are simply
    // 2 and 4.
    Select({});
    EXPECT_EQ(list->firstSelected, IFlames::NoFirstSelected);
    EXPECT_EQ(list->PrevSelected(3), 2);
    EXPECT_EQ(list->NextSelected(3), 4);
}

TEST_F(FramesTest, DeleteCompactsAndKeepsOrder) {
    AddItems(5);
    // Item 2 gets values in several fields so the check after compaction shows the whole record
    // moved to slot 1, not only its files.
    const std::string file2 = list->items[2]->albumFile;
    list->items[2]->sliceLevel = 7;
    list->items[2]->sourceTime = {11, 22};
    std::snprintf(list->items[2]->timeCode, 16, "01:02:03.04");
    Select({1, 3});
    // Removing 1 and 3 leaves the items with markers 0, 2 and 4 in order. They are renumbered 001
    // to 003, the freed slots are null, and the selection summary goes back to empty.
    ASSERT_TRUE(list->DeleteSelected(false));
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ(list->items[0]->width, 0);
    EXPECT_EQ(list->items[1]->width, 2);
    EXPECT_EQ(list->items[2]->width, 4);
    EXPECT_EQ(list->items[1]->albumFile, file2);
    EXPECT_EQ(list->items[1]->sliceLevel, 7);
    EXPECT_EQ(list->items[1]->sourceTime.dwHighDateTime, 22u);
    EXPECT_STREQ(list->items[1]->timeCode, "01:02:03.04");
    EXPECT_EQ(Number(0) + Number(1) + Number(2), "001002003");
    EXPECT_EQ(list->items[3], nullptr);
    EXPECT_EQ(list->cells[3], nullptr);
    EXPECT_EQ(list->selectedCount, 0);
    EXPECT_EQ(list->firstSelected, IFlames::NoFirstSelected);
    EXPECT_EQ(list->lastSelected, 0);
    EXPECT_EQ(Selection(), std::set<int>{});
    // Cut keeps the files.
    EXPECT_TRUE(Exists(dir.Path() + "\\yxv1001.bmp"));
    EXPECT_TRUE(Exists(dir.Path() + "\\yxv1003TN.bmp"));
    // Nothing selected: nothing happens.
    EXPECT_FALSE(list->DeleteSelected(true));
    EXPECT_EQ(list->count, 3);
}

TEST_F(FramesTest, DeleteRemovesTheFilesOfTheSelectedOnly) {
    AddItems(4);
    Select({0, 2});
    // With true only the files of items 0 and 2 are deleted, the album file and the thumbnail
    // both. The two remaining items keep theirs.
    ASSERT_TRUE(list->DeleteSelected(true));
    EXPECT_EQ(list->count, 2);
    for (int k : {0, 2}) {
        char base[32];
        std::snprintf(base, sizeof base, "\\yxv1%03d", k);
        EXPECT_FALSE(Exists(dir.Path() + base + ".bmp")) << k;
        EXPECT_FALSE(Exists(dir.Path() + base + "TN.bmp")) << k;
    }
    EXPECT_TRUE(Exists(list->items[0]->albumFile));
    EXPECT_TRUE(Exists(list->items[1]->thumbnailFile));
    // A read-only file goes too.
    SetFileAttributesA(list->items[1]->albumFile, FILE_ATTRIBUTE_READONLY);
    Select({0, 1});
    const std::string a = list->items[1]->albumFile;
    ASSERT_TRUE(list->DeleteSelected(true));
    EXPECT_EQ(list->count, 0);
    EXPECT_FALSE(Exists(a));
}

TEST_F(FramesTest, DeleteTrustsNoStaleCount) {
    AddItems(4);
    Select({1});
    // selectedCount claims 3, but only cell 1's flag is set. Exactly one item goes, so deletion
    // follows the cells' flags.
    list->selectedCount = 3; // stale summary
    ASSERT_TRUE(list->DeleteSelected(false));
    EXPECT_EQ(list->count, 3);
}

TEST_F(FramesTest, RemoveLastAndDestructorDeleteTheFiles) {
    AddItems(1);
    const std::string a = list->items[0]->albumFile, t = list->items[0]->thumbnailFile;
    // Removing the only item deletes both of its files and returns -1. On an empty list RemoveLast
    // also returns -1.
    EXPECT_EQ(list->RemoveLast(), -1);
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(t));
    EXPECT_EQ(list->RemoveLast(), -1);
    AddItems(3);
    // With three items, removing the last returns 1, the index of the new last item.
    EXPECT_EQ(list->RemoveLast(), 1);
    const std::string b = list->items[1]->albumFile;
    // Deleting the list deletes the files of the items it still holds. A new list is made for
    // TearDown to delete.
    delete list;
    list = new IFlames(box);
    g_Flames = list;
    EXPECT_FALSE(Exists(b));
}

TEST_F(FramesTest, TheLimitIs200) {
    // On a scroll box without a window (its cells make none either), so that
    // 200 cells cost no scroll bar updates.
    delete list;
    // With no parent the box has no window handle, and the 200 cells made on it create none.
    TScrollBox* windowless = new TScrollBox(nullptr);
    windowless->SetWidth(4 * 118);
    list = new IFlames(windowless);
    g_Flames = list;
    AddItems(200);
    EXPECT_EQ(Number(199), "200");
    // At 200 items no index is accepted, at the count or beyond it, and the count stays 200.
    EXPECT_EQ(list->AddItem(200, ""), -1);
    EXPECT_EQ(list->AddItem(250, ""), -1);
    EXPECT_EQ(list->count, 200);
    // Placing, moving to or opening a gap at index 200 has no effect once the list is full.
    list->PlaceItem(200); // nothing
    EXPECT_FALSE(list->MoveItem(200, 3));
    EXPECT_FALSE(list->OpenGap(0, 1));
    EXPECT_EQ(list->count, 200);
    // The list is deleted before its windowless box is freed. A list on the fixture's box is made
    // again for TearDown.
    delete list;
    windowless->Free();
    list = new IFlames(box);
    g_Flames = list;
}

TEST_F(FramesTest, AddAboveTheCountAppendsWithoutAHole) {
    AddItems(2);
    // An index above the count is not used as given. The item is appended at 2, so slots 0..2 all
    // hold a record and a cell.
    EXPECT_EQ(list->AddItem(5, ""), 2);
    EXPECT_EQ(list->count, 3);
    for (int i = 0; i < list->count; ++i) {
        ASSERT_NE(list->items[i], nullptr);
        ASSERT_NE(list->cells[i], nullptr);
    }
    EXPECT_EQ(Number(2), "003");
    EXPECT_EQ(list->UpdateSelection(), 3);
    // An index in use gets a fresh record; the count stays.
    EXPECT_EQ(list->AddItem(1, ""), 1);
    EXPECT_EQ(list->count, 3);
    EXPECT_TRUE(IFlames::IsVacant(*list->items[1]));
}

TEST_F(FramesTest, MoveAndCopyRejectDestinationsOutsideTheList) {
    AddItems(3);
    // MoveItem takes the destination first and the source second. A destination of 5 or -1 is
    // rejected, and so is source 3, which is one past the last item.
    EXPECT_FALSE(list->MoveItem(5, 0));
    EXPECT_FALSE(list->MoveItem(-1, 0));
    EXPECT_FALSE(list->MoveItem(1, 3));
    EXPECT_FALSE(IFlames::CopyItem(nullptr, list->items[0]));
    // Index 7 lies outside the three items, and the copy is rejected like the null destination.
    EXPECT_FALSE(IFlames::CopyItem(list->Item(7), list->items[0]));
    EXPECT_EQ(list->count, 3);
    // The next free slot is inside: the item moves there.
    list->cells[2]->SetSelected(true);
    // The destination 3 is the next free slot. Item 2 moves there and the count grows to 4. The
    // source slot is left vacant with an empty picture, and the selection does not move with the
    // item.
    EXPECT_TRUE(list->MoveItem(3, 2));
    EXPECT_EQ(list->count, 4);
    EXPECT_EQ(list->items[3]->width, 2);
    EXPECT_EQ(list->cells[3]->selected, 0);
    EXPECT_TRUE(IFlames::IsVacant(*list->items[2]));
    EXPECT_TRUE(list->cells[2]->thumbnail->Picture()->Empty());
    // A vacant slot moved onto a picture leaves an empty cell, not a stale one.
    EXPECT_FALSE(list->cells[1]->thumbnail->Picture()->Empty());
    // Vacant slot 2 moved onto item 1 makes slot 1 vacant and clears its picture, so the old
    // thumbnail does not linger.
    ASSERT_TRUE(list->MoveItem(1, 2));
    EXPECT_TRUE(IFlames::IsVacant(*list->items[1]));
    EXPECT_TRUE(list->cells[1]->thumbnail->Picture()->Empty());
}

TEST_F(FramesTest, UnfilledInsertionSlotsShareNoFiles) {
    AddItems(6);
    // Insert two pictures at 2: the items 2..5 move to 4..7.
    ASSERT_TRUE(list->OpenGap(2, 2));
    ASSERT_EQ(list->count, 8);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(list->items[i]->width, i - 2);
    EXPECT_TRUE(IFlames::IsVacant(*list->items[2]));
    EXPECT_TRUE(IFlames::IsVacant(*list->items[3]));
    // No two filled items may share an album file. The set insert fails on a duplicate.
    std::set<std::string> files;
    for (int i = 0; i < list->count; ++i)
        if (!IFlames::IsVacant(*list->items[i])) {
            EXPECT_TRUE(files.insert(list->items[i]->albumFile).second) << i;
        }
    // One picture arrives, the other fails: the leftover slot goes.
    std::snprintf(list->items[2]->albumFile, MAX_PATH, "%s\\new.bmp", dir.Path().c_str());
    // Slot 2 now names a file and counts as filled. Only slot 3 is removed, RemoveVacant returns
    // 1, marker 2 moves from 4 to 3, and the last label becomes 007.
    EXPECT_EQ(list->RemoveVacant(), 1);
    ASSERT_EQ(list->count, 7);
    EXPECT_EQ(list->items[3]->width, 2);
    EXPECT_EQ(Number(6), "007");
    // Deleting an item now never takes another item's files.
    Select({3});
    ASSERT_TRUE(list->DeleteSelected(true));
    // Index 2 is skipped because its new.bmp was only named and never written. Every other
    // remaining item must keep its album file.
    for (int i = 0; i < list->count; ++i)
        if (i != 2) {
            EXPECT_TRUE(Exists(list->items[i]->albumFile)) << i;
        }
}

TEST_F(FramesTest, ThumbnailThatCannotBeReadKeepsTheCurrentOne) {
    AddItems(1);
    SFrame* cell = list->cells[0];
    const std::string bad = dir.Path() + "\\bad.bmp";
    FILE* f = std::fopen(bad.c_str(), "wb");
    std::fputs("not a bitmap", f);
    std::fclose(f);
    const std::string small = dir.Path() + "\\small.bmp";
    WriteBmp(small, 40, 30, RGB(1, 2, 3));
    // A path with no file and a file that is not a bitmap both leave the current 100-pixel
    // thumbnail.
    cell->LoadThumbnail(dir.Path() + "\\missing.bmp");
    EXPECT_EQ(cell->thumbnail->Width(), 100);
    cell->LoadThumbnail(bad);
    EXPECT_EQ(cell->thumbnail->Width(), 100);
    // A readable 40×30 bitmap replaces the thumbnail, and the back image is resized to the same
    // 40×30.
    cell->LoadThumbnail(small);
    EXPECT_EQ(cell->thumbnail->Width(), 40);
    EXPECT_EQ(cell->backImage->Width(), 40);
    EXPECT_EQ(cell->backImage->Height(), 30);
}

// Each cell's back image shows the back picture stretched to the cell's
// thumbnail size, pixel for pixel as the back image would stretch it, also
// after a move or a reload brings a thumbnail of another size.
TEST_F(FramesTest, BackPictureIsStretchedToEachThumbnailSize) {
    // Each pixel of the 105×80 back picture gets a colour from its position, so a stretch that is
    // off by a pixel changes the compared values.
    TBitmap back;
    back.SetSize(105, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 105; ++x)
            back.Canvas()->SetPixel(x, y, static_cast<TColor>(RGB(x * 2, y * 3, (x * y) % 256)));
    TPicture picture;
    picture.Assign(&back);
    list->BackPicture = &picture;
    AddItems(3);
    const std::string small = dir.Path() + "\\small.bmp";
    WriteBmp(small, 40, 30, RGB(1, 2, 3));
    std::snprintf(list->items[1]->thumbnailFile, MAX_PATH, "%s", small.c_str());
    // Item 1, now pointing at the small file, moves to slot 2, and slot 1 is left vacant. That is
    // why cell 1 is left out of the checks below.
    ASSERT_TRUE(list->MoveItem(2, 1)); // cell 2 reloaded with the small thumbnail
    ASSERT_EQ(list->AddItem(3, small), 3);
    const auto pixels = [](TBitmap& b) {
        std::vector<COLORREF> p;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                p.push_back(b.Canvas()->Pixel(x, y));
        return p;
    };
    // Cell 0 keeps its 100×75 thumbnail, while cells 2 and 3 got the 40×30 one by a move and by an
    // add. Each back image must equal the back picture drawn with StretchDraw at that size.
    for (int i : {0, 2, 3}) {
        TImage* image = list->cells[i]->backImage;
        const int w = list->cells[i]->thumbnail->Width(), h = list->cells[i]->thumbnail->Height();
        EXPECT_EQ(image->Width(), w) << i;
        EXPECT_EQ(image->Height(), h) << i;
        TBitmap expected;
        expected.SetSize(w, h);
        expected.Canvas()->StretchDraw({0, 0, w, h}, back);
        ASSERT_EQ(image->Picture()->Width(), w) << i;
        ASSERT_EQ(image->Picture()->Height(), h) << i;
        EXPECT_TRUE(pixels(*image->Picture()->Bitmap()) == pixels(expected)) << i;
    }
    EXPECT_EQ(list->cells[2]->backImage->Width(), 40);
    EXPECT_EQ(list->cells[3]->backImage->Width(), 40);
    // The picture is a local that dies when the test ends, while the list lives on until TearDown,
    // so the list lets go of it here.
    list->BackPicture = nullptr;
}

TEST_F(FramesTest, FindItemAtPointAndDragScroll) {
    // Four columns of 20 items make 5 rows of 108, about 543 pixels, so the 200-high box needs a
    // vertical scroll bar.
    AddItems(20); // 5 rows of 108: taller than the box
    box->SetHeight(200);
    box->UpdateScrollBars();
    ASSERT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
    const POINT origin = box->ClientToScreen({0, 0});
    // Box point (130, 120) lies in column 1 from x 121 and row 1 from y 111, which is cell 5. x =
    // 3 is the cell's left edge and counts as outside. x = 119 lies between cell 0 and cell 1.
    EXPECT_EQ(FindItemAtPoint(origin.x + 130, origin.y + 120), 5);
    EXPECT_EQ(FindItemAtPoint(origin.x + 3, origin.y + 50), -1);   // on the edge
    EXPECT_EQ(FindItemAtPoint(origin.x + 119, origin.y + 50), -1); // between cells

    TSeamScope seams;
    DWORD now = 1000;
    // TickCount is faked so the 30 ms gap between scroll steps can be stepped exactly.
    Seams().TickCount = [&] { return now; };
    // Zero makes the first call at tick 1000 free to scroll.
    LastDragScrollTick = 0;
    box->VertScrollBar()->SetPosition(10);
    AutoScrollOnDrag(origin.x + 10, origin.y + 5);
    // Near the top the box scrolls up, and from 10 the position stops at 0.
    EXPECT_EQ(box->VertScrollBar()->Position(), 0);
    box->VertScrollBar()->SetPosition(50);
    now += 29;
    AutoScrollOnDrag(origin.x + 10, origin.y + 5);
    // Only 29 ms have passed since the last step, so nothing happens. One more millisecond allows
    // the step from 50 to 35.
    EXPECT_EQ(box->VertScrollBar()->Position(), 50); // within 30 ms
    now += 1;
    AutoScrollOnDrag(origin.x + 10, origin.y + 5);
    EXPECT_EQ(box->VertScrollBar()->Position(), 35);
    now += 30;
    // A call in the middle band neither scrolls nor uses up the interval. The call near the bottom
    // at the same tick scrolls down 15, from 35 to 50.
    AutoScrollOnDrag(origin.x + 10, origin.y + 100); // middle: nothing
    EXPECT_EQ(box->VertScrollBar()->Position(), 35);
    AutoScrollOnDrag(origin.x + 10, origin.y + 195); // 15 below the zone's edge
    EXPECT_EQ(box->VertScrollBar()->Position(), 50);
    now += 30;
    // A point above the box, outside it, does not scroll even after the interval has passed.
    AutoScrollOnDrag(origin.x + 10, origin.y - 1); // outside
    EXPECT_EQ(box->VertScrollBar()->Position(), 50);
    // After a relayout the position is 0 again.
    box->SetWidth(2 * 118);
    list->Relayout();
    EXPECT_EQ(box->VertScrollBar()->Position(), 0);
}

} // namespace
