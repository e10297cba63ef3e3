// The character-box lines of the Tesseract process: matching to records past spaces, field reading,
// short lines, and the pieces of long lines.
#include "ocr/TesseractBoxFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct MemoryFile {
    explicit MemoryFile(const std::string& bytes)
        : data(bytes), file(fmemopen(data.data(), data.size(), "r")) {}
    ~MemoryFile() {
        if (file)
            std::fclose(file);
    }
    std::string data;
    std::FILE* file;
};

OCR_RES blank() {
    return OCR_RES{0, 0.0f, -1, -1, -1, -1};
}

TEST(TesseractBoxFileTest, SpacesTakeNoLine) {
    MemoryFile f("1 2 3 4\n5 6 7 8\n9 10 11 12\n");
    OCR_RES r[4] = {blank(), blank(), blank(), blank()};
    EXPECT_EQ(ReadTesseractBoxes(f.file, CString(L"ab c"), r, 4), 3);
    EXPECT_EQ(r[0].code, L'a');
    EXPECT_EQ(r[0].left, 1);
    EXPECT_EQ(r[1].bottom, 8);
    EXPECT_EQ(r[2].left, -1) << "the space keeps what it had";
    EXPECT_EQ(r[3].code, L'c');
    EXPECT_EQ(r[3].left, 9);
    EXPECT_EQ(r[3].bottom, 12);
    EXPECT_FLOAT_EQ(r[3].confidence, 1.0f);
}

TEST(TesseractBoxFileTest, FieldsReadAsLeadingDecimalIntegers) {
    struct Case {
        const char* field;
        long long value;
    } cases[] = {{"17", 17}, {"+5", 5}, {"-3", -3}, {"07abc", 7}, {"x9", 0}, {"", 0}, {"-", 0}, {"12\n", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(ReadBoxField(c.field), c.value);
    }
    // Runs of spaces separate fields; a value past the record's range saturates.
    MemoryFile f("  99999999999999999999   -99999 x 4 extra fields\n");
    OCR_RES r[1] = {blank()};
    EXPECT_EQ(ReadTesseractBoxes(f.file, CString(L"a"), r, 1), 1);
    EXPECT_EQ(r[0].left, INT16_MAX);
    EXPECT_EQ(r[0].top, INT16_MIN);
    EXPECT_EQ(r[0].right, 0);
    EXPECT_EQ(r[0].bottom, 4);
}

TEST(TesseractBoxFileTest, LineWithFewerThanFourFieldsThrows) {
    for (const char* bad : {"1 2 3\n", "\n", "   \n", "1 2 3"}) {
        SCOPED_TRACE(bad);
        MemoryFile f(std::string("1 2 3 4\n") + bad);
        OCR_RES r[2] = {blank(), blank()};
        EXPECT_THROW(ReadTesseractBoxes(f.file, CString(L"ab"), r, 2), std::invalid_argument);
        EXPECT_EQ(r[0].right, 3) << "records matched before the bad line keep their boxes";
    }
}

TEST(TesseractBoxFileTest, ReadingEndsWhenTheRecordsAreUsedUp) {
    MemoryFile f("1 2 3 4\nbad\n");
    OCR_RES r[2] = {blank(), blank()};
    EXPECT_EQ(ReadTesseractBoxes(f.file, CString(L"a "), r, 2), 1);
    EXPECT_EQ(ReadTesseractBoxes(nullptr, CString(L"a"), r, 1), 0);
}

TEST(TesseractBoxFileTest, LongLineArrivesInPiecesOf999Bytes) {
    // 999 bytes of a valid line, then its rest, which counts as the next (short) line.
    std::string line = "1 2 3 4";
    line += std::string(999 - line.size(), ' ');
    line += "5 6\n";
    MemoryFile f(line);
    OCR_RES r[2] = {blank(), blank()};
    EXPECT_THROW(ReadTesseractBoxes(f.file, CString(L"ab"), r, 2), std::invalid_argument);
    EXPECT_EQ(r[0].bottom, 4);
}

} // namespace
