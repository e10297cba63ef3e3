// Copies of the shared card images as scanners and cameras deliver them (turned, scaled, shifted onto a
// larger capture, darkened, noised, recompressed as JPEG), cards of templates the card templates do not
// hold (drawn here with FreeType: other titles, other field layouts, other colours), and scanner-bed
// scans of the cards turned by up to 10 degrees, some reaching the image's edge. Every set comes twice:
// the tuning copies, on which the location and the frame detection were looked at while they were
// changed, and the held-out copies with other angles, scales, seeds and cards, from which the figures
// come. Header-only; the tests take a few copies, the card-copies benchmark all of them.
#pragma once

#include "support/SyntheticScan.h"
#include "tools/render/TextRender.h"

#include "CImage.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace card_copies {

// The five shared cards, each the template of its own name in data/templates/cards.txt.
inline const std::vector<std::string>& sharedCards() {
    static const std::vector<std::string> names = {"id_card_td1_a_front", "id_card_td1_a_back",
                                                   "rp_card_td1_front", "rp_card_td1_back", "pp_td3_a_front"};
    return names;
}

inline std::filesystem::path sharedCardFile(const std::string& name) {
    return std::filesystem::path(QUINDLE_SHARED_DATA_DIR) / "cards" / (name + ".png");
}

// A shared card as the card host reads it (24 bits); false when it is missing.
inline bool loadSharedCard(const std::string& name, CImage& card) {
    const std::filesystem::path p = sharedCardFile(name);
    return std::filesystem::exists(p) && card.ImportFile(p.wstring().c_str()) &&
           (card.GetBitCount() == 24 || card.DitherTo24Bit()) && card.GetBitCount() == 24;
}

struct PrintedField {
    const char* name; // the field of the card's template
    std::wstring text;
};

// The text each field of a shared card prints, read off the images by eye.
inline std::vector<PrintedField> printedFields(const std::string& card) {
    const std::wstring td1Fill(20, L'<'), td3Fill(34, L'<');
    if (card == "id_card_td1_a_front")
        return {{"DocumentNumber", L"DOC. NUMBER"},
                {"LastName", L"Family name"},
                {"fName1", L"Given names (line 1)"},
                {"fName2", L"Given names (line 2)"},
                {"Nationality", L"Nationality"},
                {"Birthdate", L"Birth date"},
                {"Expires", L"Expiry date"},
                {"PlaceOfBirth", L"Birth place"},
                {"OtherName", L"Birth name (optional)"}};
    if (card == "id_card_td1_a_back")
        return {{"Height", L"Height in cm"},        {"Authority", L"Authority"},
                {"Issued", L"Date issued"},         {"Address1", L"Address line 1"},
                {"Address2", L"Address line 2"},    {"Address3", L"Address line 3"},
                {"Line1", L"MRZ<LINE<1" + td1Fill}, {"Line2", L"MRZ<LINE<2" + td1Fill},
                {"Line3", L"MRZ<LINE<3" + td1Fill}};
    if (card == "rp_card_td1_front")
        return {{"DocumentNumber", L"DOC.NUMBER"},
                {"LastName", L"FAMILY NAME"},
                {"fName1", L"Given names"},
                {"Sex", L"Gender"},
                {"Nationality", L"NAT"},
                {"Birthdate", L"Birth date"},
                {"Type", L"Type of permit (line 1)"},
                {"Type1", L"Type of permit (line 2)"},
                {"Expires", L"Expiry date"},
                {"Restrictions", L"Remarks"}};
    if (card == "rp_card_td1_back")
        return {{"Restriction", L"Remarks (line 1)"}, {"Restrictions", L"Remarks (line 2)"},
                {"Endorsment", L"Remarks (line 3)"},  {"Issued", L"Date issued"},
                {"IssuedPlace", L"Place of issue"},   {"PlaceOfBirth", L"Place of birth"},
                {"Line1", L"MRZ<LINE<1" + td1Fill},   {"Line2", L"MRZ<LINE<2" + td1Fill},
                {"Line3", L"MRZ<LINE<3" + td1Fill}};
    if (card == "pp_td3_a_front")
        return {{"Type", L"TYPE"},
                {"DocumentNumber", L"DOC. NUMBER"},
                {"LastName", L"Family name"},
                {"fName1", L"Given names"},
                {"Nationality", L"Nationality"},
                {"Birthdate", L"D.O.B."},
                {"PlaceOfBirth", L"P.O.B."},
                {"Issued", L"D.O.I."},
                {"Authority", L"AUTHORITY"},
                {"Expires", L"D.O.E."},
                {"Address1", L"Address (line 1)"},
                {"Address2", L"Address (line 2)"},
                {"Address3", L"Address (line 3)"},
                {"Line1", L"MRZ<LINE<1" + td3Fill},
                {"Line2", L"MRZ<LINE<2" + td3Fill}};
    return {};
}

