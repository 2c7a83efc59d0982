// Symbology encoders of the barcode faces. Bar patterns, parities and check
// rules are those of the published symbologies; what is ours is which glyph
// of the face stands for each element.
#include "barcode.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

enum Group { G_JAN, G_C39, G_C128, G_ITF, G_NW7, G_POST };

// Ranges are tested in order: up to 503 and 518 to 521 are G_JAN, 504 to 507 G_C39, 508 G_C128,
// 509 to 512 G_ITF, 517 G_POST, and 513 to 516 and everything from 522 up G_NW7.
Group GroupOf(WORD face) {
    if (face <= 503 || (face >= 518 && face <= 521)) return G_JAN;
    if (face <= 507) return G_C39;
    if (face == 508) return G_C128;
    if (face <= 512) return G_ITF;
    if (face == 517) return G_POST;
    return G_NW7;
}

// Gives each code from from to to, inclusive, the next glyph in turn; Range(m, '0', '9', 3) maps
// '0' to 3 and '9' to 12.
void Range(BYTE* m, int from, int to, int glyph) {
    for (int c = from; c <= to; ++c) m[c] = static_cast<BYTE>(glyph + (c - from));
}

// Element glyphs.
constexpr ULONG BLANK = 1;
constexpr ULONG J_GUARD = 15, J_EGUARD = 16, J_CENTRE = 17;
// Each digit base starts ten consecutive glyphs, digit d being base plus d: set A 18 to 27, set C
// 28 to 37, set B 38 to 47.
constexpr ULONG J_A = 18, J_B = 38, J_C = 28, J_LONG_FIRST = 48, J_LONG_LAST = 58, J_HR = 70,
                J_HR_SMALL = 80;

// Parity of digits 2..7 of a 13-digit symbol by its first digit ('B' = set B).
const char* const kEan13Parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                      "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// Number-system-0 parity of the six UPC-E digits by the check digit ('E' = even).
const char* const kUpceParity[10] = {"EEEOOO", "EEOEOO", "EEOOEO", "EEOOOE", "EOEEOO",
                                     "EOOEEO", "EOOOEE", "EOEOEO", "EOEOOE", "EOOEOE"};

// A character's index here is its Code 39 value, 0 to 42, summed for the modulo-43 check and
// mapped to glyphs.
const char kCode39Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
const char kNw7Chars[] = "0123456789-$:/.+ABCD";

// An underscore stands for the space; the test on c stops strchr from matching the terminating
// NUL, so 0 gives -1.
int Code39Value(int c) {
    if (c == '_') c = ' ';
    const char* p = std::strchr(kCode39Chars, c);
    return (p && c) ? static_cast<int>(p - kCode39Chars) : -1;
}
int Nw7Value(int c) {
    const char* p = std::strchr(kNw7Chars, c);
    return (p && c) ? static_cast<int>(p - kNw7Chars) : -1;
}

// Values 0 to 35 take consecutive glyphs from 56; the seven symbols after Z come from the table,
// in kCode39Chars order.
ULONG Code39Bar(int v) {
    static const ULONG kSpecial[7] = {53, 54, 48, 49, 55, 52, 50};  // - . space $ / + %
    return v < 36 ? 56 + v : kSpecial[v - 36];
}
ULONG Code39Ocr(int v) {
    if (v < 10) return 101 + v;
    if (v < 36) return 111 + (v - 10);
    static const ULONG kSpecial[7] = {98, 99, 94, 95, 100, 97, 96};
    return kSpecial[v - 36];
}
// Digits 0 to 6 start at glyph 30 and 7 to 9 at 37; values 10 to 19 come from the table.
ULONG Nw7Bar(int v) {
    if (v < 7) return 30 + v;
    if (v < 10) return 37 + (v - 7);
    static const ULONG kSpecial[10] = {27, 25, 40, 29, 28, 26, 41, 42, 43, 44};
    return kSpecial[v - 10];
}
ULONG Nw7Ocr(int v) {
    if (v < 10) return 52 + v;
    static const ULONG kSpecial[10] = {49, 47, 62, 51, 50, 48, 63, 64, 65, 66};
    return kSpecial[v - 10];
}

