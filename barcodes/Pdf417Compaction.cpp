// PDF417 high-level decoding: text, byte and numeric compaction into wide-character text.
#include "barcodes/Pdf417Compaction.h"

#include "numeric/CLfixP_64x96.h"

#include "Trace.h"

#include <iconv.h>

#include <string>
#include <vector>

// clang-format off
const wchar_t g_Cp437ToUnicode[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

namespace {

// The four text sub-mode tables; latch and shift positions hold a space.
constexpr wchar_t kAlphaTable[30] = {L'A', L'B', L'C', L'D', L'E', L'F', L'G', L'H', L'I', L'J',
                                     L'K', L'L', L'M', L'N', L'O', L'P', L'Q', L'R', L'S', L'T',
                                     L'U', L'V', L'W', L'X', L'Y', L'Z', L' ', L' ', L' ', L' '};
constexpr wchar_t kLowerTable[30] = {L'a', L'b', L'c', L'd', L'e', L'f', L'g', L'h', L'i', L'j',
                                     L'k', L'l', L'm', L'n', L'o', L'p', L'q', L'r', L's', L't',
                                     L'u', L'v', L'w', L'x', L'y', L'z', L' ', L' ', L' ', L' '};
constexpr wchar_t kMixedTable[30] = {L'0', L'1',  L'2',  L'3', L'4', L'5', L'6', L'7', L'8', L'9',
                                     L'&', L'\r', L'\t', L',', L':', L'#', L'-', L'.', L'$', L'/',
                                     L'+', L'%',  L'*',  L'=', L'^', L' ', L' ', L' ', L' ', L' '};
constexpr wchar_t kPunctTable[30] = {L';', L'<',  L'>',  L'@', L'[', L'\\', L']', L'_', L'`',  L'~',
                                     L'!', L'\r', L'\t', L',', L':', L'\n', L'-', L'.', L'$',  L'/',
                                     L'"', L'|',  L'*',  L'(', L')', L'?',  L'{', L'}', L'\'', L' '};

using BigNumber = CLfixP_64x96<0, 5>; // 160 integer bits: 900^15 needs 148

void appendGroup(CString& text, const BigNumber& value) {
    BigNumber copy(value);
    const CString& digits = copy.ToString(0, 0, 0);
    std::wstring kept;
    for (int i = 0; i < digits.GetLength(); ++i)
        if (digits[i] >= L'0' && digits[i] <= L'9')
            kept += digits[i];
    // The group's value carries a leading 1 that is not part of the digits.
    if (!kept.empty())
        text += CString(kept.c_str() + 1);
}

} // namespace

void Pdf417TextDecoder::SubModeStep(int v) {
    if (v < 0 || v > 29)
        return;
    const auto put = [&](const wchar_t* table) { m_Text += CString(table[v]); };
    switch (m_iSubMode) {
    case kAlpha:
        if (v == 27)
            m_iSubMode = kLower;
        else if (v == 28)
            m_iSubMode = kMixed;
        else if (v == 29)
            m_iReturnMode = kAlpha, m_iSubMode = kPunctShift;
        else
            put(kAlphaTable);
        break;
    case kLower:
        if (v == 27)
            m_iReturnMode = kLower, m_iSubMode = kAlphaShift;
        else if (v == 28)
            m_iSubMode = kMixed;
        else if (v == 29)
            m_iReturnMode = kLower, m_iSubMode = kPunctShift;
        else
            put(kLowerTable);
        break;
    case kMixed:
        if (v == 25)
            m_iSubMode = kPunct;
        else if (v == 27)
            m_iSubMode = kLower;
        else if (v == 28)
            m_iSubMode = kAlpha;
        else if (v == 29)
            m_iReturnMode = kMixed, m_iSubMode = kPunctShift;
        else
            put(kMixedTable);
        break;
    case kPunct:
        if (v == 29)
            m_iSubMode = kAlpha;
        else
            put(kPunctTable);
        break;
    case kAlphaShift:
        m_iSubMode = m_iReturnMode;
        put(kAlphaTable);
        break;
    case kPunctShift:
        m_iSubMode = m_iReturnMode;
        put(kPunctTable);
        break;
    default:
        m_iSubMode = kAlpha;
        break;
    }
}

namespace {

// The character set of the bytes under a standard ECI number, by the ECI assignments: 0 and 2 code page
// 437, 1 and 3 ISO/IEC 8859-1, 4 to 13 and 15 to 18 ISO/IEC 8859-2 to 8859-11 and 8859-13 to 8859-16
// (14 is unassigned), 20 Shift JIS, 21 to 24 Windows 1250, 1251, 1252 and 1256, 25 UTF-16 (big-endian),
// 26 UTF-8, 27 ASCII, 28 Big5, 29 GB 2312, 30 EUC-KR; nullptr for code page 437 and for numbers that name
// no character set read here.
const char* charsetOfEci(int eci) {
    static const char* const kIso[] = {"ISO-8859-2",  "ISO-8859-3",  "ISO-8859-4", "ISO-8859-5",
                                       "ISO-8859-6",  "ISO-8859-7",  "ISO-8859-8", "ISO-8859-9",
                                       "ISO-8859-10", "ISO-8859-11", nullptr,      "ISO-8859-13",
                                       "ISO-8859-14", "ISO-8859-15", "ISO-8859-16"};
    static const char* const kOthers[] = {"SHIFT_JIS", "CP1250", "CP1251", "CP1252", "CP1256", "UTF-16BE",
                                          "UTF-8",     "ASCII",  "BIG5",   "GB2312", "EUC-KR"};
    if (eci == 1 || eci == 3)
        return "ISO-8859-1";
    if (eci >= 4 && eci <= 18)
        return kIso[eci - 4];
    if (eci >= 20 && eci <= 30)
        return kOthers[eci - 20];
    return nullptr;
}

// The characters of bytes in the character set of an ECI number. Bytes that the set does not decode (a
// broken sequence, no converter) keep their code page 437 characters, so that nothing read is lost.
std::wstring decodeBytes(const std::string& bytes, int eci) {
    const char* charset = charsetOfEci(eci);
    std::wstring out;
    if (charset && !bytes.empty()) {
        iconv_t cd = iconv_open("UTF-32LE", charset);
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            std::string in = bytes;
            std::vector<unsigned char> wide(4 * bytes.size() + 8);
            char* inPtr = in.data();
            char* outPtr = reinterpret_cast<char*>(wide.data());
            size_t inLeft = in.size(), outLeft = wide.size();
            const bool done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                              iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
            iconv_close(cd);
            if (done && inLeft == 0) {
                const size_t n = (wide.size() - outLeft) / 4;
                for (size_t i = 0; i < n; ++i) {
                    const unsigned char* u = wide.data() + 4 * i;
                    out += static_cast<wchar_t>(u[0] | u[1] << 8 | u[2] << 16 | u[3] << 24);
                }
                return out;
            }
        }
    }
    for (char c : bytes)
        out += g_Cp437ToUnicode[static_cast<unsigned char>(c)];
    return out;
}

} // namespace

