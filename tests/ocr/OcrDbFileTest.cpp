// The head of the built-in readers' database files: a one-font database is judged by its head, its
// counts and the bytes of its records.
#include "ocr/OcrDbFile.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quindle::ocrdb;

namespace {

std::vector<uint8_t> database(uint32_t magic, uint32_t fonts, uint32_t classes, size_t bodyBytes) {
    std::vector<uint8_t> out;
    AppendU32(out, magic);
    if (magic == kMagic)
        for (const UINT16 v : {UINT16(2), UINT16(5), UINT16(0), UINT16(7)}) {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    AppendU32(out, fonts);
    AppendU32(out, classes);
    for (size_t i = 0; i < bodyBytes; ++i)
        out.push_back(static_cast<uint8_t>(i + 1));
    return out;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

} // namespace

TEST(OcrDbFileTest, OneFontDatabaseIsJudgedByHeadCountsAndLength) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int expect;
        size_t headBytes;
        UINT16 version[4];
    };
    const Case cases[] = {
        {"current format", database(kMagic, 1, 14, 30), kDbOk, kHeaderBytes, {2, 5, 0, 7}},
        {"older format", database(kOldMagic, 1, 14, 30), kDbOk, kOldHeaderBytes, {1, 0, 0, 0}},
        {"longer than its records", database(kMagic, 1, 14, 31), kDbOk, kHeaderBytes, {2, 5, 0, 7}},
        {"one byte short", database(kMagic, 1, 14, 29), kDbWrongLayout, 0, {}},
        {"two fonts", database(kMagic, 2, 14, 30), kDbWrongLayout, 0, {}},
        {"other class count", database(kMagic, 1, 13, 30), kDbWrongLayout, 0, {}},
        {"other magic", database(0x1234, 1, 14, 30), kDbBadMagic, 0, {}},
        {"head cut short", cut(database(kMagic, 1, 14, 0), 10), kDbWrongLayout, 0, {}},
        {"fewer than four bytes", {0x55, 0x53}, kDbBadMagic, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t magic = 99;
        UINT16 version[4] = {9, 9, 9, 9};
        const uint8_t* body = nullptr;
        EXPECT_EQ(ParseOneFontDb(c.bytes.data(), c.bytes.size(), 14, 30, magic, version, body), c.expect);
        if (c.expect == kDbOk) {
            EXPECT_EQ(magic, c.bytes[0] | c.bytes[1] << 8);
            ASSERT_EQ(body, c.bytes.data() + c.headBytes);
            EXPECT_EQ(body[0], 1);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(version[i], c.version[i]);
        } else {
            EXPECT_EQ(magic, 99u) << "outputs untouched";
            EXPECT_EQ(version[0], 9);
            EXPECT_EQ(body, nullptr);
        }
    }
}
