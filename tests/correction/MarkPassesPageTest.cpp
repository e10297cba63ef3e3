// The national letters of a printed page end to end: the tag search over the page, Tesseract's glyph
// boxes (its own national letters folded to the base letters), then the German, Spanish and Portuguese
// passes over the lines of those languages, against the page's transcript. With the English model the
// letters that come back are those whose mark stands apart from its letter and whose base letter the
// engine reads; the test asserts those and what the search finds for the others.
#include "QuindleDiacritics.h"
#include "QuindleFilters.h"

#include "CContours.h"
#include "CImage.h"
#include "DocumentGlobals.h"
#include "OCR_CdetectTags.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kStateGermany = 15, kStateSpain = 42, kStatePortugal = 36;

std::string sharedFile(const char* relative) {
    return std::string(QUINDLE_SHARED_DATA_DIR) + "/" + relative;
}

std::wstring fromUtf8(const std::string& s) {
    std::wstring out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned v = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < len && i + k < s.size(); ++k)
            v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(static_cast<wchar_t>(v));
        i += static_cast<size_t>(len);
    }
    return out;
}

// The base letter of a national letter of the page's languages (others are kept).
wchar_t baseLetter(wchar_t c) {
    static const std::wstring from = L"äöüÄÖÜáéíóúÁÉÍÓÚàèìòùâêîôûãõñçÃÕÑÇ";
    static const std::wstring to = L"aouAOUaeiouAEIOUaeiouaeiouaonCAONC";
    const size_t k = from.find(c);
    return k == std::wstring::npos ? c : to[k];
}

// One text line as Tesseract read it: a character per glyph, spaces between words as glyphs of their own.
struct Line {
    std::wstring text;
    std::vector<OCR_RES> glyphs;
};

std::vector<Line> readLines(const CImage& page) {
    const int w = page.GetWidth(), h = page.GetHeight();
    std::vector<unsigned char> rows(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::copy_n(page.GetPtrXY(0, y), w, rows.begin() + static_cast<std::ptrdiff_t>(y) * w);
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng") != 0)
        return {};
    api.SetImage(rows.data(), w, h, 1, w);
    if (api.Recognize(nullptr) != 0)
        return {};
    std::vector<Line> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return lines;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
            lines.emplace_back();
        else if (it->IsAtBeginningOf(tesseract::RIL_WORD) && !lines.empty()) {
            // The space spans the gap from the previous glyph to this word.
            const OCR_RES& last = lines.back().glyphs.back();
            int l, t, r, b;
            it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b);
            lines.back().text.push_back(L' ');
            lines.back().glyphs.push_back(OCR_RES{L' ', 1.0f, static_cast<int16_t>(last.right + 1), last.top,
                                                  static_cast<int16_t>(l - 1), last.bottom});
        }
        std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!utf8 || lines.empty())
            continue;
        const std::wstring s = fromUtf8(utf8.get());
        if (s.empty())
            continue;
        int l, t, r, b;
        it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b);
        const wchar_t c = baseLetter(s[0]);
        lines.back().text.push_back(c);
        lines.back().glyphs.push_back(OCR_RES{
            static_cast<uint16_t>(c), it->Confidence(tesseract::RIL_SYMBOL) / 100, static_cast<int16_t>(l),
            static_cast<int16_t>(t), static_cast<int16_t>(r - 1), static_cast<int16_t>(b - 1)});
    } while (it->Next(tesseract::RIL_SYMBOL));
    return lines;
}

// The tag search of the page under the rules of a state, into the tag store.
void searchTags(const CImage& page, int state) {
    g_docGroup = 3, g_docState = state, g_passportState = -1;
    g_detectTags.ClearTags();
    CImage img(page), grad, edges;
    mainContours.ReInitializMem(4000, 1024);
    fnQuindle_LocateCharsViaGradOptimized(img, grad, edges, nullptr, false, false);
}

