/*
 * Keeps an ordered list of pictures that all share one size, each a separate bitmap. Add cuts a
 * bitmap into side-by-side tiles of that size, SetSize empties the list when the size changes, and
 * Draw and GetBitmap read single entries by index.
 */
#include "forms/ImgList.h"

namespace forms {

void TImageList::SetSize(int w, int h) {
    if (w < 1 || h < 1)
        throw Exception("Invalid image size");
    // Setting the same size again keeps the current entries.
    if (w == width_ && h == height_)
        return;
    width_ = w;
    height_ = h;
    images_.clear();
}

int TImageList::Add(const TBitmap* image) {
    if (!image || image->Empty())
        throw Exception("Cannot add an empty bitmap to an image list");
    int first = Count();
    // Example: a strip 48 wide with width 16 gives 3 entries; one 20 wide gives 1, and its last 4
    // pixels are dropped. Each tile is copied from the top of the source, height_ rows tall.
    int n = image->Width() / width_;
    if (n < 1)
        n = 1;
    image->Dormant();
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSrc = SelectObject(src, image->Handle());
    for (int i = 0; i < n; ++i) {
        auto entry = std::make_unique<TBitmap>();
        entry->SetSize(width_, height_);
        BitBlt(entry->Canvas()->Handle(), 0, 0, width_, height_, src, i * width_, 0, SRCCOPY);
        entry->Dormant();
        images_.push_back(std::move(entry));
    }
    SelectObject(src, oldSrc);
    DeleteDC(src);
    // The index of the first new entry, which is the count before adding.
    return first;
}

int TImageList::AddResource(HINSTANCE inst, const std::string& name) {
    TBitmap bmp;
    bmp.LoadFromResourceName(inst, name);
    return Add(&bmp);
}

void TImageList::Delete(int index) {
    if (index < 0 || index >= Count())
        throw Exception("Image list index out of bounds (" + std::to_string(index) + ")");
    images_.erase(images_.begin() + index);
}

void TImageList::GetBitmap(int index, TBitmap* image) const {
    if (index < 0 || index >= Count())
        throw Exception("Image list index out of bounds (" + std::to_string(index) + ")");
    image->Assign(images_[static_cast<size_t>(index)].get());
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index) const {
    // An index outside the list draws nothing instead of throwing.
    if (index >= 0 && index < Count())
        canvas->Draw(x, y, *images_[static_cast<size_t>(index)]);
}

} // namespace forms
