// The simple font reader's font sheets (FreeType) and the drawn diacritic-mark sheets.
#include "FontSheets.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>

namespace ocr_sheets {

// The typefaces the sheet names stand for are not on a Debian system; each gets a free face of the
// same family: a heavy sans, a grotesque sans, a bold book serif, a geometric sans, a typewriter face,
// a Hebrew face with Latin letters, a text serif and a humanist sans.
const FontSheet kBasicEngSheets[8] = {
    {"BasicEng_Aharoni.bmp", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"BasicEng_Ariel.bmp", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
    {"BasicEng_BookAntiqua_B.bmp", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"},
    {"BasicEng_CenturyGothic.bmp", "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf"},
    {"BasicEng_CurierNew.bmp", "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"},
    {"BasicEng_David.bmp", "/usr/share/fonts/truetype/culmus/DavidCLM-Medium.otf"},
    {"BasicEng_Ravvi.bmp", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"},
    {"BasicEng_Tahoma.bmp", "/usr/share/fonts/truetype/freefont/FreeSans.ttf"},
};

namespace {

// The order here is the order of the cells: character k lands in cell k of the sheet.
constexpr const wchar_t* kSheetChars =
    L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+/*<>";
constexpr int kGap = 16;
constexpr int kDpi = 300;

// The loops reach a pixel past the radius because the casts truncate; the distance test alone
// decides what is inked, and a centre may lie between pixels. Parts outside the image are clipped.
void disc(const quindle::imaging::RowTable<BYTE>& rows, double cx, double cy, double r) {
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
        for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x)
            if (rows.inside(x, y) && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                rows[y][x] = 0;
}

// Both radii are inclusive. Pixels nearer than r0 are left as they are, so a dot may be drawn in
// the hole before or after the ring.
void ring(const quindle::imaging::RowTable<BYTE>& rows, double cx, double cy, double r0, double r1) {
    for (int y = static_cast<int>(cy - r1) - 1; y <= static_cast<int>(cy + r1) + 1; ++y)
        for (int x = static_cast<int>(cx - r1) - 1; x <= static_cast<int>(cx + r1) + 1; ++x) {
            const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (rows.inside(x, y) && d2 <= r1 * r1 && d2 >= r0 * r0)
                rows[y][x] = 0;
        }
}

// A thick stroke from (x0, y0) to (x1, y1).
void stroke(const quindle::imaging::RowTable<BYTE>& rows, double x0, double y0, double x1, double y1,
            double w) {
    // Two discs per pixel of length leave no gaps, and the added 1 keeps the division below valid
    // for a stroke of no length. The acute mark is 15.6 long, so it takes 32 steps and 33 discs.
    const int steps = static_cast<int>(std::hypot(x1 - x0, y1 - y0) * 2) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        disc(rows, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, w / 2);
    }
}

} // namespace

bool MakeFontSheet(const char* fontFile, int cellHeight, CImage& sheet) {
    CellFont font;
    if (!FitFontToCell(fontFile, kSheetChars, cellHeight, cellHeight, kDpi, kDpi, font))
        return false;
    const int n = static_cast<int>(std::wcslen(kSheetChars));
    const int pitch = cellHeight + kGap;
    // Each pitch carries the gap to the right of its cell, so the last one forms the right margin.
    // A cell height of 96 gives a pitch of 112 and a sheet of 16 + 68 * 112 = 7632 by 128 pixels.
    CImage img(kGap + n * pitch, cellHeight + 2 * kGap, 8);
    img.Set(255);
    if (!DrawGlyphCells(font, kDpi, kDpi, kSheetChars, kSheetChars, kGap, kGap, pitch, cellHeight, img))
        return false;
    img.SetDPI(kDpi, kDpi);
    // The caller's sheet changes only once all glyphs are drawn.
    sheet = std::move(img);
    return true;
}

void MakeTagsSheet(int count, CImage& sheet, bool pairs) {
    count = std::clamp(count, 0, 25);
    // A count of 0 still gives a white sheet 80 pixels wide. For 25 marks the width is 1040 and
    // the last centre is at 1000.
    CImage img(40 + 40 * std::max(count, 1), 80, 8);
    img.Set(255);
    const quindle::imaging::RowTable<BYTE> rows(img);
    for (int k = 0; k < count; ++k) {
        const double cx = 40 + 40 * k, cy = 40;
        // Without pairs the remainder stops at 5, so the two-dot case is never reached.
        switch (k % (pairs ? 7 : 6)) {
        case 0:
            stroke(rows, cx - 5, cy + 6, cx + 5, cy - 6, 4);
            break; // acute
        case 1:
            stroke(rows, cx - 5, cy - 6, cx + 5, cy + 6, 4);
            break; // grave
        case 2:    // caron
            stroke(rows, cx - 8, cy - 5, cx, cy + 4, 4);
            stroke(rows, cx, cy + 4, cx + 8, cy - 5, 4);
            break;
        case 3:
            ring(rows, cx, cy, 4, 8);
            break; // ring
        case 4:
            disc(rows, cx, cy, 4);
            break; // one dot
        case 5:    // nested: a dot inside a ring
            // The widest mark: it reaches 14 pixels from its centre, inside the 20 that belong to
            // it, so neighbours stay apart. The hole of radius 10 leaves white all round the dot
            // of 3.5.
            ring(rows, cx, cy, 10, 14);
            disc(rows, cx, cy, 3.5);
            break;
        default: // two dots
            // The dots ink up to cx - 3 and from cx + 3, which leaves five white columns between
            // them.
            disc(rows, cx - 7, cy, 4);
            disc(rows, cx + 7, cy, 4);
            break;
        }
    }
    sheet = std::move(img);
}

void MakeTagSheet(CImage& sheet, int rowCount) {
    rowCount = std::clamp(rowCount, 1, 10);
    // The height is the top of the row after the last. Three rows give 420 by 240 pixels, with the
    // last ink in row 219.
    CImage img(TagSheetColumn(1, 3) + 50, TagSheetRow(rowCount), 8);
    img.Set(255);
    const quindle::imaging::RowTable<BYTE> rows(img);
    // Both corners are inclusive, so y0 to y0 + 49 fills fifty rows.
    auto box = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (rows.inside(x, y))
                    rows[y][x] = 0;
    };
    for (int r = 0; r < rowCount; ++r) {
        const int y0 = TagSheetRow(r);
        for (int g = 0; g < 2; ++g) {
            // This bar spans the white rows between the dots, which end at y0 + 9 when level, and
            // the letter bodies, which start at y0 + 20.
            box(TagSheetColumn(g, 0) + 4, y0, TagSheetColumn(g, 0) + 15, y0 + 49);
            for (int c = 1; c < 4; ++c) {
                const int x0 = TagSheetColumn(g, c);
                box(x0, y0 + 20, x0 + 19, y0 + 49);
                if (c == 1) {
                    // Offset 9.5 is the middle of the body's columns 0 to 19.
                    disc(rows, x0 + 9.5, y0 + 6, 3);
                } else {
                    disc(rows, x0 + 4.5, y0 + 6, 3);
                    // The lowered dot covers y0 + 11 to y0 + 17, so two white rows still part it
                    // from the body below.
                    disc(rows, x0 + 14.5, y0 + (c == 2 ? 6 : 14), 3);
                }
            }
        }
    }
    sheet = std::move(img);
}

} // namespace ocr_sheets
