/*
 * Finds the raster images and page marks in a printer byte stream of GS (0x1D) commands,
 * rebuilding each image's pixels. ForEachCommand walks the stream and ParseCommand splits each
 * command into numeric parameters and a letter tail. A take callback hands the handler the data
 * bytes that follow a command, so image data is consumed and never scanned as further commands.
 * NVExpandImages and NVPageMarks carry state across commands (compression, the pending frame, the
 * open grey frame, the position, the pen colour, the defined characters), and ExpandMono turns
 * 1-bpp data into padded rows with the mode decoders. NVImageToNetpbm writes an expanded result as
 * a PBM or PGM picture.
 */
#include "raster_decode.h"
#include <algorithm>
#include <cstdlib>
#include <map>
#include "compress.h"

namespace {

// One parsed command: the numbers before its letters in stream order, and the letter tail
// including its final capital, e.g. "2;9;1;0bi{I" gives params 2, 9, 1, 0 and letters "bi{I".
struct Command {
    std::vector<long> params;
    std::string letters;
};

// Reads the command at s[i] (GS already seen at i); false when it is not one.
bool ParseCommand(const std::string& s, size_t* i, Command* c) {
    // j starts just after the GS byte; *i is only moved on success, so a rejected command leaves
    // the caller's index where it was.
    size_t j = *i + 1;
    c->params.clear();
    std::string num;
    // An empty field counts as 0, so "2;;5" gives 2, 0, 5; strtol stops at the first non-digit, so
    // "1.5" gives 1 and a lone "-" gives 0.
    auto flush = [&]() {
        c->params.push_back(num.empty() ? 0 : std::strtol(num.c_str(), nullptr, 10));
        num.clear();
    };
    // Without a digit or separator no parameter is pushed, so "erI" has none; a trailing ";" adds
    // one more 0, since the final flush still runs.
    bool any = false;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '-' || s[j] == '.')) {
        any = true;
        if (s[j] == ';') flush();
        else num += s[j];
        j++;
    }
    if (any) flush();
    size_t k = j;
    while (k < s.size() && ((s[k] >= 'a' && s[k] <= 'z') || s[k] == '{')) k++;
    // The tail is lower-case letters or '{' ended by one capital; the stream ending first or any
    // other byte means this is no command.
    if (k >= s.size() || s[k] < 'A' || s[k] > 'Z') return false;
    c->letters = s.substr(j, k + 1 - j);
    *i = k + 1;
    return true;
}

// A missing parameter reads as 0, so handlers never check how many were given.
long Param(const Command& c, size_t n) { return n < c.params.size() ? c.params[n] : 0; }

// Calls fn(c, take) for each command of the stream in order. take(count)
// hands out the count bytes of data that follow the command (fewer at the
// stream's end) and moves past them.
template <class F>
void ForEachCommand(const std::string& s, F fn) {
    size_t i = 0;
    while (i < s.size()) {
        Command c;
        size_t next = i;
        // A byte that is not GS, or a GS that starts no valid command, is skipped alone and
        // scanning resumes at the next byte.
        if (s[i] != 0x1D || !ParseCommand(s, &next, &c)) {
            i++;
            continue;
        }
        // i moves past the letters before fn runs, so take hands out exactly the bytes after the
        // command; a handler that never calls take leaves those bytes to be scanned as commands.
        i = next;
        auto take = [&](long count) {
            // A negative count takes nothing; a count past the end is cut to what is left, e.g. 10
            // announced with 2 bytes remaining gives n = 2.
            const size_t n = count < 0 ? 0 : std::min(static_cast<size_t>(count), s.size() - i);
            // The pointer is into s itself and is only valid while s lives.
            const BYTE* p = reinterpret_cast<const BYTE*>(s.data() + i);
            i += n;
            return std::make_pair(p, n);
        };
        fn(c, take);
    }
}

// Expands n bytes of a 1-bpp image of img's mode and size into img.
void ExpandMono(const BYTE* p, size_t n, NVDECODEDIMAGE* img) {
    // Bytes of the image with every row padded to whole bytes, e.g. width 9, height 1 gives 2.
    const size_t raw = static_cast<size_t>((img->width + 7) / 8) * img->height;
    switch (img->mode) {
    case 0:
        // An odd count may carry one pad byte.
        if (n == raw || n == raw + 1) {
            // Only raw bytes are copied, so the pad byte is dropped.
            img->pixels.assign(p, p + raw);
            img->expanded = true;
        }
        break;
    // The decoder fills pixels and its result alone decides expanded.
    case 3: img->expanded = NVDecodeMode3(p, n, img->width, img->height, &img->pixels); break;
    case 4: img->expanded = NVDecodeMode4(p, n, img->width, img->height, &img->pixels); break;
    case 5: img->expanded = NVDecodeMode5(p, n, img->width, img->height, &img->pixels); break;
    // Other modes keep expanded false and pixels empty, but the image is still reported with its
    // size and cbData.
    default: break;
    }
}

}  // namespace

