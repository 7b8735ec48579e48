/*
 * Keeps the album's records and cells in two parallel arrays whose filled slots are 0 .. count - 1
 * with no gaps, and lays the cells out on a grid whose column count follows the scroll box width.
 * Slots are created only at the end. Reordering uses MoveItem, which copies a record into another
 * slot and leaves the source vacant. Removal compacts the kept slots forward and then frees the
 * tail. The selection lives in each cell's selected flag, and UpdateSelection derives
 * firstSelected, lastSelected and selectedCount from those flags. The free functions map drag
 * coordinates onto the same grid.
 */
#include "engine/Frames.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace forms;

IFlames* g_Flames = nullptr;
DWORD LastDragScrollTick = 0;

IFlames::IFlames(TScrollBox* box) : scrollBox(box) {}

IFlames::~IFlames() {
    // RemoveLast returns -1 only once the list is empty, so the loop removes every item and
    // deletes its files too.
    while (RemoveLast() >= 0) {
    }
}

AlbumItem* IFlames::Item(int index) const {
    return index >= 0 && index < count ? items[index] : nullptr;
}

SFrame* IFlames::Cell(int index) const {
    return index >= 0 && index < count ? cells[index] : nullptr;
}

// A box 500 pixels wide gives 500 / 118 = 4 columns; a box narrower than 118 pixels still gives
// one.
int IFlames::CurrentColumns() const {
    return std::max(1, scrollBox->Width() / PitchX);
}

int IFlames::CellOrigin(int index, int& x, int& y) const {
    const int columns = CurrentColumns();
    // With 4 columns, index 5 lands in column 1, row 1: x = 118 + 3 = 121 and y = 108 + 3 minus
    // the scroll position, because client positions in the scroll box move with scrolling.
    x = (index % columns) * PitchX + Margin;
    y = (index / columns) * PitchY + Margin - scrollBox->VertScrollBar()->Position();
    return columns;
}

int IFlames::AddItem(int index, const std::string& thumbnailPath) {
    if (index < 0 || index >= MaxAlbumItems)
        return -1;
    // An index already in use keeps its cell and gets a fresh record for the caller to fill.
    if (index < count) {
        *items[index] = AlbumItem{};
        ReloadThumbnail(index, thumbnailPath);
        return index;
    }
    // Any index from count up to 199 appends at count: with 3 items, index 10 gives 3.
    index = count;
    items[index] = new AlbumItem{};
    SFrame* cell = new SFrame(scrollBox);
    cells[index] = cell;
    cell->SetIndex(index);
    cell->LoadThumbnail(thumbnailPath);
    FitBackPicture(cell);
    // All four controls share the list's popup menu, so a right press anywhere on the cell opens
    // it.
    cell->panel->PopupMenu = cell->backImage->PopupMenu = cell->thumbnail->PopupMenu =
        cell->numberLabel->PopupMenu = PopupMenu;
    int x = 0, y = 0;
    CellOrigin(index, x, y);
    cell->ShowAt(x, y);
    // count grows only after the cell has been built and placed.
    ++count;
    return index;
}

void IFlames::ReloadThumbnail(int index, const std::string& thumbnailPath) {
    if (SFrame* cell = Cell(index)) {
        cell->LoadThumbnail(thumbnailPath);
        FitBackPicture(cell);
    }
}

// Stretched copies are cached per image size and shared by every cell of that size; the cache is
// dropped when BackPicture points to another picture. A null or empty back picture, or an image
// with no area, is passed on unchanged.
void IFlames::FitBackPicture(SFrame* cell) {
    const TPicture* picture = BackPicture;
    const int w = cell->backImage->Width(), h = cell->backImage->Height();
    if (picture && !picture->Empty() && w > 0 && h > 0) {
        if (sizedFrom_ != BackPicture) {
            sizedBacks_.clear();
            sizedFrom_ = BackPicture;
        }
        auto it = std::find_if(sizedBacks_.begin(), sizedBacks_.end(),
                               [w, h](const SizedBackPicture& b) { return b.width == w && b.height == h; });
        if (it == sizedBacks_.end()) {
            // Stretched the way the back image itself stretches it.
            TBitmap stretched;
            stretched.SetSize(w, h);
            stretched.Canvas()->StretchDraw({0, 0, w, h}, *picture->Bitmap());
            auto sized = std::make_unique<TPicture>();
            sized->Assign(&stretched);
            it = sizedBacks_.insert(sizedBacks_.end(), {w, h, std::move(sized)});
        }
        picture = it->picture.get();
    }
    cell->SetBackPicture(picture);
}