enum class Change { Turn, Scale, Shift, Darken, Noise, Jpeg };

struct CopySpec {
    Change change;
    double value;  // degrees, scale, dx, factor, noise spread or JPEG quality
    int extra = 0; // dy of a shift
};

inline const char* changeName(Change c) {
    switch (c) {
    case Change::Turn:
        return "turned";
    case Change::Scale:
        return "scaled";
    case Change::Shift:
        return "shifted";
    case Change::Darken:
        return "darkened";
    case Change::Noise:
        return "noised";
    case Change::Jpeg:
        return "jpeg";
    }
    return "?";
}

// The tuning copies: the turns and the scale the first measurements were made on, one of each other kind.
inline const std::vector<CopySpec>& tuningCopies() {
    static const std::vector<CopySpec> specs = {
        {Change::Turn, 1.5},     {Change::Turn, -2.2},  {Change::Scale, 0.88}, {Change::Scale, 1.1},
        {Change::Shift, 20, 12}, {Change::Darken, 0.7}, {Change::Noise, 18},   {Change::Jpeg, 45}};
    return specs;
}

// The held-out copies: other turns up to 3 degrees, the ends and the middle of the scaled search's range,
// another shift, stronger darkening, noise and compression.
inline const std::vector<CopySpec>& heldOutCopies() {
    static const std::vector<CopySpec> specs = {
        {Change::Turn, -1.0},  {Change::Turn, 2.6},   {Change::Turn, -3.0},   {Change::Scale, 0.8},
        {Change::Scale, 0.93}, {Change::Scale, 1.05}, {Change::Scale, 1.175}, {Change::Shift, 45, 30},
        {Change::Darken, 0.6}, {Change::Noise, 25},   {Change::Jpeg, 30}};
    return specs;
}

inline std::string copyName(const std::string& card, const CopySpec& s) {
    char v[48];
    if (s.change == Change::Shift)
        std::snprintf(v, sizeof v, "%d_%d", static_cast<int>(s.value), s.extra);
    else
        std::snprintf(v, sizeof v, "%g", s.value);
    return card + "." + changeName(s.change) + "." + v;
}

// Deterministic noise of +-spread on every byte.
inline void addNoise(CImage& img, int spread, uint32_t seed) {
    synthetic_scan::Noise noise(seed);
    for (int y = 0; y < img.GetHeight(); ++y) {
        BYTE* p = img.GetPtrXY(0, y);
        for (int i = 0; i < 3 * img.GetWidth(); ++i)
            p[i] = static_cast<BYTE>(std::clamp(p[i] + noise.centred(spread), 0, 255));
    }
}

// Writes img as a JPEG of the quality and reads it back; false when Leptonica cannot.
inline bool recompress(CImage& img, int quality) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string stem = (dir / ("qcopy_" + std::to_string(getpid()))).string();
    const std::string bmp = stem + ".bmp", jpg = stem + ".jpg";
    bool ok = img.ExportFile(std::wstring(bmp.begin(), bmp.end()).c_str());
    if (ok) {
        Pix* pix = pixRead(bmp.c_str());
        ok = pix && pixWriteJpeg(jpg.c_str(), pix, quality, 0) == 0;
        pixDestroy(&pix);
    }
    ok = ok && img.ImportFile(std::wstring(jpg.begin(), jpg.end()).c_str()) && img.GetBitCount() == 24;
    std::error_code ec;
    std::filesystem::remove(bmp, ec);
    std::filesystem::remove(jpg, ec);
    return ok;
}

