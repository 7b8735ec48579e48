// Graphics objects and windowless controls: drawing into memory bitmaps,
// pictures from files, image lists, and the parent's painting, hit testing
// and mouse routing of graphic controls.
#include "forms/Library.h"

#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

using namespace forms;
using testsupport::TempDir;

namespace {

COLORREF PixelOf(TBitmap& b, int x, int y) {
    return b.Canvas()->Pixel(x, y);
}

// A solid-colour JPEG written with libjpeg.
void WriteJpeg(const std::string& path, int w, int h, BYTE r, BYTE g, BYTE b) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    std::vector<unsigned char> out;
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(mem, 1, size, f);
    std::fclose(f);
    jpeg_destroy_compress(&c);
    std::free(mem);
}

void CALLBACK EndMenuSoon(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    EndMenu();
}

bool Near(COLORREF a, COLORREF b, int tolerance = 6) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST(Canvas, DrawsShapesTextAndBitmapsIntoAMemoryBitmap) {
    TBitmap bmp;
    bmp.SetSize(40, 20);
    EXPECT_EQ(bmp.BitCount(), 24);
    EXPECT_EQ(PixelOf(bmp, 39, 19), RGB(255, 255, 255));
    TCanvas* c = bmp.Canvas();
    EXPECT_NE(c->Handle(), nullptr);
    c->Pen()->SetColor(clBlue);
    c->Brush()->SetColor(clRed);
    c->Rectangle(2, 2, 8, 8);
    EXPECT_EQ(c->Pixel(2, 2), RGB(0, 0, 255)); // outline
    EXPECT_EQ(c->Pixel(7, 7), RGB(0, 0, 255));
    EXPECT_EQ(c->Pixel(5, 5), RGB(255, 0, 0));     // filled
    EXPECT_EQ(c->Pixel(8, 8), RGB(255, 255, 255)); // right/bottom excluded
    c->Brush()->SetColor(clLime);
    c->Ellipse(10, 0, 20, 10);
    EXPECT_EQ(c->Pixel(15, 5), RGB(0, 255, 0));
    EXPECT_EQ(c->Pixel(10, 0), RGB(255, 255, 255)); // corner outside the ellipse
    c->Pen()->SetColor(clBlack);
    c->MoveTo(0, 15);
    c->LineTo(5, 15);
    EXPECT_EQ(c->Pixel(4, 15), RGB(0, 0, 0));
    EXPECT_EQ(c->Pixel(5, 15), RGB(255, 255, 255));

    // Pixel rows: top row first, blue-green-red bytes.
    c->SetPixel(0, 0, clRed);
    BYTE* row = bmp.ScanLine(0);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[2], 255);
    bmp.ScanLine(19)[0] = 255; // blue byte of (0, 19)
    bmp.ScanLine(19)[1] = 0;
    bmp.ScanLine(19)[2] = 0;
    EXPECT_EQ(PixelOf(bmp, 0, 19), RGB(0, 0, 255));
    EXPECT_THROW(bmp.ScanLine(20), Exception);

    // Text in the font colour on the brush colour, or on nothing (bsClear).
    c->Font()->SetColor(clBlack);
    c->Brush()->SetColor(clYellow);
    c->TextOut(22, 2, "W");
    int w = c->TextWidth("W"), h = c->TextHeight("W");
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    bool ink = false;
    for (int y = 2; y < 2 + h; ++y)
        for (int x = 22; x < 22 + w; ++x)
            ink |= c->Pixel(x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(ink);
    EXPECT_EQ(c->Pixel(22, 2), RGB(255, 255, 0)); // opaque text background

    // Focus rectangle: a dotted inverted frame; drawing it twice restores.
    TBitmap plain;
    plain.SetSize(10, 10);
    plain.Canvas()->DrawFocusRect({0, 0, 10, 10});
    int changed = 0;
    for (int x = 0; x < 10; ++x)
        changed += PixelOf(plain, x, 0) != RGB(255, 255, 255);
    EXPECT_GT(changed, 2);
    EXPECT_LT(changed, 10);
    plain.Canvas()->DrawFocusRect({0, 0, 10, 10});
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(PixelOf(plain, x, 0), RGB(255, 255, 255));
}

