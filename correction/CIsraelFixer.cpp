// The Israeli field fixer: the built-in Hebrew lists, the field actions by name, the ID-number repair
// with its candidates, and the library's one fixer object.
#include "correction/CIsraelFixer.h"

#include "CWString.h"
#include "InitOrder.h"
#include "QuindleCorrection.h"
#include "correction/IsraeliDataFiles.h"
#include "correction/IsraeliText.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The built-in lists, in Hebrew reading order.
// "Nationality".
const wchar_t* const kNationalities[] = {L"יהודי", L"ערבי",   L"מוסלמי",        L"שומרוני",
                                         L"דרוזי", L"בולגרי", L"אזרחות ישראלית"};

// "Sex".
const wchar_t* const kSexes[] = {L"זכר", L"נקבה"};

// "Restrictions" of a driving licence; digit and Latin runs reversed (0004 stands for 4000).
const wchar_t* const kRestrictions[] = {L"רשאי לנהוג בדרגה B עד 0004 ק״ג בישראל",
                                        L"רשאי לנהוג בדרגה 1C עד 99941 ק״ג בישראל",
                                        L"חייב להרכיב משקפיים או עדשות מגע בנהיגה",
                                        L"מוגבל לרכב מצויד בראי פנורמי וראי חיצוני",
                                        L"חייב לשאת עמו מוצר סוכר בשעת נהיגה",
                                        L"חייב לשאת עמו מוצרי סוכר בשעת נהיגה",
                                        L"רשאי לנהוג אופנוע עד 005 סמ״ק / 4.45 כ״ס",
                                        L"המרה על פי רשיון זר",
                                        L"רשאי לנהוג במלגזה בכושר נשיאה עד 02 טון",
                                        L"מוגבל לנהיגת אוטובוס דרגה D",
                                        L"מוגבל לנהיגת אוטובוס דרגה D אוטומטי בלבד",
                                        L"נהג חדש",
                                        L"מדריך להפעלת מלגזות",
                                        L"רשאי להסיע קבוצת ילדים - ת׳ 48",
                                        L"רשאי לנהוג בכל מכונה ניידת - הוראת מעבר",
                                        L"רשאי לנהוג בכל ניידת - הוראת מעבר",
                                        L"רשאי לנהוג בכל מלגזה - הוראת מעבר",
                                        L"מוגבל לרכב עם תיבת הילוכים אוטומטית",
                                        L"פרטי-מסחרי עד 51 טון",
                                        L"פרטי-מסחרי עד 4 טון",
                                        L"פרטי-מסחרי עד 51 טון-אוטובוס",
                                        L"מוגבל לרכב מופעל הגה כח",
                                        L"מוגבל לאופנוע 05 סמ״ק אוטומטי בלבד",
                                        L"רשאי לנהוג במלגזה בכל כושר נשיאה"};

// "PlaceOfBirth".
const wchar_t* const kBirthPlaces[] = {
    L"ישראל",   L"אירן",      L"ברית המועצות",    L"עירק",    L"שכם", L"יהודה ושומרון", L"בית לחם",
    L"סוריה",   L"מרוקו",     L"בלגיה",           L"קלקיליה", L"עזה", L"רומניה",        L"רוסיה",
    L"בולגריה", L"רצועת עזה", L"רצועת עזה וסיני", L"אתיופיה"};

// "IssuedPlace".
const wchar_t* const kIssuePlaces[] = {
    L"רחובות",  L"חולון",     L"הרצליה",   L"ת״א-מרכז", L"ת״א מרכז",    L"ת״א צפון",   L"ת״א-צפון",
    L"באר שבע", L"כפר סבא",   L"פתח תקוה", L"נתניה",    L"ראשון לציון", L"ירושלים",    L"בית שמש",
    L"חדרה",    L"אשקלון",    L"עפולה",    L"אשדוד",    L"רמת גן",      L"חיפה",       L"רמלה",
    L"רמאללה",  L"אילת",      L"אריאל",    L"עכו",      L"בני ברק",     L"נצרת עילית", L"נצרת עלית",
    L"נצרת",    L"ים - מזרח", L"ים מזרח",  L"עזה",      L"דיר אלבלח"};

template <size_t N> void fillOnce(std::vector<CString>& list, const wchar_t* const (&entries)[N]) {
    if (!list.empty())
        return;
    list.reserve(N);
    for (const wchar_t* e : entries)
        list.emplace_back(e);
}

