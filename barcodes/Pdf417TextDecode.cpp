// PDF417 high-level decoding of the contour-store reader: text compaction with its four sub-modes, byte
// and numeric compaction and ECI escapes, from the data codewords into the decoder's wide-character text.
#include "barcodes/CPdf417.h"
#include "barcodes/Pdf417Compaction.h"

#include "numeric/CLfixP_64x96.h"

#include "Trace.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTextCapacity = 4096; // entries of m_Text
constexpr int kTextLimit = 4095;    // characters the compaction modes may write

enum SubMode { kAlpha, kLower, kMixed, kPunctLatch, kAlphaShift, kPunctShift };

// Characters of the four sub-mode tables; 0 marks a latch or shift value, handled by the state machine.
constexpr wchar_t kAlphaChars[30] = {L'A', L'B', L'C', L'D', L'E', L'F', L'G', L'H', L'I', L'J',
                                     L'K', L'L', L'M', L'N', L'O', L'P', L'Q', L'R', L'S', L'T',
                                     L'U', L'V', L'W', L'X', L'Y', L'Z', L' ', 0,    0,    0};
constexpr wchar_t kLowerChars[30] = {L'a', L'b', L'c', L'd', L'e', L'f', L'g', L'h', L'i', L'j',
                                     L'k', L'l', L'm', L'n', L'o', L'p', L'q', L'r', L's', L't',
                                     L'u', L'v', L'w', L'x', L'y', L'z', L' ', 0,    0,    0};
constexpr wchar_t kMixedChars[30] = {L'0', L'1',  L'2',  L'3', L'4', L'5', L'6', L'7', L'8', L'9',
                                     L'&', L'\r', L'\t', L',', L':', L'#', L'-', L'.', L'$', L'/',
                                     L'+', L'%',  L'*',  L'=', L'^', 0,    L' ', 0,    0,    0};
constexpr wchar_t kPunctChars[30] = {L';', L'<',  L'>',  L'@', L'[', L'\\', L']', L'_', L'`',  L'~',
                                     L'!', L'\r', L'\t', L',', L':', L'\n', L'-', L'.', L'$',  L'/',
                                     L'"', L'|',  L'*',  L'(', L')', L'?',  L'{', L'}', L'\'', 0};

// Codewords before the first latch (900 or more) or unread one, within count.
int compactedRun(const INT32* codewords, int count) {
    int n = 0;
    while (n < count && codewords[n] >= 0 && codewords[n] < 900)
        ++n;
    return n;
}

} // namespace

void CPdf417::Text_Value(int value) {
    if (m_iTextLen >= kTextLimit || value < 0 || value > 29)
        return;
    const auto put = [this](wchar_t c) { m_Text.data[m_iTextLen++] = static_cast<UINT16>(c); };
    switch (m_iSubMode) {
    case kAlpha:
        if (value < 27)
            put(kAlphaChars[value]);
        else if (value == 27)
            m_iSubMode = kLower;
        else if (value == 28)
            m_iSubMode = kMixed;
        else {
            m_iSavedSubMode = kAlpha;
            m_iSubMode = kPunctShift;
        }
        break;
    case kMixed:
        if (value == 25)
            m_iSubMode = kPunctLatch;
        else if (value < 27)
            put(kMixedChars[value]);
        else if (value == 27)
            m_iSubMode = kLower;
        else if (value == 28)
            m_iSubMode = kAlpha;
        else {
            m_iSavedSubMode = kMixed;
            m_iSubMode = kPunctShift;
        }
        break;
    case kLower:
        if (value < 27)
            put(kLowerChars[value]);
        else if (value == 27) {
            m_iSavedSubMode = kLower;
            m_iSubMode = kAlphaShift;
        } else if (value == 28)
            m_iSubMode = kMixed;
        else {
            m_iSavedSubMode = kLower;
            m_iSubMode = kPunctShift;
        }
        break;
    case kPunctLatch:
        if (value == 29)
            m_iSubMode = kAlpha;
        else
            put(kPunctChars[value]);
        break;
    case kAlphaShift:
        // A control value of the shifted table gives a space.
        put(value < 27 ? kAlphaChars[value] : L' ');
        m_iSubMode = m_iSavedSubMode;
        break;
    case kPunctShift:
        put(value < 29 ? kPunctChars[value] : L' ');
        m_iSubMode = m_iSavedSubMode;
        break;
    default:
        m_iSubMode = kAlpha;
        break;
    }
}

