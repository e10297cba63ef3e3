// The Israeli linked-field pass: the ID match whose names and birth date agree with what the document
// read is chosen, and its names, ID number and birth date are written into the fields; Hebrew dates are
// written from their Gregorian siblings.
#include "correction/CIsraelFixer.h"

#include "Trace.h"
#include "correction/HebrewDates.h"
#include "correction/IsraeliText.h"

#include <cstdlib>
#include <cwchar>

namespace {

double hebrewPercent(const CString& x, const CString& y) {
    return PercentFound(HebrewLettersOnly(x), HebrewLettersOnly(y));
}

int hebrewCount(const CString& s) {
    return HebrewLettersOnly(s).GetLength();
}

bool allDigits(const CString& s) {
    if (s.IsEmpty())
        return false;
    for (int i = 0; i < s.GetLength(); ++i)
        if (s[i] < L'0' || s[i] > L'9')
            return false;
    return true;
}

int number(const CString& s) {
    return static_cast<int>(std::wcstol(s.GetString(), nullptr, 10));
}

bool named(const wchar_t* name, const wchar_t* a, const wchar_t* b = nullptr, const wchar_t* c = nullptr) {
    return std::wcscmp(name, a) == 0 || (b && std::wcscmp(name, b) == 0) || (c && std::wcscmp(name, c) == 0);
}

} // namespace

void CIsraelFixer::ClearLinkedFields() {
    m_idMatches.clear();
    m_matchAccepted = 0;
    m_name.Empty();
    m_firstName.Empty();
    m_fullName.Empty();
    m_birthDate.Empty();
    m_matchBirthDate.Empty();
    m_issueDate.Empty();
    m_chosenMatch = 0;
}

void CIsraelFixer::evaluateMatches() {
    if (m_idMatches.empty()) {
        m_matchAccepted = 0;
        return;
    }
    Trace("FixIsrael_LinkedFieldsResults cnt:%d\n", static_cast<int>(m_idMatches.size()));
    m_linkedEvaluated = 1;
    for (size_t i = 0; i < m_idMatches.size(); ++i) {
        const IDMatch& match = m_idMatches[i];
        bool accepted = false;
        if (!m_fullName.IsEmpty()) {
            const CString a = ReverseText(match.name1 + L" " + match.name2);
            const CString b = ReverseText(match.name2 + L" " + match.name1);
            const double p1 = hebrewPercent(a, m_fullName), p2 = hebrewPercent(b, m_fullName);
            const double p3 = hebrewPercent(m_fullName, a), p4 = hebrewPercent(m_fullName, b);
            m_nameOrder = p1 > p2 ? 1 : 0;
            accepted = p1 >= 66 || p2 >= 66 || p3 >= 66 || p4 >= 66;
        } else {
            const CString n1 = ReverseText(match.name1), n2 = ReverseText(match.name2);
            const double pa = hebrewPercent(m_name, n1), pe = hebrewPercent(n1, m_name);
            const double pb = hebrewPercent(m_firstName, n2), pf = hebrewPercent(n2, m_firstName);
            m_birthDate.Remove(L'\r');
            bool yearKnown = false;
            int year = 0;
            if (m_birthDate.Find(L"00.") >= 0) {
                yearKnown = true;
                year = number(m_birthDate.Right(4));
            } else if (m_birthDate.GetLength() < 8 && allDigits(m_birthDate)) {
                year = number(m_birthDate);
                yearKnown = year >= 1900 && year <= 1960;
            }
            yearKnown = yearKnown && year == match.year;
            const wchar_t* format = m_birthDate.Find(L'.') >= 0   ? L"%02d.%02d.%4d"
                                    : m_birthDate.Find(L'/') >= 0 ? L"%02d/%02d/%4d"
                                                                  : L"%02d %02d %4d";
            m_matchBirthDate.Format(format, int(match.day), int(match.month), int(match.year));
            const double pd = m_birthDate.IsEmpty() ? 100.0 : PercentFound(m_birthDate, m_matchBirthDate);
            const bool twoLetters = hebrewCount(match.name1) == 2 && hebrewCount(m_name) == 2;
            accepted = std::max(pa, pe) >= (twoLetters ? 0 : 50) && std::max(pb, pf) >= 50 &&
                       (pd >= 80 || yearKnown);
        }
        if (accepted) {
            m_matchAccepted = 1;
            m_chosenMatch = static_cast<int32_t>(i);
            return;
        }
        m_matchAccepted = 0;
    }
}

