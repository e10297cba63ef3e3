// Writes the seed corpora of the fuzz targets: images of every depth written by the library's own
// export to each format it writes, files made by hand for the layouts it never writes (16- and 32-bit
// BMPs, other PNG colour types, strip, tile and planar TIFFs, GIF, PNM), a lossless WebP from the
// decoder library's encoder, short texts for the settings loader and the text decoders, and the results
// of the OCR engines as their stand-ins write them (Ligature results of format 1990, the character-box
// lines of "tesseract.exe"), and the databases of the built-in readers as their builders write them,
// from drawn sheets; the ID signature and rotation banks as their writers write them; the OCR client's
// requests as the proxy composes them and the bitmaps the clipboard publishes; card images and barcode
// symbols (drawn by zint) for the card and barcode reads.
//
//     quindle_fuzz_seeds tests/fuzz/seeds
#include "CImage.h"
#include "CImageFile.h"
#include "NamedObjects.h"
#include "QuindleColour.h"
#include "SharedClipboard.h"
#include "TextCodec.h"
#include "WinPath.h"

#include "CContours.h"
#include "QuindleUV.h"
#include "correction/CScramble.h"
#include "correction/IsraeliDataFiles.h"
#include "correction/Quindle_IDNumberDBAccess.h"
#include "engines/LigatureResultWriter.h"
#include "identify/IdBankFormat.h"
#include "identify/RotBankFormat.h"
#include "ocr/CChecksOCR.h"
#include "ocr/CMedicalOCR.h"
#include "ocr/CSimpleOCR.h"
#include "ocr/CTagsDetection.h"
#include "ocr/OcrDbFile.h"
#include "ocr/OcrServerMessages.h"
#include "ocr/OcrServerProxy.h"
#include "support/DbFileBytes.h"
#include "support/ImageFileBuilders.h"
#include "support/ImagePatterns.h"
#include "support/IsraeliDataWriters.h"
#include "support/ZintSymbols.h"
#include "tools/drumvale32/ServerScript.h"
#include "tools/tesseract_adapter/ResidentRecogniser.h"

#include <leptonica/allheaders.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <zint.h>

namespace fs = std::filesystem;
using namespace image_files;
using quindle::detail::ImageFileFormat;

namespace {

// Replaces the file if it exists. An ofstream creates no folders, so the caller must have made the
// parent folder first. A file that cannot be opened leaves the stream failed and the write does
// nothing; the message goes to stderr and the run carries on with the next seed.
void write(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
}

// Goes through the byte overload, so the text lands exactly as built: embedded NULs stay, and "\n"
// is not turned into "\r\n".
void write(const fs::path& file, const std::string& text) {
    write(file, std::vector<uint8_t>(text.begin(), text.end()));
}

// The test pattern at a size that keeps seeds near a kilobyte.
CImage pattern(int bits, bool colourPalette) {
    // 13 pixels fill no whole number of 4-byte BMP rows at any depth: at 24 bits a row is 39 bytes
    // and one of padding, at 1 bit it is 13 bits in a 4-byte row. The seeds therefore exercise row
    // padding as well.
    CImage img = image_patterns::makePattern(bits, 13, 7);
    if (colourPalette)
        image_patterns::setPalette(img, image_patterns::Palette::Colour);
    // The two resolutions differ, so a reader that swaps them gives a visibly different result.
    img.SetDPI(200, 150);
    return img;
}

// Crosses every depth with every format. The folder must exist already; main creates it. With 8
// depths, 4 formats and the 3 palette depths left out of JPEG, at most 8 * 4 - 3 = 29 files come
// out.
void writeExported(const fs::path& dir) {
    struct Depth {
        int bits;
        bool colourPalette;
        const char* name;
    };
    // The name becomes part of the file name, as in "export-pal4.png", so it must stay unique in
    // the table or one seed overwrites another.
    const Depth depths[] = {{1, false, "bw"},      {1, true, "pal1"},   {4, false, "grey4"},
                            {4, true, "pal4"},     {8, false, "grey8"}, {8, true, "pal8"},
                            {16, false, "grey16"}, {24, false, "rgb"}};
    const struct {
        ImageFileFormat format;
        const char* ext;
    } formats[] = {{ImageFileFormat::Bmp, ".bmp"},
                   {ImageFileFormat::Png, ".png"},
                   {ImageFileFormat::Tiff, ".tif"},
                   {ImageFileFormat::Jpeg, ".jpg"}};
    for (const Depth& d : depths) {
        const CImage img = pattern(d.bits, d.colourPalette);
        for (const auto& f : formats) {
            if (f.format == ImageFileFormat::Jpeg && d.colourPalette)
                continue; // the same grey or colour JPEG as the others
            std::vector<uint8_t> bytes;
            // A depth that the export refuses for a format gives no file and no message.
            if (quindle::detail::exportImage(img, f.format, bytes))
                write(dir / (std::string("export-") + d.name + f.ext), bytes);
        }
    }
}

// Each file is assembled byte by byte, so its header fields and its data must be changed together.
// The folder must exist, as for writeExported.
void writeHandMade(const fs::path& dir) {
    // No masks are given, so the pixels are in BMP's default 5-5-5 layout: pure red, green and
    // blue, then white, black and 0x4210, which is 16 of 31 in each channel.
    write(dir / "bmp16-555.bmp", makeBmp16({{0x7C00, 0x03E0, 0x001F}, {0x7FFF, 0x0000, 0x4210}}));
    // 5-6-5 is not the default 16-bit layout, so the three masks have to be in the file.
    write(dir / "bmp16-565-topdown.bmp",
          makeBmp16({{0xF800, 0x07E0}, {0x001F, 0xFFFF}}, {0xF800, 0x07E0, 0x001F}, true));
    // BMP keeps blue first: the first pixel is blue 10, green 20, red 30, and its fourth byte is
    // unused.
    write(dir / "bmp32.bmp", makeBmp32({10, 20, 30, 0, 200, 100, 50, 0}));
    {
        // The negative height marks rows stored top first. The pixels begin at 54 (14 bytes of
        // file header and 40 of info header) and take 16 bytes: two rows of 2 * 3 = 6 bytes, each
        // padded to 8.
        std::vector<uint8_t> f = bmpHeaders(2, -2, 24, 0, 54, 16);
        // Top row red and green, bottom row blue and white, each followed by its two padding
        // bytes.
        f.insert(f.end(), {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0});
        write(dir / "bmp24-topdown.bmp", f);
    }

    // Four RGB entries, 0 to 3. "pal4-trns.png" holds the indexes 1, 2 and 3, one in each half
    // byte, and its tRNS chunk covers only entries 0 to 2: index 1 is half transparent, index 2
    // fully transparent, and index 3, having no alpha entry, is opaque.
    const std::vector<uint8_t> plte = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    std::vector<uint8_t> phys;
    // PNG stores density in pixels per metre, high byte first: 11811 * 0.0254 is 300 dpi. The
    // closing 1 says that the unit is the metre; with 0 the numbers would give only the pixel's
    // shape.
    putBE32(phys, 11811);
    putBE32(phys, 11811);
    phys.push_back(1);
    // 0x1B is 00 01 10 11 in binary, so the one byte holds all four grey levels in order.
    write(dir / "grey2.png", makePng(4, 1, 2, 0, {{0x1B}}));
    write(dir / "pal4-trns.png", makePng(3, 1, 4, 3, {{0x12, 0x30}}, plte, {{"tRNS", {255, 128, 0}}}));
    // Grey and alpha alternate: 100 opaque, 50 fully transparent, 0 half transparent.
    write(dir / "grey-alpha.png", makePng(3, 1, 8, 4, {{100, 255, 50, 0, 0, 128}}));
    // Both pixels have the same colour and differ in alpha alone, so what the reader does with
    // transparency shows directly.
    write(dir / "rgba.png", makePng(2, 1, 8, 6, {{10, 20, 30, 255, 10, 20, 30, 0}}, {}, {{"pHYs", phys}}));
    // One pixel of three 16-bit samples, high byte first: 0x1234, 0x5678 and 0x9ABC. The two bytes
    // of each sample differ, so taking the wrong one shows.
    write(dir / "rgb16.png", makePng(1, 1, 16, 2, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}));
    write(dir / "grey16.png", makePng(2, 1, 16, 0, {{0x12, 0x34, 0xFE, 0xDC}}));
    // Adam7 of 2 x 2: pass 1 holds (0, 0), pass 6 (1, 0), pass 7 the second row.
    write(dir / "interlaced.png", makePng(2, 2, 8, 0, {{10}, {20}, {30, 40}}, {}, {}, 1));

