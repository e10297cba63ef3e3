#include "correction/CScramble.h"

#include "MessageBox.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <vector>

namespace {

std::vector<uint8_t> allBytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 37 + 11);
    return v;
}

FILE* open(const ScratchDir& dir, const char* name, const char* mode) {
    return std::fopen(dir.path(name).ToUtf8().c_str(), mode);
}

void writeScrambled(const ScratchDir& dir, const char* name, const std::vector<uint8_t>& plain) {
    FILE* f = open(dir, name, "wb");
    ASSERT_NE(f, nullptr);
    for (size_t at = 0; at < plain.size(); at += 1024) {
        CScramble s;
        const size_t n = std::min<size_t>(1024, plain.size() - at);
        ASSERT_EQ(s.Write(plain.data() + at, 1, n, f), n);
    }
    std::fclose(f);
}

} // namespace

TEST(CScrambleTest, EveryByteValueComesBackAndTheFileHoldsNoPlainByteAtItsPlace) {
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(UnscrambleByte(ScrambleByte(static_cast<uint8_t>(b))), b);
    }
    // The transform is a permutation of the byte values.
    std::vector<int> seen(256, 0);
    for (int b = 0; b < 256; ++b)
        ++seen[ScrambleByte(static_cast<uint8_t>(b))];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256);

    ScratchDir dir;
    std::vector<uint8_t> plain(256);
    std::iota(plain.begin(), plain.end(), 0);
    writeScrambled(dir, "f.bin", plain);
    const std::vector<uint8_t> stored = dir.read("f.bin");
    ASSERT_EQ(stored.size(), 256u);
    int same = 0;
    for (int i = 0; i < 256; ++i)
        same += stored[size_t(i)] == plain[size_t(i)];
    EXPECT_LT(same, 256);
    FILE* f = open(dir, "f.bin", "rb");
    std::vector<uint8_t> back(256);
    CScramble s;
    EXPECT_EQ(s.Read(back.data(), 1, 256, f), 256u);
    std::fclose(f);
    EXPECT_EQ(back, plain);
}

TEST(CScrambleTest, OneBlockReadEqualsManySmallReadsAndAShortReadCountsWhatWasThere) {
    ScratchDir dir;
    const std::vector<uint8_t> plain = allBytes(1024);
    writeScrambled(dir, "f.bin", plain);

    std::vector<uint8_t> whole(1024), pieces(1024);
    FILE* f = open(dir, "f.bin", "rb");
    {
        CScramble s;
        EXPECT_EQ(s.Read(whole.data(), 1, 1024, f), 1024u);
    }
    std::rewind(f);
    for (size_t at = 0; at < 1024; at += 4) {
        CScramble s;
        ASSERT_EQ(s.Read(pieces.data() + at, 4, 1, f), 1u);
    }
    std::fclose(f);
    EXPECT_EQ(whole, plain);
    EXPECT_EQ(pieces, plain);

    const std::vector<uint8_t> hundred(plain.begin(), plain.begin() + 100);
    writeScrambled(dir, "short.bin", hundred);
    f = open(dir, "short.bin", "rb");
    std::vector<uint8_t> got(1024, 0);
    CScramble s;
    EXPECT_EQ(s.Read(got.data(), 1, 1024, f), 100u);
    std::fclose(f);
    EXPECT_TRUE(std::equal(hundred.begin(), hundred.end(), got.begin()));
}

TEST(CScrambleTest, ARequestBeyondTheBufferShowsSmallScratchAndMovesOneBuffer) {
    ScratchDir dir;
    const std::vector<uint8_t> plain = allBytes(2048);
    CString text;
    const int before = GetLastMessageBox(nullptr, nullptr, nullptr);
    FILE* f = open(dir, "big.bin", "wb");
    {
        CScramble s;
        EXPECT_EQ(s.Write(plain.data(), 1, 2048, f), 1024u);
    }
    std::fclose(f);
    UINT type = 99;
    EXPECT_EQ(GetLastMessageBox(&text, nullptr, &type), before + 1);
    EXPECT_STREQ(text.GetString(), L"Small Scratch");
    EXPECT_EQ(type, MB_OK);
    EXPECT_EQ(dir.read("big.bin").size(), 1024u);

    // Reading: 2048 asked, 1024 moved; with 4-byte items, 256 items.
    writeScrambled(dir, "two.bin", plain);
    f = open(dir, "two.bin", "rb");
    std::vector<uint8_t> back(2048, 0);
    {
        CScramble s;
        EXPECT_EQ(s.Read(back.data(), 1, 2048, f), 1024u);
    }
    {
        CScramble s;
        EXPECT_EQ(s.Read(back.data() + 1024, 4, 512, f), 256u);
    }
    std::fclose(f);
    EXPECT_EQ(GetLastMessageBox(nullptr, nullptr, nullptr), before + 3);
    EXPECT_EQ(back, plain);
}