int CPdf417::Byte_Compaction(const INT32* codewords, int count, int mode) {
    const int n = compactedRun(codewords, count);
    std::vector<BYTE> bytes;
    bytes.reserve(static_cast<size_t>(n) * 6 / 5 + 1);
    const int grouped = 5 * static_cast<int>(Pdf417ByteGroups(codewords, static_cast<size_t>(n), mode));
    int i = 0;
    for (; i < grouped; i += 5) {
        uint64_t value = 0;
        for (int k = 0; k < 5; ++k)
            value = value * 900 + static_cast<uint64_t>(codewords[i + k]);
        for (int b = 5; b >= 0; --b)
            bytes.push_back(static_cast<BYTE>(value >> (8 * b)));
    }
    for (; i < n; ++i)
        bytes.push_back(static_cast<BYTE>(codewords[i] & 0xFF));

    for (BYTE b : bytes) {
        if (m_iTextLen >= kTextLimit)
            break;
        const BYTE byte = b == 0 ? m_cNullReplace : b;
        const UINT16 wide = static_cast<UINT16>(g_Cp437ToUnicode[byte]);
        m_Text.data[m_iTextLen++] = wide;
        // Once a symbol carried an ECI, a backslash in the data is doubled so that it cannot be taken
        // for an escape.
        if (wide == L'\\' && m_iEci >= 1 && m_iTextLen < kTextLimit)
            m_Text.data[m_iTextLen++] = wide;
    }
    return n;
}

int CPdf417::Numeric_Compaction(const INT32* codewords, int count) {
    const int n = compactedRun(codewords, count);
    // Fifteen codewords carry up to 45 decimal digits (below 900^15, about 2^148): the value needs
    // more than the 128 integer bits of the <1, 5> form, so six words are used.
    using Number = CLfixP_64x96<1, 6>;
    Number base;
    base.SetDouble(900.0);
    for (int g = 0; g < n; g += 15) {
        const int end = g + 15 < n ? g + 15 : n;
        Number value, digit;
        for (int k = g; k < end; ++k) {
            value *= base;
            digit.SetDouble(static_cast<double>(codewords[k]));
            value += digit;
        }
        const CString& text = value.ToString(0, 0, 0);
        // " 1ddd.": the sign, the leading 1 that every group carries, the digits, the point.
        int at = 1;
        if (at < text.GetLength() && text[at] == L'1')
            ++at;
        for (; at < text.GetLength() && text[at] != L'.'; ++at) {
            if (m_iTextLen >= kTextLimit)
                return n;
            m_Text.data[m_iTextLen++] = static_cast<UINT16>(text[at]);
        }
    }
    return n;
}

int CPdf417::ECI_Escape(const INT32* codewords, int count) {
    int number = count == 1 ? codewords[0] : (codewords[0] + 1) * 900 + codewords[1];
    if (m_iEci != 927 && m_iEci != 926)
        number += 810900;
    m_iEci = number;
    char escape[16];
    const int written = std::snprintf(escape, sizeof escape, "\\%06d", number);
    // An escape that does not fit within the text limit is left out whole.
    if (written > 0 && m_iTextLen + written <= kTextLimit)
        for (int k = 0; k < written; ++k)
            m_Text.data[m_iTextLen++] = static_cast<UINT16>(escape[k]);
    return count;
}