// The copy of card that s describes; false when a step fails.
inline bool makeCopy(const CImage& card, const CopySpec& s, CImage& out) {
    out = card;
    switch (s.change) {
    case Change::Turn:
        // A capture cropped to the card's own box: the corners turned out of it are lost, white comes in.
        return out.Rotate(static_cast<float>(s.value), 255, 1.0f);
    case Change::Scale:
        // Another resolution without a resolution in the file: the pixels scaled, 300 DPI kept.
        return out.Scale(static_cast<int>(std::lround(card.GetWidth() * s.value)),
                         static_cast<int>(std::lround(card.GetHeight() * s.value)));
    case Change::Shift: {
        // The card on a white capture 60 by 40 pixels larger, its corner at (value, extra).
        const int dx = static_cast<int>(s.value), dy = s.extra;
        out.Reallocate(card.GetWidth() + 60, card.GetHeight() + 40, 24);
        out.Set(255);
        out.SetDPI(300, 300);
        for (int y = 0; y < card.GetHeight() && y + dy < out.GetHeight(); ++y) {
            const BYTE* src = card.GetPtrXY(0, y);
            BYTE* dst = out.GetPtrXY(dx, y + dy);
            const int n = std::min(card.GetWidth(), out.GetWidth() - dx);
            std::copy(src, src + 3 * n, dst);
        }
        return true;
    }
    case Change::Darken:
        // An under-exposed capture: every level scaled down, the darks deepened by a gamma of 1.3.
        for (int y = 0; y < out.GetHeight(); ++y) {
            BYTE* p = out.GetPtrXY(0, y);
            for (int i = 0; i < 3 * out.GetWidth(); ++i)
                p[i] = static_cast<BYTE>(std::lround(255.0 * s.value * std::pow(p[i] / 255.0, 1.3)));
        }
        return true;
    case Change::Noise:
        addNoise(out, static_cast<int>(s.value), 0x5eed1234u);
        return true;
    case Change::Jpeg:
        return recompress(out, static_cast<int>(s.value));
    }
    return false;
}

// Cards of templates the card templates do not hold.

struct Rgb {
    int r, g, b;
};

struct DrawnText {
    const wchar_t* text;
    int pixelSize;
    int x, y; // top-left corner of the rendered line box
    Rgb colour;
    bool bold = false;
};

struct UnknownCard {
    const char* name;
    int width, height;
    Rgb paper, band; // the band runs across the top 20 % of the card
    std::vector<DrawnText> texts;
    RECT photo; // a grey photo box
};

constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Darkens card with the rendered text in its colour; false when the font is missing.
inline bool drawText(CImage& card, const DrawnText& t) {
    CImage line;
    if (!RenderText(t.text, t.bold ? kBoldFont : kDejaVuSansFont, t.pixelSize, line, 2))
        return false;
    for (int y = 0; y < line.GetHeight(); ++y) {
        const int Y = t.y + y;
        if (Y < 0 || Y >= card.GetHeight())
            continue;
        for (int x = 0; x < line.GetWidth(); ++x) {
            const int X = t.x + x;
            if (X < 0 || X >= card.GetWidth())
                continue;
            const int ink = 255 - *line.GetPtrXY(x, y);
            BYTE* p = card.GetPtrXY(X, Y);
            const int rgb[3] = {t.colour.b, t.colour.g, t.colour.r};
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<BYTE>((p[k] * (255 - ink) + rgb[k] * ink) / 255);
        }
    }
    return true;
}

inline bool drawUnknownCard(const UnknownCard& u, CImage& card) {
    card.Reallocate(u.width, u.height, 24);
    card.SetDPI(300, 300);
    const int bandBottom = u.height / 5;
    for (int y = 0; y < u.height; ++y) {
        BYTE* p = card.GetPtrXY(0, y);
        const Rgb c = y < bandBottom ? u.band : u.paper;
        for (int x = 0; x < u.width; ++x, p += 3) {
            p[0] = static_cast<BYTE>(c.b);
            p[1] = static_cast<BYTE>(c.g);
            p[2] = static_cast<BYTE>(c.r);
        }
    }
    synthetic_scan::fillBox(card, u.photo.left, u.photo.top, u.photo.right, u.photo.bottom, 150, 140, 130);
    for (const DrawnText& t : u.texts)
        if (!drawText(card, t))
            return false;
    addNoise(card, 5, 0xca7d0001u);
    return true;
}

namespace detail {
constexpr Rgb kInk{20, 20, 30};
constexpr Rgb kLabel{40, 70, 140};
} // namespace detail

