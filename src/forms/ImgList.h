// Image lists: pictures of one size, kept in order.
#pragma once

#include "forms/Graphics.h"

#include <memory>
#include <string>
#include <vector>

namespace forms {

// A list of pictures of Width x Height pixels. A bitmap added is cut into
// as many pictures as fit side by side (a strip of n pictures gives n
// entries); a bitmap narrower than one picture gives one entry.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* AOwner) : TComponent(AOwner) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Changing the size empties the list.
    void SetSize(int w, int h);
    void SetWidth(int w) { SetSize(w, height_); }
    void SetHeight(int h) { SetSize(width_, h); }
    int Count() const { return static_cast<int>(images_.size()); }
    // Adds the pictures of a bitmap; returns the index of the first.
    int Add(const TBitmap* image);
    // Adds the pictures of a bitmap resource of the program.
    int AddResource(HINSTANCE inst, const std::string& name);
    void Delete(int index);
    void Clear() { images_.clear(); }
    // Copies entry index into image (Width x Height); throws Exception for
    // an index outside the list.
    void GetBitmap(int index, TBitmap* image) const;
    // Draws entry index with its top-left corner at (x, y).
    void Draw(TCanvas* canvas, int x, int y, int index) const;

private:
    int width_ = 16;
    int height_ = 16;
    std::vector<std::unique_ptr<TBitmap>> images_;
};

} // namespace forms
