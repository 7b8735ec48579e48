// The album: one list of at most 200 pictures, each an AlbumItem record with
// its thumbnail cell (Flame.h), shown as a grid of numbered cells on the main
// window's thumbnail scroll box. The list also keeps the selection summary
// and the grid layout. Every part of the program reaches the one list through
// g_Flames (main thread only).
#pragma once

#include "engine/Flame.h"
#include "forms/Library.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The album limit of the whole program.
constexpr int MaxAlbumItems = 200;
// Slice level of a picture that is no title image.
constexpr int NoSliceLevel = 0xFF00;

// One album picture. Made by IFlames::AddItem, filled by its caller.
struct AlbumItem {
    // Sides up to 65535, as the imaging library loads them.
    uint16_t width = 0;
    uint16_t height = 0;
    // The imaging library's format code 1..19; 257 DV still, 273 YUV capture.
    int16_t formatCode = 0;
    char albumFile[MAX_PATH] = {};     // working copy in the program folder
    char thumbnailFile[MAX_PATH] = {}; // its thumbnail bitmap
    FILETIME sourceTime = {};          // last write of the file it was made from
    char timeCode[16] = {};            // DV still time code (format 257 only)
    uint16_t sliceLevel = static_cast<uint16_t>(NoSliceLevel);
    uint32_t fileSize = 0;
};

class IFlames {
public:
    // Cell grid: panel size, pitch and margin.
    static constexpr int CellWidth = 115;
    static constexpr int CellHeight = 105;
    static constexpr int PitchX = 118;
    static constexpr int PitchY = 108;
    static constexpr int Margin = 3;
    // "Nothing selected" values of the selection summary.
    static constexpr int NoFirstSelected = 4095;

    explicit IFlames(forms::TScrollBox* box);
    // Removes every item with its files.
    ~IFlames();
    IFlames(const IFlames&) = delete;
    IFlames& operator=(const IFlames&) = delete;

    // The grid place of a cell in the scroll box's client area; returns the
    // column count (scroll box width div 118, at least 1).
    int CellOrigin(int index, int& x, int& y) const;
    // A new record and cell at the index, shown at its grid place. An index
    // above the count appends (no hole is ever left); an index in use gets a
    // fresh record and reloads its cell. Returns the index used, -1 when the
    // index is 200 or more (or negative).
    int AddItem(int index, const std::string& thumbnailPath);
    // The cell of an item shows the thumbnail file (SFrame::LoadThumbnail),
    // its back picture fitted to the thumbnail's size.
    void ReloadThumbnail(int index, const std::string& thumbnailPath);
    // Moves the cell to its grid place and shows it; then lets pending
    // messages run once.
    void PlaceItem(int index);
    // Places every cell again when the column count changed.
    void Relayout();
    // Recounts the selection summary; returns the item count.
    int UpdateSelection();
    // Exactly the cells between the two indexes (both included) selected.
    void SelectRange(int a, int b);
    // Every cell whose centre lies strictly inside the rectangle selected,
    // the others unselected (no recount).
    void SelectInRect(int left, int top, int right, int bottom);
    bool CentreInRect(int index, const RECT& r) const;
    int PrevSelected(int index) const;
    int NextSelected(int index) const;
    // Moves the source's picture to the destination slot (which must be in
    // the list or the next free slot). The source slot is left vacant: an
    // empty record and no thumbnail, so that no two slots share one set of
    // files. The destination cell is unselected.
    bool MoveItem(int destination, int source);
    // Copies every field; false (nothing copied) without both records.
    static bool CopyItem(AlbumItem* destination, const AlbumItem* source);
    // Removes the selected items (recounted first); their files too when
    // deleteFiles. The others keep their order. False when nothing was removed.
    bool DeleteSelected(bool deleteFiles);
    // Opens `slots` vacant slots at the index for an insertion: the items from
    // the index on move up (highest first) behind new slots at the end. An
    // index outside the list appends. False (nothing changed) when the album
    // would pass 200 pictures.
    bool OpenGap(int index, int slots);
    // Removes the vacant slots that MoveItem left and nothing refilled (for
    // example after a paste whose files failed to load); no files deleted.
    // Returns the number of slots removed.
    int RemoveVacant();
    // Deletes the item's thumbnail file, then its album file (failures ignored).
    void DeleteItemFiles(int index);
    // Removes the last item with its files; returns the new last index (-1
    // when the list is empty, also when it was empty).
    int RemoveLast();

    static bool IsVacant(const AlbumItem& item) { return item.albumFile[0] == '\0'; }
    // The record and cell of a slot (null outside 0 .. count - 1).
    AlbumItem* Item(int index) const;
    SFrame* Cell(int index) const;
    // Columns for the scroll box's current width.
    int CurrentColumns() const;

    AlbumItem* items[MaxAlbumItems] = {};
    SFrame* cells[MaxAlbumItems] = {};
    int count = 0;
    int clickMode = 0; // modifier of the last press on a cell: 0 none, 1 Shift, 3 Ctrl
    int selectedCount = 0;
    int firstSelected = 0;
    int lastSelected = 0;
    BYTE dragArmed = 0;
    int columnCount = 0;
    forms::TScrollBox* scrollBox;

    // What the main window hands the cells: the popup menu of the cells, the
    // back picture, the Properties item enabled by each press, the viewer
    // opened by a double click, and the file drag of the selection started by
    // a move inside the pressed cell (returns when the drag is over).
    forms::TPopupMenu* PopupMenu = nullptr;
    const forms::TPicture* BackPicture = nullptr;
    forms::TMenuItem* PropItem = nullptr;
    forms::TNotifyEvent OnOpenViewer;
    std::function<void()> StartFileDrag;

private:
    // Removes the marked slots, keeping the order of the others.
    int RemoveMarked(const std::vector<bool>& remove);
    void Vacate(int index);
    // Gives the cell's back image the back picture at the image's size.
    void FitBackPicture(SFrame* cell);

    // The back picture stretched to each size a back image had, made once
    // and shared by the cells (stretching it well takes a while, and a cell
    // would otherwise stretch it at each painting).
    struct SizedBackPicture {
        int width, height;
        std::unique_ptr<forms::TPicture> picture;
    };
    std::vector<SizedBackPicture> sizedBacks_;
    const forms::TPicture* sizedFrom_ = nullptr;
};

// The one album list (made by the main window on its thumbnail scroll box).
extern IFlames* g_Flames;

// The item whose cell holds the screen point, -1 when none.
int FindItemAtPoint(int x, int y);
// Scrolls the grid while a drag hovers near its top or bottom edge (screen point).
void AutoScrollOnDrag(int x, int y);
// Tick count of the last drag scroll step (0 at start).
extern DWORD LastDragScrollTick;