    // Five rows at two rows per strip (tag 278) need three strips, and the last has one row: byte
    // counts 8, 8 and 4 (tag 279). The pixel data starts at offset 8, right after the TIFF header,
    // which gives the offsets 8, 16 and 24 (tag 273).
    write(dir / "strips.tif",
          makeTiff(std::vector<uint8_t>(20, 0x40),
                   tiffImage(4, 5, 1, {{273, 4, {8, 16, 24}}, {278, 3, {2}}, {279, 4, {8, 8, 4}}})));
    // PackBits (compression 32773) reads 0xFD as -3, which means the next byte is repeated 4
    // times. Each pair is thus one full row of four pixels, and the 4 stored bytes unpack to 8.
    write(dir / "packbits.tif",
          makeTiff({0xFD, 0x40, 0xFD, 0x80},
                   tiffImage(4, 2, 1, {{273, 4, {8}}, {278, 3, {2}}, {279, 4, {4}}}, 32773)));
    // Tag 284 set to 2 stores the colours as separate planes. Each plane is 4 * 4 = 16 bytes, so
    // the three begin at 8, 24 and 40 and fill the 48 bytes.
    write(dir / "planar.tif",
          makeTiff(std::vector<uint8_t>(48, 0x99),
                   tiffImage(4, 4, 3, {{273, 4, {8, 24, 40}}, {279, 4, {16, 16, 16}}, {284, 3, {2}}})));
    // A 20 x 20 image in 16 x 16 tiles needs 2 x 2 of them, and a tile is stored whole even at the
    // edge: 4 * 256 = 1024 bytes, of which the right-hand tiles use only 4 columns.
    write(dir / "tiled.tif",
          makeTiff(std::vector<uint8_t>(1024, 0x20), tiffImage(20, 20, 1,
                                                               {{322, 3, {16}},
                                                                {323, 3, {16}},
                                                                {324, 4, {8, 264, 520, 776}},
                                                                {325, 4, {256, 256, 256, 256}}})));

