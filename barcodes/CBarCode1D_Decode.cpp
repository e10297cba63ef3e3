// Dispatch of the linear decoders: the five symbologies over the bar line as measured and reversed, the
// reading with the best score kept.
#include "CBarCode1D.h"

#include "Trace.h"

#include <algorithm>

namespace {

constexpr int kDecoders = 5;
// The light margin a symbol needs on both sides, in modules. The standards ask for ten (eleven and seven
// for EAN-13); a print cut close keeps at least half of it, while a symbol read inside the elements of
// another one finds there a space of at most four modules (an EAN digit's) or a character gap of Code 39.
constexpr float kQuietModules = 5.0f;

} // namespace

void CBarCode1D::ReverseBarLine() {
    BAR_CODE_LINE& l = m_BarLine;
    const int n = l.count;
    std::reverse(l.widths.data, l.widths.data + n);
    std::reverse(l.normWidths.data, l.normWidths.data + n);
    std::reverse(l.pos0.data, l.pos0.data + n);
    std::reverse(l.pos1.data, l.pos1.data + n);
    std::reverse(l.pos2.data, l.pos2.data + n);
    std::reverse(l.colour.data, l.colour.data + n);
    std::reverse(l.pattern.data, l.pattern.data + n);
}

bool CBarCode1D::QuietZonesAround(int first, int last) const {
    const BAR_CODE_LINE& l = m_BarLine;
    const float module = (m_fNarrowDark + m_fNarrowLight) / 2;
    if (module <= 0)
        return true;
    const float quiet = kQuietModules * module;
    // A margin counts only between the symbol and another bar of the line: where the bar line ends, or
    // ends on the margin (what follows it is dark with no edge back, the border of a dark area and no
    // bar), the image or the print ends there, which is no bar as far as the symbol can tell.
    const bool before = first < 2 || l.widths.data[first - 1] >= quiet;
    const bool after = last + 2 >= l.count || l.widths.data[last + 1] >= quiet;
    return before && after;
}

bool CBarCode1D::DecodeBarLine(float span) {
    (void)span;
    using Decoder = bool (CBarCode1D::*)();
    static constexpr Decoder decoders[kDecoders] = {&CBarCode1D::Decode128, &CBarCode1D::Decode2of5,
                                                    &CBarCode1D::Decode39, &CBarCode1D::DecodeEAN13,
                                                    &CBarCode1D::DecodeCodabar};
    CString keptText;
    CString keptType = L"None";
    int bestScore = -1;
    int keptFlags = 0;
    bool success = false;
    bool kept = false; // a success that scored no higher than -1 (a failed check with no text) is no reading
    m_bReversedRead = false;
    // A success is kept when it scores higher; a failure before any success raises the kept flags.
    const auto run = [&](Decoder decoder, bool reversed) {
        if (!(this->*decoder)()) {
            if (!success)
                keptFlags = std::max(keptFlags, m_iFlags);
            return;
        }
        success = true;
        const int score = 5 * m_iQuality + m_Text.GetLength();
        const bool starred = reversed && !m_bCheckStartStop && m_Type == L"Code 39" &&
                             m_Text.GetLength() > 0 && m_Text[0] == L'*';
        if (score > bestScore || (score == bestScore && starred)) {
            keptText = m_Text;
            keptType = m_Type;
            keptFlags = m_iFlags;
            bestScore = score;
            kept = true;
            if (reversed)
                m_bReversedRead = true;
        }
    };
    for (int i = 0; i < kDecoders; ++i)
        if (m_iSymbology <= 0 || m_iSymbology == i + 1)
            run(decoders[i], false);
    ReverseBarLine();
    for (int i = 0; i < kDecoders; ++i)
        run(decoders[i], true);
    m_Text = keptText;
    m_Type = keptType;
    m_iFlags = keptFlags;
    Trace(L"*** FINAL: Type: %s. Code: %s\n", m_Type.GetString(), m_Text.GetString());
    return success && kept;
}