// Modulo-10 check digit, weight 3 on the rightmost digit.
int Mod10(const std::vector<int>& d) {
    // Worked: 4901234 weighs 3,1,3,1,3,1,3 from the left, 12+9+0+1+6+3+12 = 43, check (10 - 3) %
    // 10 = 7; the outer % 10 turns a sum ending in 0 into check 0, not 10.
    int sum = 0;
    for (size_t i = 0; i < d.size(); ++i) sum += d[i] * (((d.size() - 1 - i) % 2 == 0) ? 3 : 1);
    return (10 - sum % 10) % 10;
}

// UPC-E number-system-0 digits expanded to the 11 data digits of UPC-A.
std::vector<int> UpceToUpca(const std::vector<int>& x) {
    // Expects six digits; the sixth picks where the zeros go. Example: 123456 ends in 6, giving
    // 0,1,2,3,4,5,0,0,0,0,6.
    std::vector<int> a{0};
    int last = x[5];
    if (last <= 2) a.insert(a.end(), {x[0], x[1], last, 0, 0, 0, 0, x[2], x[3], x[4]});
    else if (last == 3) a.insert(a.end(), {x[0], x[1], x[2], 0, 0, 0, 0, 0, x[3], x[4]});
    else if (last == 4) a.insert(a.end(), {x[0], x[1], x[2], x[3], 0, 0, 0, 0, 0, x[4]});
    else a.insert(a.end(), {x[0], x[1], x[2], x[3], x[4], 0, 0, 0, 0, last});
    return a;
}

bool IsHyphenOk(int c) { return c == '-'; }

// Postal run rules; fills the index of the last postal-code glyph.
bool PostalValid(const std::string& s, int* hOut) {
    int n = static_cast<int>(s.size());
    // h starts at 6 for seven plain digits; a hyphen at index 3 makes h 7, and a hyphen right
    // after the code pulls h one further, so it joins the code and the next part may not open with
    // another hyphen.
    int h = 6;
    bool lastHyphen = false;
    if (n > 3 && s[3] == '-') h = 7;
    if (n > h + 1 && s[h + 1] == '-') {
        ++h;
        lastHyphen = true;
    }
    if (n < h + 1) return false;
    int count = 0;
    // Only a hyphen at index 3 or at h may sit in the code, and exactly seven digits must remain;
    // 123-4567-1A gives h = 8.
    for (int i = 0; i <= h; ++i) {
        if (s[i] >= '0' && s[i] <= '9') ++count;
        else if (!(IsHyphenOk(s[i]) && (h == 7 || h == 8) && (i == 3 || i == h))) return false;
    }
    if (count != 7) return false;
    // The rest holds digits and capital letters, never two hyphens in a row; on failure *hOut is
    // left unchanged.
    for (int i = h + 1; i < n; ++i) {
        char c = s[i];
        if (c == '-') {
            if (lastHyphen) return false;
            lastHyphen = true;
            continue;
        }
        lastHyphen = false;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) ++count;
        else return false;
    }
    *hOut = h;
    return count >= 7;
}

// A glyph with no character becomes a 0 byte.
std::string RunText(const BarcodeState* st, const ULONG* glyphs, LONG n) {
    std::string s;
    for (LONG i = 0; i < n; ++i) s.push_back(static_cast<char>(NVBARGlyphChar(st, glyphs[i])));
    return s;
}

bool AllDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

struct Lists {
    ULONG* bars;
    ULONG* ocr;
    LONG nb = 0, no = 0;
    void B(ULONG g) { bars[nb++] = g; }
    void O(ULONG g) { ocr[no++] = g; }
};

bool IsFace(WORD f, std::initializer_list<WORD> l) {
    for (WORD x : l)
        if (x == f) return true;
    return false;
}

