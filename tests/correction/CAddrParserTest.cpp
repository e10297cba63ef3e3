// The street-line repair: the suffix normalisation on its own, and the split of an over-wide glyph on a
// line drawn with DejaVu Sans, read again through a scripted engine.
#include "correction/CAddrParser.h"

#include "QuindleOcr.h"
#include "identify/IdentifySettings.h"
#include "support/RenderedLine.h"
#include "support/ScratchDir.h"
#include "support/ScriptedOcrEngine.h"

#include "ImageAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Records 10 columns apart for each character of text, each with its place as confidence so that
// moved records can be told apart.
std::vector<OCR_RES> boxesFor(const std::wstring& text) {
    std::vector<OCR_RES> g(512);
    for (size_t i = 0; i < text.size(); ++i)
        g[i] = OCR_RES{static_cast<uint16_t>(text[i]),   static_cast<float>(i) / 100.0f,
                       static_cast<int16_t>(10 * i),     5,
                       static_cast<int16_t>(10 * i + 8), 25};
    return g;
}

std::wstring str(const CString& s) {
    return s.GetString();
}

} // namespace

TEST(CAddrParserTest, StreetSuffixRows) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"123 MAIN RO", L"123 MAIN RD"},
        {L"123 MAIN RO APT 45", L"123 MAIN RO APT 45"}, // more than one letter or digit after it
        {L"123 MAIN ST X", L"123 MAIN ST"},
        {L"123 MAIN RD 7", L"123 MAIN RD"},
        {L"123 MAIN RO X", L"123 MAIN RD"},
        {L"123 MAIN OR", L"123 MAIN DR"},
        {L"123 MAIN DR APT 4", L"123 MAIN DR APT 4"},
        {L"123 MAIN ST", L"123 MAIN ST"},
        {L"123 MAIN AVE", L"123 MAIN AVE"}, // none of the suffixes
        {L"12 ROSE LN", L"12 ROSE LN"},     // " RO" not at the end
        {L"123 main ro", L"123 main ro"},   // exact case
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.in).ToUtf8());
        CString text(c.in);
        const std::wstring in(c.in);
        std::vector<OCR_RES> g = boxesFor(in);
        int count = static_cast<int>(in.size());
        CAddrParser().FixStreetSuffix(text, g.data(), count);
        EXPECT_EQ(str(text), c.out);
        ASSERT_EQ(count, text.GetLength());
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(g[i].code, text.GetAt(i)) << i;
            EXPECT_EQ(g[i].left, 10 * i) << "boxes stay where they were";
        }
    }
}

TEST(CAddrParserTest, SetGlyphCodesCopiesTheLastRecordForALongerText) {
    std::vector<OCR_RES> g = boxesFor(L"AB");
    int count = 2;
    CString text(L"ABCD");
    CAddrParser().SetGlyphCodes(text, g.data(), count);
    ASSERT_EQ(count, 4);
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(g[i].left, g[1].left);
        EXPECT_EQ(g[i].bottom, g[1].bottom);
        EXPECT_FLOAT_EQ(g[i].confidence, g[1].confidence);
    }
    EXPECT_EQ(g[2].code, 'C');
    EXPECT_EQ(g[3].code, 'D');
}

namespace {

// The results folder in a scratch folder and a scripted Tesseract answering the re-reads; both put back.
struct ReReadScope {
    ScratchDir dir;
    ScriptedOcrEngine engine{6};
    CString savedFolder = g_resultsFolder;
    ReReadScope() {
        g_resultsFolder = dir.path("");
        fnQuindle_InitOcr(6, CString(L"/ocr"));
        fnQuindle_SelectOcrLanguage(0);
    }
    ~ReReadScope() {
        fnQuindle_CloseOcr();
        g_resultsFolder = savedFolder;
    }
};

// "12 OAK RD" drawn two-level with a bar of 3 rows joining R and D across their gap, the two read as
// one wide 'R' (the box of both).
struct WideRField {
    RenderedLine line;
    CString text;
    std::vector<OCR_RES> glyphs = std::vector<OCR_RES>(512);
    int count = 0;
    OCR_RES r, d; // the true boxes of R and D
    bool make() {
        if (!RenderLine(L"12 OAK RD", 40, line, 30))
            return false;
        rendered_line::twoLevel(line.image);
        r = line.glyphs[7];
        d = line.glyphs[8];
        const int mid = (r.top + r.bottom) / 2;
        const quindle::imaging::RowTable<BYTE> rows(line.image);
        for (int y = mid; y < mid + 3; ++y)
            for (int x = r.right + 1; x < d.left; ++x)
                rows[y][x] = 0;
        for (int i = 0; i < 8; ++i)
            glyphs[static_cast<size_t>(i)] = line.glyphs[static_cast<size_t>(i)];
        glyphs[7].right = d.right;
        count = 8;
        text = L"12 OAK R";
        return true;
    }
};

bool columnWhite(const CImage& img, int x) {
    const quindle::imaging::RowTable<const BYTE> rows(img);
    for (int y = 0; y <= rows.height() - 2; ++y)
        if (rows[y][x] != 255)
            return false;
    return true;
}

} // namespace

