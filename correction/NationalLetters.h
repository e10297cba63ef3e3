// Codes of the national letters the field fixers write into texts and glyph records.
#pragma once

namespace quindle::national_letters {

constexpr int kCapAAcute = 0x00C1;   // Á
constexpr int kCapIAcute = 0x00CD;   // Í
constexpr int kSmallAAcute = 0x00E1; // á
constexpr int kSmallIAcute = 0x00ED; // í
constexpr int kCapCCaron = 0x010C;   // Č
constexpr int kSmallCCaron = 0x010D; // č
constexpr int kCapECaron = 0x011A;   // Ě
constexpr int kSmallECaron = 0x011B; // ě
constexpr int kCapLCaron = 0x013D;   // Ľ
constexpr int kSmallLCaron = 0x013E; // ľ
constexpr int kCapRCaron = 0x0158;   // Ř
constexpr int kCapSCaron = 0x0160;   // Š
constexpr int kSmallSCaron = 0x0161; // š
constexpr int kSmallTCaron = 0x0165; // ť
constexpr int kCapZCaron = 0x017D;   // Ž
constexpr int kSmallZCaron = 0x017E; // ž

} // namespace quindle::national_letters