void EncodeJan(BarcodeState* st, const std::string& s, Lists& L) {
    std::vector<int> d;
    for (char c : s) d.push_back(c - '0');
    WORD f = st->wFace;
    if (f == BAR_UPCE) {
        // UPC-E takes its check from the UPC-A expansion and lets it pick each digit's even/odd
        // form. Worked: 123456 expands to a weighted sum of 45, check 5, parity EOOEEO, so 1 from
        // J_B, 2 and 3 from J_A. wCheckSum stays at the 0 NVBARChange set.
        int check = Mod10(UpceToUpca(d));
        L.B(BLANK);
        L.B(J_GUARD);
        for (int i = 0; i < 6; ++i) L.B((kUpceParity[check][i] == 'E' ? J_B : J_A) + d[i]);
        L.B(J_EGUARD);
        L.O(J_HR_SMALL + 0);
        L.O(BLANK);
        for (int i = 0; i < 6; ++i) L.O(J_HR + d[i]);
        L.O(BLANK);
        L.O(J_HR_SMALL + check);
        return;
    }
    int check = Mod10(d);
    st->wCheckSum = static_cast<WORD>(check);
    // Eight-digit forms: four digits from set A, the last three and the check from set C, split by
    // the centre glyph.
    if (f == BAR_JAN8 || f == BAR_JAN8_SHORT || f == BAR_EAN8) {
        L.B(J_GUARD);
        for (int i = 0; i < 4; ++i) L.B(J_A + d[i]);
        L.B(J_CENTRE);
        for (int i = 4; i < 7; ++i) L.B(J_C + d[i]);
        L.B(J_C + check);
        L.B(J_GUARD);
        L.O(BLANK);
        for (int i = 0; i < 4; ++i) L.O(J_HR + d[i]);
        L.O(BLANK);
        for (int i = 4; i < 7; ++i) L.O(J_HR + d[i]);
        L.O(J_HR + check);
        L.O(BLANK);
    } else if (f == BAR_UPCA) {
        L.B(BLANK);
        L.B(J_GUARD);
        L.B(J_LONG_FIRST + d[0]);
        for (int i = 1; i < 6; ++i) L.B(J_A + d[i]);
        L.B(J_CENTRE);
        for (int i = 6; i < 11; ++i) L.B(J_C + d[i]);
        L.B(J_LONG_LAST + check);
        L.B(J_GUARD);
        L.O(J_HR_SMALL + d[0]);
        L.O(BLANK);
        L.O(BLANK);
        for (int i = 1; i < 6; ++i) L.O(J_HR + d[i]);
        L.O(BLANK);
        for (int i = 6; i < 11; ++i) L.O(J_HR + d[i]);
        L.O(BLANK);
        L.O(BLANK);
        L.O(J_HR_SMALL + check);
    } else {  // 13 digits
        L.B(BLANK);
        L.B(J_GUARD);
        // The first of twelve data digits has no bars of its own; it picks from kEan13Parity which
        // of the next six use set B, e.g. 4 gives ABAABB.
        for (int i = 1; i < 7; ++i) L.B((kEan13Parity[d[0]][i - 1] == 'B' ? J_B : J_A) + d[i]);
        L.B(J_CENTRE);
        for (int i = 7; i < 12; ++i) L.B(J_C + d[i]);
        L.B(J_C + check);
        L.B(J_GUARD);
        L.O(J_HR + d[0]);
        L.O(BLANK);
        for (int i = 1; i < 7; ++i) L.O(J_HR + d[i]);
        L.O(BLANK);
        for (int i = 7; i < 12; ++i) L.O(J_HR + d[i]);
        L.O(J_HR + check);
        L.O(BLANK);
    }
}

void EncodeCode39(BarcodeState* st, const std::string& s, Lists& L) {
    int sum = 0;
    // Glyph 51 opens and closes the bars. The check, the value sum modulo 43, always goes into the
    // bars; AB sums 10 + 11 = 21, check L.
    L.B(51);
    for (char c : s) {
        int v = Code39Value(c);
        sum += v;
        L.B(Code39Bar(v));
        L.O(Code39Ocr(v));
    }
    int check = sum % 43;
    st->wCheckSum = static_cast<WORD>(check);
    L.B(Code39Bar(check));
    L.B(51);
    if (st->wFace == BAR_CODE39_CD_NUM) L.O(Code39Ocr(check));
}

// Each glyph is 100 plus its Code 128 symbol value, as the check arithmetic assumes: Start B 104,
// Start C 105, Stop 106, Code C 99, Code B 100.
constexpr ULONG C128_STARTB = 204, C128_STARTC = 205, C128_STOP = 206, C128_CODEC = 199,
                C128_CODEB = 200;

