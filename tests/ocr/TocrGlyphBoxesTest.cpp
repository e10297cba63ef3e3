// The character records of TOCR reads, recognised by libtesseract behind the engine stand-in: one record
// per character of the text, in the text's order, each boxed on its own glyph's ink in the field image's
// frame (the letter fixers test the pixels inside and above those boxes). Drawn German labels are read
// with the allowed characters of a card's label field, which hold no umlauts: the base letter's box
// leaves the dots above it out. Read in this process (engine type 2) and through the OCR server (type 1).
#include "EngineFixtures.h"
#include "OcrServerFixtures.h"

#include "ocr/OcrDriver.h"
#include "ocr/OcrServerClient.h"
#include "ocr/OcrServerMessages.h"

#include "CImage.h"
#include "QuindleOcr.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ocrtest;

namespace {

constexpr const wchar_t* kLabelChars =
    L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,()-/";

struct InkBox {
    int left, top, right, bottom;
};

// The glyphs of a drawn line as a plain reference: runs of inked columns (grey below 128), each boxed by
// its run's columns and the rows of its ink; body: the rows of the largest block of inked rows only
// (a letter's dots standing apart above it left out).
struct Glyph {
    InkBox all, body;
};

std::vector<Glyph> glyphsOf(const CImage& image) {
    std::vector<Glyph> glyphs;
    const int w = image.GetWidth(), h = image.GetHeight();
    auto inked = [&](int x, int y) { return image.GetPtrXY(0, y)[x] < 128; };
    int x = 0;
    while (x < w) {
        bool any = false;
        for (int y = 0; y < h && !any; ++y)
            any = inked(x, y);
        if (!any) {
            ++x;
            continue;
        }
        const int left = x;
        for (;; ++x) {
            bool more = false;
            for (int y = 0; x < w && y < h && !more; ++y)
                more = inked(x, y);
            if (!more)
                break;
        }
        const int right = x - 1;
        std::vector<int> rows(static_cast<size_t>(h), 0);
        for (int y = 0; y < h; ++y)
            for (int c = left; c <= right; ++c)
                rows[static_cast<size_t>(y)] += inked(c, y);
        Glyph g{{left, -1, right, -1}, {left, -1, right, -1}};
        int bestInk = -1;
        for (int y = 0; y < h;) {
            if (!rows[static_cast<size_t>(y)]) {
                ++y;
                continue;
            }
            const int top = y;
            int ink = 0;
            for (; y < h && rows[static_cast<size_t>(y)]; ++y)
                ink += rows[static_cast<size_t>(y)];
            if (g.all.top < 0)
                g.all.top = top;
            g.all.bottom = y - 1;
            if (ink > bestInk) {
                bestInk = ink;
                g.body.top = top;
                g.body.bottom = y - 1;
            }
        }
        glyphs.push_back(g);
    }
    return glyphs;
}

} // namespace