// Returns every image in stream order, expanded or not; a grey frame is returned only when its
// ecrI is reached.
std::vector<NVDECODEDIMAGE> NVExpandImages(const std::string& s) {
    std::vector<NVDECODEDIMAGE> out;
    bool comp3 = false;
    // A grey image framed by its header: bands append rows until its end.
    bool inGrey = false;
    NVDECODEDIMAGE grey;
    int greyMode = NV_DST_DIFFERENCE;
    int pendingMode = 0;
    DWORD pw = 0, ph = 0;
    ForEachCommand(s, [&](const Command& c, auto& take) {
        if (c.letters == "bcI") {
            comp3 = Param(c, 0) == 3;
        } else if (c.letters == "brI" || c.letters == "srI") {
            pendingMode = static_cast<int>(Param(c, 0));
            pw = static_cast<DWORD>(Param(c, 1));
            ph = static_cast<DWORD>(Param(c, 2));
        } else if (c.letters == "bi{I" || c.letters == "r{I" || c.letters == "u{I") {
            NVDECODEDIMAGE img;
            // The data is taken before anything is checked, so it is skipped even when the image
            // cannot be expanded.
            const auto [p, n] = take(Param(c, 0));
            img.cbData = n;
            if (c.letters == "bi{I") {
                img.mode = comp3 ? 3 : 0;
                img.width = static_cast<DWORD>(Param(c, 1));
                img.height = static_cast<DWORD>(Param(c, 2));
            } else {
                // u{I: the rows of the image framed by srI, as they are.
                img.mode = c.letters == "u{I" ? 0 : pendingMode;
                img.width = pw;
                img.height = ph;
                pendingMode = 0;
            }
            ExpandMono(p, n, &img);
            out.push_back(std::move(img));
        } else if (c.letters == "bct{I") {
            const auto [p, n] = take(Param(c, 0));
            // Parameter 1 of 10 picks the difference coding; otherwise a third data byte other
            // than 1 picks the coarse transform, and fewer than 3 bytes give the plain transform.
            greyMode = Param(c, 1) == 10 ? NV_DST_DIFFERENCE
                       : (n >= 3 && p[2] != 1) ? NV_DST_TRANSFORM_COARSE : NV_DST_TRANSFORM;
        } else if (c.letters == "bcrI" || c.letters == "scrI") {
            const bool level2 = c.letters == "scrI";
            // Starting afresh drops rows of a frame that never saw its ecrI.
            grey = NVDECODEDIMAGE{};
            grey.bpp = 8;
            grey.mode = 9;
            // The width sits at parameter 5 for scrI and parameter 4 for bcrI.
            grey.width = static_cast<DWORD>(Param(c, level2 ? 5 : 4));
            // Starts expanded and is cleared by any failing band, so one bad band marks the whole
            // grey image as not expanded.
            grey.expanded = true;
            inGrey = true;
        } else if (c.letters == "ecrI" && inGrey) {
            // The height is the rows actually collected, e.g. 12 bytes at width 4 give 3; width 0
            // gives 0 rather than dividing by zero.
            grey.height = grey.width ? static_cast<DWORD>(grey.pixels.size() / grey.width) : 0;
            out.push_back(std::move(grey));
            inGrey = false;
        } else if (inGrey && (c.letters == "cu{I" || c.letters == "cr{I")) {
            const auto [p, n] = take(Param(c, 0));
            const DWORD rows = static_cast<DWORD>(Param(c, 1));
            // cbData counts every band, including failed ones.
            grey.cbData += n;
            std::vector<BYTE> band;
            bool ok;
            if (c.letters == "cu{I") {
                // An uncompressed band must hold exactly width times rows bytes; otherwise it is
                // dropped and the image marked not expanded.
                ok = n == static_cast<size_t>(grey.width) * rows;
                band.assign(p, p + n);
            } else {
                ok = NVDecodeGreyBand(p, n, grey.width, rows, greyMode, 0, &band);
            }
            if (!ok) grey.expanded = false;
            else grey.pixels.insert(grey.pixels.end(), band.begin(), band.end());
        } else if (c.letters == "cu{I" || c.letters == "cr{I") {
            NVDECODEDIMAGE img;
            const auto [p, n] = take(Param(c, 0));
            img.bpp = 8;
            img.cbData = n;
            img.height = static_cast<DWORD>(Param(c, 1));
            if (c.letters == "cu{I") {
                img.mode = 8;
                // Uncompressed grey rows: the width follows from the count.
                if (img.height && n % img.height == 0) {
                    img.width = static_cast<DWORD>(n / img.height);
                    img.pixels.assign(p, p + n);
                    img.expanded = true;
                }
            } else {
                img.mode = 9;  // coded grey: the width is set by the frame around it
            }
            out.push_back(std::move(img));
        }
    });
    return out;
}

