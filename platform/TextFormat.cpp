// printf-style formatting into wide text: the format is parsed here, each argument is read with its own
// type, numbers are printed by snprintf one conversion at a time and texts are copied and padded here.
#include "TextFormat.h"

#include "TextCodec.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace quindle::detail {
namespace {

// va_list is an array type on some targets; wrapping a copy lets helpers take it by reference.
struct ArgList {
    va_list ap;
};

enum class Length { None, Char, Short, Long, LongLong, LongDouble, IntMax, Size, PtrDiff };

struct Conversion {
    std::string flags; // as written, for snprintf
    bool left = false;
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    bool explicitNarrow = false; // h before s or c
    bool explicitWide = false;   // l or w before s or c
    char conv = 0;
};

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

template <class Ch> int readNumber(const Ch*& p) {
    long long v = 0;
    while (isDigit(static_cast<int>(*p))) {
        if (v <= kMaxFieldWidth)
            v = v * 10 + (static_cast<int>(*p) - '0');
        ++p;
    }
    return static_cast<int>(v > kMaxFieldWidth ? kMaxFieldWidth : v);
}

int clampField(int v) {
    return v > kMaxFieldWidth ? kMaxFieldWidth : v;
}

// Parses flags, width, precision and length after the '%'; p is left on the conversion character.
template <class Ch> void parseConversion(const Ch*& p, ArgList& args, Conversion& s) {
    for (;; ++p) {
        const int c = static_cast<int>(*p);
        if (c == '-')
            s.left = true;
        else if (c != '+' && c != ' ' && c != '#' && c != '0')
            break;
        s.flags.push_back(static_cast<char>(c));
    }
    if (*p == '*') {
        ++p;
        const int w = va_arg(args.ap, int);
        if (w < 0) {
            s.left = true;
            s.flags.push_back('-');
            s.width = w == INT_MIN ? kMaxFieldWidth : clampField(-w);
        } else {
            s.width = clampField(w);
        }
    } else if (isDigit(static_cast<int>(*p))) {
        s.width = readNumber(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++p;
            const int v = va_arg(args.ap, int);
            s.precision = v < 0 ? -1 : clampField(v);
        } else {
            s.precision = readNumber(p);
        }
    }
    for (;;) {
        const int c = static_cast<int>(*p);
        if (c == 'h') {
            s.explicitNarrow = true;
            s.length = (s.length == Length::Short) ? Length::Char : Length::Short;
        } else if (c == 'l') {
            s.explicitWide = true;
            s.length = (s.length == Length::Long) ? Length::LongLong : Length::Long;
        } else if (c == 'w') {
            s.explicitWide = true;
        } else if (c == 'L') {
            s.length = Length::LongDouble;
        } else if (c == 'q') {
            s.length = Length::LongLong;
        } else if (c == 'j') {
            s.length = Length::IntMax;
        } else if (c == 'z') {
            s.length = Length::Size;
        } else if (c == 't') {
            s.length = Length::PtrDiff;
        } else if (c == 'I') {
            // I64, I32 and plain I (pointer-sized) of the Windows run-time.
            if (p[1] == '6' && p[2] == '4') {
                s.length = Length::LongLong;
                p += 2;
            } else if (p[1] == '3' && p[2] == '2') {
                s.length = Length::None;
                p += 2;
            } else {
                s.length = Length::Size;
            }
        } else {
            break;
        }
        ++p;
    }
}

void appendAscii(std::wstring& out, const char* text, size_t n) {
    // snprintf output is ASCII except for a locale's decimal point, which is taken as UTF-8.
    out += Utf8ToWide(text, n);
}

// Prints one numeric conversion through snprintf with a pattern rebuilt from the parsed parts.
template <class T>
void appendNumber(std::wstring& out, const Conversion& s, const char* lengthText, T value) {
    std::string pattern(1, '%');
    pattern += s.flags;
    if (s.width >= 0)
        pattern += std::to_string(s.width);
    if (s.precision >= 0) {
        pattern.push_back('.');
        pattern += std::to_string(s.precision);
    }
    pattern += lengthText;
    pattern.push_back(s.conv);
    char small[128];
    const int n = std::snprintf(small, sizeof small, pattern.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        appendAscii(out, small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), pattern.c_str(), value);
    appendAscii(out, big.data(), static_cast<size_t>(n));
}

void appendPadded(std::wstring& out, const wchar_t* text, size_t n, const Conversion& s) {
    const size_t width = s.width > 0 ? static_cast<size_t>(s.width) : 0;
    const size_t pad = width > n ? width - n : 0;
    if (!s.left)
        out.append(pad, L' ');
    out.append(text, n);
    if (s.left)
        out.append(pad, L' ');
}

long long readSigned(ArgList& a, Length len) {
    switch (len) {
    case Length::Char:
        return static_cast<signed char>(va_arg(a.ap, int));
    case Length::Short:
        return static_cast<short>(va_arg(a.ap, int));
    case Length::Long:
        return va_arg(a.ap, long);
    case Length::LongLong:
    case Length::LongDouble:
        return va_arg(a.ap, long long);
    case Length::IntMax:
        return static_cast<long long>(va_arg(a.ap, intmax_t));
    case Length::Size:
        return static_cast<long long>(va_arg(a.ap, std::make_signed_t<size_t>));
    case Length::PtrDiff:
        return static_cast<long long>(va_arg(a.ap, ptrdiff_t));
    case Length::None:
        break;
    }
    return va_arg(a.ap, int);
}

unsigned long long readUnsigned(ArgList& a, Length len) {
    switch (len) {
    case Length::Char:
        return static_cast<unsigned char>(va_arg(a.ap, unsigned));
    case Length::Short:
        return static_cast<unsigned short>(va_arg(a.ap, unsigned));
    case Length::Long:
        return va_arg(a.ap, unsigned long);
    case Length::LongLong:
    case Length::LongDouble:
        return va_arg(a.ap, unsigned long long);
    case Length::IntMax:
        return static_cast<unsigned long long>(va_arg(a.ap, uintmax_t));
    case Length::Size:
        return static_cast<unsigned long long>(va_arg(a.ap, size_t));
    case Length::PtrDiff:
        return static_cast<unsigned long long>(va_arg(a.ap, ptrdiff_t));
    case Length::None:
        break;
    }
    return va_arg(a.ap, unsigned);
}

void appendLiteral(std::wstring& out, const wchar_t* run, size_t n) {
    out.append(run, n);
}

void appendLiteral(std::wstring& out, const char* run, size_t n) {
    // '%' never occurs inside a UTF-8 sequence, so runs cut at '%' hold whole characters.
    out += Utf8ToWide(run, n);
}

// wideByDefault: whether plain %s and %c take wide arguments (the framework's wide formats) or narrow
// ones (narrow formats); %S and %C take the other kind.
template <class Ch> std::wstring formatImpl(const Ch* format, va_list args, bool wideByDefault) {
    std::wstring out;
    if (!format)
        return out;
    ArgList a;
    va_copy(a.ap, args);
    const Ch* p = format;
    while (*p) {
        if (*p != '%') {
            const Ch* run = p;
            while (*p && *p != '%')
                ++p;
            appendLiteral(out, run, static_cast<size_t>(p - run));
            continue;
        }
        const Ch* specStart = p++;
        Conversion s;
        parseConversion(p, a, s);
        if (!*p) {
            appendLiteral(out, specStart, static_cast<size_t>(p - specStart));
            break;
        }
        const int conv = static_cast<int>(*p++);
        s.conv = static_cast<char>(conv);
        switch (conv) {
        case '%':
            out.push_back(L'%');
            break;
        case 'd':
        case 'i':
            appendNumber(out, s, "ll", readSigned(a, s.length));
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            appendNumber(out, s, "ll", readUnsigned(a, s.length));
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (s.length == Length::LongDouble)
                appendNumber(out, s, "L", va_arg(a.ap, long double));
            else
                appendNumber(out, s, "", va_arg(a.ap, double));
            break;
        case 'p':
            s.precision = -1;
            appendNumber(out, s, "", va_arg(a.ap, void*));
            break;
        case 'n':
            (void)va_arg(a.ap, void*);
            break;
        case 'c':
        case 'C':
        case 's':
        case 'S': {
            bool wide = (conv == 'c' || conv == 's') ? wideByDefault : !wideByDefault;
            if (s.explicitNarrow)
                wide = false;
            else if (s.explicitWide)
                wide = true;
            if (conv == 'c' || conv == 'C') {
                wchar_t ch;
                if (wide)
                    ch = static_cast<wchar_t>(va_arg(a.ap, wint_t));
                else
                    ch = static_cast<wchar_t>(static_cast<unsigned char>(va_arg(a.ap, int)));
                appendPadded(out, &ch, 1, s);
            } else if (wide) {
                const wchar_t* text = va_arg(a.ap, const wchar_t*);
                if (!text)
                    text = L"(null)";
                const size_t n =
                    s.precision >= 0 ? wcsnlen(text, static_cast<size_t>(s.precision)) : std::wcslen(text);
                appendPadded(out, text, n, s);
            } else {
                const char* text = va_arg(a.ap, const char*);
                if (!text)
                    text = "(null)";
                const size_t n =
                    s.precision >= 0 ? strnlen(text, static_cast<size_t>(s.precision)) : std::strlen(text);
                const std::wstring w = Utf8ToWide(text, n);
                appendPadded(out, w.data(), w.size(), s);
            }
            break;
        }
        default:
            appendLiteral(out, specStart, static_cast<size_t>(p - specStart));
            break;
        }
    }
    va_end(a.ap);
    return out;
}

} // namespace

std::wstring formatText(const wchar_t* format, va_list args) {
    return formatImpl(format, args, true);
}

std::wstring formatText(const char* format, va_list args) {
    return formatImpl(format, args, false);
}

} // namespace quindle::detail