    // One pixel with a global table of two colours, red and black. The LZW data 0x44 0x01, read
    // from the low bit in 3-bit codes, is 4 (clear), 0 (the red entry) and 5 (end).
    write(dir / "red.gif", bytesOf("GIF89a", {1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0,    0,    0, ',', 0,
                                              0, 0, 0, 1, 0,    1, 0, 0,   2, 2, 0x44, 0x01, 0, ';'}));
    // Two frames (the first is read), with a graphic control extension.
    write(dir / "frames.gif",
          bytesOf("GIF89a", {2,   0, 1, 0,   0x80, 0, 0, 255, 0, 0, 0, 0, 0,    0x21, 0xF9, 4,    0,    0,
                             0,   0, 0, ',', 0,    0, 0, 0,   2, 0, 1, 0, 0,    2,    2,    0x04, 0x0A, 0,
                             ',', 1, 0, 0,   0,    1, 0, 1,   0, 0, 2, 2, 0x44, 0x01, 0,    ';'}));
    // The comment line inside the header has to be skipped before the size is read.
    write(dir / "grey.pgm", bytesOf("P5\n# seed\n3 1\n255\n", {0, 128, 255}));
    // A maximum above 255 makes each sample two bytes, high byte first: 0x1234 and 0xFF00. The
    // header is separated by spaces and only its end is a line feed.
    write(dir / "grey16.pgm", bytesOf("P5 2 1 65535\n", {0x12, 0x34, 0xFF, 0x00}));
    write(dir / "rgb.ppm", bytesOf("P6\n2 1\n255\n", {1, 2, 3, 250, 128, 0}));
    // Nine pixels take two bytes per row and leave 7 bits unused, so four rows are 8 bytes, not
    // the 5 that 36 packed bits would take.
    write(dir / "bw.pbm", bytesOf("P4\n9 4\n", {0xA5, 0x80, 0x5A, 0x00, 0xFF, 0x80, 0x00, 0x00}));
    // The plain variant writes its samples as decimal text. The maximum of 15 means that they have
    // to be scaled up to reach full white.
    write(dir / "plain.pgm", bytesOf("P2\n2 2\n15\n0 15\n7 8\n", {}));
    write(dir / "rgba.pam",
          bytesOf("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                  {1, 2, 3, 255, 4, 5, 6, 0}));

    // A lossless WebP, from the encoder behind the decoder the import uses.
    PIX* pix = pixCreate(3, 2, 32);
    // pixCreate clears the image, so the pixels not set here stay black with a zero alpha byte.
    // Only two opposite corners get a colour.
    pixSetRGBPixel(pix, 0, 0, 255, 0, 0);
    pixSetRGBPixel(pix, 2, 1, 0, 0, 255);
    l_uint8* webp = nullptr;
    size_t webpSize = 0;
    // Leptonica returns 0 on success. The final argument asks for lossless coding. If the encoder
    // fails, the seed is left out without a message.
    if (pixWriteMemWebP(&webp, &webpSize, pix, 100, 1) == 0)
        write(dir / "lossless.webp", std::vector<uint8_t>(webp, webp + webpSize));
    // The buffer was allocated by leptonica and has to go back through its own free. The bytes are
    // already in the file by now.
    lept_free(webp);
    pixDestroy(&pix);
}

// Creates one folder for each text target. The string literals are split where a hex escape would
// otherwise swallow a following letter or digit, so take care when joining or editing them.
void writeTexts(const fs::path& root) {
    const fs::path settings = root / "SettingsFile";
    fs::create_directories(settings);
    // The long and short names of a root, spaces around the equals sign and after the value, and a
    // value with an equals sign of its own ("a=b"), which shows whether the line is split at the
    // first one.
    write(settings / "values.txt",
          std::string("# data sources\n"
                      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Belmarst\\Pelrune\\CityStreetsFname=/srv/cities.txt\n"
                      "HKLM\\SOFTWARE\\Belmarst\\Pelrune\\IDDBName = /srv/ids.csv  \n"
                      "HKCU\\Software\\Quindle\\Mode=a=b\n"));
    // A byte order mark directly before a comment, CR LF line ends, an empty line, a root in lower
    // case, a value in Hebrew, and a root with no path after it.
    write(settings / "bom-crlf.txt",
          std::string("\xEF\xBB\xBF; comment\r\n\r\nhkcu\\Root=\xD7\xA2\xD7\xA8\r\nHKLM=no key\r\n"));
    // Lines that lack a part: no equals sign, no value name, nothing but separators. The last one
    // is a lone equals sign with no line end, so the parser has to finish it at the end of the
    // data.
    write(settings / "odd-lines.txt",
          std::string("no equals sign\nHKEY_CLASSES_ROOT\\X\\Y=1\n\\\\=\nHKLM\\\\\\=\n="));

    const fs::path utf8 = root / "Utf8Decode";
    fs::create_directories(utf8);
    write(utf8 / "ascii.txt", std::string("Quindle 64"));
    // Characters of two, three and four bytes, separated by one-byte spaces.
    write(utf8 / "scripts.txt",
          std::string("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xCE\xB1\xCE\xB2 \xE4\xB8\xAD \xF0\x9F\x93\x84"));
    // In order: an overlong NUL, a surrogate (U+D800), a value above U+10FFFF, a lone continuation
    // byte, a sequence broken off by a space, two bytes that never occur in UTF-8, a valid U+FFFD
    // to tell apart from a replacement, and a four-byte sequence cut off by the end of the data.
    write(utf8 / "invalid.txt",
          std::string(
              "\xC0\x80 \xED\xA0\x80 \xF4\x90\x80\x80 \x80 \xE2\x82 \xFE\xFF \xEF\xBF\xBD \xF0\x9F\x93"));

    const fs::path utf16 = root / "Utf16LEDecode";
    fs::create_directories(utf16);
    // Takes the length from the string rather than from a terminator, and starts from an empty
    // vector for each text.
    const auto utf16Of = [](const std::wstring& text) {
        std::vector<uint8_t> out;
        WideToUtf16LE(text.data(), text.size(), out);
        return out;
    };
    write(utf16 / "ascii.bin", utf16Of(L"Quindle 64"));
    // U+1F4C4 lies outside the 16-bit range and needs the surrogate pair D83D DCC4; the other
    // characters take one unit each.
    write(utf16 / "pair.bin", utf16Of(L"\u05E9\u05DC \U0001F4C4 \u4E2D"));
    std::vector<uint8_t> lone = utf16Of(L"ab");
    // Low byte first, these are D800 followed by 'A' instead of a low surrogate, DC00 with no high
    // one before it, and D83D with nothing to complete it.
    lone.insert(lone.end(), {0x00, 0xD8, 0x41, 0x00, 0x00, 0xDC, 0x3D, 0xD8});
    lone.push_back(0x7F); // an odd byte count
    write(utf16 / "unpaired.bin", lone);
}

// Two folders: the binary results, built through the writer so that the layout is kept in one
// place, and the box lines, written out as plain text.
void writeEngineResults(const fs::path& root) {
    using quindle::engines::LigatureResultChar;
    using quindle::engines::WriteLigatureResult;
    const fs::path lig = root / "LigatureResult";
    fs::create_directories(lig);
    // Puts the arguments in the order of the structure: the flag comes last here but second there.
    // The two coordinates not passed stay 10 and 30 for every character. Without further arguments
    // the confidence is 90 and the flag 0.
    const auto c = [](uint8_t byte, int16_t left, int16_t right, int16_t confidence = 90, int16_t flag = 0) {
        return LigatureResultChar{byte, flag, left, 10, right, 30, confidence};
    };
    // The second digit has confidence 0, the first the default 90.
    write(lig / "latin_digits.bin", WriteLigatureResult({c('4', 10, 30), c('2', 32, 50, 0)}));
    // The spaces, the tab and the line ends have empty boxes. 'B' begins at 35, before 'A' ends at
    // 40, and 'C' has a negative confidence, so neither ordered boxes nor a confidence from 0 up
    // can be taken for granted.
    write(lig / "latin_spaces_lines.bin",
          WriteLigatureResult({c('A', 10, 40), c(' ', 0, 0), c('\t', 0, 0), c('B', 35, 80), c('\r', 0, 0, 0),
                               c(20, 0, 0), c('C', 5, 20, -4)}));
    // Right to left, letters as code-page bytes with the flag; the last byte lies past the letters.
    write(lig / "hebrew_line.bin",
          WriteLigatureResult({c(0x99, 100, 120, 80, 1), c(0x8C, 80, 99, 70, 1), c(' ', 0, 0),
                               c(0x85, 60, 70, 60, 1), c(0x8D, 30, 65, 90, 1), c(0x9B, 1, 9, 50, 1)}));
    write(lig / "empty.bin", WriteLigatureResult({}));
    // The second argument replaces the character count in the result; nullopt leaves the true one.
    // The third, false, leaves out the signature.
    write(lig / "hostile_no_signature.bin", WriteLigatureResult({c('A', 1, 9)}, std::nullopt, false));
    write(lig / "hostile_count_minus1.bin", WriteLigatureResult({c('A', 1, 9)}, int16_t(-1)));
    // One character is stored while the count says 3000, so a reader that trusts the count runs
    // off the end.
    write(lig / "hostile_count_3000.bin", WriteLigatureResult({c('A', 1, 9)}, int16_t(3000)));
    std::vector<uint8_t> cut = WriteLigatureResult({c('1', 1, 9), c('2', 11, 19), c('3', 21, 29)});
    // resize shortens the result only while three characters take more than 130 bytes; a smaller
    // result would be filled up with zeros instead. Check this length if the layout changes.
    cut.resize(130);
    write(lig / "hostile_cut_short.bin", cut);

    const fs::path boxes = root / "TesseractBoxFile";
    fs::create_directories(boxes);
    // One line per character with four numbers. Neighbouring boxes may overlap: the second ends at
    // 63 and the third begins at 57.
    write(boxes / "adapter_line.txt", std::string("36 92 54 115\n47 92 63 115\n57 92 70 115\n75 92 90 115\n"
                                                  "91 92 100 115\n101 92 110 115\n120 92 130 115\n"));
    // The second line has three numbers where four are expected.
    write(boxes / "hostile_short_line.txt", std::string("1 2 3 4\n5 6 7\n"));
    write(boxes / "hostile_blank_line.txt", std::string("1 2 3 4\n\n"));
    // Signs, letters before and after digits, a leading zero, extra fields and extra blanks. The
    // last line holds numbers too large for 32 and 64 bits, then 32768 and -32769, the first
    // values outside a 16-bit integer.
    write(boxes / "odd_fields.txt", std::string("+5 -3 x7 07abc tail\n  9   8   7   6  \n"
                                                "99999999999999999999 -99999999999 32768 -32769\n"));
    // 999 bytes of a valid line, then the rest of it, which arrives as a short line of its own.
    write(boxes / "hostile_long_line.txt", "1 2 3 4" + std::string(992, ' ') + "5 6\n");
}

// The messages of the resident recogniser of "tesseract.exe", as its two sides write them.
void writeResidentMessages(const fs::path& root) {
    namespace qe = quindle::engines;
    using qe::EncodeAnswer;
    using qe::EncodeRequest;
    const fs::path dir = root / "ResidentMessage";
    fs::create_directories(dir);
    // The request carries the pixels after the size, so width * height has to equal the pixel
    // count: 4 * 2 = 8.
    qe::GreyImage image;
    image.width = 4;
    image.height = 2;
    image.pixels = {0, 64, 128, 255, 255, 128, 64, 0};
    qe::Options options;
    options.useWhitelist = true;
    options.whitelist = L"0123456789<";
    options.variables = {{"textord_min_xheight", "7"}};
    const std::vector<unsigned char> request = EncodeRequest(image, options);
    write(dir / "request.bin", std::vector<uint8_t>(request.begin(), request.end()));
    // One symbol with its box, its confidence and a single alternative reading. The word below
    // uses it twice, so both symbols have the same box, and the word and its line share a wider
    // one.
    const qe::Symbol seven{L"7", qe::Box{1, 0, 2, 1}, 0.9f, {L"1"}};
    const std::vector<qe::Line> lines = {
        qe::Line{{qe::Word{{seven, seven}, qe::Box{1, 0, 3, 1}}}, qe::Box{1, 0, 3, 1}}};
    const std::vector<unsigned char> answer = EncodeAnswer(true, lines);
    write(dir / "answer.bin", std::vector<uint8_t>(answer.begin(), answer.end()));
    // An answer without a model and with no lines, the shortest that the writer makes here.
    const std::vector<unsigned char> noModel = EncodeAnswer(false, {});
    write(dir / "answer_no_model.bin", std::vector<uint8_t>(noModel.begin(), noModel.end()));
    // Loses its last 3 bytes, so the answer ends inside its last field while every count in it
    // still promises the whole.
    std::vector<uint8_t> cut(answer.begin(), answer.end());
    cut.resize(cut.size() - 3);
    write(dir / "hostile_answer_cut.bin", cut);
    std::vector<uint8_t> swollen(answer.begin(), answer.end());
    // Byte 11 is the high byte of a count stored low byte first from byte 8: one line becomes
    // 0x7F000001, over two thousand million, with the data of one behind it.
    swollen[11] = 0x7F; // the line count
    write(dir / "hostile_answer_count.bin", swollen);
    std::vector<uint8_t> huge(request.begin(), request.end());
    // Each size becomes FF FF FF 00, which read low byte first is 16,777,215. Their product is
    // close to 2 to the 48th and does not fit in 32 bits, while only 8 pixels follow.
    for (int k = 4; k < 12; ++k) // width and height
        huge[static_cast<size_t>(k)] = k % 4 == 3 ? 0x00 : 0xFF;
    write(dir / "hostile_request_image.bin", huge);
}

// An 8-bit sheet whose every glyph cell differs from the others: grey ramps with a dark bar per cell.
CImage drawnSheet(int width, int height, int step) {
    // Draws from arithmetic alone, so a sheet comes out the same on every run and so do the seeds
    // built from it.
    CImage sheet(width, height, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int cell = x / step;
            // The bar is 5 columns wide and moves right by one with each cell, starting over after
            // seven: columns 11 to 15 in cell 0, 12 to 16 in cell 1, 17 to 21 in cell 6, then 11
            // to 15 again.
            const bool bar = (x % step) > 10 + cell % 7 && (x % step) < 16 + cell % 7;
            // The background stays between 150 and 249 and the bar is 20, so ink and paper are far
            // apart at any threshold between them.
            sheet.GetPtrXY(x, y)[0] = BYTE(bar ? 20 : 150 + (x * 7 + y * 13 + cell * 31) % 100);
        }
    return sheet;
}

// The current file and the same records in the older format (magic 0x5354, no version); then hostile
// ones: cut by one byte (when shortByOne: a medical file is 110 kB, and the cut one already ends inside
// its records), cut at the given length, a wrong count at the given offset, no font, another magic.
// Those refused on their head alone keep just the head.
void writeDatabaseSeeds(const fs::path& dir, const std::vector<uint8_t>& file, bool shortByOne, size_t cutAt,
                        size_t countAt, uint32_t wrongCount) {
    using namespace quindle::ocrdb;
    // The iterator arithmetic below is unchecked: the file must be at least as long as cutAt,
    // kHeaderBytes and 14 bytes.
    fs::create_directories(dir);
    write(dir / "current.bin", file);
    write(dir / "older.bin", db_bytes::olderFormat(file));
    if (shortByOne)
        write(dir / "hostile_short_by_one.bin", std::vector<uint8_t>(file.begin(), file.end() - 1));
    write(dir / "hostile_cut.bin", std::vector<uint8_t>(file.begin(), file.begin() + long(cutAt)));
    // 14 bytes end halfway through the 32-bit font count at offset 12.
    write(dir / "hostile_cut_head.bin", std::vector<uint8_t>(file.begin(), file.begin() + 14));
    std::vector<uint8_t> head(file.begin(), file.begin() + long(kHeaderBytes));
    // Each copy gets exactly one wrong field, so a reader that refuses it does so for that field
    // and not for another.
    std::vector<uint8_t> counts = head, fonts = head, magic = head;
    db_bytes::setU32(counts, countAt, wrongCount);
    db_bytes::setU32(fonts, 12, 0);
    db_bytes::setU32(magic, 0, 0x5356);
    write(dir / "hostile_count.bin", counts);
    write(dir / "hostile_no_font.bin", fonts);
    write(dir / "hostile_magic.bin", magic);
}

// Builds each database in memory from a drawn sheet. A build that fails leaves its folder out
// without a message.
void writeDatabases(const fs::path& root) {
    // A fixed version keeps the files equal from run to run.
    const UINT16 version[4] = {1, 2, 3, 4};
    CChecksOCR checks;
    // This build returns true for success, whereas the medical one below returns 0 for it; the two
    // tests are not interchangeable.
    if (checks.BuildFromSheet(drawnSheet(512, 52, CChecksOCR::kSheetStep))) {
        std::memcpy(checks.m_version, version, sizeof(version));
        // The cut keeps 20 bytes and the length of five records. The wrong record count, 13, goes
        // to offset 16, right behind the font count at 12.
        writeDatabaseSeeds(root / "ChecksDatabase", checks.SerializeDataBase(), true,
                           20 + 5 * CChecksOCR::kRecordBytes, 16, 13);
    }
    const auto medical = std::make_unique<CMedicalOCR>();
    // Two sheets with different steps, one for digits and one for letters. Both must be accepted
    // before anything is written.
    if (medical->BuildFromSheets(drawnSheet(806, 117, CMedicalOCR::kDigitStep),
                                 drawnSheet(1228, 78, CMedicalOCR::kLetterStep)) == 0) {
        std::memcpy(medical->m_version, version, sizeof(version));
        writeDatabaseSeeds(root / "MedDatabase", medical->SerializeDataBase(), false,
                           20 + 2 * CMedicalOCR::kDigitBytes, 16, 9);
    }
}

// Rings and bars on a white 8-bit image: ink where (x, y) is inside a drawn shape of shapes, one every
// 40 columns (a ring, a ring with a dot inside it, a bar, cycling).
CImage drawnShapes(int shapes, int height) {
    // Three shapes give 40 + 3 * 40 = 160 columns, with centres at 40, 80 and 120 and a white
    // margin on both sides.
    CImage img(40 + 40 * shapes, height, 8);
    img.Set(255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < img.GetWidth(); ++x) {
            // Columns 20 to 59 belong to shape 0 with its centre at 40, 60 to 99 to shape 1, and
            // so on. Division rounds toward zero, so columns 0 to 19 also give 0; they lie more
            // than 20 pixels from the centre, beyond the radii of 15 and 10 used here, and stay
            // white.
            const int k = (x - 20) / 40, cx = 40 + 40 * k, cy = height / 2;
            if (k < 0 || k >= shapes)
                continue;
            const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            const int r = height / 4;
            // With a height of 60, r is 15: the ring covers distances from 7 to 15, the dot those
            // below 3, and the bar is 5 columns wide and 29 rows high. Squared distances avoid a
            // square root.
            const bool ink = k % 3 == 2 ? std::abs(x - cx) < 3 && std::abs(y - cy) < r
                                        : (d2 <= r * r && d2 >= (r / 2) * (r / 2)) || (k % 3 == 1 && d2 < 9);
            if (ink)
                img.GetPtrXY(x, y)[0] = 0;
        }
    return img;
}

// Stores the low byte first and checks no range: at + 1 must lie inside the vector.
void setU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The simple font reader's database built from one drawn font sheet of three glyphs (the other fonts
// empty) and the tags bank built from a drawn sheet of marks, with hostile variants of each.
void writeShapeBanks(const fs::path& root) {
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path work = fs::temp_directory_path() / ("quindle_seeds_" + std::to_string(getpid()));
    // On a case-sensitive file system "fonts" and "Fonts" are two folders. The font sheet goes to
    // the first and the tag sheet to the second, so both spellings are needed.
    fs::create_directories(work / "fonts");
    fs::create_directories(work / "Fonts");
    fs::create_directories(work / "MyBin");
    // The builders are given no path to their sheets; they find them under this base. It must be
    // set before either build and taken back before the folder is removed.
    SetPathBase(Utf8ToWide(work.string()).c_str());

    drawnShapes(3, 60).ExportFile(Utf8ToWide((work / "fonts" / "BasicEng_Aharoni.bmp").string()).c_str());
    const auto ocr = std::make_unique<CSimpleOCR>(&mainContours);
    const fs::path dbFile = work / "EngOcrDB.bin";
    if (ocr->CreateDataBase(Utf8ToWide(dbFile.string()).c_str())) {
        const fs::path dir = root / "SimpleOcrDatabase";
        fs::create_directories(dir);
        const std::vector<uint8_t> db = ocr->SerializeDataBase();
        write(dir / "built.bin", db);
        write(dir / "hostile_short_by_one.bin", std::vector<uint8_t>(db.begin(), db.end() - 1));
        // Copies of the valid file, each changed in one place only.
        std::vector<uint8_t> glyphs = db, fonts = db, segments = db, samples = db, features = db;
        // The counts are 32 bits wide: the fonts at 2, the glyphs of font 0 at 6, and the glyph
        // records follow at 10.
        db_bytes::setU32(glyphs, 6, 101);
        db_bytes::setU32(fonts, 2, 7);
        // The glyph records of font 0 start at 10; the first one built at its size has its segments.
        for (size_t at = 10; at + CSimpleOCR::kGlyphRecordBytes < db.size();) {
            // The segment count, low byte first: bytes 3 and 0 give 3. A record with none is
            // followed directly by the next record, which is why the loop may advance by a fixed
            // length; behind a record with segments come the segments, so the loop has to stop
            // there.
            const uint16_t nSeg = uint16_t(db[at + 36] | db[at + 37] << 8);
            if (nSeg > 0) {
                setU16(segments, at + 36, 11);
                // The first segment starts right behind its glyph record; its sample count is at
                // 24 and its feature count at 28. If no glyph had segments, these three files
                // would equal the valid one.
                setU16(samples, at + CSimpleOCR::kGlyphRecordBytes + 24, 100);
                setU16(features, at + CSimpleOCR::kGlyphRecordBytes + 28, 17);
                break;
            }
            at += CSimpleOCR::kGlyphRecordBytes;
        }
        write(dir / "hostile_glyphs.bin", glyphs);
        write(dir / "hostile_fonts.bin", fonts);
        write(dir / "hostile_segments.bin", segments);
        write(dir / "hostile_samples.bin", samples);
        write(dir / "hostile_features.bin", features);
    }

    // Four shapes, one for each of the four labels passed to CreateBank.
    drawnShapes(4, 40).ExportFile(Utf8ToWide((work / "Fonts" / "LatinTags.bmp").string()).c_str());
    const auto tags = std::make_unique<CTagsDetection>();
    if (tags->CreateBank(L"1, 2, 3, 4") == 1) {
        const fs::path dir = root / "TagsBank";
        fs::create_directories(dir);
        const std::vector<uint8_t> bank = tags->SerializeBank();
        write(dir / "built.bin", bank);
        write(dir / "hostile_short_by_one.bin", std::vector<uint8_t>(bank.begin(), bank.end() - 1));
        std::vector<uint8_t> records = bank, spots = bank, magic = bank;
        // The record count is at 10 and the first record at 14; the spot count sits 36 bytes into
        // that record.
        db_bytes::setU32(records, 10, 101);
        db_bytes::setU32(spots, 14 + 36, 11);
        setU16(magic, 0, 0xBB18);
        write(dir / "hostile_records.bin", records);
        write(dir / "hostile_spots.bin", spots);
        write(dir / "hostile_magic.bin", magic);
    }
    // Drops the base before its folder goes, so that nothing later in the run looks for files in a
    // removed folder.
    SetPathBase(nullptr);
    // With an error code remove_all does not throw: a folder that cannot be removed stays behind
    // and the run continues.
    std::error_code ec;
    fs::remove_all(work, ec);
}

// Bank files of the automatic detection as their writers write them, then hostile ones.
void writeBanks(const fs::path& root) {
    using namespace quindle::banks;
    const UINT16 version[4] = {1, 2, 3, 4};
    // Makes one sign whose parts agree with each other. chainAt is where its chains begin in the
    // block shared by all signs.
    const auto id = [](int symbols, int corners, int chainAt) {
        // Value initialisation zeroes the fields not set below, so no stray memory reaches the
        // file.
        ID_SIGN_INFO r{};
        std::wcscpy(r.name, L"sample.bmp");
        r.nSymbols = symbols, r.nCorners = corners, r.refWidth = 1009, r.refHeight = 634, r.rotation = 1;
        r.symbols.assign(size_t(symbols), ID_SYMBOL_INFO{});
        for (int k = 0; k < symbols; ++k) {
            ID_SYMBOL_INFO& s = r.symbols[size_t(k)];
            s.left = UINT16(10 * k), s.right = UINT16(10 * k + 8), s.top = 5, s.bottom = 20, s.width = 8;
            // Each symbol takes 4 chain bytes, so symbol k begins at chainAt + 4 * k.
            s.height = 15, s.perimeter = 4, s.chainOffset = chainAt + 4 * k, s.firstCorner = INT16(k);
            // The first symbols get one corner each and the rest none: with 3 symbols and 1
            // corner, only symbol 0 has one.
            s.nCorners = k < corners ? 1 : 0, s.area = 100;
        }
        // Holds one record more than nCorners says; the extra one stays zero.
        r.corners.assign(size_t(corners) + 1, ID_CORNER_INFO{});
        for (int k = 0; k < corners; ++k)
            r.corners[size_t(k)].x = float(k), r.corners[size_t(k)].distance = 100000.0f;
        return r;
    };
    const fs::path ids = root / "IdBank";
    fs::create_directories(ids);
    // The chain starts follow from the symbol counts before them: 2 symbols take bytes 0 to 7, 3
    // take 8 to 19, and the last takes 20 to 23. That adds up to the 24 chain bytes below, so
    // change them together.
    const ID_SIGN_INFO three[3] = {id(2, 2, 0), id(3, 1, 8), id(1, 0, 20)};
    const std::vector<ID_BANK_ENTRY> entries(3);
    const std::vector<BYTE> chains(24, 130);
    const std::vector<uint8_t> bank = SerializeIdBank(kIdBankKind, version, 0, three, 3, entries, chains);
    write(ids / "valid_three.bin", bank);
    // The first sign alone: its two symbols need only the first 8 chain bytes.
    write(ids / "valid_one.bin", SerializeIdBank(kIdBankKind, version, 0, three, 1, {entries[0]},
                                                 {chains.begin(), chains.begin() + 8}));
    write(ids / "valid_none.bin", SerializeIdBank(kIdBankKind, version, 0, nullptr, 0, {}, {}));
    std::vector<uint8_t> older = bank;
    // The group word is at offset 10, low byte first. Everything else stays as in the valid bank.
    older[10] = BYTE(kGroupWordOld & 0xFF), older[11] = BYTE(kGroupWordOld >> 8);
    write(ids / "valid_older_word.bin", older);
    // The head and three entries end at 20 + 3 * 52 = 176, so 400 falls inside the first sign,
    // before its symbol count at 280.
    write(ids / "hostile_cut.bin", std::vector<uint8_t>(bank.begin(), bank.begin() + 400));
    std::vector<uint8_t> many = bank, symbols = bank, chainLength = bank;
    db_bytes::setU32(many, 16, 500);
    db_bytes::setU32(symbols, 20 + 3 * 52 + 280, 0x10000);
    // The file ends with a 32-bit chain length and the 24 chain bytes, so the length sits 4 + 24 =
    // 28 bytes before the end. Another number of chain bytes moves it.
    db_bytes::setU32(chainLength, chainLength.size() - 28, 0x7FFFFFFF);
    write(ids / "hostile_500_entries.bin", many);
    write(ids / "hostile_symbols.bin", symbols);
    write(ids / "hostile_chain_length.bin", chainLength);
    write(ids / "hostile_old_layout.bin",
          SerializeIdBank(kIdBankKindOld, version, 0, three, 3, entries, chains));

    const fs::path rot = root / "RotationBank";
    fs::create_directories(rot);
    // Three symbols 'A' to 'C', of which the middle one has two contours, so the records in the
    // file differ in length.
    std::vector<ROT_SYMBOL_INFO> symbolsRot(3);
    for (int i = 0; i < 3; ++i) {
        ROT_SYMBOL_INFO& s = symbolsRot[size_t(i)];
        s.text[0] = char('A' + i);
        s.index = i, s.left = 10 * i, s.right = 10 * i + 8, s.top = 2, s.bottom = 20,
        s.nContours = i == 1 ? 2 : 1;
        // The number of blocks must equal nContours, since a reader can only go by the stored
        // count.
        s.blocks.assign(size_t(s.nContours), ROT_FEATURE_BLOCK{});
        // Row t runs from 90 * t to 90 * t + 63, so no value repeats within a block and a shifted
        // read shows: row 1 holds 90 to 153, row 2 180 to 243.
        for (ROT_FEATURE_BLOCK& b : s.blocks)
            for (int t = 0; t < 4; ++t)
                for (int k = 0; k < 64; ++k)
                    b.dir[t][k] = float(90 * t + k);
    }
    const std::vector<uint8_t> current = SerializeRotBank(kRotBankKind, version, symbolsRot.data(), 3);
    write(rot / "valid_current.bin", current);
    write(rot / "valid_older.bin", SerializeRotBank(kRotBankKindOld, version, symbolsRot.data(), 3));
    write(rot / "hostile_cut.bin", std::vector<uint8_t>(current.begin(), current.begin() + 1500));
    std::vector<uint8_t> count = current, contours = current, kind = current;
    // The symbol count is at 10 and the first symbol at 14, with its contour count 32 bytes in.
    // One copy changes only the first and one only the second.
    db_bytes::setU32(count, 10, 101);
    db_bytes::setU32(contours, 14 + 32, 11);
    kind[0] = 0x42;
    write(rot / "hostile_101_symbols.bin", count);
    write(rot / "hostile_11_contours.bin", contours);
    // Only the first 64 bytes are kept, as the kind at the very start is already wrong.
    write(rot / "hostile_kind.bin", std::vector<uint8_t>(kind.begin(), kind.begin() + 64));
}

// Image records of a UV bank as the writer writes them, then hostile ones.
void writeUVImages(const fs::path& root) {
    const fs::path dir = root / "UVBankImage";
    fs::create_directories(dir);
    // Builds an image in memory and lets its own ToFile write the record, so the valid seeds
    // follow the real layout.
    const auto record = [](bool threeColours) {
        CUVImage image;
        image.m_width = 80, image.m_height = 70, image.m_state = 2, image.m_region = 0;
        image.m_colour.Reallocate(80, 70, 24);
        image.m_colour.Set(0);
        // Colours a sparse grid on black: 14 rows (10 to 49) by 14 columns (5 to 57), 196 pixels
        // in all.
        for (int y = 10; y < 50; y += 3)
            for (int x = 5; x < 60; x += 4) {
                BYTE* px = image.m_colour.GetPtrXY(x, y);
                // The bytes are in blue, green, red order, so index 2 is red. Without the other
                // colours, blue and green stay 0.
                px[2] = 200;
                if (threeColours)
                    px[0] = BYTE(x), px[1] = BYTE(y);
            }
        char* buffer = nullptr;
        size_t size = 0;
        // The stream writes to a growing buffer in memory. Its address and size are only final
        // after fclose, so the bytes must be copied after the close and before the free.
        std::FILE* f = open_memstream(&buffer, &size);
        image.ToFile(f);
        std::fclose(f);
        std::vector<uint8_t> bytes(buffer, buffer + size);
        std::free(buffer);
        return bytes;
    };
    const std::vector<uint8_t> red = record(false);
    write(dir / "valid_red.bin", red);
    write(dir / "valid_colours.bin", record(true));
    // The pixel records start at 36 and take five 32-bit numbers, 20 bytes, each: byte 60 lies 4
    // bytes into the second one.
    write(dir / "hostile_cut.bin", std::vector<uint8_t>(red.begin(), red.begin() + 60));
    std::vector<uint8_t> name = red, width = red, outside = red;
    db_bytes::setU32(name, 0, 600);
    // 4 + 2 * 8 + 8 = 28: the name has eight characters of two bytes. The width is at 28, the
    // height at 32, and the first pixel at 36.
    const size_t sizeAt = 4 + 2 * 8 + 8; // name length, "UV Image", region, state
    db_bytes::setU32(width, sizeAt, 1);
    // Moves the first coordinate of the first pixel to 5000 in an image 80 wide.
    db_bytes::setU32(outside, sizeAt + 8, 5000);
    write(dir / "hostile_name_600.bin", name);
    write(dir / "hostile_width_1.bin", width);
    write(dir / "hostile_pixel_outside.bin", outside);
    std::vector<uint8_t> isolated(red.begin(), red.begin() + long(sizeAt + 8));
    // Two pixels with no neighbours, followed by a row of -1. They replace the pixels of the valid
    // record behind its unchanged head.
    const int32_t pixels[3][5] = {{1, 1, 0, 0, 9}, {70, 40, 0, 0, 9}, {-1, -1, -1, -1, -1}};
    const auto* p = reinterpret_cast<const uint8_t*>(pixels);
    isolated.insert(isolated.end(), p, p + sizeof(pixels));
    write(dir / "hostile_isolated_cells.bin", isolated);
}

// The mailbox block the OCR server leaves after answering a request of code with the script line
// answer: the length word, then the reply.
std::vector<uint8_t> serverBlock(uint32_t code, size_t requestLength, const std::string& answer) {
    // The request is zero but for the command and the job number 1, which is enough for the script
    // to find its answer. requestLength must reach past both fields.
    std::vector<uint8_t> request(requestLength, 0);
    quindle::ocrserver::Put32(request.data(), quindle::ocrserver::kCommandAt, code);
    quindle::ocrserver::PutI32(request.data(), quindle::ocrserver::kJobNoAt, 1);
    drumvale::ServerScript script;
    // A script line begins with the code that it answers. A line that does not parse is reported,
    // and the block is still built from whatever the script then answers.
    if (!script.Parse(std::to_string(code) + " " + answer + "\n"))
        std::fprintf(stderr, "bad script answer %s\n", answer.c_str());
    const drumvale::ServerReply reply = script.Answer(request.data(), request.size());
    std::vector<uint8_t> block(quindle::ocrserver::kLengthBytes);
    // The length word counts the reply alone and not itself.
    quindle::ocrserver::Put32(block.data(), 0, static_cast<uint32_t>(reply.message.size()));
    block.insert(block.end(), reply.message.begin(), reply.message.end());
    return block;
}

void writeServerReplies(const fs::path& root) {
    using namespace quindle::ocrserver;
    const fs::path dir = root / "OcrServerReply";
    fs::create_directories(dir);
    // The codes 52, 53, 32 and 56 are '4', '5', a space and '8'. The fields after the confidence
    // place each item, from 10 to 36 across.
    write(dir / "results_digits.bin",
          serverBlock(kGetJobResults, kGetJobResultsLength,
                      "status 0 items 4 52,0.9,10,5,8,20 53,0.8,20,5,8,20 32,1,29,5,6,20 56,0.95,36,5,8,20"));
    // Two lines, a low-confidence item, one read twice and one overlapping its neighbour.
    write(dir / "results_line.bin",
          serverBlock(kGetJobResults, kGetJobResultsLength,
                      "status 0 items 8 65,0.9,10,5,8,20 65,0.9,15,5,8,20 66,0.01,20,5,8,20 "
                      "67,0.5,28,5,10,20 68,0.7,30,5,10,20 13,1,0,30,0,20 10,0.025,0,30,0,20 "
                      "69,0.6,5,30,8,20"));
    // Two items are written, then the number at offset 24 is replaced by 100. The order matters:
    // the script's later words overwrite what the earlier ones wrote.
    write(dir / "hostile_header_claims_100.bin",
          serverBlock(kGetJobResults, kGetJobResultsLength,
                      "status 0 items 2 65,0.9,0,0,8,20 66,0.9,10,0,8,20 u32 24 100"));
    // Three items are built, then the reply is shortened to 56 bytes while its fields still
    // describe all three.
    write(dir / "hostile_cut_in_an_item.bin",
          serverBlock(kGetJobResults, kGetJobResultsLength,
                      "status 0 items 3 65,0.9,0,0,8,20 66,0.9,10,0,8,20 67,0.9,20,0,8,20 length 56"));
    // Announces 4096 bytes of results and carries none.
    write(dir / "hostile_size_without_results.bin",
          serverBlock(kGetJobResults, kGetJobResultsLength, "status 0 u32 8 4096"));
    // A length word of 0 with nothing behind it.
    write(dir / "empty.bin", serverBlock(kGetJobResults, kGetJobResultsLength, "length 0"));
    write(dir / "initialise.bin", serverBlock(kInitialise, kInitialiseLength, "status 0 u32 4 7"));
    write(dir / "wait_done.bin", serverBlock(kWaitForJob, kWaitForJobLength, "status 0 u32 8 1"));
    // The pieces join without a gap: 1024 bytes from 16 end at 1040, the number there ends at
    // 1044, and the last fill takes 540 bytes from that point.
    write(dir / "do_job.bin",
          serverBlock(kDoJob, kDoJobLength, "status 0 u32 12 2 u32 1040 9 fill 16 1024 65 fill 1044 540 1"));
}

// The blocks a client leaves for the server: each request as the proxy composes it (a channel that keeps
// what it is given and answers nothing), and hostile ones.
class RecordingChannel : public OcrServerChannel {
public:
    int StartServer() override { return 1; }
    // Forms the block as it would stand in the mailbox, the length word first and then the
    // message. It replaces the previous one, so a request must be saved before the next is sent.
    int Send(const void* bytes, int length) override {
        const auto* b = static_cast<const uint8_t*>(bytes);
        last.assign(quindle::ocrserver::kLengthBytes, 0);
        quindle::ocrserver::Put32(last.data(), 0, static_cast<uint32_t>(length));
        last.insert(last.end(), b, b + length);
        return 1;
    }
    // Reports that nothing was received, so the proxy's calls have no answer to return; the
    // callers below ignore their results and look only at what was sent.
    int Receive(void*, int, int*) override { return 0; }
    std::vector<uint8_t> last;
};

void writeServerRequests(const fs::path& root) {
    using namespace quindle::ocrserver;
    const fs::path dir = root / "OcrServerRequest";
    fs::create_directories(dir);
    // The channel must outlive the proxy, which refers to it; it is declared first and so
    // destroyed last.
    RecordingChannel channel;
    CTOCRx64 proxy(channel);
    proxy.LoadEngine(CString(L"/usr/lib/quindle64/engines/TOCRRdll.dll"));
    write(dir / "load.bin", channel.last);
    int32_t job = 0;
    // Eight different bytes show where the start-up data lands in the request.
    const uint8_t startup[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    proxy.Initialise(&job, startup);
    write(dir / "initialise.bin", channel.last);
    proxy.SetErrorMode(TOCRJOBNO_DEFAULT, TOCRERRORMODE_NONE);
    write(dir / "error_mode.bin", channel.last);
    // A writable array, since InputFile takes a plain char pointer. It has to live until DoJob has
    // composed its request.
    char name[] = "/tmp/results/Number.bmp";
    TOCRJOBINFO info{};
    info.StructId = TOCRJOBINFO_STRUCTID;
    info.JobType = TOCRJOBTYPE_DIBFILE;
    info.InputFile = name;
    proxy.DoJob(1, &info);
    write(dir / "do_job.bin", channel.last);
    int32_t status = 0, bytes = 0;
    proxy.WaitForJob(1, &status);
    write(dir / "wait.bin", channel.last);
    // No result buffer is given; the request is all that matters here.
    proxy.GetJobResults(1, &bytes, nullptr, 0);
    write(dir / "results.bin", channel.last);
    proxy.Shutdown(TOCRJOBNO_DEFAULT);
    write(dir / "shutdown.bin", channel.last);
    proxy.UnloadEngine();
    write(dir / "unload.bin", channel.last);
    // Sent through the channel by hand, not by a proxy call. It is four bytes, just the code.
    const uint8_t leaving[4] = {uint8_t(kClientLeaving), 0, 0, 0};
    channel.Send(leaving, 4);
    write(dir / "leaving.bin", channel.last);

    // The length word claims 0xFFFFFFFF bytes and 8 follow.
    std::vector<uint8_t> past = {0xFF, 0xFF, 0xFF, 0xFF, 27, 0, 0, 0, 1, 0, 0, 0};
    write(dir / "hostile_length_past_block.bin", past);
    write(dir / "hostile_empty.bin", std::vector<uint8_t>(4, 0));
    // The length is true, 12 bytes: the code 99, the number 1 and a zero. Only the code is wrong.
    std::vector<uint8_t> unknown = {12, 0, 0, 0, 99, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    write(dir / "hostile_unknown_code.bin", unknown);
    // Filled with 'A' to the last byte, then the length and the code are written over the front.
    // The path therefore runs to the end of the message with no NUL.
    std::vector<uint8_t> unterminated(4 + kLoadLength, 'A');
    Put32(unterminated.data(), 0, uint32_t(kLoadLength));
    Put32(unterminated.data(), 4, kLoadEngine);
    write(dir / "hostile_path_without_terminator.bin", unterminated);
}

// The shared clipboard block as a process leaves it: the byte count, then the bitmap the clipboard
// publishes (read back from the seed program's own block).
void writeClipboardBlocks(const fs::path& root) {
    const fs::path dir = root / "SharedClipboard";
    fs::create_directories(dir);
    // The count is passed apart from the bitmap, so a seed can state one that does not match.
    const auto block = [](const std::vector<uint8_t>& dib, uint32_t count) {
        std::vector<uint8_t> b(4);
        quindle::ocrserver::Put32(b.data(), 0, count);
        b.insert(b.end(), dib.begin(), dib.end());
        return b;
    };
    std::vector<uint8_t> colourDib;
    for (int bits : {1, 8, 24}) {
        // Only the 8-bit pattern gets the colour palette.
        CImage img = pattern(bits, bits == 8);
        CopyImage2ClipBoard(img);
        std::vector<uint8_t> dib;
        // The bitmap is read back from what CopyImage2ClipBoard has just published, so each copy
        // must be followed by its read before the next depth replaces it.
        if (!quindle::clipboard::ReadSharedClipboard(dib)) {
            std::fprintf(stderr, "the clipboard gave no bitmap\n");
            continue;
        }
        write(dir / ("dib" + std::to_string(bits) + ".bin"), block(dib, uint32_t(dib.size())));
        if (bits == 24)
            colourDib = dib;
    }
    // The variants below change fields up to offset 35, so the whole 40-byte info header must be
    // there. Without a 24-bit bitmap they are left out.
    if (colourDib.size() < 40)
        return;
    std::vector<uint8_t> topDown = colourDib;
    // The height is at offset 8; its negative means the same rows stored top first.
    quindle::ocrserver::PutI32(topDown.data(), 8, -quindle::ocrserver::GetI32(topDown.data(), 8));
    write(dir / "dib24_top_down.bin", block(topDown, uint32_t(topDown.size())));
    write(dir / "hostile_count_past_block.bin", block(colourDib, 0x7FFFFFFF));
    std::vector<uint8_t> negative = colourDib;
    quindle::ocrserver::PutI32(negative.data(), 4, -5);
    write(dir / "hostile_negative_width.bin", block(negative, uint32_t(negative.size())));
    std::vector<uint8_t> palette = colourDib;
    // The bit count is only 16 bits wide at offset 14. Writing 32 also clears the low half of the
    // compression field behind it, which keeps the bitmap marked as uncompressed. The colour count
    // is at 32.
    quindle::ocrserver::Put32(palette.data(), 14, 8); // 8 bits, and more colours than 8 bits have
    quindle::ocrserver::Put32(palette.data(), 32, 300);
    write(dir / "hostile_palette_too_large.bin", block(palette, uint32_t(palette.size())));
    std::vector<uint8_t> cut(colourDib.begin(), colourDib.begin() + long(colourDib.size() / 2));
    // The count matches the shortened data, so only the header still promises the missing rows.
    write(dir / "hostile_rows_cut.bin", block(cut, uint32_t(cut.size())));
}

// The output files of a run of "tesseract.exe": the text, a NUL, the boxes.
void writeTesseractOutputs(const fs::path& root) {
    const fs::path dir = root / "TesseractOutput";
    fs::create_directories(dir);
    // A null pointer means that there is no box file, and then the NUL is left out too. The NUL is
    // added as a counted string because a literal "\0" would append nothing.
    const auto seed = [](const std::string& text, const std::string* boxes) {
        std::string s = text;
        if (boxes)
            s += std::string(1, '\0') + *boxes;
        return s;
    };
    const std::string digitBoxes = "3 2 10 18\n12 2 19 18\n21 2 28 18\n";
    write(dir / "digits.txt", seed("123\n", &digitBoxes));
    write(dir / "digits_no_boxes.txt", seed("0123 45\n", nullptr));
    // The boxes follow the reading order, right to left: the first character is at 40 and the
    // second at 10.
    const std::string hebrewBoxes = "40 5 48 25\n10 5 30 25\n";
    write(dir / "hebrew.txt", seed("\xd7\x91\xd7\x9f\n", &hebrewBoxes));
    write(dir / "two_lines.txt", seed("AB\r\nC\n", nullptr));
    // 65600 is 64 more than 65536.
    write(dir / "hostile_past_the_bound.txt", seed(std::string(65600, '7'), nullptr));
    // 0xD7 opens a two-byte UTF-8 character whose second byte never comes.
    write(dir / "hostile_cut_character.txt", seed("ab\xd7", nullptr));
    write(dir / "hostile_no_characters.txt", seed("\n\n\n", nullptr));
    const std::string shortLine = "1 2 3 4\n5 6 7\n";
    write(dir / "hostile_short_box_line.txt", seed("12\n", &shortLine));
    // Four boxes for a text of one character.
    const std::string manyBoxes = "1 2 3 4\n5 6 7 8\n9 10 11 12\n13 14 15 16\n";
    write(dir / "hostile_more_boxes.txt", seed("9\n", &manyBoxes));
}

// The shipped card at small sizes, a grey and a bilevel copy, a page of text and a blank image.
void writeCards(const fs::path& root) {
    const fs::path dir = root / "CardRead";
    fs::create_directories(dir);
    const std::string data = QUINDLE_TEST_DATA_DIR;
    CImage card;
    // The card is brought to 24 bits once, and the copies below start from that. If it cannot be
    // read, the whole folder is left without seeds, the page and the blank image included.
    if (!card.ImportFile(CString((data + "/id_card_td1_a_front.jpg").c_str())) || !card.DitherTo24Bit()) {
        std::fprintf(stderr, "cannot read the shipped card\n");
        return;
    }
    CImage small = card;
    // Keeps the proportions. The multiplication must come first: for a card of 1000 x 630, 240 *
    // 630 / 1000 is 151, while 630 / 1000 alone would be 0 in integers.
    small.Scale(240, 240 * card.GetHeight() / card.GetWidth());
    small.ExportFile(CString((dir / "card240.jpg").c_str()));
    CImage tiny = card;
    tiny.Scale(160, 160 * card.GetHeight() / card.GetWidth());
    tiny.ExportFile(CString((dir / "card160.jpg").c_str()));
    // Starts from the 160-pixel copy, so the grey file differs from "card160.jpg" in colour alone.
    CImage grey = tiny;
    if (grey.ColorToGray())
        grey.ExportFile(CString((dir / "card160_grey.jpg").c_str()));
    // At its full size (a G4 file of some 10 KB) the card is located and its fields are read.
    CImage bilevel = card;
    if (bilevel.DitherTo1Bit())
        bilevel.ExportFile(CString((dir / "card_bilevel.tif").c_str()));
    CImage page;
    // A page that cannot be read is skipped without a message, and the blank image is still
    // written.
    if (page.ImportFile(CString((data + "/phototest.tif").c_str()))) {
        page.Scale(200, 200 * page.GetHeight() / page.GetWidth());
        page.ExportFile(CString((dir / "page200.png").c_str()));
    }
    CImage blank(64, 40, 24);
    blank.Set(255);
    blank.ExportFile(CString((dir / "blank.png").c_str()));
}

// Symbols drawn by zint: files for the barcode host, raw images for the direct PDF417 reader.
void writeBarcodes(const fs::path& root) {
    using namespace zint_symbols;
    const fs::path files = root / "BarcodeFile";
    const fs::path raw = root / "Pdf417Direct";
    fs::create_directories(files);
    fs::create_directories(raw);
    Drawing d;
    d.modulePx = 2;
    d.barHeightPx = 40;
    const CImage code128 = drawSymbol(Symbol{BARCODE_CODE128, "QUINDLE-75"}, d);
    code128.ExportFile(CString((files / "code128.png").c_str()));
    code128.ExportFile(CString((files / "code128.jpg").c_str()));
    Drawing turned = d;
    // Two quarter turns put the symbol upside down.
    turned.quarterTurns = 2;
    drawSymbol(Symbol{BARCODE_CODE128, "UPSIDE 42"}, turned)
        .ExportFile(CString((files / "code128_turned.png").c_str()));
    CImage code128bmp = code128;
    if (code128bmp.DitherTo1Bit())
        code128bmp.ExportFile(CString((files / "code128_bilevel.bmp").c_str()));
    // Twelve digits: zint adds the thirteenth, the check digit, which is 7 here.
    drawSymbol(Symbol{BARCODE_EANX, "590123412345"}, d).ExportFile(CString((files / "ean13.png").c_str()));
    MatrixDrawing m;
    m.modulePx = 2;
    m.rowHeightPx = 6;
    drawMatrixSymbol(Symbol{BARCODE_PDF417, "Quindle 75"}, m)
        .ExportFile(CString((files / "pdf417.png").c_str()));
    CImage blank(80, 40, 8);
    blank.Set(240);
    blank.ExportFile(CString((files / "blank.png").c_str()));

    // Byte 0: depth bit and room, bytes 1 and 2: width and height less 16, then the pixels row by row.
    const auto rawImage = [](const CImage& img, bool colour, int room) {
        // The room goes in as half steps above 5: 64 gives (64 - 5) / 2 = 29, so the byte is 58,
        // or 59 with the colour bit. Width and height less 16 must fit in a byte, which limits
        // them to 16 to 271; the caller has to see to that.
        std::vector<uint8_t> b = {uint8_t((colour ? 1 : 0) | (((room - 5) / 2) << 1)),
                                  uint8_t(img.GetWidth() - 16), uint8_t(img.GetHeight() - 16)};
        // Takes the first byte of each pixel. For colour the same byte is stored three times, so a
        // colour seed is a grey picture in three channels.
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x)
                for (int k = 0; k < (colour ? 3 : 1); ++k)
                    b.push_back(img.GetPtrXY(x, y)[0]);
        return b;
    };
    const struct {
        const char* name;
        const char* text;
        int modulePx, rowPx, level;
        bool colour;
    } symbols[] = {{"pdf417_m1.bin", "Quindle", 1, 3, 2, false},
                   {"pdf417_m2.bin", "75", 2, 5, 1, false},
                   {"pdf417_level4.bin", "ID 0042", 1, 4, 4, false},
                   {"pdf417_colour.bin", "RGB", 1, 3, 2, true}};
    for (const auto& s : symbols) {
        MatrixDrawing md;
        md.modulePx = s.modulePx;
        md.rowHeightPx = s.rowPx;
        Symbol symbol{BARCODE_PDF417, s.text};
        // For PDF417, zint's first option is the error correction level.
        symbol.option1 = s.level;
        const CImage img = drawMatrixSymbol(symbol, md);
        // Outside this range the size would wrap in its byte and no longer match the pixels, so
        // the symbol is reported and left out.
        if (img.GetWidth() < 16 || img.GetWidth() > 271 || img.GetHeight() < 16 || img.GetHeight() > 271) {
            std::fprintf(stderr, "%s: %d x %d does not fit the seed format\n", s.name, img.GetWidth(),
                         img.GetHeight());
            continue;
        }
        write(raw / s.name, rawImage(img, s.colour, 64));
    }
    CImage bars(120, 40, 8);
    // Bars of 3 pixels, light first: columns 0 to 2 are 235, 3 to 5 are 20. There are edges
    // everywhere but no symbol to find.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            bars.GetPtrXY(x, y)[0] = BYTE((x / 3) % 2 ? 20 : 235);
    write(raw / "bars_no_symbol.bin", rawImage(bars, false, 64));
}

} // namespace

// The Israeli lists as an installation registers them, "libdr6.lib" as the library writes it from them,
// and scrambled bytes for the scrambler's reads.
void writeIsraeliData(const fs::path& root) {
    using namespace israeli_data;
    const fs::path lists = root / "IsraeliListDecode";
    fs::create_directories(lists);
    const std::wstring telAviv = L"\x05EA\x05DC-\x05D0\x05D1\x05D9\x05D1",
                       haifa = L"\x05D7\x05D9\x05E4\x05D4";
    // Two streets of one city, one of another, and a line that has no comma to split at.
    const std::vector<std::wstring> cityLines{telAviv + L",\x05D4\x05E8\x05E6\x05DC",
                                              telAviv + L",\x05D0\x05DC\x05E0\x05D1\x05D9",
                                              haifa + L",\x05D4\x05DB\x05E8\x05DE\x05DC", L"no comma"};
    write(lists / "cities.bin", listBytes(cityLines));
    write(lists / "cities_cr_no_bom.bin", listBytes(cityLines, ListStyle{false, false, false}));
    // One record is spread over two blocks: the city and its comma end the second, and the street
    // begins the third.
    write(lists / "cities_ffff.bin", blocksEndedByFFFF({listBytes({cityLines[0]}), utf16(haifa + L","),
                                                        utf16(L"\x05D4\x05DB\x05E8\x05DE\x05DC\r\n")}));
    // A full record, then one with a single-digit ID, an empty name and a bare year, one whose ID
    // is too large for 32 bits and whose date lacks its year, and one whose ID is no number.
    write(lists / "ids.bin",
          csvBytes({{L"123456782", L"\x05DB\x05D4\x05DF", L"\x05D3\x05D5\x05D3", L"14/3/1975"},
                    {L"7", L"\x05D0", L"", L"1960"},
                    {L"99999999999", L"\x05D0", L"\x05D1", L"1/2"},
                    {L"x", L"", L"", L""}}));

    const fs::path db = root / "IdNumberDatabase";
    fs::create_directories(db);
    DataFolder folder;
    // Registers the list, then creates and at once destroys an access object; the library file is
    // read only after that, when the object is done with it. The folder is shared by all the
    // builds.
    const auto build = [&](const std::vector<CsvRecord>& records, const char* name, size_t cutBy) {
        folder.registerIdCsv(csvBytes(records));
        { Quindle_IDNumberDBAccess access; }
        std::vector<uint8_t> file = folder.read("libdr6.lib");
        // The sizes are unsigned, so the comparison keeps a file shorter than cutBy from turning
        // into a huge size; it becomes empty instead.
        file.resize(file.size() > cutBy ? file.size() - cutBy : 0);
        write(db / name, file);
    };
    build({}, "empty.bin", 0);
    build({{L"123456782", L"\x05DB\x05D4\x05DF", L"\x05D3\x05D5\x05D3", L"14/3/1975"}}, "one.bin", 0);
    build(generatedRecords(40), "forty.bin", 0);
    build(generatedRecords(40), "forty_cut.bin", 25);
    // 1025 is one record more than 1024.
    build(generatedRecords(1025), "two_blocks.bin", 0);

    const fs::path scramble = root / "ScrambleRead";
    fs::create_directories(scramble);
    for (int mode = 0; mode < 4; ++mode) {
        // The first byte holds the mode twice, in bits 0 and 1 and in bits 2 and 3: mode 1 gives
        // 5, mode 2 gives 10, mode 3 gives 15.
        std::vector<uint8_t> bytes{static_cast<uint8_t>(mode | 4 * mode)};
        // The lengths are 300, 397, 494 and 591 bytes. The counter is cut to a byte, so the values
        // start again after 255.
        for (int i = 0; i < 300 + 97 * mode; ++i)
            bytes.push_back(ScrambleByte(static_cast<uint8_t>(i)));
        write(scramble / ("mode" + std::to_string(mode) + ".bin"), bytes);
    }
}

// Runs every writer in turn. A file that cannot be written is only reported and the result is
// still 0, but a folder that cannot be created throws, and nothing here catches it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seeds folder>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path images = root / "ImageImport";
    // writeExported and writeHandMade share this folder and do not create it; the other writers
    // create their own under the root.
    fs::create_directories(images);
    writeExported(images);
    writeHandMade(images);
    writeTexts(root);
    writeEngineResults(root);
    writeResidentMessages(root);
    writeDatabases(root);
    writeShapeBanks(root);
    writeBanks(root);
    writeUVImages(root);
    writeServerReplies(root);
    writeIsraeliData(root);
    // The seeds' clipboard block is the program's own.
    quindle::ipc::SetNamedObjectPrefix("seeds" + std::to_string(getpid()) + "_");
    // The name prefix has to be set before the clipboard seeds, whose block is found by name. The
    // process id in it keeps this run apart from other programs and other runs.
    writeServerRequests(root);
    writeClipboardBlocks(root);
    writeTesseractOutputs(root);
    writeCards(root);
    writeBarcodes(root);
    return 0;
}