void EncodeCode128(BarcodeState* st, const std::string& s, Lists& L) {
    std::vector<ULONG> v{C128_STARTB};
    bool codeC = false;
    int held = -1;  // digit waiting for its partner (its code B glyph is last in v)
    for (char c : s) {
        bool digit = c >= '0' && c <= '9';
        // A second digit makes the held one a pair value 10a + b: at the very start Start B
        // becomes Start C, in code C the held glyph is overwritten, otherwise it becomes Code C
        // followed by the pair.
        if (digit && held >= 0) {
            ULONG pair = 100 + held * 10 + (c - '0');
            if (v.size() == 2) {
                v[0] = C128_STARTC;
                v[1] = pair;
            } else if (codeC) {
                v.back() = pair;
            } else {
                v.back() = C128_CODEC;
                v.push_back(pair);
            }
            codeC = true;
            held = -1;
            continue;
        }
        // The code B value is the character code minus 32, so 'A' (65) is glyph 133.
        ULONG glyphB = 100 + static_cast<BYTE>(c) - 32;
        if (digit) {  // waits for a partner in either code set
            v.push_back(glyphB);
            held = c - '0';
            continue;
        }
        // Worked: 123A leaves Start C, 12, '3' in code C; the A turns '3' into Code B and re-adds
        // it after.
        if (held >= 0 && codeC) {  // the held digit goes back to code B
            v.back() = C128_CODEB;
            v.push_back(100 + '0' + held - 32);
            codeC = false;
        } else if (codeC) {
            v.push_back(C128_CODEB);
            codeC = false;
        }
        held = -1;
        v.push_back(glyphB);
    }
    if (held >= 0 && codeC) {
        v.back() = C128_CODEB;
        v.push_back(100 + '0' + held - 32);
    }
    // Worked: A12B encodes as Start B, A, Code C, 12, Code B, B; the trio Code C, 12, Code B
    // becomes code B digits 1 and 2.
    if (v.size() > 5) {
        // A single pair between code B characters costs more than two digits.
        std::vector<ULONG> w;
        bool inC = v[0] == C128_STARTC;
        w.push_back(v[0]);
        for (size_t i = 1; i < v.size(); ++i) {
            if (!inC && v[i] == C128_CODEC && i + 2 < v.size() && v[i + 2] == C128_CODEB) {
                ULONG p = v[i + 1] - 100;
                w.push_back(100 + '0' + p / 10 - 32);
                w.push_back(100 + '0' + p % 10 - 32);
                i += 2;
                continue;
            }
            if (!inC && v[i] == C128_CODEC) inC = true;
            else if (inC && v[i] == C128_CODEB) inC = false;
            w.push_back(v[i]);
        }
        v.swap(w);
    }
    // The start counts once, each later symbol weighted by its position. Worked: 1234 is Start C,
    // 12, 34: 105 + 12 + 68 = 185, check 82, glyph 182.
    ULONG sum = v[0] == C128_STARTC ? 105 : 104;
    for (size_t i = 1; i < v.size(); ++i) sum += (v[i] - 100) * i;
    ULONG check = sum % 103;
    st->wCheckSum = static_cast<WORD>(check);
    for (ULONG g : v) L.B(g);
    L.B(100 + check);
    L.B(C128_STOP);
}

void EncodeItf(BarcodeState* st, const std::string& s, Lists& L) {
    std::vector<int> d;
    for (char c : s) d.push_back(c - '0');
    bool withCheck = st->wFace == BAR_ITF_CD || st->wFace == BAR_ITF_CD_NUM;
    int check = Mod10(d);
    st->wCheckSum = static_cast<WORD>(check);
    if (withCheck) d.push_back(check);
    // The check is computed for every face but appended only for the check-digit faces; an odd
    // count then gets a leading 0.
    bool lead = d.size() % 2 != 0;
    if (lead) d.insert(d.begin(), 0);
    L.B(115);
    // Each digit pair is one glyph, 15 + 10a + b, between 115 and 116. Worked: 123 on BAR_ITF_CD
    // has check 6, so pairs 12 and 36 give glyphs 27 and 51.
    for (size_t i = 0; i < d.size(); i += 2) L.B(15 + d[i] * 10 + d[i + 1]);
    L.B(116);
    // The ocr list keeps any leading 0 and drops the check except on BAR_ITF_CD_NUM.
    size_t ocrDigits = d.size() - ((withCheck && st->wFace != BAR_ITF_CD_NUM) ? 1 : 0);
    for (size_t i = 0; i < ocrDigits; ++i) L.O(119 + d[i]);
}