// Keeps the document globals and the tag store of the other tests.
class DocumentScope {
public:
    DocumentScope() : m_group(g_docGroup), m_state(g_docState), m_passport(g_passportState) {}
    ~DocumentScope() {
        g_docGroup = m_group, g_docState = m_state, g_passportState = m_passport;
        g_detectTags.ClearTags();
    }

private:
    int m_group, m_state, m_passport;
};

} // namespace

TEST(MarkPassesPageTest, NationalLettersOfThePageComeBack) {
    const std::string image = sharedFile("pages/eurotext.tif"), truth = sharedFile("pages/eurotext.txt");
    if (!std::filesystem::exists(image) || !std::filesystem::exists(truth))
        GTEST_SKIP() << "no eurotext page in the shared data";
    CImage page;
    ASSERT_TRUE(page.ImportFile(std::wstring(image.begin(), image.end()).c_str()));
    ASSERT_TRUE(page.ColorToGray());
    std::vector<std::wstring> expected;
    {
        std::ifstream in(truth);
        for (std::string s; std::getline(in, s);)
            expected.push_back(fromUtf8(s));
    }
    DocumentScope scope;
    std::vector<Line> lines = readLines(page);
    if (lines.empty())
        GTEST_SKIP() << "Tesseract or its English model is missing";
    ASSERT_EQ(lines.size(), expected.size());

    // The glyph boxes are page coordinates: a field origin at the border cancels the field image's border.
    RECT fieldRect{14, 14, page.GetWidth(), page.GetHeight()};
    AOI_OperationMasks mask = kAoiOpMarksAbove | kAoiOpMarksBelow;
    auto run = [&](size_t index, int state, auto pass) {
        searchTags(page, state);
        Line& line = lines[index];
        CString text(line.text.c_str());
        pass(text, line.glyphs.data(), static_cast<int>(line.glyphs.size()));
        return std::wstring(text.GetString());
    };
    auto portuguese = [&](CString& t, OCR_RES* g, int n) {
        fnQuindle_AddPortugalTags_2_Results(-1, fieldRect, t, g, n, mask, nullptr, 1.0f);
    };

    // "rápida": the acute stands apart from its a, the search classifies it as an acute and the
    // Portuguese pass writes á.
    const std::wstring raposa = run(10, kStatePortugal, portuguese);
    EXPECT_NE(expected[10].find(L"rápida"), std::wstring::npos);
    EXPECT_NE(raposa.find(L"rápida"), std::wstring::npos) << "read: " << lines[10].text.size() << " glyphs";

    // "über": the search finds the two dots over the letter; the English model reads the letter as two i
    // glyphs under them ("iiber"), so the German pass has no u to mark.
    const std::wstring german = run(5, kStateGermany, [&](CString& t, OCR_RES* g, int n) {
        wchar_t fldName[] = L"Name";
        fnQuindle_AddGETags_2_Results(-1, fieldRect, t, g, n, mask, 1.0f, nullptr, fldName);
    });
    const OCR_RES& first = lines[5].glyphs[0];
    const OCR_RES& second = lines[5].glyphs[1];
    RECT letter{first.left, first.top, second.right, second.bottom};
    EXPECT_TRUE(g_detectTags.HasDiaeresisMark(&letter));
    if (german.rfind(L"ii", 0) != 0) { // a reading with the u gets it back
        EXPECT_EQ(german.rfind(L"über", 0), 0u) << "German line read as another word";
    }

    // The passes write no national letter the page does not have in the other lines either: the
    // Spanish line keeps what was read where its marks are not acutes.
    const std::wstring spanish = run(9, kStateSpain, [&](CString& t, OCR_RES* g, int n) {
        fnQuindle_AddSpainTags_2_Results(-1, fieldRect, t, g, n, mask, 1.0f);
    });
    for (const wchar_t c : spanish)
        EXPECT_TRUE(c < 0x80 || expected[9].find(c) != std::wstring::npos) << "wrote " << int(c);
}
