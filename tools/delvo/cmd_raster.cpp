// delvo raster: lists the raster images of a printer byte stream, expands
// them and saves each as a PBM or PGM picture when asked.
#include <cstdio>
#include <fstream>
#include "command.h"
#include "render/decode.h"
#include "render/raster_decode.h"

namespace {

// Exits 2 on a usage error or an incomplete job, 1 when the file cannot be read, a picture cannot
// be written or an image fails to decode, and 0 otherwise.
int Raster(const std::vector<std::string>& args) {
    std::string file, prefix;
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == "--save" && i + 1 < args.size()) prefix = args[++i];
        else if (file.empty()) file = args[i];
        else file.clear(), i = args.size();
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: delvo raster FILE [--save PREFIX]\n");
        return 2;
    }
    std::string bytes, error;
    if (!DelvoReadFile(file, &bytes, &error)) {
        std::fprintf(stderr, "delvo raster: %s\n", error.c_str());
        return 1;
    }
    int n = 0, bad = 0;
    // Images are numbered from 1, and the number names each saved file, e.g. prefix "out" and a
    // second 1-bit image give out-2.pbm.
    for (const NVDECODEDIMAGE& img : NVExpandImages(bytes)) {
        n++;
        std::printf("IMAGE %d: %ux%u %s mode %d, %zu bytes%s\n", n, static_cast<unsigned>(img.width),
                    static_cast<unsigned>(img.height), img.bpp == 1 ? "1-bit" : "grey", img.mode, img.cbData,
                    img.expanded ? "" : (img.mode == 9 ? ", not expanded" : ", does not decode"));
        // An unexpanded image in mode 9 is listed but not counted as a failure.
        if (!img.expanded && img.mode != 9) bad++;
        if (!prefix.empty() && img.expanded) {
            const std::string path = prefix + "-" + std::to_string(n) + (img.bpp == 1 ? ".pbm" : ".pgm");
            std::ofstream o(path, std::ios::binary);
            const std::string pic = NVImageToNetpbm(img);
            o.write(pic.data(), static_cast<std::streamsize>(pic.size()));
            if (!o) {
                std::fprintf(stderr, "delvo raster: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    std::string problem;
    // The stream is decoded again only for its problem text; everything else it returns is
    // ignored.
    NVDecodeStream(bytes, &problem);
    if (!problem.empty()) {
        // Flushing keeps the image list ahead of the error when both go to one terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "delvo raster: incomplete job: %s\n", problem.c_str());
        return 2;
    }
    return bad ? 1 : 0;
}

DelvoCommand raster("raster", "raster FILE [--save PREFIX]   the images of a printer byte stream, saved as "
                    "PREFIX-N.pbm or .pgm (exit 2 when the job is incomplete)",
                    Raster);

}  // namespace