TEST(Canvas, DrawStretchDrawSizeAndCopies) {
    TBitmap src;
    src.SetSize(2, 2);
    src.Canvas()->SetPixel(0, 0, clRed);
    src.Canvas()->SetPixel(1, 0, clLime);
    src.Canvas()->SetPixel(0, 1, clBlue);
    src.Canvas()->SetPixel(1, 1, clBlack);
    TBitmap dst;
    dst.SetSize(8, 8);
    dst.Canvas()->Draw(1, 1, src);
    EXPECT_EQ(PixelOf(dst, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(dst, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(PixelOf(dst, 3, 3), RGB(255, 255, 255));
    dst.Canvas()->StretchDraw({4, 4, 8, 8}, src);
    EXPECT_EQ(PixelOf(dst, 4, 4), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(dst, 7, 4), RGB(0, 255, 0));
    EXPECT_EQ(PixelOf(dst, 4, 7), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(dst, 7, 7), RGB(0, 0, 0));

    // Growing keeps the picture; the new area is white.
    src.SetSize(3, 2);
    EXPECT_EQ(PixelOf(src, 1, 0), RGB(0, 255, 0));
    EXPECT_EQ(PixelOf(src, 2, 0), RGB(255, 255, 255));

    // Assign copies: the two share nothing afterwards.
    TBitmap copy;
    copy.Assign(&src);
    src.Canvas()->SetPixel(0, 0, clWhite);
    EXPECT_EQ(PixelOf(copy, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(copy.Width(), 3);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
}

TEST(Pictures, BmpRoundTripJpegByExtensionAndErrors) {
    TempDir dir;
    TBitmap bmp;
    bmp.SetSize(5, 3);
    bmp.Canvas()->SetPixel(4, 2, clPurple);
    bmp.SaveToFile(dir / "a.bmp");
    TBitmap back;
    back.LoadFromFile(dir / "a.bmp");
    EXPECT_EQ(back.Width(), 5);
    EXPECT_EQ(back.Height(), 3);
    EXPECT_EQ(back.BitCount(), 24);
    EXPECT_EQ(PixelOf(back, 4, 2), RGB(128, 0, 128));
    EXPECT_EQ(PixelOf(back, 0, 0), RGB(255, 255, 255));

    // A 16-colour bitmap is saved at its own depth with its colours.
    TBitmap arrow;
    arrow.LoadFromResourceName(GetModuleHandleA(nullptr), "ARROWUP");
    arrow.SaveToFile(dir / "arrow.bmp");
    TBitmap arrowBack;
    arrowBack.LoadFromFile(dir / "arrow.bmp");
    EXPECT_EQ(arrowBack.BitCount(), 4);
    EXPECT_EQ(arrowBack.Width(), 9);
    EXPECT_EQ(PixelOf(arrowBack, 4, 1), RGB(0, 0, 0));
    EXPECT_EQ(PixelOf(arrowBack, 0, 5), RGB(128, 128, 0));

    TPicture pic;
    int changes = 0;
    pic.OnChange = [&](TObject*) { ++changes; };
    pic.LoadFromFile(dir / "a.bmp");
    EXPECT_EQ(pic.Width(), 5);
    EXPECT_GE(changes, 1);
    changes = 0;
    pic.Bitmap()->Canvas()->FillRect({0, 0, 1, 1}); // drawing tells the picture
    EXPECT_EQ(changes, 1);

    WriteJpeg(dir / "b.JPG", 17, 9, 200, 40, 10);
    WriteJpeg(dir / "c.jpeg", 3, 4, 10, 40, 200);
    pic.LoadFromFile(dir / "b.JPG");
    EXPECT_EQ(pic.Width(), 17);
    EXPECT_EQ(pic.Height(), 9);
    EXPECT_TRUE(Near(PixelOf(*pic.Bitmap(), 8, 4), RGB(200, 40, 10)));
    pic.LoadFromFile(dir / "c.jpeg");
    EXPECT_EQ(pic.Height(), 4);
    EXPECT_TRUE(Near(PixelOf(*pic.Bitmap(), 0, 3), RGB(10, 40, 200)));

    // Errors leave the picture as it was.
    testsupport::WriteFileBytes(dir / "bad.jpg", "not a jpeg at all");
    testsupport::WriteFileBytes(dir / "bad.bmp", "BM garbage");
    for (const char* name : {"bad.jpg", "bad.bmp", "missing.bmp", "a.png", "noext"})
        EXPECT_THROW(pic.LoadFromFile(dir / name), Exception) << name;
    EXPECT_EQ(pic.Width(), 3);

    // Assign copies.
    TPicture other;
    other.Assign(&pic);
    pic.Bitmap()->Canvas()->SetPixel(0, 0, clWhite);
    EXPECT_TRUE(Near(PixelOf(*other.Bitmap(), 0, 0), RGB(10, 40, 200)));
    other.Assign(static_cast<const TPicture*>(nullptr));
    EXPECT_TRUE(other.Empty());
    EXPECT_THROW(other.SaveToFile(dir / "empty.bmp"), Exception);
}

// A 24-bit 4 x 2 BMP file whose first stored row is red and second blue.
std::string TwoRowBmp(bool topDown) {
    std::string rows;
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 4; ++x)
            rows += r == 0 ? std::string("\x00\x00\xFF", 3) : std::string("\xFF\x00\x00", 3);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(rows.size());
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = 4;
    ih.biHeight = topDown ? -2 : 2;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    return std::string(reinterpret_cast<const char*>(&fh), sizeof fh) +
           std::string(reinterpret_cast<const char*>(&ih), sizeof ih) + rows;
}

TEST(Pictures, TopDownAndBottomUpBitmapFilesKeepTheirRows) {
    TempDir dir;
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown);
        const std::string path = dir / "rows.bmp";
        ASSERT_TRUE(testsupport::WriteFileBytes(path, TwoRowBmp(topDown)));
        TPicture pic;
        pic.LoadFromFile(path);
        ASSERT_EQ(pic.Bitmap()->Height(), 2);
        const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
        EXPECT_EQ(pic.Bitmap()->Canvas()->Pixel(1, 0), topDown ? red : blue);
        EXPECT_EQ(pic.Bitmap()->Canvas()->Pixel(1, 1), topDown ? blue : red);
    }
    // Offsets that point outside the file are refused.
    std::string bad = TwoRowBmp(false);
    bad[10] = '\xFF';
    bad[11] = '\x7F';
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / "bad.bmp", bad));
    TPicture pic;
    EXPECT_THROW(pic.LoadFromFile(dir / "bad.bmp"), Exception);
}