bool isName(const wchar_t* name, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* n : names)
        if (std::wcscmp(name, n) == 0)
            return true;
    return false;
}

// Nationality left empty on the card and read as asterisks: eight of them. The records added beyond the
// count take the box and confidence of the last record read.
void fillStars(CString& text, OCR_RES* res, int& n) {
    constexpr int kStars = 8;
    const OCR_RES model = res[std::min(n, kStars) - 1];
    for (int i = n; i < kStars; ++i)
        res[i] = model;
    for (int i = 0; i < kStars; ++i)
        res[i].code = '*';
    text = L"********";
    n = kStars;
}

} // namespace

bool IsValidIsraeliID(const CString& id) {
    int digits = 0, sum = 0;
    for (int i = 0; i < id.GetLength(); ++i) {
        const wchar_t c = id[i];
        if (c < L'0' || c > L'9')
            continue;
        int product = (c - L'0') * (digits % 2 == 0 ? 1 : 2);
        if (product > 9)
            product -= 9;
        sum += product;
        ++digits;
    }
    return digits == 9 && sum % 10 == 0;
}

CString PadID9(const CString& id) {
    if (id.GetLength() >= 9)
        return id;
    return CString(L'0', 9 - id.GetLength()) + id;
}

int DigitDifference(const CString& a, const CString& b) {
    const TextMatch m = MatchTexts(DigitsOnly(b), DigitsOnly(a));
    return std::max(m.misses, m.extra);
}

CIsraelFixer::CIsraelFixer() {
    const CString folder = IsraeliDataFolder();
    if (!folder.IsEmpty())
        m_cityListPath = folder + L"libdr5.lib";
}

CIsraelFixer::~CIsraelFixer() {
    m_idDatabase.reset();
}

bool CIsraelFixer::MatchList(const std::vector<CString>& list, CString& text, OCR_RES* res, int& n,
                             double threshold) {
    return MatchHebrewList(list, text, res, n, threshold);
}

bool CIsraelFixer::FixIsrael_Results(int /*fld*/, CImage& /*image*/, const wchar_t* fldName,
                                     const wchar_t* /*enChars*/, CString& text, OCR_RES* res, int& n,
                                     AOI_OperationMasks /*mask*/) {
    if (!fldName)
        return true;
    if (n > kIsraeliFieldRecords)
        n = kIsraeliFieldRecords;
    if (n > 0 && !text.IsEmpty() && res) {
        text.Empty();
        for (int i = 0; i < n; ++i)
            text.AppendChar(static_cast<wchar_t>(res[i].code));
        if (text.IsEmpty() || text[text.GetLength() - 1] != L'\r')
            text.AppendChar(L'\r');
    }
    m_linkedEvaluated = 0;
    bool result = true;

    if (isName(fldName, {L"Nationality"})) {
        int stars = 0;
        for (int i = 0; i < n && res; ++i)
            stars += res[i].code == '*';
        if (stars >= 2) {
            fillStars(text, res, n);
            return false;
        }
        fillOnce(m_nationalities, kNationalities);
        result = MatchList(m_nationalities, text, res, n, 50);
    } else if (isName(fldName, {L"Restrictions", L"Restriction"})) {
        fillOnce(m_restrictions, kRestrictions);
        result = MatchList(m_restrictions, text, res, n, 70);
    } else if (isName(fldName, {L"PlaceOfBirth"})) {
        fillOnce(m_birthPlaces, kBirthPlaces);
        result = MatchList(m_birthPlaces, text, res, n, 66);
    } else if (isName(fldName, {L"Sex"})) {
        fillOnce(m_sexes, kSexes);
        MatchList(m_sexes, text, res, n, 55);
    } else if (isName(fldName, {L"IssuedPlace"})) {
        fillOnce(m_issuePlaces, kIssuePlaces);
        result = MatchList(m_issuePlaces, text, res, n, 70);
    } else if (isName(fldName, {L"Address2", L"Address"})) {
        LoadCityList(m_cityListPath, m_copyPending, m_cityList);
        if (RepairIsraeliAddress(m_cityList, text, res, n))
            result = false;
    } else if (isName(fldName, {L"ID_Number", L"IdNum", L"IDnum"})) {
        repairIdNumber(text, res, n);
    } else if (isName(fldName, {L"Name2", L"Name"})) {
        if (!HasLatinLetter(text))
            m_name = text;
    } else if (isName(fldName, {L"fName2", L"fName"})) {
        if (!HasLatinLetter(text))
            m_firstName = text;
    } else if (isName(fldName, {L"Birthdate", L"Birthdate2"})) {
        if (!HasHebrewLetter(text) && text.GetLength() > 1 && m_birthDate.IsEmpty())
            m_birthDate = text;
    } else if (isName(fldName, {L"Issued"})) {
        if (!HasHebrewLetter(text) && text.GetLength() > 1 && m_issueDate.IsEmpty())
            m_issueDate = text;
    } else if (isName(fldName, {L"Name_fName", L"FullName"})) {
        if (!HasLatinLetter(text))
            m_fullName = text;
    }
    return result;
}

