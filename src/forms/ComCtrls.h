// Common-control wrappers: track bar, page control with tab sheets, the
// tool button and the animation player.
#pragma once

#include "forms/Controls.h"

#include <string>
#include <vector>

namespace forms {

enum TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* AOwner);
    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetMin(int v);
    void SetMax(int v);
    int Position() const;
    // Moves the thumb without raising OnChange.
    void SetPosition(int v);
    int Frequency() const { return frequency_; }
    void SetFrequency(int v);
    int LineSize() const { return lineSize_; }
    void SetLineSize(int v);
    int PageSize() const { return pageSize_; }
    void SetPageSize(int v);
    TTrackBarOrientation Orientation = trHorizontal;
    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& p) override;
    void InitWnd() override;
    void Dispatch(TMessage& m) override;
    bool ClicksFromMouse() const override { return false; }

private:
    int min_ = 0, max_ = 10, position_ = 0, frequency_ = 1, lineSize_ = 1, pageSize_ = 2;
};

class TPageControl;

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* pc);
    int PageIndex() const;

protected:
    void TextChanged() override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
};

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int i) const { return pages_.at(i); }
    TTabSheet* ActivePage() const { return active_; }
    void SetActivePage(TTabSheet* page);
    TNotifyEvent OnChange;

protected:
    friend class TTabSheet;
    void CreateParams(TCreateParams& p) override;
    void InitWnd() override;
    void Dispatch(TMessage& m) override;
    void Resized() override;
    bool ClicksFromMouse() const override { return false; }
    void SyncTabs();
    void LayoutPages();

private:
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
};

// A tool-bar button (caption and hint); drawn flat by its parent.
class TToolButton : public TGraphicControl {
public:
    explicit TToolButton(TComponent* AOwner);
    void Paint(HDC dc) override;
};

// Plays a silent AVI clip (uncompressed or RLE) in its window. Frames are
// numbered from 1.
class TAnimate : public TWinControl {
public:
    explicit TAnimate(TComponent* AOwner);
    std::string FileName() const { return fileName_; }
    // Opens the clip (once the window exists) and shows its first frame;
    // throws Exception for a file that is not a readable AVI clip (the
    // player is then empty). An empty name closes the clip.
    void SetFileName(const std::string& name);
    // Centre the frames in the window (else the window takes the clip's
    // size); draw the clip's background colour transparent.
    bool Center() const { return center_; }
    void SetCenter(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    int FrameCount() const { return frameCount_; }
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }
    // The frames Play() without arguments plays; StopFrame 0 is the last.
    int StartFrame = 1;
    int StopFrame = 0;
    // Plays frames FromFrame..ToFrame Count times (0: until stopped).
    // Throws Exception when no clip is open or a frame is out of range.
    void Play(int FromFrame, int ToFrame, int Count);
    void Play() { Play(StartFrame, StopFrame ? StopFrame : frameCount_, 1); }
    // Shows one frame.
    void Seek(int Frame);
    void Stop();

protected:
    void CreateParams(TCreateParams& p) override;
    void InitWnd() override;
    bool ClicksFromMouse() const override { return false; }

private:
    void OpenClip();
    void CheckFrames(int from, int to) const;
    std::string fileName_;
    bool center_ = false;
    bool transparent_ = false;
    int frameCount_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
};

} // namespace forms