void CPdf417::Decode_Codewords(const INT32* codewords, int count) {
    m_iTextLen = 0;
    m_iTextMode = 0;
    m_iSubMode = kAlpha;
    m_iSavedSubMode = kAlpha;
    const int total = count < 1 ? 0 : codewords[0];
    m_iDataCount = total;
    if (total < 1 || total > count)
        return;
    // The byte or numeric mode (901, 924, 902) an ECI escape interrupted: the run goes on after the
    // escape, as an ECI changes the interpretation and not the mode.
    int resume = 0;
    for (int i = 1; i < total;) {
        const int c = codewords[i];
        if (c < 0)
            break;
        const INT32* next = codewords + i + 1;
        const int left = total - i - 1;
        if (c < 900 && resume != 0) {
            i += resume == 902 ? Numeric_Compaction(codewords + i, left + 1)
                               : Byte_Compaction(codewords + i, left + 1, resume);
            continue;
        }
        if (c >= 900 && (c < 925 || c > 927))
            resume = 0;
        if (c < 900) {
            if (m_iTextMode == 0) {
                int high, low;
                Split_Text_Codeword(c, high, low);
                Text_Value(high);
                Text_Value(low);
                m_Text.data[m_iTextLen] = 0;
            }
            ++i;
            continue;
        }
        switch (c) {
        case 900:
            m_iTextMode = 0;
            m_iSubMode = kAlpha;
            ++i;
            break;
        case 901:
        case 924:
            m_iTextMode = 0;
            i += 1 + Byte_Compaction(next, left, c);
            resume = c;
            break;
        case 902:
            m_iTextMode = 1;
            i += 1 + Numeric_Compaction(next, left);
            resume = c;
            break;
        case 913:
            i += 1 + Byte_Compaction(next, left < 1 ? left : 1, c);
            m_iTextMode = 0;
            if (m_iSubMode == kPunctShift)
                m_iSubMode = m_iSavedSubMode;
            break;
        case 925:
        case 927:
            m_iEci = c;
            if (left >= 1 && next[0] >= 0)
                ECI_Escape(next, 1);
            i += 2;
            break;
        case 926:
            m_iEci = c;
            if (left >= 2 && next[0] >= 0 && next[1] >= 0) {
                ECI_Escape(next, 2);
                i += 3;
            } else
                i += 2;
            break;
        default:
            Trace("??? Use of an unsupported codeword %d\n", c);
            ++i;
            break;
        }
    }
    // CR, LF and NUL close the text, as far as its entries go.
    for (const UINT16 closing : {UINT16(L'\r'), UINT16(L'\n'), UINT16(0)})
        if (m_iTextLen < kTextCapacity)
            m_Text.data[m_iTextLen++] = closing;
}

void CPdf417::Decode_Text(int rows, int columns, CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>& grid) {
    std::vector<BARCODE_CW_ITEM*> cells(static_cast<size_t>(rows > 0 && columns > 0 ? rows * columns : 1));
    const int walk = Reading_Order_Cells(rows, columns, grid, cells.data(), static_cast<int>(cells.size()));
    std::vector<INT32> codewords(static_cast<size_t>(walk > 0 ? walk : 1), -1);
    for (int i = 0; i < walk; ++i)
        codewords[i] = cells[i] ? cells[i]->codeword : -1;
    Decode_Codewords(codewords.data(), walk);
}

void CPdf417::Get_Result_Text(wchar_t* buffer, int& length) {
    while (m_iTextLen > 0) {
        const UINT16 c = m_Text.data[m_iTextLen - 1];
        if (c != L'\r' && c != L'\n' && c != L' ' && c != 0)
            break;
        --m_iTextLen;
    }
    int n = length < m_iTextLen ? length : m_iTextLen;
    if (n < 0 || buffer == nullptr)
        n = 0;
    for (int i = 0; i < n; ++i)
        buffer[i] = static_cast<wchar_t>(m_Text.data[i]);
    length = n;
}