void EncodeNw7(BarcodeState* st, const std::string& text, Lists& L) {
    std::string s = text;
    auto letter = [](char c) { return c >= 'A' && c <= 'D'; };
    char start = 0, stop = 0;
    if (!s.empty() && letter(s.front())) {
        start = s.front();
        s.erase(s.begin());
    }
    if (!s.empty() && letter(s.back())) {
        stop = s.back();
        s.pop_back();
    }
    // Letters A to D come off the ends; a missing one copies the other, and with neither both are
    // A.
    if (!start) start = stop ? stop : 'A';
    if (!stop) stop = start;
    std::string all = std::string(1, start) + s + std::string(1, stop);
    int sum = 0;
    for (char c : all) sum += Nw7Value(c);
    // The check makes the sum of all values, start and stop included, a multiple of 16. Worked:
    // A123A sums 38, check (16 - 6) % 16 = 10, the hyphen, barred before the stop.
    int check = (16 - sum % 16) % 16;
    st->wCheckSum = static_cast<WORD>(check);
    bool ocrCheck = IsFace(st->wFace, {BAR_NW7_CD_NUM, BAR_CODABAR_CD_NUM, BAR_NW7, BAR_NW7_CD,
                                       BAR_CODABAR, BAR_CODABAR_CD});
    L.B(Nw7Bar(Nw7Value(start)));
    L.O(Nw7Ocr(Nw7Value(start)));
    for (char c : s) {
        L.B(Nw7Bar(Nw7Value(c)));
        L.O(Nw7Ocr(Nw7Value(c)));
    }
    L.B(Nw7Bar(check));
    if (ocrCheck) L.O(Nw7Ocr(check));
    L.B(Nw7Bar(Nw7Value(stop)));
    L.O(Nw7Ocr(Nw7Value(stop)));
}

void EncodePostal(BarcodeState* st, const std::string& s, Lists& L) {
    int h = 6;
    PostalValid(s, &h);
    std::vector<int> vals;  // 0-9 digits, 10 '-', 11.. CC1..
    for (int i = 0; i <= h; ++i)
        if (s[i] != '-') vals.push_back(s[i] - '0');
    // After the seven code digits each digit and hyphen is one value and each letter two, 11 +
    // k/10 and k%10 with k its offset from A (Z gives 13, 5); the list stops at 20, even
    // mid-letter.
    for (size_t i = h + 1; i < s.size() && vals.size() < 20; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') vals.push_back(c - '0');
        else if (c == '-') vals.push_back(10);
        else {
            int k = c - 'A';
            vals.push_back(11 + k / 10);
            if (vals.size() < 20) vals.push_back(k % 10);
        }
    }
    while (vals.size() < 20) vals.push_back(14);  // CC4 fills
    int sum = 0;
    for (int v : vals) sum += v;
    // The padding value 14 counts. Worked: 1234567 sums 28 + 13 × 14 = 210, 210 % 19 = 1, check
    // 18, glyph 49. No ocr glyphs are written.
    int check = (19 - sum % 19) % 19;
    st->wCheckSum = static_cast<WORD>(check);
    auto glyph = [](int v) -> ULONG { return v < 10 ? 53 + v : (v == 10 ? 52 : 42 + (v - 11)); };
    L.B(50);
    for (int v : vals) L.B(glyph(v));
    L.B(glyph(check));
    L.B(51);
}

}  // namespace

