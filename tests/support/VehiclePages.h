// Rendered vehicle-document pages for the template search: 24-bit, 1200 x 850 at 300 DPI (the UK SORN and
// de-registration forms portrait, 850 x 1200), white paper,
// each field's text drawn with FreeType (DejaVu Sans; a Culmus face for Hebrew) and stretched to fill its
// field box less 2 pixels on every side, a ruled box 8 pixels outside every field (on the Israeli page
// the row lines of a table instead) and, on the German page, the registration number in fixed-pitch
// boxes. The field boxes are those of data/templates/dvla.txt. Shared by the tests and the
// benchmarks.
#pragma once

#include "CImage.h"
#include "tools/render/TextRender.h"

#include <algorithm>
#include <vector>

namespace vehicle_pages {

constexpr int kPageWidth = 1200;
constexpr int kPageHeight = 850;
// The portrait UK forms.
constexpr int kFormWidth = 850;
constexpr int kFormHeight = 1200;

struct PageField {
    const wchar_t* name;
    const wchar_t* text;
    int left, top, right, bottom; // inclusive
    const char* font = kDejaVuSansFont;
};

inline const std::vector<PageField>& ukV5Fields() {
    static const std::vector<PageField> f = {
        {L"RegNo", L"AB51 ABC", 100, 80, 400, 130},
        {L"VIN", L"WF0AXXGCDA1234567", 600, 80, 1100, 120},
        {L"Make", L"FORD FOCUS", 100, 180, 450, 220},
        {L"Colour", L"SILVER", 600, 180, 800, 220},
        {L"Address1", L"10 HIGH STREET", 100, 300, 560, 340},
        {L"Address2", L"SOUTH KENSINGTON", 100, 360, 600, 400},
        {L"Address3", L"GREATER LONDON", 100, 420, 560, 460},
        {L"FrontTiers1", L"205/55 R16", 700, 300, 1000, 340},
    };
    return f;
}

inline const std::vector<PageField>& germanV5Fields() {
    static const std::vector<PageField> f = {
        {L"RegNo", L"M-AB 1234", 100, 100, 397, 140},
        {L"EnginePower", L"K100", 700, 100, 820, 140},
        {L"CarHolder", L"Mueller Hans", 100, 200, 520, 240},
        {L"FrontTiers1", L"205/55 R16", 700, 200, 1000, 240},
        {L"Address1", L"Hauptstrasse 7", 100, 260, 560, 300},
        {L"Address2", L"80331 Muenchen", 100, 320, 560, 360},
        {L"Make", L"VOLKSWAGEN", 700, 320, 1000, 360},
    };
    return f;
}

// The Israeli vehicle licence: the number in Latin digits, the owner's name in Hebrew. Hebrew texts are
// given in visual order (as they stand on the page, left to right): the owner "ישראל כהן" is drawn
// "ןהכ לארשי", in a box of about the name's own proportions.
inline const std::vector<PageField>& israeliVEFields() {
    static const std::vector<PageField> f = {
        {L"RegNo", L"12-345-67", 800, 100, 1000, 140},
        {L"Owner", L"\x05DF\x05D4\x05DB \x05DC\x05D0\x05E8\x05E9\x05D9", 850, 200, 1000, 240, kHebrewFont},
    };
    return f;
}

inline const std::vector<PageField>& usaGeorgiaFields() {
    static const std::vector<PageField> f = {
        {L"VIN", L"1HGCM82633A004352", 100, 100, 600, 140},
        {L"Owner", L"JOHN A SMITH", 100, 200, 560, 240},
    };
    return f;
}

inline const std::vector<PageField>& ukSornFields() {
    static const std::vector<PageField> f = {
        {L"RegNo", L"CD62 XYZ", 150, 100, 450, 150},
        {L"Address1", L"22 PARK ROAD", 150, 250, 610, 290},
        {L"Address2", L"LEEDS LS1 4AB", 150, 310, 650, 350},
        {L"Make", L"VAUXHALL ASTRA", 150, 430, 550, 470},
    };
    return f;
}

inline const std::vector<PageField>& ukDeRegFields() {
    static const std::vector<PageField> f = {
        {L"RegNo", L"EF57 KLM", 120, 120, 420, 170},
        {L"Address1", L"5 MILL LANE", 120, 260, 580, 300},
        {L"Address2", L"BRISTOL BS1 2CD", 120, 320, 620, 360},
        {L"VIN", L"SAJAA01B2CD345678", 120, 460, 620, 500},
    };
    return f;
}

// Darkens page (24 bits) with the 8-bit ink image at (x, y).
inline void darkenWith(CImage& page, const CImage& ink, int x, int y) {
    for (int r = 0; r < ink.GetHeight(); ++r) {
        const BYTE* src = ink.GetPtrXY(0, r);
        BYTE* dst = page.GetPtrXY(0, y + r);
        if (!dst)
            continue;
        for (int c = 0; c < ink.GetWidth(); ++c) {
            const int px = x + c;
            if (px < 0 || px >= page.GetWidth())
                continue;
            for (int k = 0; k < 3; ++k)
                dst[3 * px + k] = std::min(dst[3 * px + k], src[c]);
        }
    }
}

inline void fillRect(CImage& page, int l, int t, int r, int b, BYTE grey) {
    for (int y = std::max(t, 0); y <= std::min(b, page.GetHeight() - 1); ++y) {
        BYTE* row = page.GetPtrXY(0, y);
        for (int x = std::max(l, 0); x <= std::min(r, page.GetWidth() - 1); ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey;
    }
}

// A ruled box of 2-pixel lines.
inline void ruledBox(CImage& page, int l, int t, int r, int b) {
    fillRect(page, l, t, r, t + 1, 0);
    fillRect(page, l, b - 1, r, b, 0);
    fillRect(page, l, t, l + 1, b, 0);
    fillRect(page, r - 1, t, r, b, 0);
}

// The ink box of an 8-bit image (grey below 128); false when it holds no ink.
inline bool inkBox(const CImage& img, RECT& box) {
    box = RECT{img.GetWidth(), img.GetHeight(), -1, -1};
    for (int y = 0; y < img.GetHeight(); ++y) {
        const BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < img.GetWidth(); ++x)
            if (row[x] < 128) {
                box.left = std::min<LONG>(box.left, x);
                box.right = std::max<LONG>(box.right, x);
                box.top = std::min<LONG>(box.top, y);
                box.bottom = std::max<LONG>(box.bottom, y);
            }
    }
    return box.right >= 0;
}

// Draws the text so that its ink fills the box l..r, t..b (inclusive).
inline bool drawFitted(CImage& page, const wchar_t* text, int l, int t, int r, int b,
                       const char* font = kDejaVuSansFont) {
    CImage line;
    if (!RenderText(text, font, 48, line, 4))
        return false;
    RECT box;
    if (!inkBox(line, box) || !line.Crop(box, 255))
        return false;
    if (!line.Scale(r - l + 1, b - t + 1))
        return false;
    darkenWith(page, line, l, t);
    return true;
}

// Two 2-pixel rules 3 pixels above and below a field, running 30 pixels past it on either side: the row
// lines of a ruled table.
inline void rowRules(CImage& page, int l, int t, int r, int b) {
    fillRect(page, l - 30, t - 4, r + 30, t - 3, 0);
    fillRect(page, l - 30, b + 3, r + 30, b + 4, 0);
}

// rowLines: each field between the row lines of a table in place of a ruled box.
inline bool drawPage(const std::vector<PageField>& fields, bool pitchBoxes, CImage& page,
                     bool rowLines = false, int width = kPageWidth, int height = kPageHeight) {
    for (const PageField& f : fields)
        if (!FontAvailable(f.font))
            return false;
    page = CImage(width, height, 24);
    page.Set(255);
    page.SetDPI(300, 300);
    for (const PageField& f : fields) {
        if (!drawFitted(page, f.text, f.left + 2, f.top + 2, f.right - 2, f.bottom - 2, f.font))
            return false;
        if (rowLines)
            rowRules(page, f.left, f.top, f.right, f.bottom);
        else
            ruledBox(page, f.left - 8, f.top - 8, f.right + 8, f.bottom + 8);
    }
    if (pitchBoxes) {
        // The registration number's boxes: one cell of 33 pixels per character.
        const PageField& reg = fields[0];
        for (int x = reg.left - 8 + 33; x < reg.right + 8; x += 33)
            fillRect(page, x, reg.top - 8, x, reg.top - 2, 0);
    }
    return true;
}

inline bool ukV5Page(CImage& page) {
    return drawPage(ukV5Fields(), false, page);
}

inline bool germanV5Page(CImage& page) {
    return drawPage(germanV5Fields(), true, page);
}

// The Israeli page stands its fields between the row lines of a table, close enough to lie inside the
// cut of each field, where the glyph cutting's ruling-line removal takes them off.
inline bool israeliVEPage(CImage& page) {
    return drawPage(israeliVEFields(), false, page, true);
}

inline bool usaGeorgiaPage(CImage& page) {
    return drawPage(usaGeorgiaFields(), false, page);
}

inline bool ukSornPage(CImage& page) {
    return drawPage(ukSornFields(), false, page, false, kFormWidth, kFormHeight);
}

inline bool ukDeRegPage(CImage& page) {
    return drawPage(ukDeRegFields(), false, page, false, kFormWidth, kFormHeight);
}

// A sheet for slope readings: 2400 x 1700 at 300 DPI, ten text lines each filling 2160 x 61 pixels. The
// mean chain slope of such long lines follows a turn of the sheet to about 0.015 degree, where the short
// fields of the document pages read level or wobble by 0.15 degree.
inline bool longLinesSheet(CImage& page) {
    if (!FontAvailable(kDejaVuSansFont))
        return false;
    page = CImage(2 * kPageWidth, 2 * kPageHeight, 24);
    page.Set(255);
    page.SetDPI(300, 300);
    for (int k = 0; k < 10; ++k)
        if (!drawFitted(page, L"REGISTERED KEEPER DETAILS AND VEHICLE RECORD 2010", 120, 160 + 150 * k, 2280,
                        220 + 150 * k))
            return false;
    return true;
}

} // namespace vehicle_pages
