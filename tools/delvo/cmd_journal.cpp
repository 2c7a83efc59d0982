// delvo decode --journal: lists the records of a journal stream (what the
// Windows 2000 driver hands its spool side) one a line, through the stream's
// one reader, and with --images DIR saves its 1-bit and grey bitmaps and its
// glyphs as PBM / PGM pictures through the writer delvo raster uses.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"
#include "mono/entry/jnl_reader.h"
#include "render/raster_decode.h"

// The records of a journal stream held in bytes, from byte `at` on, one a
// line with its offset; 2 when the stream does not read to its end.
int DelvoListJournal(const std::string& bytes, size_t at, const std::string& dir);

namespace {

// Formats a rectangle as (left,top)-(right,bottom), e.g. (0,0)-(100,50).
std::string RectText(const journal::Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Maps a record type to the label printed after its offset. Types listed together on one case
// share a label, and any unlisted type is shown as a generic page record.
const char* Name(uint8_t t) {
    switch (t) {
    case 17: return "job-settings";
    case 18: return "job-settings (continued)";
    case 19: return "start-page";
    case 20: return "end-page";
    case 23: return "passthrough";
    case 33: case 34: return "text";
    case 35: case 36: return "glyph";
    case 49: return "path-begin";
    case 50: return "path-data";
    case 51: return "path-end";
    case 65: case 66: return "blt";
    case 81: return "clip";
    case 82: return "clip-reset";
    case 97: return "pen";
    case 98: return "brush";
    case 99: return "colour";
    case 100: return "mix";
    default: return "page record";
    }
}

// A bitmap the picture writer can take: 1-bit plain or grey plain.
bool Picture(const journal::BitmapBlock& b, NVDECODEDIMAGE* img) {
    // Only plain, unencoded blocks that have their bits present can be copied straight into
    // picture rows.
    if (!b.bits || b.header.encoding != journal::kEncPlain) return false;
    const auto& h = b.header;
    if (h.format != journal::kFmt1 && h.format != journal::kFmtGrey) return false;
    const int bpp = h.format == journal::kFmt1 ? 1 : 8;
    // The output row drops the source row's padding. 1-bit rows round up to whole bytes, e.g.
    // width 13 gives 2 bytes; grey rows take one byte per pixel.
    const uint64_t rowOut = bpp == 1 ? (h.width + 7ull) / 8 : h.width;
    // Refuses a header whose rows are narrower than the picture needs, or whose rows together run
    // past the block's bits, so the copy below stays inside them. The product is taken in 64 bits
    // so it cannot wrap.
    if (h.rowBytes < rowOut || static_cast<uint64_t>(h.rowBytes) * h.height > h.bitsBytes) return false;
    img->bpp = bpp;
    img->width = h.width;
    img->height = h.height;
    img->expanded = true;
    img->pixels.clear();
    // Copies row by row, keeping rowOut bytes from each rowBytes stride.
    for (uint32_t y = 0; y < h.height; ++y)
        img->pixels.insert(img->pixels.end(), b.bits + static_cast<size_t>(y) * h.rowBytes,
                           b.bits + static_cast<size_t>(y) * h.rowBytes + rowOut);
    return true;
}

// Returns false when the file cannot be opened or the write fails, since the stream's state
// carries both.
bool Save(const std::string& path, const NVDECODEDIMAGE& img) {
    std::ofstream o(path, std::ios::binary);
    const std::string pic = NVImageToNetpbm(img);
    o.write(pic.data(), static_cast<std::streamsize>(pic.size()));
    return static_cast<bool>(o);
}

}  // namespace

// --journal is skipped as the subcommand's marker, and --images takes the next argument as the
// picture folder. The first other argument is the file; a second one clears it and ends the loop,
// which leads to the usage message.
int DelvoDecodeJournal(const std::vector<std::string>& args) {
    std::string file, dir;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--journal") continue;
        if (args[i] == "--images" && i + 1 < args.size()) dir = args[++i];
        else if (file.empty()) file = args[i];
        else file.clear(), i = args.size();
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: delvo decode --journal FILE [--images DIR]\n");
        return 2;
    }
    std::string bytes, error;
    if (!DelvoReadFile(file, &bytes, &error)) {
        std::fprintf(stderr, "delvo decode: %s\n", error.c_str());
        return 1;
    }
    // The listing starts at byte 0, and its exit code is passed through.
    return DelvoListJournal(bytes, 0, dir);
}