TEST(ImageLists, AStripGivesOneEntryPerPictureAndEntriesCopyOut) {
    TImageList il(nullptr);
    il.SetSize(4, 2);
    TBitmap strip;
    strip.SetSize(12, 2);
    const TColor colours[] = {clRed, clLime, clBlue};
    for (int i = 0; i < 3; ++i) {
        strip.Canvas()->Brush()->SetColor(colours[i]);
        strip.Canvas()->FillRect({i * 4, 0, i * 4 + 4, 2});
    }
    EXPECT_EQ(il.Add(&strip), 0);
    EXPECT_EQ(il.Count(), 3);
    TBitmap one;
    one.SetSize(1, 1);
    one.Canvas()->SetPixel(0, 0, clYellow);
    EXPECT_EQ(il.Add(&one), 3);
    for (int i = 0; i < 3; ++i) {
        TBitmap out;
        il.GetBitmap(i, &out);
        EXPECT_EQ(out.Width(), 4);
        EXPECT_EQ(out.Height(), 2);
        EXPECT_EQ(PixelOf(out, 3, 1), ColorToRGB(colours[i])) << i;
    }
    TBitmap out;
    il.GetBitmap(3, &out);
    EXPECT_EQ(PixelOf(out, 0, 0), RGB(255, 255, 0));
    EXPECT_THROW(il.GetBitmap(4, &out), Exception);
    EXPECT_THROW(il.GetBitmap(-1, &out), Exception);
    il.Delete(0);
    il.GetBitmap(0, &out);
    EXPECT_EQ(PixelOf(out, 0, 0), RGB(0, 255, 0));
    il.SetSize(8, 8);
    EXPECT_EQ(il.Count(), 0);

    // From a bitmap resource of the program.
    il.SetSize(4, 2);
    EXPECT_EQ(il.AddResource(GetModuleHandleA(nullptr), "STRIP"), 0);
    EXPECT_EQ(il.Count(), 3);
    il.GetBitmap(2, &out);
    EXPECT_EQ(PixelOf(out, 0, 0), RGB(0, 0, 255));
    EXPECT_THROW(il.AddResource(GetModuleHandleA(nullptr), "NOSUCH"), Exception);
    EXPECT_EQ(il.Count(), 3);
}

TEST(Colours, SystemColoursAreTheIndexWithTheHighBit) {
    EXPECT_EQ(static_cast<unsigned>(clHighlight), 0x8000000Du);
    EXPECT_EQ(static_cast<unsigned>(clHighlightText), 0x8000000Eu);
    EXPECT_EQ(static_cast<unsigned>(clBtnText), 0x80000012u);
    EXPECT_EQ(ColorToRGB(clBtnText), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x80000005)), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456u);
    // A canvas resolves them too.
    TBitmap b;
    b.SetSize(1, 1);
    b.Canvas()->Brush()->SetColor(clBtnShadow);
    b.Canvas()->FillRect({0, 0, 1, 1});
    EXPECT_EQ(PixelOf(b, 0, 0), GetSysColor(COLOR_BTNSHADOW));
}

TEST(Labels, AutoSizeWordWrapAndAlignment) {
    TBitmap probe;
    probe.SetSize(1, 1);
    TLabel l(nullptr);
    l.SetBounds(100, 0, 10, 10);
    l.SetCaption("Wide caption");
    int w = probe.Canvas()->TextWidth("Wide caption"); // same default font
    EXPECT_NEAR(l.Width(), w, 2);
    EXPECT_GT(l.Height(), 5);
    int oneLine = l.Height();
    // Right-justified: the right edge stays where it was.
    l.SetAlignment(taRightJustify);
    int right = l.Left() + l.Width();
    l.SetCaption("W");
    EXPECT_EQ(l.Left() + l.Width(), right);
    // Word wrap keeps the width and grows the height.
    l.SetAlignment(taLeftJustify);
    l.SetWordWrap(true);
    l.SetBounds(0, 0, w / 2, 10);
    l.SetCaption("Wide caption");
    EXPECT_EQ(l.Width(), w / 2);
    EXPECT_GE(l.Height(), 2 * oneLine);
    // Without auto-size the bounds stay.
    l.SetAutoSize(false);
    l.SetBounds(0, 0, 30, 7);
    l.SetCaption("Another longer caption");
    EXPECT_EQ(l.Width(), 30);
    EXPECT_EQ(l.Height(), 7);
}

TEST(Labels, AlignmentPlacesTheText) {
    for (TAlignment a : {taLeftJustify, taCenter, taRightJustify}) {
        TLabel l(nullptr);
        l.SetAutoSize(false);
        l.SetBounds(0, 0, 90, 16);
        l.SetCaption("MM");
        l.SetAlignment(a);
        l.Font()->SetColor(clBlack);
        TBitmap b;
        b.SetSize(90, 16);
        l.Paint(b.Canvas()->Handle());
        int first = -1, last = -1;
        for (int x = 0; x < 90; ++x) {
            for (int y = 0; y < 16; ++y) {
                if (PixelOf(b, x, y) != GetSysColor(COLOR_BTNFACE)) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
        }
        ASSERT_GE(first, 0) << a;
        if (a == taLeftJustify) {
            EXPECT_LT(first, 5);
        } else if (a == taRightJustify) {
            EXPECT_GT(last, 84);
        } else {
            EXPECT_NEAR((first + last) / 2, 45, 4);
        }
    }
}

// A form with graphic controls, for painting and mouse routing.
class GraphicForm : public TForm {
public:
    explicit GraphicForm(TComponent* AOwner) : TForm(AOwner) {
        SetBounds(0, 0, 300, 200);
        SetClientSize(200, 120);
        SetColor(clWhite);
        back = Make<TImage>(0, 0, 60, 40);
        back->SetStretch(true);
        TBitmap red;
        red.SetSize(2, 2);
        red.Canvas()->Brush()->SetColor(clRed);
        red.Canvas()->FillRect({0, 0, 2, 2});
        back->Picture()->Assign(&red);
        front = Make<TImage>(30, 20, 40, 40);
        front->SetStretch(true);
        TBitmap blue;
        blue.SetSize(1, 1);
        blue.Canvas()->SetPixel(0, 0, clBlue);
        front->Picture()->Assign(&blue);
        label = Make<TLabel>(2, 2, 20, 14);
        label->SetAutoSize(false);
        label->SetTransparent(true);
        label->SetCaption("W");
        label->Font()->SetColor(clBlack);
        shape = Make<TShape>(80, 10, 40, 30);
        shape->Pen()->SetColor(clSilver);
        shape->Pen()->SetStyle(psDot);
        shape->Pen()->SetWidth(2);
        shape->Brush()->SetStyle(bsClear);
        lowered = Make<TBevel>(130, 10, 20, 20);
        raised = Make<TBevel>(160, 10, 20, 20);
        raised->SetStyle(bsRaised);
        panel = new TPanel(this);
        panel->SetParent(this);
        panel->SetBounds(100, 30, 30, 30); // over the shape's bottom-right corner
        panel->SetBevelOuter(bvNone);
        panel->SetColor(clYellow);
    }
    template <class T> T* Make(int x, int y, int w, int h) {
        T* c = new T(this);
        c->SetParent(this);
        c->SetBounds(x, y, w, h);
        return c;
    }
    TImage* back;
    TImage* front;
    TLabel* label;
    TShape* shape;
    TBevel* lowered;
    TBevel* raised;
    TPanel* panel;
};

// A test with a shown form of class F.
template <class F> class ShownForm : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Application->CreateForm(frm);
        ASSERT_NE(frm, nullptr);
        frm->Show();
    }
    void TearDown() override { FreeAndNil(frm); }
    F* frm = nullptr;
};