// Returns the marks in stream order; rectangles carry only their edges and colour, not a position.
std::vector<NVPAGEMARK> NVPageMarks(const std::string& s) {
    std::vector<NVPAGEMARK> out;
    std::map<long, NVDECODEDIMAGE> chars;  // download characters by number
    // Moved by X and Y (absolute) and H and V (relative); printing a mark never moves it.
    LONG x = 0, y = 0;
    bool comp3 = false, white = false;
    int pendingMode = 0;
    DWORD pw = 0, ph = 0;
    ForEachCommand(s, [&](const Command& c, auto& take) {
        const std::string& l = c.letters;
        if (l == "X") x = LONG(Param(c, 0));
        else if (l == "Y") y = LONG(Param(c, 0));
        else if (l == "H") x += LONG(Param(c, 0));
        else if (l == "V") y += LONG(Param(c, 0));
        else if (l == "bcI") comp3 = Param(c, 0) == 3;
        else if (l == "brI" || l == "srI") {
            pendingMode = static_cast<int>(Param(c, 0));
            pw = static_cast<DWORD>(Param(c, 1));
            ph = static_cast<DWORD>(Param(c, 2));
        } else if (l == "bi{I" || l == "r{I" || l == "u{I" || l == "db{I") {
            NVPAGEMARK m;
            NVDECODEDIMAGE& img = m.image;
            const auto [p, n] = take(Param(c, 0));
            img.cbData = n;
            if (l == "r{I" || l == "u{I") {
                // The frame from brI or srI supplies mode, width and height, as in NVExpandImages.
                img.mode = l == "u{I" ? 0 : pendingMode, img.width = pw, img.height = ph;
                pendingMode = 0;
            } else {
                // bi{I: size, width, height; db{I: size, number, width, height
                const size_t at = l == "db{I" ? 2 : 1;
                img.mode = comp3 ? 3 : 0;
                img.width = static_cast<DWORD>(Param(c, at));
                img.height = static_cast<DWORD>(Param(c, at + 1));
            }
            ExpandMono(p, n, &img);
            if (l == "db{I") {
                chars[Param(c, 1)] = std::move(img);
                return;
            }
            m.x = x, m.y = y;
            out.push_back(std::move(m));
        } else if (l == "dbI") {
            // Printing an undefined number adds nothing.
            const auto it = chars.find(Param(c, 0));
            if (it == chars.end()) return;
            NVPAGEMARK m;
            m.kind = NVPAGEMARK::CHARACTER;
            m.x = x, m.y = y;
            // The stored bitmap is copied, so a character can be printed any number of times.
            m.image = it->second;
            out.push_back(std::move(m));
        } else if (l == "ccE") {
            white = Param(c, 2) == 255;  // lightness 255 of 255
        } else if (l == "spE" && Param(c, 0) == 0) {
            white = Param(c, 1) == 0 && Param(c, 2) == 0;  // the brush: solid grey 0 percent
        } else if (l == "rG") {
            NVPAGEMARK m;
            m.kind = NVPAGEMARK::RECTANGLE;
            // Parameters 0 to 3 go to left, top, right, bottom in that order, e.g. "1;2;3;4;0rG"
            // gives right 3; the fifth is not used.
            m.rect = {LONG(Param(c, 0)), LONG(Param(c, 1)), LONG(Param(c, 2)), LONG(Param(c, 3))};
            // The colour is the one in force when the rectangle arrives.
            m.white = white;
            out.push_back(std::move(m));
        }
    });
    return out;
}

std::string NVImageToNetpbm(const NVDECODEDIMAGE& img) {
    // An image that was not expanded gives an empty string.
    if (!img.expanded) return {};
    // PBM needs no maximum value, while PGM gets 255; the rows follow as they are, e.g. a 9 x 1
    // image gives "P4\n9 1\n" and two bytes, since PBM rows are padded to whole bytes like pixels.
    std::string out = (img.bpp == 1 ? "P4\n" : "P5\n") + std::to_string(img.width) + " " +
                      std::to_string(img.height) + (img.bpp == 1 ? "\n" : "\n255\n");
    out.append(reinterpret_cast<const char*>(img.pixels.data()), img.pixels.size());
    return out;
}
