// Codes of the national letters the field fixers write into texts and glyph records, and the cedilla
// letter of a base letter.
#pragma once

namespace quindle::national_letters {

constexpr int kCapAAcute = 0x00C1;        // Á
constexpr int kCapACircumflex = 0x00C2;   // Â
constexpr int kCapATilde = 0x00C3;        // Ã
constexpr int kCapARing = 0x00C5;         // Å
constexpr int kCapAE = 0x00C6;            // Æ
constexpr int kCapCCedilla = 0x00C7;      // Ç
constexpr int kCapEAcute = 0x00C9;        // É
constexpr int kCapEDiaeresis = 0x00CB;    // Ë
constexpr int kCapIAcute = 0x00CD;        // Í
constexpr int kCapNTilde = 0x00D1;        // Ñ
constexpr int kCapOAcute = 0x00D3;        // Ó
constexpr int kCapOUmlaut = 0x00D6;       // Ö
constexpr int kCapOSlash = 0x00D8;        // Ø
constexpr int kCapUAcute = 0x00DA;        // Ú
constexpr int kCapUUmlaut = 0x00DC;       // Ü
constexpr int kSmallSharpS = 0x00DF;      // ß
constexpr int kSmallAAcute = 0x00E1;      // á
constexpr int kSmallACircumflex = 0x00E2; // â
constexpr int kSmallATilde = 0x00E3;      // ã
constexpr int kSmallARing = 0x00E5;       // å
constexpr int kSmallCCedilla = 0x00E7;    // ç
constexpr int kSmallEGrave = 0x00E8;      // è
constexpr int kSmallEAcute = 0x00E9;      // é
constexpr int kSmallEDiaeresis = 0x00EB;  // ë
constexpr int kSmallIAcute = 0x00ED;      // í
constexpr int kSmallICircumflex = 0x00EE; // î
constexpr int kSmallOAcute = 0x00F3;      // ó
constexpr int kSmallOTilde = 0x00F5;      // õ
constexpr int kSmallOUmlaut = 0x00F6;     // ö
constexpr int kSmallUAcute = 0x00FA;      // ú
constexpr int kSmallUUmlaut = 0x00FC;     // ü
constexpr int kCapABreve = 0x0102;        // Ă
constexpr int kSmallABreve = 0x0103;      // ă
constexpr int kCapCAcute = 0x0106;        // Ć
constexpr int kSmallCAcute = 0x0107;      // ć
constexpr int kCapCCaron = 0x010C;        // Č
constexpr int kSmallCCaron = 0x010D;      // č
constexpr int kCapECaron = 0x011A;        // Ě
constexpr int kSmallECaron = 0x011B;      // ě
constexpr int kCapIDot = 0x0130;          // İ
constexpr int kCapLCaron = 0x013D;        // Ľ
constexpr int kSmallLCaron = 0x013E;      // ľ
constexpr int kCapLStroke = 0x0141;       // Ł
constexpr int kCapRCaron = 0x0158;        // Ř
constexpr int kSmallSAcute = 0x015B;      // ś
constexpr int kCapSCedilla = 0x015E;      // Ş
constexpr int kSmallSCedilla = 0x015F;    // ş
constexpr int kCapSCaron = 0x0160;        // Š
constexpr int kSmallSCaron = 0x0161;      // š
constexpr int kCapTCedilla = 0x0162;      // Ţ
constexpr int kSmallTCedilla = 0x0163;    // ţ
constexpr int kSmallTCaron = 0x0165;      // ť
constexpr int kCapZDot = 0x017B;          // Ż
constexpr int kCapZCaron = 0x017D;        // Ž
constexpr int kSmallZCaron = 0x017E;      // ž

// The letter with a cedilla under 'S', 's' or 'T'; any other code gives the small t with a cedilla (the
// fixers ask for it with 't').
constexpr int cedillaOf(int c) {
    switch (c) {
    case 'S':
        return kCapSCedilla;
    case 's':
        return kSmallSCedilla;
    case 'T':
        return kCapTCedilla;
    default:
        return kSmallTCedilla;
    }
}

} // namespace quindle::national_letters