void NVBARGlyphToChar(BarcodeState* st) {
    BYTE* m = st->GlyphMap;
    // Every byte starts at glyph 1, the blank, so a character the group does not list reads as
    // blank; codes above 127 get further glyphs.
    std::memset(m, 1, 256);
    switch (GroupOf(st->wFace)) {
    case G_JAN:
        Range(m, '0', '9', 3);
        Range(m, 130, 139, 18);
        Range(m, 154, 156, 15);
        Range(m, 166, 175, 28);
        Range(m, 176, 182, 38);
        Range(m, 184, 186, 45);
        Range(m, 192, 201, 48);
        Range(m, 208, 217, 58);
        Range(m, 224, 233, 70);
        Range(m, 240, 249, 80);
        break;
    case G_C39:
        m['_'] = 3, m['$'] = 4, m['%'] = 5, m['+'] = 6, m['-'] = 7, m['.'] = 8, m['/'] = 9;
        Range(m, '0', '9', 10);
        Range(m, 'A', 'Z', 20);
        m[130] = 48, m[132] = 49, m[133] = 50, m[140] = 51, m[139] = 52;
        Range(m, 189, 191, 53);
        Range(m, 134, 138, 56);
        Range(m, 149, 153, 61);
        Range(m, 161, 164, 66);
        Range(m, 166, 182, 70);
        Range(m, 184, 188, 87);
        m[192] = 94, m[196] = 95, m[197] = 96, m[203] = 97, m[205] = 98, m[206] = 99, m[207] = 100;
        Range(m, 208, 217, 101);
        Range(m, 225, 250, 111);
        break;
    case G_C128:
        Range(m, 32, 126, 3);
        Range(m, 130, 134, 100);
        Range(m, 135, 139, 113);
        m[140] = 139;
        m[145] = m[146] = 10;
        m[147] = m[148] = 5;
        Range(m, 149, 156, 105);
        Range(m, 161, 164, 118);
        m[165] = 63;
        Range(m, 166, 182, 122);
        Range(m, 184, 250, 140);
        break;
    case G_ITF:
        Range(m, '0', '9', 3);
        Range(m, 130, 140, 15);
        Range(m, 149, 156, 26);
        m[159] = 34;
        Range(m, 161, 164, 35);
        Range(m, 166, 182, 39);
        Range(m, 184, 239, 56);
        Range(m, 240, 249, 119);
        Range(m, 250, 254, 112);
        break;
    case G_NW7:
        m['$'] = 3, m['+'] = 4, m['-'] = 5, m['.'] = 6, m['/'] = 7;
        Range(m, '0', ':', 8);
        Range(m, 'A', 'D', 19);
        m[164] = 25, m[171] = 26, m[173] = 27, m[174] = 28, m[175] = 29;
        Range(m, 176, 182, 30);
        Range(m, 184, 187, 37);
        Range(m, 193, 196, 41);
        m[212] = 47, m[219] = 48, m[221] = 49, m[222] = 50, m[223] = 51;
        Range(m, 224, 234, 52);
        Range(m, 241, 244, 63);
        break;
    case G_POST:
        m['-'] = 3;
        Range(m, '0', '9', 4);
        Range(m, 'A', 'Z', 14);
        Range(m, 192, 201, 42);
        m[205] = 52;
        Range(m, 208, 217, 53);
        break;
    }
}

int NVBARGlyphChar(const BarcodeState* st, ULONG glyph) {
    // Glyphs 0, 1 and past 255 have no character. Only codes 32 to 126 are searched, the lowest
    // match winning; in G_C39 glyph 3 reads back as '_', which Code39Value treats as a space.
    if (glyph <= 1 || glyph > 255) return 0;
    for (int c = 32; c < 127; ++c)
        if (st->GlyphMap[c] == glyph) return c;
    return 0;
}

BOOL NVBARQualifies(const BarcodeState* st, ULONG glyph) {
    int c = NVBARGlyphChar(st, glyph);
    if (!c) return FALSE;
    bool digit = c >= '0' && c <= '9';
    switch (GroupOf(st->wFace)) {
    case G_JAN:
    case G_ITF: return digit;
    case G_C39: return Code39Value(c) >= 0 && c != ' ';
    case G_C128: return TRUE;
    case G_NW7: return Nw7Value(c) >= 0;
    case G_POST: return digit || c == '-' || (c >= 'A' && c <= 'Z');
    }
    return FALSE;
}

int NVBARCheckChar(ULONG glyph, const BarcodeState* st) {
    int c = NVBARGlyphChar(st, glyph);
    switch (GroupOf(st->wFace)) {
    case G_JAN:
    case G_ITF: return (c >= '0' && c <= '9') ? c - '0' : -1;
    case G_C39: return Code39Value(c);
    // For G_C128 the value is the code B value, character code minus 32; no character gives -1.
    case G_C128: return c ? c - 32 : -1;
    case G_NW7: return Nw7Value(c);
    case G_POST:
        if (c >= '0' && c <= '9') return c - '0';
        if (c == '-') return 10;
        return -1;
    }
    return -1;
}