// Reads one record at a time from `at`, and each record's length moves `at` to the next. The loop
// therefore ends at the stream's end or at the first read failure. Pictures are numbered from 1
// across the whole stream.
int DelvoListJournal(const std::string& bytes, size_t at, const std::string& dir) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    int pictures = 0;
    while (at < bytes.size()) {
        journal::Record r;
        const journal::Read k = journal::ReadRecord(p + at, bytes.size() - at, &r);
        if (k != journal::Read::kOk) {
            // The listing so far is flushed before the error, so the two streams appear in order
            // on one terminal.
            std::fflush(stdout);
            std::fprintf(stderr, "delvo decode: %s at byte %zu\n", journal::ReadName(k), at);
            return 2;
        }
        std::string line = std::to_string(at) + " " + Name(r.type);
        switch (r.type) {
        case 17:
        case 18: line += " " + std::to_string(r.dataLength) + " bytes"; break;
        case 23: line += " " + std::to_string(r.dataLength) + " bytes"; break;
        case 33:
        case 34:
            line += " font " + std::to_string(r.word) + " " + std::to_string(r.glyphCount) + " glyphs angle " +
                    std::to_string(r.extra.angle);
            break;
        case 35:
        case 36:
            line += " at (" + std::to_string(r.x) + "," + std::to_string(r.y) + ")";
            // A cached glyph is shown only by its slot. A new glyph shows its size and, when it
            // fills a slot, which one.
            line += r.cached ? " cached slot " + std::to_string(r.slot)
                             : " " + std::to_string(r.glyphWidth) + "x" + std::to_string(r.glyphHeight) +
                                   (r.slot ? " slot " + std::to_string(r.slot) : "");
            break;
        case 49:
        case 81:
            if (r.hasRect) line += " " + RectText(r.rect);
            // Only path-begin carries the clip flag; clip records share only the rectangle output.
            if (r.type == 49 && (r.flags & journal::kPathIsClip)) line += " clip";
            break;
        case 50: line += " kind " + std::to_string(r.word) + " " + std::to_string(r.count) + " points"; break;
        case 51: line += " flags " + std::to_string(r.flags); break;
        case 65:
        case 66:
            line += " rop " + std::to_string(r.word) + " " + RectText(r.rect);
            // A source is either a named file or an inline bitmap, whose header fields are listed.
            if (r.hasSource)
                line += r.sourceBlock.path ? std::string(" file ") + r.sourceBlock.path
                                           : " source " + std::to_string(r.sourceBlock.header.width) + "x" +
                                                 std::to_string(r.sourceBlock.header.height) + " format " +
                                                 std::to_string(r.sourceBlock.header.format) + " encoding " +
                                                 std::to_string(r.sourceBlock.header.encoding);
            if (r.hasMask) line += " mask";
            break;
        case 97: line += " width " + std::to_string(r.pen.width) + " colour " + std::to_string(r.pen.colour); break;
        case 98: line += " kind " + std::to_string(r.brush.kind); break;
        case 99: line += " " + std::to_string(r.colour); break;
        case 100: line += " " + std::to_string(r.word); break;
        default: break;
        }
        std::printf("%s\n", line.c_str());
        if (!dir.empty()) {
            NVDECODEDIMAGE img;
            bool have = false;
            if ((r.type == 65 || r.type == 66) && r.hasSource) have = Picture(r.sourceBlock, &img);
            // Glyph bits are taken as 1-bit rows padded to whole bytes, e.g. a 10x12 glyph copies
            // (10+7)/8*12 = 24 bytes.
            if ((r.type == 35 || r.type == 36) && r.bits && r.glyphWidth && r.glyphHeight) {
                img.bpp = 1;
                img.width = r.glyphWidth;
                img.height = r.glyphHeight;
                img.expanded = true;
                img.pixels.assign(r.bits, r.bits + (r.glyphWidth + 7) / 8 * static_cast<size_t>(r.glyphHeight));
                have = true;
            }
            if (have) {
                // The suffix follows the depth: .pbm for 1-bit, .pgm for grey.
                const std::string path =
                    dir + "/journal-" + std::to_string(++pictures) + (img.bpp == 1 ? ".pbm" : ".pgm");
                // A failed write ends the whole listing with exit 1.
                if (!Save(path, img)) {
                    std::fprintf(stderr, "delvo decode: cannot write %s\n", path.c_str());
                    return 1;
                }
            }
        }
        at += r.length;
    }
    return 0;
}