void IFlames::PlaceItem(int index) {
    if (index < 0 || index >= MaxAlbumItems || index >= count)
        return;
    int x = 0, y = 0;
    // Stores the column count in use, which Relayout compares against the current one.
    columnCount = CellOrigin(index, x, y);
    cells[index]->ShowAt(x, y);
    // Lets the moved cell paint before the next cell is placed.
    Application->ProcessMessages();
}

void IFlames::Relayout() {
    if (CurrentColumns() == columnCount)
        return;
    // Scrolls to the top first, so CellOrigin subtracts a position of 0 for every cell.
    scrollBox->VertScrollBar()->SetPosition(0);
    for (int i = 0; i < count; ++i)
        PlaceItem(i);
}

int IFlames::UpdateSelection() {
    // With nothing selected, the summary is firstSelected 4095, lastSelected 0 and selectedCount
    // 0; with cells 2 and 5 selected it is 2, 5 and 2.
    firstSelected = NoFirstSelected;
    selectedCount = 0;
    lastSelected = 0;
    for (int i = 0; i < count; ++i) {
        if (!cells[i]->selected)
            continue;
        ++selectedCount;
        firstSelected = std::min(firstSelected, i);
        lastSelected = std::max(lastSelected, i);
    }
    return count;
}

void IFlames::SelectRange(int a, int b) {
    // The bounds may come in either order; a range reaching beyond the list selects only the cells
    // it covers.
    const int lo = std::min(a, b), hi = std::max(a, b);
    for (int i = 0; i < count; ++i)
        cells[i]->SetSelected(i >= lo && i <= hi);
    UpdateSelection();
}

void IFlames::SelectInRect(int left, int top, int right, int bottom) {
    const RECT r{left, top, right, bottom};
    for (int i = 0; i < count; ++i)
        cells[i]->SetSelected(CentreInRect(i, r));
}

bool IFlames::CentreInRect(int index, const RECT& r) const {
    const SFrame* cell = Cell(index);
    if (!cell)
        return false;
    // A panel at left 3 and width 115 has its centre at x = 3 + 57 = 60; a centre lying on an edge
    // of the rectangle does not count.
    const int cx = cell->panel->Left() + cell->panel->Width() / 2;
    const int cy = cell->panel->Top() + cell->panel->Height() / 2;
    return cx > r.left && cx < r.right && cy > r.top && cy < r.bottom;
}

// Searches downward from index to firstSelected for the nearest selected cell. At firstSelected
// itself it returns index, and when no selected cell is found it returns index - 1.
int IFlames::PrevSelected(int index) const {
    if (index == firstSelected)
        return index;
    if (index > firstSelected)
        for (int i = index - 1; i >= firstSelected; --i)
            if (Cell(i) && cells[i]->selected)
                return i;
    return index - 1;
}

// Mirrors PrevSelected, searching upward to lastSelected; when no selected cell is found it
// returns index + 1.
int IFlames::NextSelected(int index) const {
    if (index == lastSelected)
        return index;
    if (index < lastSelected)
        for (int i = index + 1; i <= lastSelected; ++i)
            if (Cell(i) && cells[i]->selected)
                return i;
    return index + 1;
}

bool IFlames::CopyItem(AlbumItem* destination, const AlbumItem* source) {
    if (!destination || !source)
        return false;
    // Copying a record onto itself is skipped.
    if (destination != source)
        *destination = *source;
    return true;
}

void IFlames::Vacate(int index) {
    *items[index] = AlbumItem{};
    cells[index]->thumbnail->Picture()->Assign(static_cast<const TPicture*>(nullptr));
}

bool IFlames::MoveItem(int destination, int source) {
    if (source < 0 || source > count - 1)
        return false;
    if (destination < 0 || destination >= MaxAlbumItems || destination > count)
        return false;
    if (destination != source) {
        // The destination cell gets the source's thumbnail before the record is copied, and a
        // vacant source leaves an empty destination. With 5 items, MoveItem(5, 2) appends cell 5
        // showing item 2's thumbnail, copies the record and vacates slot 2.
        if (destination < count && IsVacant(*items[source]))
            Vacate(destination); // nothing to show but an empty slot
        else if (destination < count)
            ReloadThumbnail(destination, items[source]->thumbnailFile);
        else if (AddItem(destination, items[source]->thumbnailFile) != destination)
            return false;
        // Must come after AddItem, which gives a new slot a fresh record, and before Vacate, which
        // clears the source's fields.
        CopyItem(items[destination], items[source]);
        Vacate(source);
    }
    // Runs even when the destination equals the source.
    cells[destination]->SetSelected(false);
    return true;
}

