// The Czech, Slovak and Slovenian field fixers on glyphs at and beyond the borders of a small field
// image, on empty and colour images, and on a text that disagrees with its glyph count: every probe stays
// inside the image (the sanitizer build reports a read outside it), the text and the records stay in step.
#include "QuindleCorrection.h"

#include "support/FixerFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fixer_fields::Field;
using fixer_fields::ink;
using fixer_fields::whiteField;

namespace {

// Letters that the rules of the three fixers look at, read on every kind of box.
const std::wstring kLetters = L"UuLIiltfcrnhkMSsRA\u00C1POabBEeCdZ2508yY\u00ED\u013E gTJH1oG,<D";
const wchar_t* const kNames[] = {L"Name",      L"Authority", L"Address",   L"Status", L"LastName",
                                 L"Sex",       L"Address1",  L"Birthdate", L"City",   L"IssuedBy",
                                 L"InfoLine1", L"fName",     L"Type2",     L"Surname"};

struct Box {
    int l, t, r, b;
};
// Boxes on the edges of a 24 x 18 image, past them, and inside.
const Box kBoxes[] = {{0, 0, 7, 17},   {16, 0, 23, 17}, {-3, -4, 5, 20}, {18, -2, 27, 19}, {8, 0, 15, 4},
                      {0, 14, 23, 17}, {3, 5, 11, 12},  {12, 2, 22, 16}, {23, 0, 23, 17},  {0, 17, 0, 17}};

CImage borderImage() {
    CImage img = whiteField(24, 18);
    ink(img, 0, 0, 23, 1);   // a bar along the top
    ink(img, 0, 0, 1, 17);   // and down the left
    ink(img, 22, 4, 23, 17); // a stem on the right edge
    ink(img, 5, 6, 9, 16), ink(img, 13, 9, 18, 17), ink(img, 11, 3, 12, 4);
    return img;
}

using Fixer = void (*)(CImage&, const wchar_t*, Field&, AOI_OperationMasks);

void czech(CImage& img, const wchar_t* name, Field& f, AOI_OperationMasks mask) {
    std::wstring n(name);
    fnQuindle_FixCzech_Results1(img, n.data(), f.text, f.data(), mask, f.n);
    fnQuindle_FixCzech_Results(img, n.data(), f.text, f.data(), mask, f.n);
}
void slovak(CImage& img, const wchar_t* name, Field& f, AOI_OperationMasks mask) {
    std::wstring n(name);
    fnQuindle_FixSlovakia_Results(img, n.data(), f.text, f.data(), f.n, mask);
}
void slovenian(CImage& img, const wchar_t* name, Field& f, AOI_OperationMasks mask) {
    std::wstring n(name);
    fnQuindle_FixSlovenia_Results(41, img, n.data(), f.text, f.data(), mask, f.n);
}

TEST(CaronFieldFixersTest, GlyphsAtTheImageBordersAreReadInsideOnly) {
    const Fixer fixers[] = {czech, slovak, slovenian};
    CImage img = borderImage();
    const int boxCount = static_cast<int>(std::size(kBoxes));
    for (const Fixer fix : fixers)
        for (const wchar_t* name : kNames)
            for (AOI_OperationMasks mask : {AOI_OperationMasks{0}, AOI_OperationMasks{0x2000}})
                for (size_t start = 0; start < kLetters.size(); ++start) {
                    Field f;
                    for (int k = 0; k < 6; ++k) {
                        const Box& b = kBoxes[(static_cast<int>(start) + k) % boxCount];
                        f.add(kLetters[(start + static_cast<size_t>(k)) % kLetters.size()], b.l, b.t, b.r,
                              b.b);
                    }
                    fix(img, name, f, mask);
                    ASSERT_GE(f.n, 0);
                    ASSERT_LE(f.n, 512);
                    ASSERT_EQ(f.text.GetLength(), f.n) << "text and records out of step";
                }
}

TEST(CaronFieldFixersTest, EmptyAndColourImagesAndMismatchedTexts) {
    const Fixer fixers[] = {czech, slovak, slovenian};
    CImage empty;
    CImage colour(24, 18, 24);
    colour.Set(0);
    for (const Fixer fix : fixers)
        for (CImage* img : {&empty, &colour})
            for (const wchar_t* name : kNames) {
                Field f;
                for (int k = 0; k < 8; ++k)
                    f.add(kLetters[static_cast<size_t>(k * 5) % kLetters.size()], 2 * k, 0, 2 * k + 6, 17);
                fix(*img, name, f, 0x2000);
                ASSERT_EQ(f.text.GetLength(), f.n);
                Field none;
                fix(*img, name, none, 0x2000);
                EXPECT_EQ(none.n, 0);
            }

    // A text shorter than its count: letters may change, nothing is inserted or removed.
    CImage img = whiteField(80, 40);
    ink(img, 40, 10, 50, 30), ink(img, 55, 10, 57, 30);
    for (const Fixer fix : fixers) {
        Field f;
        f.add('J', 5, 10, 12, 30);
        f.add('M', 40, 10, 57, 30);
        f.text = CString(L"J");
        fix(img, L"Name", f, 0);
        EXPECT_EQ(f.n, 2);
        EXPECT_EQ(f.text.GetLength(), 1);
    }
}

} // namespace