int Pdf417TextDecoder::ByteStep(const std::vector<UINT16>& cw, size_t first, int mode, bool singleShift) {
    size_t n = 0;
    while (first + n < cw.size() && cw[first + n] < 900 && !(singleShift && n >= 1))
        ++n;
    const size_t groups = Pdf417ByteGroups(cw.data() + first, n, mode);
    std::string bytes;
    size_t i = 0;
    for (size_t g = 0; g < groups; ++g, i += 5) {
        unsigned long long value = 0;
        for (size_t k = 0; k < 5; ++k)
            value = value * 900 + cw[first + i + k];
        for (int b = 5; b >= 0; --b)
            bytes += static_cast<char>((value >> (8 * b)) & 0xFF);
    }
    for (; i < n; ++i)
        bytes += static_cast<char>(cw[first + i] & 0xFF);
    for (char& c : bytes)
        if (c == 0)
            c = static_cast<char>(m_iNullReplace);
    for (wchar_t w : decodeBytes(bytes, m_iEci))
        m_Text += CString(w);
    return static_cast<int>(n);
}

int Pdf417TextDecoder::EciStep(const std::vector<UINT16>& cw, size_t first, int designator) {
    // 927 is followed by a standard ECI number 0..899, 926 by two codewords of a general-purpose number
    // and 925 by one of a user-defined number: the last two name no character set read here.
    const size_t count = designator == 926 ? 2 : 1;
    size_t n = 0;
    while (n < count && first + n < cw.size() && cw[first + n] < 900)
        ++n;
    if (n == count)
        m_iEci = designator == 927 ? cw[first] : -1;
    return static_cast<int>(n);
}

int Pdf417TextDecoder::NumericStep(const std::vector<UINT16>& cw, size_t first) {
    size_t n = 0;
    while (first + n < cw.size() && cw[first + n] < 900)
        ++n;
    BigNumber nine;
    nine.SetDouble(900.0);
    BigNumber value;
    int inGroup = 0;
    for (size_t i = 0; i < n; ++i) {
        BigNumber c;
        c.SetDouble(cw[first + i]);
        value *= nine;
        value += c;
        if (++inGroup == 15 && i + 1 < n) {
            appendGroup(m_Text, value);
            value = BigNumber();
            inGroup = 0;
        }
    }
    if (n > 0)
        appendGroup(m_Text, value);
    return static_cast<int>(n);
}

void Pdf417TextDecoder::DecodeCodewords(const std::vector<UINT16>& cw, size_t first) {
    for (size_t i = first; i < cw.size(); ++i) {
        const int c = cw[i];
        if (c > 929)
            return;
        if (c < 900 && m_iResumeMode != 0) {
            const int used =
                m_iResumeMode == 902 ? NumericStep(cw, i) : ByteStep(cw, i, m_iResumeMode, false);
            i += size_t(used) - 1;
            continue;
        }
        if (c < 900) {
            if (m_iMode == 0) {
                SubModeStep(c / 30);
                SubModeStep(c % 30);
            }
            continue;
        }
        // A byte or numeric run goes on after an ECI designator and its number; any other codeword ends it.
        if (c < 925 || c > 927)
            m_iResumeMode = 0;
        switch (c) {
        case 900:
            m_iMode = 0;
            m_iSubMode = kAlpha;
            break;
        case 901:
        case 924:
            m_iMode = 0;
            i += size_t(ByteStep(cw, i + 1, c, false));
            m_iResumeMode = c;
            break;
        case 902:
            m_iMode = 2;
            i += size_t(NumericStep(cw, i + 1));
            m_iResumeMode = c;
            break;
        case 913:
            m_iMode = 0;
            if (m_iSubMode == kPunctShift)
                m_iSubMode = m_iReturnMode;
            i += size_t(ByteStep(cw, i + 1, 901, true));
            break;
        case 925:
        case 926:
        case 927:
            i += size_t(EciStep(cw, i + 1, c));
            break;
        default:
            Trace("??? Use of an unsupported codeword %d\n", c);
            break;
        }
    }
}