// The tuning cards: a driving licence, a membership card and a health-insurance card.
inline const std::vector<UnknownCard>& tuningUnknownCards() {
    using detail::kInk;
    using detail::kLabel;
    static const std::vector<UnknownCard> cards = {{"unknown_driving_licence",
                                                    1000,
                                                    631,
                                                    {236, 240, 226},
                                                    {120, 160, 90},
                                                    {{L"DRIVING LICENCE", 44, 40, 30, {255, 255, 255}, true},
                                                     {L"1. Surname", 20, 380, 160, kLabel},
                                                     {L"MUSTERMANN", 32, 380, 188, kInk},
                                                     {L"2. Forenames", 20, 380, 250, kLabel},
                                                     {L"ERIKA ANNE", 32, 380, 278, kInk},
                                                     {L"3. Date of birth", 20, 380, 340, kLabel},
                                                     {L"12.08.1964", 32, 380, 368, kInk},
                                                     {L"4a. Issued 01.02.2019", 24, 380, 440, kInk},
                                                     {L"4b. Valid until 31.01.2029", 24, 380, 480, kInk},
                                                     {L"5. Licence number D8721-A", 26, 380, 540, kInk}},
                                                    {40, 170, 320, 560}},
                                                   {"unknown_membership",
                                                    1000,
                                                    631,
                                                    {250, 246, 236},
                                                    {170, 40, 40},
                                                    {{L"MEMBERSHIP CARD", 46, 330, 36, {255, 250, 240}, true},
                                                     {L"Member", 22, 60, 200, kLabel},
                                                     {L"JONATHAN SMALL", 36, 60, 232, kInk},
                                                     {L"Member number", 22, 60, 310, kLabel},
                                                     {L"0042 7781 9930", 36, 60, 342, kInk},
                                                     {L"Valid through", 22, 60, 420, kLabel},
                                                     {L"DECEMBER 2027", 36, 60, 452, kInk},
                                                     {L"Category GOLD", 30, 60, 540, kInk}},
                                                    {690, 190, 940, 520}},
                                                   {"unknown_health_insurance",
                                                    1000,
                                                    631,
                                                    {230, 240, 250},
                                                    {30, 90, 160},
                                                    {{L"HEALTH INSURANCE", 40, 40, 40, {255, 255, 255}, true},
                                                     {L"Name of the insured", 20, 40, 170, kLabel},
                                                     {L"HOLMES SHERLOCK", 34, 40, 200, kInk},
                                                     {L"Insurance number", 20, 40, 270, kLabel},
                                                     {L"X 123 456 789 0", 34, 40, 300, kInk},
                                                     {L"Insurer", 20, 40, 370, kLabel},
                                                     {L"NORTHERN MUTUAL FUND", 34, 40, 400, kInk},
                                                     {L"Card valid to 2028-06", 26, 40, 480, kInk}},
                                                    {740, 200, 960, 480}}};
    return cards;
}