class GraphicControls : public ShownForm<GraphicForm> {
protected:
    // The form's client area as painted, in a bitmap.
    void Snapshot() {
        shot.SetSize(frm->ClientWidth(), frm->ClientHeight());
        frm->PaintTo(shot.Canvas()->Handle(), 0, 0);
    }
    COLORREF At(int x, int y) { return PixelOf(shot, x, y); }
    void Mouse(UINT msg, int x, int y, WPARAM keys = 0) {
        SendMessageA(frm->Handle(), msg, keys, MAKELPARAM(x, y));
    }
    TBitmap shot;
};

TEST_F(GraphicControls, PaintedInCreationOrderUnderWindowedSiblings) {
    Snapshot();
    EXPECT_EQ(At(10, 30), RGB(255, 0, 0)); // back image, stretched
    EXPECT_EQ(At(29, 39), RGB(255, 0, 0));
    EXPECT_EQ(At(40, 30), RGB(0, 0, 255)); // the later image lies above
    EXPECT_EQ(At(65, 50), RGB(0, 0, 255));
    EXPECT_EQ(At(75, 50), RGB(255, 255, 255));
    // The transparent label shows the image around its text.
    EXPECT_EQ(At(19, 13), RGB(255, 0, 0));
    bool ink = false;
    for (int y = 2; y < 16; ++y)
        for (int x = 2; x < 22; ++x)
            ink |= At(x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(ink);
    // An opaque label fills its bounds with its colour (the parent's).
    frm->label->SetTransparent(false);
    Snapshot();
    EXPECT_EQ(At(19, 13), RGB(255, 255, 255));

    // Dotted silver pen, 2 pixels wide, inside the shape's bounds; clear inside.
    int silver = 0, other = 0;
    for (int x = 80; x < 100; ++x) {
        for (int y : {10, 11}) {
            if (At(x, y) == RGB(192, 192, 192))
                ++silver;
            else
                ++other;
        }
    }
    EXPECT_GT(silver, 6);
    EXPECT_GT(other, 6);
    EXPECT_NE(At(80, 9), RGB(192, 192, 192));
    EXPECT_EQ(At(90, 20), RGB(255, 255, 255));
    // The panel covers the shape's corner.
    EXPECT_EQ(At(115, 39), RGB(255, 255, 0));
    EXPECT_EQ(At(119, 39), RGB(255, 255, 0));

    // Bevels: lowered = shadow top-left, highlight bottom-right; raised swapped.
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(At(130, 10), shadow);
    EXPECT_EQ(At(140, 10), shadow);
    EXPECT_EQ(At(130, 20), shadow);
    EXPECT_EQ(At(149, 29), light);
    EXPECT_EQ(At(140, 29), light);
    EXPECT_EQ(At(140, 20), RGB(255, 255, 255));
    EXPECT_EQ(At(160, 10), light);
    EXPECT_EQ(At(179, 29), shadow);
    frm->lowered->SetShape(bsFrame);
    Snapshot();
    EXPECT_EQ(At(130, 10), shadow);
    EXPECT_EQ(At(131, 11), light);
    EXPECT_EQ(At(148, 28), shadow);
    EXPECT_EQ(At(149, 29), light);

    // A one-pixel dotted line (a shape one pixel wide): dots and gaps.
    auto* line = frm->Make<TShape>(190, 0, 1, 40);
    line->Pen()->SetStyle(psDot);
    line->Pen()->SetColor(clRed);
    Snapshot();
    int dots = 0;
    for (int y = 0; y < 40; ++y)
        dots += At(190, y) == RGB(255, 0, 0);
    EXPECT_GT(dots, 8);
    EXPECT_LT(dots, 32);
    EXPECT_NE(At(191, 5), RGB(255, 0, 0));

    // Hidden controls are not painted.
    frm->front->Hide();
    Snapshot();
    EXPECT_EQ(At(40, 30), RGB(255, 0, 0));
}

TEST_F(GraphicControls, ImageAutoSizeAndPaintBoxCanvas) {
    TBitmap pic;
    pic.SetSize(13, 7);
    frm->front->SetAutoSize(true);
    frm->front->Picture()->Assign(&pic);
    EXPECT_EQ(frm->front->Width(), 13);
    EXPECT_EQ(frm->front->Height(), 7);
    frm->front->Picture()->Clear();
    EXPECT_EQ(frm->front->Width(), 13);

    auto* pb = frm->Make<TPaintBox>(0, 80, 30, 30);
    int painted = 0;
    pb->OnPaint = [&](TObject* s) {
        ++painted;
        TCanvas* c = static_cast<TPaintBox*>(s)->Canvas();
        c->Brush()->SetColor(clGreen);
        c->FillRect({0, 0, 10, 10});
        // The handle serves direct GDI calls, origin at the box's corner.
        SetPixel(c->Handle(), 20, 20, RGB(1, 2, 3));
    };
    Snapshot();
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(At(5, 85), RGB(0, 128, 0));
    EXPECT_EQ(At(20, 100), RGB(1, 2, 3));
    EXPECT_EQ(At(15, 85), RGB(255, 255, 255));
    // A failing paint handler is reported; the controls above still paint.
    std::vector<std::string> errors;
    Application->OnException = [&](TObject*, const std::string& text) { errors.push_back(text); };
    auto* bad = frm->Make<TPaintBox>(0, 80, 5, 5);
    bad->OnPaint = [](TObject*) { throw Exception("paint failed"); };
    auto* above = frm->Make<TPaintBox>(0, 80, 3, 3);
    above->OnPaint = [](TObject* s) {
        static_cast<TPaintBox*>(s)->Canvas()->SetPixel(1, 1, clFuchsia);
    };
    Snapshot();
    Application->OnException = nullptr;
    EXPECT_THAT(errors, ::testing::ElementsAre("paint failed"));
    EXPECT_EQ(At(1, 81), RGB(255, 0, 255));
    bad->Free();
    above->Free();

    // Outside painting the canvas reaches the parent's window.
    EXPECT_NE(pb->Canvas()->Handle(), nullptr);

    // On a standard control (a group box) too, above the control's own face.
    auto* gb = new TGroupBox(frm);
    gb->SetParent(frm);
    gb->SetBounds(100, 60, 90, 50);
    pb->SetParent(gb);
    pb->SetBounds(10, 15, 30, 30);
    painted = 0;
    InvalidateRect(gb->Handle(), nullptr, TRUE);
    UpdateWindow(gb->Handle());
    EXPECT_EQ(painted, 1);
    Snapshot();
    EXPECT_EQ(painted, 2);
    POINT client{0, 0};
    MapWindowPoints(gb->Handle(), frm->Handle(), &client, 1);
    EXPECT_EQ(At(client.x + 15, client.y + 20), RGB(0, 128, 0));
}

TEST_F(GraphicControls, HitTestingCaptureAndTheDisabledClickRule) {
    EXPECT_EQ(frm->ControlAtPos({40, 30}), frm->front);
    EXPECT_EQ(frm->ControlAtPos({10, 30}), frm->back);
    EXPECT_EQ(frm->ControlAtPos({5, 5}), frm->label);
    EXPECT_EQ(frm->ControlAtPos({190, 110}), nullptr);
    std::vector<std::string> log;
    auto record = [&](TControl* c, const char* tag) {
        c->OnClick = [&log, tag](TObject*) { log.push_back(std::string(tag) + " click"); };
        c->OnMouseDown = [&log, tag](TObject*, TMouseButton, TShiftState, int x, int y) {
            log.push_back(std::string(tag) + " down " + std::to_string(x) + "," +
                          std::to_string(y));
        };
        c->OnMouseMove = [&log, tag](TObject*, TShiftState, int x, int y) {
            log.push_back(std::string(tag) + " move " + std::to_string(x) + "," +
                          std::to_string(y));
        };
        c->OnMouseUp = [&log, tag](TObject*, TMouseButton, TShiftState, int x, int y) {
            log.push_back(std::string(tag) + " up " + std::to_string(x) + "," + std::to_string(y));
        };
    };
    record(frm->front, "front");
    record(frm->back, "back");
    record(frm, "form");

    // After a press, moves and the release go to the pressed control, also
    // outside it; a release outside is no click.
    Mouse(WM_LBUTTONDOWN, 40, 30, MK_LBUTTON);
    EXPECT_TRUE(frm->front->MouseCapture());
    EXPECT_EQ(GetCapture(), frm->Handle());
    Mouse(WM_MOUSEMOVE, 150, 100, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 150, 100);
    EXPECT_FALSE(frm->front->MouseCapture());
    Mouse(WM_MOUSEMOVE, 150, 100);
    EXPECT_THAT(log, ::testing::ElementsAre("front down 10,10", "front move 120,80",
                                            "front up 120,80", "form move 150,100"));
    log.clear();
    Mouse(WM_LBUTTONDOWN, 40, 30, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 41, 31);
    Mouse(WM_LBUTTONDBLCLK, 41, 31, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 41, 31);
    // The second press of a double click gives a double click, not a click.
    EXPECT_THAT(log, ::testing::ElementsAre("front down 10,10", "front up 11,11", "front click",
                                            "front down 11,11", "front up 11,11"));

    // The window's own press, or its own capture, keeps the mouse from its
    // windowless children.
    log.clear();
    Mouse(WM_LBUTTONDOWN, 190, 110, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 40, 30, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 40, 30);
    frm->SetMouseCapture(true);
    Mouse(WM_MOUSEMOVE, 41, 30);
    frm->SetMouseCapture(false);
    Mouse(WM_MOUSEMOVE, 42, 30);
    EXPECT_THAT(log, ::testing::ElementsAre("form down 190,110", "form move 40,30", "form up 40,30",
                                            "form click", "form move 41,30", "front move 12,10"));

    // Capture taken away (a drag loop of the system) drops the press.
    log.clear();
    Mouse(WM_LBUTTONDOWN, 40, 30, MK_LBUTTON);
    ReleaseCapture();
    Mouse(WM_MOUSEMOVE, 10, 30);
    EXPECT_FALSE(frm->front->MouseCapture());
    Mouse(WM_LBUTTONUP, 10, 30);
    EXPECT_THAT(log,
                ::testing::ElementsAre("front down 10,10", "back move 10,30", "back up 10,30"));

    // A disabled control takes no clicks: they reach the control beneath,
    // or the form when there is none.
    log.clear();
    frm->front->SetEnabled(false);
    EXPECT_EQ(frm->ControlAtPos({40, 30}), frm->back);
    Mouse(WM_LBUTTONDOWN, 40, 30, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 40, 30);
    Mouse(WM_LBUTTONDOWN, 65, 50, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 65, 50);
    EXPECT_THAT(log, ::testing::ElementsAre("back down 40,30", "back up 40,30", "back click",
                                            "form down 65,50", "form up 65,50", "form click"));
}

// Two cells as the multi-image sheet has them: panels holding images that
// drag automatically, with drag handlers on images and panels alike.
class SheetForm : public TForm {
public:
    explicit SheetForm(TComponent* AOwner) : TForm(AOwner) {
        SetBounds(50, 50, 300, 200);
        SetClientSize(240, 120);
        for (int i = 0; i < 2; ++i) {
            auto* p = new TPanel(this);
            p->Name = "pnl" + std::to_string(i);
            p->SetParent(this);
            p->SetBounds(10 + i * 110, 10, 100, 100);
            p->Tag = i;
            auto* img = new TImage(p);
            img->Name = "img" + std::to_string(i);
            img->SetParent(p);
            img->SetBounds(20, 20, 60, 60);
            img->Tag = i;
            img->DragMode = dmAutomatic;
            img->DragCursor = crHandPoint;
            for (TControl* c : {static_cast<TControl*>(p), static_cast<TControl*>(img)}) {
                c->OnDragOver = [this](TObject* sender, TObject* source, int x, int y,
                                       TDragState state, bool& accept) {
                    log.push_back(Name(sender) + " over " + Name(source) + " " + std::to_string(x) +
                                  "," + std::to_string(y) + " " + std::to_string(state));
                    accept = acceptAll;
                };
                c->OnDragDrop = [this](TObject* sender, TObject* source, int x, int y) {
                    log.push_back(Name(sender) + " drop " + Name(source) + " " + std::to_string(x) +
                                  "," + std::to_string(y));
                };
            }
            img->OnMouseDown = [this](TObject* sender, TMouseButton, TShiftState, int, int) {
                log.push_back(Name(sender) + " down");
            };
            img->OnClick = [this](TObject* sender) { log.push_back(Name(sender) + " click"); };
            panels[i] = p;
            images[i] = img;
        }
    }
    static std::string Name(TObject* o) { return static_cast<TComponent*>(o)->Name; }
    TPanel* panels[2];
    TImage* images[2];
    std::vector<std::string> log;
    bool acceptAll = true;
};

class Dragging : public ShownForm<SheetForm> {
protected:
    // A mouse message to a window, at a point given in another control's
    // client coordinates.
    void Mouse(TWinControl* to, UINT msg, TControl* in, int x, int y, WPARAM keys = 0) {
        POINT p = in->ClientToScreen({x, y});
        ::ScreenToClient(to->Handle(), &p);
        SendMessageA(to->Handle(), msg, keys, MAKELPARAM(p.x, p.y));
    }
};

TEST_F(Dragging, AnImageDropsOnAnotherCellWithItselfAsSource) {
    TImage* a = frm->images[0];
    TImage* b = frm->images[1];
    TPanel* pa = frm->panels[0];
    Mouse(pa, WM_LBUTTONDOWN, a, 5, 5, MK_LBUTTON);
    EXPECT_TRUE(a->Dragging());
    EXPECT_EQ(GetCapture(), pa->Handle());
    EXPECT_EQ(GetCursor(), CursorHandle(crHandPoint));
    Mouse(pa, WM_MOUSEMOVE, b, 7, 8, MK_LBUTTON);
    Mouse(pa, WM_MOUSEMOVE, b, 9, 8, MK_LBUTTON);
    Mouse(pa, WM_LBUTTONUP, b, 9, 8);
    EXPECT_FALSE(a->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
    // No press or click for an automatic drag; enter, leave, move, drop.
    EXPECT_THAT(frm->log, ::testing::ElementsAre("img0 over img0 5,5 0", "img0 over img0 7,8 1",
                                                 "img1 over img0 7,8 0", "img1 over img0 9,8 2",
                                                 "img1 over img0 9,8 2", "img1 drop img0 9,8"));

    // Onto a panel around an image: the panel is the target.
    frm->log.clear();
    Mouse(pa, WM_LBUTTONDOWN, a, 5, 5, MK_LBUTTON);
    Mouse(pa, WM_LBUTTONUP, frm->panels[1], 3, 4);
    EXPECT_THAT(frm->log.back(), "pnl1 drop img0 3,4");
}

TEST_F(Dragging, RefusedTargetsRightClickAndLostCaptureDropNothing) {
    TImage* a = frm->images[0];
    TPanel* pa = frm->panels[0];
    auto drops = [&] {
        int n = 0;
        for (const std::string& e : frm->log)
            n += e.find(" drop ") != std::string::npos;
        return n;
    };
    // The form itself has no OnDragOver: no cursor of acceptance, no drop.
    Mouse(pa, WM_LBUTTONDOWN, a, 5, 5, MK_LBUTTON);
    Mouse(pa, WM_MOUSEMOVE, frm, 235, 115, MK_LBUTTON);
    EXPECT_EQ(GetCursor(), CursorHandle(crNo));
    Mouse(pa, WM_LBUTTONUP, frm, 235, 115);
    // A handler that refuses.
    frm->acceptAll = false;
    Mouse(pa, WM_LBUTTONDOWN, a, 5, 5, MK_LBUTTON);
    Mouse(pa, WM_MOUSEMOVE, frm->images[1], 5, 5, MK_LBUTTON);
    EXPECT_EQ(GetCursor(), CursorHandle(crNo));
    Mouse(pa, WM_LBUTTONUP, frm->images[1], 5, 5);
    frm->acceptAll = true;
    // A right click cancels; so does the loss of the capture.
    Mouse(pa, WM_LBUTTONDOWN, a, 5, 5, MK_LBUTTON);
    Mouse(pa, WM_MOUSEMOVE, frm->images[1], 5, 5, MK_LBUTTON);
    Mouse(pa, WM_RBUTTONDOWN, frm->images[1], 5, 5, MK_LBUTTON | MK_RBUTTON);
    EXPECT_FALSE(a->Dragging());
    Mouse(pa, WM_LBUTTONUP, frm->images[1], 5, 5);
    Mouse(pa, WM_LBUTTONDOWN, a, 5, 5, MK_LBUTTON);
    ReleaseCapture();
    EXPECT_FALSE(a->Dragging());
    // And Esc.
    Mouse(pa, WM_LBUTTONDOWN, a, 5, 5, MK_LBUTTON);
    PostMessageA(frm->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    Application->ProcessMessages();
    EXPECT_FALSE(a->Dragging());
    Mouse(pa, WM_LBUTTONUP, frm->images[1], 5, 5);
    EXPECT_EQ(drops(), 0);
    // A disabled image is no target: the drop reaches its panel.
    frm->images[1]->SetEnabled(false);
    Mouse(pa, WM_LBUTTONDOWN, a, 5, 5, MK_LBUTTON);
    Mouse(pa, WM_LBUTTONUP, frm->images[1], 5, 5);
    EXPECT_EQ(frm->log.back(), "pnl1 drop img0 25,25");
    // Manual mode: a press is a press, and a drag starts only when asked,
    // after the pointer moved past the threshold.
    frm->log.clear();
    a->DragMode = dmManual;
    a->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        frm->log.push_back("down");
        SetCursorPos(a->ClientToScreen({5, 5}).x, a->ClientToScreen({5, 5}).y);
        a->BeginDrag(false, 5);
    };
    Mouse(pa, WM_LBUTTONDOWN, a, 5, 5, MK_LBUTTON);
    EXPECT_TRUE(a->Dragging());
    Mouse(pa, WM_MOUSEMOVE, a, 7, 7, MK_LBUTTON);
    EXPECT_THAT(frm->log, ::testing::ElementsAre("down"));
    Mouse(pa, WM_MOUSEMOVE, frm->panels[1], 5, 5, MK_LBUTTON);
    Mouse(pa, WM_LBUTTONUP, frm->panels[1], 5, 5);
    EXPECT_EQ(frm->log.back(), "pnl1 drop img0 5,5");
}

// An auto-repeat button as the spin edit builds it on TSpeedButton.
class RepeatButton : public TSpeedButton {
public:
    using TSpeedButton::TSpeedButton;
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        TSpeedButton::MouseDown(b, s, x, y);
        repeating = true;
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
        TSpeedButton::MouseUp(b, s, x, y);
        repeating = false;
    }
    void TimerExpired() {
        if (State() == bsDown && MouseCapture())
            Click();
    }
    void Paint(HDC dc) override {
        TSpeedButton::Paint(dc);
        RECT r = ClientRect();
        InflateRect(&r, -3, -3);
        if (State() == bsDown)
            OffsetRect(&r, 1, 1);
        Canvas()->DrawFocusRect(r);
    }
    bool repeating = false;
};

TEST_F(GraphicControls, SpeedButtonShowsPressedClicksOnReleaseAndRepeats) {
    auto* sb = frm->Make<RepeatButton>(100, 70, 20, 20);
    int clicks = 0;
    sb->OnClick = [&](TObject*) { ++clicks; };
    // 4 x 4 glyphs: red (normal) and blue (disabled) on olive.
    TBitmap* g = sb->Glyph();
    g->SetSize(8, 4);
    g->Canvas()->Brush()->SetColor(clOlive);
    g->Canvas()->FillRect({0, 0, 8, 4});
    g->Canvas()->Brush()->SetColor(clRed);
    g->Canvas()->FillRect({1, 1, 3, 3});
    g->Canvas()->Brush()->SetColor(clBlue);
    g->Canvas()->FillRect({5, 1, 7, 3});
    sb->SetNumGlyphs(2);
    Snapshot();
    // The glyph is centred: its 2 x 2 red middle at (109, 79); no olive.
    EXPECT_EQ(At(109, 79), RGB(255, 0, 0));
    EXPECT_EQ(At(110, 80), RGB(255, 0, 0));
    EXPECT_NE(At(108, 78), RGB(128, 128, 0));

    Mouse(WM_LBUTTONDOWN, 105, 75, MK_LBUTTON);
    EXPECT_EQ(sb->State(), bsDown);
    EXPECT_TRUE(sb->MouseCapture());
    EXPECT_TRUE(sb->repeating);
    Snapshot(); // pressed: moved by one pixel
    EXPECT_EQ(At(111, 81), RGB(255, 0, 0));
    EXPECT_NE(At(109, 79), RGB(255, 0, 0));
    sb->TimerExpired();
    sb->TimerExpired();
    EXPECT_EQ(clicks, 2);
    Mouse(WM_MOUSEMOVE, 150, 75, MK_LBUTTON); // off the button: shown up, no repeat
    EXPECT_EQ(sb->State(), bsUp);
    sb->TimerExpired();
    EXPECT_EQ(clicks, 2);
    Mouse(WM_MOUSEMOVE, 105, 75, MK_LBUTTON);
    EXPECT_EQ(sb->State(), bsDown);
    Mouse(WM_LBUTTONUP, 105, 75);
    EXPECT_EQ(clicks, 3); // and once more on release
    EXPECT_FALSE(sb->repeating);
    EXPECT_EQ(sb->State(), bsUp);
    Mouse(WM_LBUTTONDOWN, 105, 75, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 150, 75);
    EXPECT_EQ(clicks, 3); // released elsewhere
    // Both presses of a double click step.
    Mouse(WM_LBUTTONDOWN, 105, 75, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 105, 75);
    Mouse(WM_LBUTTONDBLCLK, 105, 75, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 105, 75);
    EXPECT_EQ(clicks, 5);
    clicks = 3;
    Mouse(WM_LBUTTONDOWN, 105, 75, MK_LBUTTON);
    ReleaseCapture();
    EXPECT_EQ(sb->State(), bsUp);
    sb->TimerExpired();
    EXPECT_EQ(clicks, 3);

    // A 16-colour glyph from a resource: the olive around the arrow is
    // transparent.
    auto* arrow = frm->Make<TSpeedButton>(100, 92, 15, 17);
    arrow->Glyph()->LoadFromResourceName(GetModuleHandleA(nullptr), "ARROWUP");
    EXPECT_EQ(arrow->Glyph()->BitCount(), 4);
    Snapshot();
    // The 9 x 6 glyph sits at (103, 97) (centred in 15 x 17, rounded down).
    EXPECT_EQ(At(107, 98), RGB(0, 0, 0));  // tip
    EXPECT_EQ(At(104, 101), RGB(0, 0, 0)); // base, left end
    EXPECT_EQ(At(110, 101), RGB(0, 0, 0));
    EXPECT_EQ(At(103, 101), GetSysColor(COLOR_BTNFACE)); // olive left out
    EXPECT_EQ(At(106, 98), GetSysColor(COLOR_BTNFACE));
    arrow->Free();

    // Disabled: the second glyph, and no press.
    sb->SetEnabled(false);
    Snapshot();
    EXPECT_EQ(At(109, 79), RGB(0, 0, 255));
    Mouse(WM_LBUTTONDOWN, 105, 75, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 105, 75);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(sb->State(), bsUp);
}

TEST_F(GraphicControls, PopupMenusAndHintsOnGraphicControls) {
    auto* pm = new TPopupMenu(frm);
    pm->Items()->Add(new TMenuItem(pm));
    std::vector<TComponent*> openers;
    pm->OnPopup = [&](TObject*) {
        openers.push_back(pm->PopupComponent);
        // Close the menu as soon as its loop runs.
        SetTimer(nullptr, 0, 1, EndMenuSoon);
    };
    frm->front->PopupMenu = pm;
    frm->back->PopupMenu = pm;
    for (POINT at : {POINT{40, 30}, POINT{10, 30}}) {
        POINT s = frm->ClientToScreen(at);
        SendMessageA(frm->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(frm->Handle()),
                     MAKELPARAM(s.x, s.y));
    }
    EXPECT_THAT(openers, ::testing::ElementsAre(frm->front, frm->back));
    frm->front->Hint = "Picture";
    Mouse(WM_MOUSEMOVE, 40, 30);
    EXPECT_EQ(Application->HintControl(), frm->front);
    frm->front->SetEnabled(false); // a disabled control still shows its hint
    Mouse(WM_MOUSEMOVE, 41, 30);
    EXPECT_EQ(Application->HintControl(), frm->front);
    Application->CancelHint();
}

TEST_F(GraphicControls, AnEllipticRegionShapesTheFormAndStays) {
    frm->SetBorderStyle(bsNone);
    HWND h = frm->Handle();
    RECT wr;
    GetWindowRect(h, &wr);
    int w = wr.right - wr.left, hh = wr.bottom - wr.top;
    SetWindowRgn(h, CreateEllipticRgn(0, 0, w, hh), TRUE);
    // The window's region (which decides where it takes clicks) holds the
    // centre and not the corner, also after the border style changed. (Asked
    // of the region, not of WindowFromPoint: other test programs share the
    // desktop and may have windows at that place.)
    auto inRegion = [h](int x, int y) {
        HRGN probe = CreateRectRgn(0, 0, 0, 0);
        const bool got = GetWindowRgn(h, probe) != ERROR;
        const bool in = got && PtInRegion(probe, x, y);
        DeleteObject(probe);
        return in;
    };
    EXPECT_TRUE(inRegion(w / 2, hh / 2));
    EXPECT_FALSE(inRegion(1, 1));
    frm->SetBorderStyle(bsSingle);
    frm->SetBorderStyle(bsNone);
    EXPECT_EQ(frm->Handle(), h);
    EXPECT_TRUE(inRegion(w / 2, hh / 2));
    EXPECT_FALSE(inRegion(1, 1));
}

TEST(Animate, OpensAClipSeeksAndPlaysFramesOnce) {
    Application->Initialize();
    TForm* f = nullptr;
    Application->CreateForm(f);
    ASSERT_NE(f, nullptr);
    auto* anm = new TAnimate(f);
    anm->SetParent(f);
    anm->SetBounds(6, 6, 200, 100);
    EXPECT_THROW(anm->Seek(1), Exception); // nothing open
    anm->SetFileName(testsupport::MediaPath("clip12.avi"));
    EXPECT_EQ(anm->FrameCount(), 12);
    EXPECT_EQ(anm->FrameWidth(), 64);
    EXPECT_EQ(anm->Width(), 64); // not centred: the window takes the clip's size
    anm->Seek(1);
    anm->Play(1, 10, 1);
    anm->Stop();
    anm->StopFrame = 10;
    anm->Play();
    anm->Stop();
    for (auto [from, to] : {std::pair{0, 10}, {1, 13}, {5, 4}})
        EXPECT_THROW(anm->Play(from, to, 1), Exception) << from << ".." << to;
    TempDir dir;
    testsupport::WriteFileBytes(dir / "bad.dat", "RIFF1234WAVEfmt ");
    EXPECT_THROW(anm->SetFileName(dir / "bad.dat"), Exception);
    EXPECT_EQ(anm->FrameCount(), 0);
    EXPECT_THROW(anm->Seek(1), Exception);
    EXPECT_THROW(anm->SetFileName(dir / "missing.avi"), Exception);
    FreeAndNil(f);
}

} // namespace