TEST(CAddrParserTest, WideGlyphIsCutAndSplitByTheReReading) {
    WideRField f;
    if (!f.make())
        GTEST_SKIP() << "no DejaVu Sans";
    ReReadScope scope;
    const CString file = scope.dir.path("Address.bmp");
    // The re-read finds R and D apart where the wide R was.
    std::vector<OCR_RES> fresh(f.line.glyphs.begin(), f.line.glyphs.end());
    for (OCR_RES& g : fresh)
        g.confidence = 0.75f;
    scope.engine.AnswerFile(file, ScriptedReading::Of(fresh));
    const CImage before = f.line.image;
    CAddrParser().Parse(f.line.image, "Address", L"0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ", f.text,
                        f.glyphs.data(), f.count, 0x20000);

    EXPECT_EQ(str(f.text), L"12 OAK RD");
    ASSERT_EQ(f.count, 9);
    EXPECT_EQ(f.glyphs[7].code, 'R');
    EXPECT_EQ(f.glyphs[7].right, f.r.right);
    EXPECT_EQ(f.glyphs[8].code, 'D');
    EXPECT_EQ(f.glyphs[8].left, f.d.left);
    EXPECT_FLOAT_EQ(f.glyphs[8].confidence, 0.75f) << "the new records are those of the re-reading";
    EXPECT_FLOAT_EQ(f.glyphs[6].confidence, 0.9f) << "the glyphs before it stay";
    // One re-read of the field file, which was written: the split leaves no glyph wide enough for another.
    ASSERT_EQ(scope.engine.Reads().size(), 1u);
    EXPECT_EQ(scope.engine.Reads()[0].file, file);
    EXPECT_TRUE(scope.dir.exists("Address.bmp"));
    // The cut: the bar (the thinnest ink of the middle half of the box) whitened over two columns at the
    // gap, every other pixel as it was.
    int changed = 0, firstChanged = -1;
    {
        const quindle::imaging::RowTable<const BYTE> a(before), b(f.line.image);
        for (int x = 0; x < before.GetWidth(); ++x) {
            bool col = false;
            for (int y = 0; y < a.height(); ++y)
                col = col || a[y][x] != b[y][x];
            if (col && firstChanged < 0)
                firstChanged = x;
            changed += col;
        }
    }
    EXPECT_GE(changed, 1);
    EXPECT_LE(changed, 2);
    EXPECT_GE(firstChanged, f.r.right - 1);
    EXPECT_LE(firstChanged + changed - 1, f.d.left);
    EXPECT_TRUE(columnWhite(f.line.image, firstChanged + changed - 1));
}

TEST(CAddrParserTest, WideGlyphReadAsAnotherCodeIsReplaced) {
    WideRField f;
    if (!f.make())
        GTEST_SKIP() << "no DejaVu Sans";
    ReReadScope scope;
    // The re-read sees one wide glyph there, a 'B'.
    std::vector<OCR_RES> fresh(f.glyphs.begin(), f.glyphs.begin() + 8);
    fresh[7].code = 'B';
    fresh[7].confidence = 0.5f;
    fresh.push_back(fresh[7]);
    fresh[8].code = '.';
    fresh[8].left = fresh[8].right = static_cast<int16_t>(f.d.right + 5); // outside the box
    scope.engine.AnswerFile(scope.dir.path("Address.bmp"), ScriptedReading::Of(fresh));
    CAddrParser().SplitWideGlyph(f.line.image, "Address", L"", f.text, f.glyphs.data(), f.count);
    EXPECT_EQ(str(f.text), L"12 OAK B");
    EXPECT_EQ(f.count, 8);
    EXPECT_FLOAT_EQ(f.glyphs[7].confidence, 0.5f);
    // The second round finds the same code in the box and ends.
    EXPECT_EQ(scope.engine.Reads().size(), 2u);
}