// The held-out cards: a student card, a weapons permit laid out like the identity card front (photo on
// the left, labels and values beside it), a firm's pass with its title at the bottom, and a travel
// document page of passport size with two machine-readable lines.
inline const std::vector<UnknownCard>& heldOutUnknownCards() {
    using detail::kInk;
    using detail::kLabel;
    static const std::vector<UnknownCard> cards = {
        {"unknown_student_card",
         1000,
         631,
         {244, 244, 250},
         {90, 60, 140},
         {{L"UNIVERSITAS STUDIORUM", 40, 40, 40, {255, 255, 255}, true},
          {L"STUDENT", 30, 400, 170, kLabel, true},
          {L"Surname", 20, 400, 230, kLabel},
          {L"WATSON", 34, 400, 258, kInk},
          {L"First name", 20, 400, 320, kLabel},
          {L"JOHN HAMISH", 34, 400, 348, kInk},
          {L"Faculty of Medicine", 26, 400, 430, kInk},
          {L"Matriculation 2024 / 77812", 26, 400, 480, kInk}},
         {60, 170, 340, 560}},
        {"unknown_weapons_permit",
         1000,
         631,
         {226, 236, 246},
         {200, 215, 235},
         {{L"WAFFENSCHEIN", 46, 230, 30, {30, 50, 110}, true},
          {L"FIREARMS PERMIT", 22, 230, 92, {30, 50, 110}},
          {L"Permit no. 0771-22", 30, 700, 60, kInk},
          {L"Name", 20, 358, 155, kLabel},
          {L"Family name", 32, 358, 180, kInk},
          {L"Vornamen", 20, 358, 220, kLabel},
          {L"Given names", 32, 358, 246, kInk},
          {L"Category B", 32, 358, 366, kInk},
          {L"Valid until 2031", 32, 358, 448, kInk},
          {L"Issuing office", 32, 358, 535, kInk}},
         {22, 185, 350, 605}},
        {"unknown_company_pass",
         1000,
         631,
         {252, 252, 252},
         {250, 200, 60},
         {{L"Visitor", 24, 60, 160, kLabel},
          {L"ADA LOVELACE", 40, 60, 192, kInk},
          {L"Department", 24, 60, 280, kLabel},
          {L"ANALYTICAL ENGINES", 40, 60, 312, kInk},
          {L"Badge 5512", 30, 60, 400, kInk},
          {L"ACME WORKS ACCESS PASS", 44, 60, 530, {160, 30, 30}, true}},
         {700, 180, 940, 480}},
        {"unknown_travel_document",
         1000,
         704,
         {236, 240, 232},
         {236, 240, 232},
         {{L"TRAVEL DOCUMENT", 40, 30, 20, {40, 60, 120}, true},
          {L"Surname", 18, 320, 160, kLabel},
          {L"ROSSI", 26, 320, 180, kInk},
          {L"Given names", 18, 320, 230, kLabel},
          {L"MARIA", 26, 320, 250, kInk},
          {L"Nationality", 18, 320, 300, kLabel},
          {L"STATELESS", 26, 320, 320, kInk},
          {L"Date of expiry", 18, 320, 370, kLabel},
          {L"05 MAY 2030", 26, 320, 390, kInk},
          {L"PDXXXROSSI<<MARIA<<<<<<<<<<<<<<<<<<<<<<<<<<<", 30, 49, 560, kInk},
          {L"X123456780XXX8001014F3005051<<<<<<<<<<<<<<06", 30, 49, 612, kInk}},
         {16, 138, 300, 515}}};
    return cards;
}

// Scanner-bed scans of the cards: the card (an ID-1 card at 1016 x 638, a passport page at 1476 x 1039)
// on a dark bed, turned; a small margin lets the turned card reach the image's edge.
struct FrameSpec {
    std::string card;
    double angleDeg;
    int margin;
};

inline bool isPassportPage(const std::string& card) {
    return card.rfind("pp_", 0) == 0;
}

inline const std::vector<FrameSpec>& tuningFrames() {
    static const std::vector<FrameSpec> specs = {
        {"id_card_td1_a_front", 4.5, 120}, {"id_card_td1_a_back", -6.0, 120}, {"rp_card_td1_front", 8.0, 40},
        {"rp_card_td1_back", 2.0, 90},     {"pp_td3_a_front", 5.0, 120},      {"pp_td3_a_front", -7.0, 30}};
    return specs;
}

inline const std::vector<FrameSpec>& heldOutFrames() {
    static const std::vector<FrameSpec> specs = {
        {"id_card_td1_a_front", -3.0, 90}, {"id_card_td1_a_front", 9.5, 60}, {"id_card_td1_a_back", 7.0, 30},
        {"rp_card_td1_front", -5.5, 120},  {"rp_card_td1_front", 1.0, 30},   {"rp_card_td1_back", -8.5, 50},
        {"rp_card_td1_back", 10.0, 120},   {"pp_td3_a_front", 3.5, 60},      {"pp_td3_a_front", -10.0, 80},
        {"pp_td3_a_front", 8.0, 20},       {"id_card_td1_a_back", -4.5, 20}};
    return specs;
}

// The scan that f describes; false when the shared card is missing.
inline bool makeFrameScan(const FrameSpec& f, synthetic_scan::Scan& scan) {
    CImage card;
    if (!loadSharedCard(f.card, card))
        return false;
    const bool page = isPassportPage(f.card);
    if (!card.Scale(page ? 1476 : synthetic_scan::kCardWidth, page ? 1039 : synthetic_scan::kCardHeight))
        return false;
    synthetic_scan::ScanOptions o;
    o.angleDeg = f.angleDeg;
    o.margin = f.margin;
    o.seed = 977u + static_cast<uint32_t>(f.margin);
    synthetic_scan::scanOfCard(card, o, scan);
    return true;
}

} // namespace card_copies
