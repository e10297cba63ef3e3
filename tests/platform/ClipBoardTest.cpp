// The in-process clipboard copy of an image, and the histogram transformer object.
#include "ClipBoard.h"
#include "QuindleColour.h"
#include "imaging/colour/CImgTransHisto.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

TEST(ClipBoardTest, CopyPutsAPackedBitmapThatReplacesThePreviousOne) {
    CImage img = noise(7, 3, 8, 1);
    // Entry 255 is the last of the palette, so finding its red in the block shows that the whole
    // table was copied, not just its start.
    img.SetPaletteColor(255, RGB(255, 0, 0));
    CopyImage2ClipBoard(img);
    HGLOBAL block = quindle::clipboard::dib();
    ASSERT_NE(block, nullptr);
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
    // The headers and palette entries are copied out with memcpy, so the raw bytes of the block
    // need no particular alignment or type.
    BITMAPINFOHEADER info;
    std::memcpy(&info, p, sizeof info);
    EXPECT_EQ(info.biWidth, 7);
    EXPECT_EQ(info.biHeight, 3);
    EXPECT_EQ(info.biBitCount, 8);
    // A BITMAPINFOHEADER is 40 bytes and 256 entries of 4 bytes make 1024, so the pixels must
    // start at byte 1064, straight after the palette entry at 1060.
    const size_t paletteBytes = 256 * sizeof(RGBQUAD);
    ASSERT_EQ(GlobalSize(block), sizeof info + paletteBytes + img.GetSize());
    RGBQUAD last;
    std::memcpy(&last, p + sizeof info + 255 * sizeof(RGBQUAD), sizeof last);
    EXPECT_EQ(last.rgbRed, 255);
    EXPECT_EQ(std::memcmp(p + sizeof info + paletteBytes, img.GetBits(), img.GetSize()), 0);
    GlobalUnlock(block);

    CImage colour = noise(4, 4, 24, 2);
    // At 24 bits the expected size has no palette term: the pixels follow the header directly.
    CopyImage2ClipBoard(colour);
    HGLOBAL second = quindle::clipboard::dib();
    ASSERT_NE(second, nullptr);
    BITMAPINFOHEADER info2;
    std::memcpy(&info2, GlobalLock(second), sizeof info2);
    EXPECT_EQ(info2.biBitCount, 24);
    EXPECT_EQ(GlobalSize(second), sizeof info2 + colour.GetSize());

    // An empty image empties the clipboard.
    CImage empty;
    CopyImage2ClipBoard(empty);
    EXPECT_EQ(quindle::clipboard::dib(), nullptr);
}

TEST(ClipBoardTest, TransHistoResetKeepsTheTable) {
    CImgTransHisto histo;
    EXPECT_EQ(histo.m_nCount, 0);
    EXPECT_FALSE(histo.m_bValid);
    ASSERT_NE(histo.m_pTable, nullptr);
    // A mark in slot 1023 shows that Reset clears the count and the flag but neither wipes nor
    // refills the table.
    histo.m_pTable[1023] = 42;
    histo.m_nCount = 5;
    histo.m_bValid = true;
    histo.Reset();
    EXPECT_EQ(histo.m_nCount, 0);
    EXPECT_FALSE(histo.m_bValid);
    EXPECT_EQ(histo.m_pTable[1023], 42);

    g_ImgTransHisto.Reset();
    EXPECT_EQ(g_ImgTransHisto.m_nCount, 0);
}