TEST(CAddrParserTest, NothingIsSplitWithoutReReadingOrForAWOrAnM) {
    WideRField f;
    if (!f.make())
        GTEST_SKIP() << "no DejaVu Sans";
    ReReadScope scope;
    const CImage before = f.line.image;
    const auto unchangedImage = [&](const CImage& img) {
        const quindle::imaging::RowTable<const BYTE> a(before), b(img);
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < before.GetWidth(); ++x)
                if (a[y][x] != b[y][x])
                    return false;
        return true;
    };
    {
        SCOPED_TRACE("mask without 0x20000");
        WideRField g = f;
        g.text = L"12 OAK RO";
        g.glyphs[8] = f.d;
        g.count = 9;
        CAddrParser().Parse(g.line.image, "Address", L"", g.text, g.glyphs.data(), g.count, 0x400 | 0x80000);
        EXPECT_EQ(str(g.text), L"12 OAK RD") << "the suffix is still repaired";
        EXPECT_TRUE(scope.engine.Reads().empty());
        EXPECT_FALSE(scope.dir.exists("Address.bmp"));
        EXPECT_TRUE(unchangedImage(g.line.image));
    }
    for (wchar_t wide : {L'W', L'M'}) {
        SCOPED_TRACE(testing::Message() << static_cast<char>(wide));
        WideRField g = f;
        // Twice the average width and more: never taken.
        g.glyphs[7].right = static_cast<int16_t>(g.line.image.GetWidth() - 1);
        double sum = 0;
        for (int i : {0, 1, 3, 4, 5, 7})
            sum += g.glyphs[static_cast<size_t>(i)].right - g.glyphs[static_cast<size_t>(i)].left;
        ASSERT_GE(g.glyphs[7].right - g.glyphs[7].left, 2 * sum / 6);
        g.glyphs[7].code = static_cast<uint16_t>(wide);
        g.text.SetAt(7, wide);
        CAddrParser().Parse(g.line.image, "Address", L"", g.text, g.glyphs.data(), g.count, 0x20000);
        EXPECT_EQ(g.count, 8);
        EXPECT_EQ(g.text.GetAt(7), wide);
        EXPECT_TRUE(scope.engine.Reads().empty());
        EXPECT_TRUE(unchangedImage(g.line.image));
    }
}

TEST(CAddrParserTest, SplitStopsWhenNothingFitsOrTheReadFails) {
    WideRField f;
    if (!f.make())
        GTEST_SKIP() << "no DejaVu Sans";
    ReReadScope scope;
    {
        SCOPED_TRACE("a failed read");
        WideRField g = f;
        scope.engine.AnswerFile(scope.dir.path("Address.bmp"), ScriptedReading::Code(-3));
        CAddrParser().SplitWideGlyph(g.line.image, "Address", L"", g.text, g.glyphs.data(), g.count);
        EXPECT_EQ(str(g.text), L"12 OAK R");
        EXPECT_EQ(g.count, 8);
    }
    {
        SCOPED_TRACE("a text of another length than the count");
        WideRField g = f;
        g.text = L"12 OAK";
        const size_t reads = scope.engine.Reads().size();
        CAddrParser().SplitWideGlyph(g.line.image, "Address", L"", g.text, g.glyphs.data(), g.count);
        EXPECT_EQ(scope.engine.Reads().size(), reads);
    }
    {
        SCOPED_TRACE("an image that is not 8-bit");
        WideRField g = f;
        CImage colour(g.line.image.GetWidth(), g.line.image.GetHeight(), 24);
        colour.Set(255);
        const size_t reads = scope.engine.Reads().size();
        CAddrParser().SplitWideGlyph(colour, "Address", L"", g.text, g.glyphs.data(), g.count);
        EXPECT_EQ(scope.engine.Reads().size(), reads);
        EXPECT_EQ(g.count, 8);
    }
}