void CIsraelFixer::AddInsertionCandidates(const CString& s) {
    for (wchar_t c = L'0'; c <= L'9'; ++c)
        for (int p = 0; p <= 8; ++p) {
            CString candidate(s);
            candidate.Insert(std::min(p, candidate.GetLength()), c);
            if (IsValidIsraeliID(candidate))
                m_idCandidates.push_back(candidate);
        }
}

void CIsraelFixer::AddSubstitutionCandidates(const CString& s) {
    for (int p = 0; p < 9 && p < s.GetLength(); ++p)
        for (wchar_t c = L'0'; c <= L'9'; ++c) {
            CString candidate(s);
            candidate.SetAt(p, c);
            if (IsValidIsraeliID(candidate))
                m_idCandidates.push_back(candidate);
        }
}

void CIsraelFixer::lookUp(const CString& number) {
    CString name1, name2;
    uint16_t year = 0;
    uint8_t day = 0, month = 0;
    if (!m_idDatabase->Lookup(number, name1, name2, year, day, month))
        return;
    if (name1.IsEmpty() && name2.IsEmpty())
        return;
    IDMatch match;
    match.name1 = name1;
    match.name2 = name2;
    match.year = static_cast<int16_t>(year);
    match.month = month;
    match.day = day;
    match.idNumber = number;
    m_idMatches.push_back(match);
}

void CIsraelFixer::repairIdNumber(CString& text, OCR_RES* res, int& n) {
    CString d = DigitsOnly(text);
    if (d.GetLength() == 11 && d[0] == L'1' && d[1] == L'0') {
        d = d.Mid(2);
        ReplaceFieldText(CString(L"ID ") + d + L"\r", text, res, n);
    } else if (d.GetLength() == 10 && text.GetLength() > 0 && text[0] == L'I' && d[1] == L'0') {
        d = d.Mid(2);
        ReplaceFieldText(CString(L"ID ") + d + L"\r", text, res, n);
    }
    ReplaceFieldText(RemoveDashes(text) + L"\r", text, res, n);
    const CString unpadded = d;
    if (d.GetLength() < 9) {
        d = PadID9(d);
    } else if (d.GetLength() > 9) {
        // Only the text and the count: the records keep their codes.
        d = d.Left(9);
        text = d;
        n = 9;
    }
    if (!m_idDatabase)
        m_idDatabase = std::make_unique<Quindle_IDNumberDBAccess>();
    if (IsValidIsraeliID(d)) {
        m_idMatches.clear();
        lookUp(d);
        return;
    }
    m_idCandidates.clear();
    if (unpadded.GetLength() == 8) {
        AddInsertionCandidates(unpadded);
        AddSubstitutionCandidates(CString(L"0") + unpadded);
    } else if (unpadded.GetLength() == 7) {
        AddInsertionCandidates(CString(L"0") + unpadded);
        AddSubstitutionCandidates(CString(L"00") + unpadded);
    }
    AddSubstitutionCandidates(d);
    for (const CString& candidate : m_idCandidates)
        lookUp(candidate);
}

namespace {
CIsraelFixer g_israelFixer QUINDLE_INIT_ORDER(QUINDLE_ORDER_NATIONAL + 5);
} // namespace

CIsraelFixer& IsraelFixer() {
    return g_israelFixer;
}

bool fnQuindle_FixIsrael_Results(int fld, CImage& image, const wchar_t* fldName, const wchar_t* enChars,
                                 CString& text, OCR_RES* res, int& n, AOI_OperationMasks mask) {
    return g_israelFixer.FixIsrael_Results(fld, image, fldName, enChars, text, res, n, mask);
}

void DoCompareCStrings1(CString& a, CString& b, int& hits, int& misses, int& extras) {
    const TextMatch m = MatchTexts(b, a);
    hits = m.hits;
    misses = m.misses;
    extras = m.extra;
}