TEST(TocrGlyphBoxesTest, RecordsFollowTheTextOneACharacterEachBoxedOnItsGlyphsInk) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    struct Case {
        const wchar_t* drawn;
        int pixelSize;
        const wchar_t* read;   // what the label field's characters let the engine read
        const wchar_t* marked; // 'x' under each base letter whose dots stand apart above it
    } cases[] = {
        {L"Gültig bis", 32, L"Gultig bis", L" x        "},
        {L"Staatsangehörigkeit", 32, L"Staatsangehorigkeit", L"           x       "},
        {L"Gültig bis", 22, L"Gultig bis", L" x        "},
        {L"Staatsangehörigkeit", 26, L"Staatsangehorigkeit", L"           x       "},
    };
    const int engines[] = {kOcrTocr, kOcrTocrServer};
    ASSERT_TRUE(g_ocrClient64.HoldsClientMutex());
    TempFolder dir;
    for (const int engine : engines) {
        SCOPED_TRACE(engine == kOcrTocr ? "in process" : "through the server");
        ASSERT_TRUE(fnQuindle_InitOcr(engine, Wide(EnginesDir())));
        fnQuindle_SelectOcrLanguage(0);
        int k = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.pixelSize << " px " << WideToUtf8(c.drawn));
            const CImage field = DrawnField(c.drawn, c.pixelSize);
            const std::string name = "Field" + std::to_string(k++) + ".bmp";
            ASSERT_TRUE(field.ExportFile(dir.wideFile(name)));
            const std::vector<Glyph> glyphs = glyphsOf(field);
            const std::wstring read = c.read;
            // The drawing's glyphs stand apart, one run of columns each.
            ASSERT_EQ(glyphs.size(),
                      read.size() - static_cast<size_t>(std::count(read.begin(), read.end(), L' ')));

            CString text;
            OCR_RES records[64] = {};
            CImage unused;
            const int n = fnQuindle_Analyse_File(dir.wideFile(name), kLabelChars, text, records, unused,
                                                 false, 64, false, nullptr);
            ASSERT_EQ(std::wstring(text.GetString()), read);
            ASSERT_EQ(n, static_cast<int>(read.size()));
            size_t g = 0;
            for (int i = 0; i < n; ++i) {
                SCOPED_TRACE(testing::Message() << "record " << i);
                const OCR_RES& r = records[i];
                EXPECT_EQ(r.code, read[static_cast<size_t>(i)]);
                if (read[static_cast<size_t>(i)] == L' ') {
                    // The space lies between the glyphs beside it.
                    ASSERT_GT(i, 0);
                    EXPECT_GT(r.left, records[i - 1].right);
                    EXPECT_LT(r.right, records[i + 1].left);
                    continue;
                }
                ASSERT_LT(g, glyphs.size());
                const InkBox ink = c.marked[i] == L'x' ? glyphs[g].body : glyphs[g].all;
                ++g;
                EXPECT_NEAR(r.left, ink.left, 1);
                EXPECT_NEAR(r.right, ink.right, 1);
                EXPECT_NEAR(r.top, ink.top, 1);
                EXPECT_NEAR(r.bottom, ink.bottom, 1);
                if (c.marked[i] == L'x')
                    EXPECT_LT(glyphs[g - 1].all.top, r.top - 2) << "the dots above are left out";
            }
        }
        fnQuindle_CloseOcr();
    }
    const uint8_t leaving[4] = {quindle::ocrserver::kClientLeaving, 0, 0, 0};
    EXPECT_EQ(g_ocrClient64.Send(leaving, 4), 1);
}

// Letters that touch (the ink smeared two or three columns to the right, as a blurred scan gives it) share a
// run of inked columns: the run is cut between them, each box near its own letter's columns and on its rows.
TEST(TocrGlyphBoxesTest, TouchingLettersAreCutApartNearTheirOwnInk) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    struct Case {
        const wchar_t* drawn;
        int pixelSize;
        int smear; // columns the ink is smeared to the right
    } cases[] = {{L"Nationality", 32, 2}, {L"Gultig bis", 30, 3}, {L"Staatsangehorigkeit", 32, 2}};
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocr, Wide(EnginesDir())));
    fnQuindle_SelectOcrLanguage(0);
    TempFolder dir;
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.drawn));
        const CImage drawn = DrawnField(c.drawn, c.pixelSize);
        const std::vector<Glyph> glyphs = glyphsOf(drawn);
        CImage smeared = drawn;
        for (int y = 0; y < smeared.GetHeight(); ++y) {
            const BYTE* from = drawn.GetPtrXY(0, y);
            BYTE* to = smeared.GetPtrXY(0, y);
            for (int x = 0; x < smeared.GetWidth(); ++x)
                for (int d = 1; d <= c.smear && x - d >= 0; ++d)
                    to[x] = std::min(to[x], from[x - d]);
        }
        ASSERT_LT(glyphsOf(smeared).size(), glyphs.size()) << "no letters touch";
        const std::string name = "Smeared" + std::to_string(k++) + ".bmp";
        ASSERT_TRUE(smeared.ExportFile(dir.wideFile(name)));
        CString text;
        OCR_RES records[64] = {};
        CImage unused;
        const int n = fnQuindle_Analyse_File(dir.wideFile(name), kLabelChars, text, records, unused, false,
                                             64, false, nullptr);
        ASSERT_EQ(std::wstring(text.GetString()), std::wstring(c.drawn));
        ASSERT_EQ(n, text.GetLength());
        size_t g = 0;
        for (int i = 0; i < n; ++i) {
            if (c.drawn[i] == L' ')
                continue;
            SCOPED_TRACE(testing::Message() << "record " << i);
            ASSERT_LT(g, glyphs.size());
            const Glyph& own = glyphs[g++];
            const OCR_RES& r = records[i];
            // Where two letters meet the thinnest column can stand a few columns off the drawn edge (a
            // crossbar's end against a diagonal): a letter away is what this must never be.
            EXPECT_NEAR(r.left, own.all.left, 4);
            EXPECT_NEAR(r.right, own.all.right + c.smear, 4);
            EXPECT_NEAR(r.top, own.all.top, 1);
            EXPECT_NEAR(r.bottom, own.all.bottom, 1);
        }
    }
    fnQuindle_CloseOcr();
}