bool IFlames::OpenGap(int index, int slots) {
    // Zero slots counts as success with nothing done; negative slots, or a total above 200, fail.
    if (slots <= 0 || count + slots > MaxAlbumItems)
        return slots == 0;
    if (index < 0 || index > count)
        index = count;
    const int oldCount = count;
    for (int k = 0; k < slots; ++k)
        AddItem(count, std::string());
    // Moves the highest item first so that each item lands in a new or already emptied slot. With
    // 4 items, OpenGap(1, 2) adds slots 4 and 5, then moves 3 to 5, 2 to 4 and 1 to 3, leaving 1
    // and 2 vacant.
    for (int j = oldCount - 1; j >= index; --j)
        MoveItem(j + slots, j);
    return true;
}

int IFlames::RemoveMarked(const std::vector<bool>& remove) {
    const int removed = static_cast<int>(std::count(remove.begin(), remove.end(), true));
    if (removed == 0)
        return 0;
    if (removed < count) {
        // w is the next slot to fill. With 5 items and slots 1 and 3 marked, item 2 moves to 1 and
        // item 4 to 2; slots 3 and 4 are then freed and count becomes 3.
        int w = 0;
        for (int j = 0; j < count; ++j) {
            if (remove[j])
                continue;
            if (j != w)
                MoveItem(w, j);
            ++w;
        }
    }
    // After compaction, the last `removed` slots hold only vacated or removed records, so freeing
    // them loses no kept picture. No files are deleted here.
    for (int i = count - removed; i < count; ++i) {
        delete items[i];
        items[i] = nullptr;
        delete cells[i];
        cells[i] = nullptr;
    }
    count -= removed;
    UpdateSelection();
    return removed;
}

bool IFlames::DeleteSelected(bool deleteFiles) {
    // A stale summary must never remove unselected pictures: recount.
    UpdateSelection();
    if (count == 0 || selectedCount == 0)
        return false;
    std::vector<bool> remove(count);
    for (int i = 0; i < count; ++i)
        remove[i] = cells[i]->selected != 0;
    // Files are deleted while the indexes still name the selected items, before RemoveMarked moves
    // the other items.
    if (deleteFiles)
        for (int i = 0; i < count; ++i)
            if (remove[i])
                DeleteItemFiles(i);
    return RemoveMarked(remove) > 0;
}

int IFlames::RemoveVacant() {
    std::vector<bool> remove(count);
    for (int i = 0; i < count; ++i)
        remove[i] = IsVacant(*items[i]);
    return RemoveMarked(remove);
}

void IFlames::DeleteItemFiles(int index) {
    const AlbumItem* item = Item(index);
    if (!item)
        return;
    for (const char* path : {item->thumbnailFile, item->albumFile}) {
        if (path[0] == '\0')
            continue;
        // The attributes are reset first so that a read-only file can also be deleted.
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path);
    }
}

int IFlames::RemoveLast() {
    if (count == 0)
        return -1;
    const int last = count - 1;
    // Unlike RemoveMarked, this deletes the item's files.
    DeleteItemFiles(last);
    delete items[last];
    items[last] = nullptr;
    delete cells[last];
    cells[last] = nullptr;
    --count;
    return count - 1;
}

int FindItemAtPoint(int x, int y) {
    if (!g_Flames)
        return -1;
    // Converts the screen point to the scroll box's client coordinates, which the panel positions
    // use; a point on a panel's border hits no cell.
    const POINT p = g_Flames->scrollBox->ScreenToClient({x, y});
    for (int i = 0; i < g_Flames->count; ++i) {
        const TPanel* panel = g_Flames->cells[i]->panel;
        if (p.x > panel->Left() && p.x < panel->Left() + panel->Width() && p.y > panel->Top() &&
            p.y < panel->Top() + panel->Height())
            return i;
    }
    return -1;
}

void AutoScrollOnDrag(int x, int y) {
    if (!g_Flames)
        return;
    TScrollBox* box = g_Flames->scrollBox;
    TControlScrollBar* bar = box->VertScrollBar();
    if (!bar->IsScrollBarVisible())
        return;
    const POINT p = box->ScreenToClient({x, y});
    if (p.y < 0 || p.y > box->Height())
        return;
    const DWORD now = Seams().TickCount();
    // Allows at most one scroll step per 30 ms; the unsigned difference stays correct when the
    // tick count wraps around.
    if (now - LastDragScrollTick < 30)
        return;
    const int position = bar->Position();
    if (p.y <= 20 && position > 0) {
        // The step grows toward the edge: a point at y = 5 scrolls up 15 pixels, but never past 0.
        const int step = 20 - p.y;
        bar->SetPosition(position <= step ? 0 : position - step);
        LastDragScrollTick = now;
        return;
    }
    if (p.y > box->Height() - 20 && position < bar->Range()) {
        // In a box 400 pixels high, a point at y = 395 scrolls down 15 pixels, but never past the
        // bar's Range.
        const int step = p.y - box->Height() + 20;
        bar->SetPosition(position + step >= bar->Range() ? bar->Range() : position + step);
        LastDragScrollTick = now;
    }
}