bool CIsraelFixer::fixFromMatch(const CString& candidate, CString& text, OCR_RES* res, int& n) {
    ReplaceFieldText(candidate, text, res, n);
    return true;
}

bool CIsraelFixer::FixIsrael_LinkedFieldsResults(const wchar_t* fldName, const wchar_t* /*enChars*/,
                                                 CString& text, OCR_RES* res, int& n,
                                                 AOI_OperationMasks /*mask*/) {
    if (!fldName)
        return false;
    if (!m_linkedEvaluated)
        evaluateMatches();
    bool replaced = false;
    if (m_matchAccepted && m_chosenMatch >= 0 && size_t(m_chosenMatch) < m_idMatches.size()) {
        const IDMatch& match = m_idMatches[size_t(m_chosenMatch)];
        if (named(fldName, L"Name2", L"Name")) {
            if (!HasLatinLetter(m_name) && !HasLatinLetter(text)) {
                CString candidate = ReverseText(match.name1);
                if (std::abs(hebrewCount(m_name) - hebrewCount(candidate)) >= 3)
                    candidate = ReverseText(FirstWord(match.name1));
                if (m_name != candidate && std::abs(hebrewCount(m_name) - hebrewCount(candidate)) < 3)
                    replaced = fixFromMatch(candidate, text, res, n);
            }
        } else if (named(fldName, L"fName2", L"fName")) {
            const CString candidate = ReverseText(match.name2);
            if (!HasLatinLetter(m_firstName) && !HasLatinLetter(text) && m_firstName != candidate &&
                std::abs(hebrewCount(m_firstName) - hebrewCount(candidate)) < 3)
                replaced = fixFromMatch(candidate, text, res, n);
        } else if (named(fldName, L"Birthdate", L"Birthdate2")) {
            const CString& candidate = m_matchBirthDate;
            if (m_birthDate.Find(L"00.") < 0 && !HasHebrewLetter(text) && !text.IsEmpty() &&
                m_birthDate != candidate && DigitDifference(m_birthDate, candidate) < 2)
                replaced = fixFromMatch(candidate, text, res, n);
        } else if (named(fldName, L"Name_fName", L"FullName")) {
            const CString candidate = m_nameOrder ? ReverseText(match.name1 + L" " + match.name2)
                                                  : ReverseText(match.name2 + L" " + match.name1);
            if (m_fullName != candidate && std::abs(hebrewCount(m_fullName) - hebrewCount(candidate)) < 3)
                replaced = fixFromMatch(candidate, text, res, n);
        } else if (named(fldName, L"ID_Number", L"IdNum", L"IDnum")) {
            const CString candidate =
                text.Find(L"ID") >= 0 ? CString(L"ID ") + match.idNumber : match.idNumber;
            if (text != candidate && std::abs(hebrewCount(text) - hebrewCount(candidate)) <= 1)
                replaced = fixFromMatch(candidate, text, res, n);
        }
    }
    if (std::wcscmp(fldName, L"Birthdate2") == 0 && HasHebrewLetter(text) && !m_birthDate.IsEmpty())
        return FixHebrewDateField(m_birthDate, text, res, n);
    if (std::wcscmp(fldName, L"DateOfAppln") == 0 && HasHebrewLetter(text) && !m_issueDate.IsEmpty())
        return FixHebrewDateField(m_issueDate, text, res, n);
    return replaced;
}
