// The Ligature result text of format 1990: characters and their records, spaces, Hebrew code-page
// bytes, confidences, overlaps in both directions, and results that must be refused whole.
#include "ocr/LigatureResult.h"

#include "LigatureApi.h"
#include "engines/LigatureResultWriter.h"

#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

namespace {

using quindle::engines::LigatureResultChar;
using quindle::engines::WriteLigatureResult;

// The flag is the last parameter here but the second member of the record, so most tests can leave
// it out. Every box spans rows 10 to 30.
LigatureResultChar c(uint8_t byte, int16_t left = 0, int16_t right = 0, int16_t confidence = 90,
                     int16_t flag = 0) {
    return LigatureResultChar{byte, flag, left, 10, right, 30, confidence};
}

// The engine's result in the driver's whole buffer.
std::vector<uint8_t> inBuffer(std::vector<uint8_t> result) {
    // The parser is given the size of the whole buffer, so the bytes behind the written result
    // must exist; they are zero.
    result.resize(kLigTextBufferBytes, 0);
    return result;
}

struct Parsed {
    int count;
    CString text;
    // The capacity handed to parse() must not exceed these 16 entries.
    OCR_RES records[16];
};

// Language bits of 2 give the left-to-right rules in these tests; kLigLanguageHebrew gives the
// right-to-left ones.
Parsed parse(const std::vector<uint8_t>& result, uint16_t bits = 2, int capacity = 16) {
    Parsed p{};
    const std::vector<uint8_t> buffer = inBuffer(result);
    p.count = ParseLigatureResult(buffer.data(), buffer.size(), bits, p.text, p.records, capacity);
    return p;
}

// The spaces and the tab carry a box of 0 to 0 and confidence 90, so the values expected for the
// joined space cannot be their own: 40 + 1 = 41 and 60 - 1 = 59 come from the neighbours, and its
// confidence is fixed at 1.
TEST(LigatureResultTest, SpacesCollapseAndSpanTheGapBetweenTheirNeighbours) {
    const Parsed p = parse(WriteLigatureResult({c('A', 10, 40), c(' '), c(' '), c('\t'), c('B', 60, 80)}));
    ASSERT_EQ(p.count, 3);
    EXPECT_EQ(std::wstring(p.text.GetString()), L"A B");
    EXPECT_EQ(p.records[1].code, L' ');
    EXPECT_FLOAT_EQ(p.records[1].confidence, 1.0f);
    EXPECT_EQ(p.records[1].left, 41);
    EXPECT_EQ(p.records[1].right, 59);
    EXPECT_EQ(p.records[1].top, 10);
    EXPECT_EQ(p.records[1].bottom, 30);
    EXPECT_EQ(p.records[2].code, L'B');
    EXPECT_EQ(p.records[2].left, 60);

    // Right to left: the space lies between the next character's right and the previous one's left.
    const Parsed h =
        parse(WriteLigatureResult({c('A', 100, 120), c(' '), c('B', 50, 70)}), kLigLanguageHebrew);
    ASSERT_EQ(h.count, 3);
    // The previous character starts at 100 and the next ends at 70, so the space runs from 70 + 1
    // to 100 - 1.
    EXPECT_EQ(h.records[1].left, 71);
    EXPECT_EQ(h.records[1].right, 99);
}

// A flagged byte from 0x80 to 0x9A becomes a Unicode Hebrew letter in the record but a
// Windows-1255 value in the text. For 0x9A the offset is 0x1A, which gives 0x05D0 + 0x1A = 0x05EA
// in the record and 0xE0 + 0x1A = 0xFA in the text. Confidences are divided by 100; the default of
// 50 for zero does not apply to a line end, which keeps 0.
TEST(LigatureResultTest, CharacterMappingAndConfidence) {
    struct Case {
        const char* name;
        LigatureResultChar in;
        uint16_t code;
        wchar_t textChar;
        float confidence;
    } cases[] = {
        {"Hebrew code-page byte", c(0x80, 1, 9, 80, 1), 0x05D0, 0x00E0, 0.8f},
        {"last Hebrew byte", c(0x9A, 1, 9, 80, 1), 0x05EA, 0x00FA, 0.8f},
        {"the same byte without the flag", c(0x80, 1, 9, 80, 0), 0x80, 0x80, 0.8f},
        {"a byte past the letters", c(0x9B, 1, 9, 80, 1), 0x9B, 0x9B, 0.8f},
        {"confidence 0 counts as 50", c('7', 1, 9, 0), '7', L'7', 0.5f},
        {"negative confidence", c('7', 1, 9, -3), '7', L'7', 0.5f},
        {"line feed ends a line", c('\n', 0, 0, 0), 13, L'\r', 0.0f},
        {"byte 20 ends a line", c(20, 0, 0, 40), 13, L'\r', 0.4f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Parsed p = parse(WriteLigatureResult({k.in}));
        ASSERT_EQ(p.count, 1);
        EXPECT_EQ(p.records[0].code, k.code);
        EXPECT_EQ(p.text.GetAt(0), k.textChar);
        EXPECT_FLOAT_EQ(p.records[0].confidence, k.confidence);
    }
}

// The shared span of 40 to 50 has its middle at 45. Left to right, A ends at 45 and B starts at
// 46; right to left, A starts at 45 and B ends at 44, so the boxes no longer share a column. The
// leading x puts the pair under test at records 1 and 2.
TEST(LigatureResultTest, OverlappingNeighboursAreCutAtTheMiddle) {
    // The first record is never cut with its neighbour; the second and third are.
    const Parsed l = parse(WriteLigatureResult({c('x', 0, 5), c('A', 10, 50), c('B', 40, 90)}));
    ASSERT_EQ(l.count, 3);
    EXPECT_EQ(l.records[1].right, 45);
    EXPECT_EQ(l.records[2].left, 46);
    const Parsed r =
        parse(WriteLigatureResult({c('x', 95, 99), c('A', 40, 90), c('B', 10, 50)}), kLigLanguageHebrew);
    EXPECT_EQ(r.records[1].left, 45);
    EXPECT_EQ(r.records[2].right, 44);
    // An empty box is left alone.
    const Parsed e = parse(WriteLigatureResult({c('x', 0, 5), c('A', 10, 50), c('B', 40, 40)}));
    // B runs from 40 to 40 and so has no width; A keeps its right edge of 50 although B starts
    // inside it.
    EXPECT_EQ(e.records[1].right, 50);
}

// A refused result returns 0 and leaves the caller's text as it was, so a caller has to look at
// the count before using the text.
TEST(LigatureResultTest, HostileResultsGiveNoRecord) {
    std::vector<uint8_t> badSignature = WriteLigatureResult({c('A', 1, 9)});
    // One changed byte inside the signature is enough for the refusal.
    badSignature[5] = 'X';
    struct Case {
        const char* name;
        // The writer's second argument replaces the stored count, so a result with one character
        // can claim 3000 of them; false as the third argument leaves the signature out.
        std::vector<uint8_t> result;
    } cases[] = {
        {"bad signature", badSignature},
        {"no signature", WriteLigatureResult({c('A', 1, 9)}, std::nullopt, false)},
        {"negative count", WriteLigatureResult({c('A', 1, 9)}, int16_t(-1))},
        {"records past the buffer", WriteLigatureResult({c('A', 1, 9)}, int16_t(3000))},
        {"largest count", WriteLigatureResult({c('A', 1, 9)}, int16_t(32767))},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Parsed p{};
        // The call is made directly because parse() starts from an empty text, which could not
        // show that the text was left untouched.
        p.text = L"kept";
        const std::vector<uint8_t> buffer = inBuffer(k.result);
        EXPECT_EQ(ParseLigatureResult(buffer.data(), buffer.size(), 2, p.text, p.records, 16), 0);
        EXPECT_EQ(std::wstring(p.text.GetString()), L"kept");
    }
    CString text;
    OCR_RES r[1];
    EXPECT_EQ(ParseLigatureResult(nullptr, 0, 2, text, r, 1), 0);
    // This result skips inBuffer() on purpose: its 40 bytes are also the size the parser is told.
    const std::vector<uint8_t> shortResult(40, 0);
    EXPECT_EQ(ParseLigatureResult(shortResult.data(), shortResult.size(), 2, text, r, 1), 0);
}

// The records lie behind all the stored characters, so their place follows from the stored count
// of 4 and not from the capacity of 2. A parser that used the capacity would look for the boxes
// too early, which the box of 11 to 19 would show.
TEST(LigatureResultTest, TruncatedResultFindsItsRecordsAfterAllCharacters) {
    TraceCapture trace;
    const Parsed p =
        parse(WriteLigatureResult({c('1', 1, 9), c('2', 11, 19), c('3', 21, 29), c('4', 31, 39)}), 2, 2);
    ASSERT_EQ(p.count, 2);
    EXPECT_EQ(std::wstring(p.text.GetString()), L"12");
    EXPECT_EQ(p.records[1].left, 11);
    EXPECT_EQ(p.records[1].right, 19);
    EXPECT_TRUE(trace.contains("Ligature OCR error, Buffer too small - Text truncated from 4 to 2"));
    EXPECT_TRUE(trace.contains("12\n"));
}

} // namespace