int NVBARCheckCount(BarcodeState* st, LONG runEntry, const ULONG* glyphs) {
    // Clears the check fields first. Returns 0 for an empty run, 1 for a run the encoders can
    // take, 2 for a negative length, a glyph outside the group's set, or a broken rule.
    st->wCheckSum = 0;
    st->wCheckWeighted = 0;
    st->lWork2 = 0;
    if (runEntry == 0) return 0;
    if (runEntry < 0) return 2;
    for (LONG i = 0; i < runEntry; ++i)
        if (!NVBARQualifies(st, glyphs[i])) return 2;
    std::string s = RunText(st, glyphs, runEntry);
    WORD f = st->wFace;
    switch (GroupOf(f)) {
    case G_JAN: {
        // Data digits only, EncodeJan adding the check: 7 for eight-digit faces, 11 UPC-A, 6 UPC-E
        // (its sixth kept in lWork2), else 12.
        size_t need = (f == BAR_JAN8 || f == BAR_JAN8_SHORT || f == BAR_EAN8) ? 7
                      : f == BAR_UPCA                                       ? 11
                      : f == BAR_UPCE                                       ? 6
                                                                            : 12;
        if (s.size() != need || !AllDigits(s)) return 2;
        if (f == BAR_UPCE) st->lWork2 = s[5] - '0';
        return 1;
    }
    case G_C39:
    case G_C128:
    case G_ITF: return 1;
    case G_NW7: {
        auto letter = [](char c) { return c >= 'A' && c <= 'D'; };
        int n = static_cast<int>(s.size());
        int startL = 0, stopL = 0;
        // Letters A to D may stand only first or last; lWork2 is the start letter's number (1 to
        // 4, 0 for none) plus ten times the stop's, so A123B gives 21.
        for (int i = 0; i < n; ++i) {
            if (!letter(s[i])) continue;
            if (i == 0) startL = s[i] - 'A' + 1;
            else if (i == n - 1) stopL = s[i] - 'A' + 1;
            else return 2;
        }
        st->lWork2 = startL + 10 * stopL;
        return 1;
    }
    case G_POST: {
        int h;
        return PostalValid(s, &h) ? 1 : 2;
    }
    }
    return 2;
}

LONG NVBARChange(BarcodeState* st, const ULONG* glyphs, LONG runLength, ULONG* bars, ULONG* ocr,
                 LONG runEntry) {
    (void)runEntry;
    st->wRunLength = static_cast<WORD>(runLength);
    st->lBarCount = st->lOcrCount = 0;
    st->wCheckSum = st->wCheckWeighted = 0;
    if (runLength <= 0) return 0;
    // The encoders rely on the run rules; a run that breaks them has no symbol.
    BarcodeState probe = *st;
    // Checked on a copy so the lWork2 it sets leaves st unchanged.
    if (NVBARCheckCount(&probe, runLength, glyphs) != 1) return 0;
    std::string s = RunText(st, glyphs, runLength);
    Lists L{bars, ocr};
    switch (GroupOf(st->wFace)) {
    case G_JAN: EncodeJan(st, s, L); break;
    case G_C39: EncodeCode39(st, s, L); break;
    case G_C128: EncodeCode128(st, s, L); break;
    case G_ITF: EncodeItf(st, s, L); break;
    case G_NW7: EncodeNw7(st, s, L); break;
    case G_POST: EncodePostal(st, s, L); break;
    }
    WORD f = st->wFace;
    // These faces print no characters: their ocr list is emptied.
    if (IsFace(f, {504, 506, 508, 509, 511, 513, 515, 517, 522, 524})) L.no = 0;
    // For these faces the next-to-last bar glyph, the check the Code 39 and NW7 encoders place
    // before the closing glyph, is dropped by moving the closing glyph into its place; wCheckSum
    // keeps its value.
    if (IsFace(f, {504, 505, 513, 514, 522, 523}) && L.nb >= 2) {
        L.bars[L.nb - 2] = L.bars[L.nb - 1];
        --L.nb;
    }
    st->lBarCount = L.nb;
    st->lOcrCount = L.no;
    return L.nb;
}
