/*
 * Turns a recorded printer byte stream into readable lines for tests: each GS command with its
 * parameters and letters, the counted data after commands that carry it, @KWL job-language lines,
 * form feeds, and runs of other bytes by name. Packed figure commands after "GS 1;1 ecE" are
 * expanded with NVDecodeEncoded, using the command list the last "ec{E" data declared. Decoding
 * goes on past a cut-short command or data block; only the first such end, or a missing closing
 * exit line, is written to problem when one is asked for.
 */
#include "decode.h"
#include "encode.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsParam(unsigned char c) { return (c >= '0' && c <= '9') || c == ';' || c == '.' || c == '-'; }
// A command is GS, parameter characters, lower-case letters or '{', then one upper-case letter
// that ends it.
bool IsLower(unsigned char c) { return (c >= 'a' && c <= 'z') || c == '{'; }
bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

std::string ByteName(unsigned char c) {
    switch (c) {
    case 0x1B: return "ESC";
    case 0x1D: return "GS";
    case 0x0C: return "FF";
    case 0x0A: return "LF";
    default: break;
    }
    // Space is not in this range, so it is shown as 0x20.
    if (c > 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", c);
    return buf;
}

// What the counted data after a command are, for a stream that ends inside them.
std::string DataKind(const std::string& letters) {
    if (letters == "bi{I" || letters == "r{I" || letters == "u{I" || letters == "cr{I" || letters == "cu{I")
        return "a raster image";
    if (letters == "bct{I") return "a grey-level table";
    return "the data of a GS " + letters + " command";
}

}  // namespace

std::vector<std::string> NVDecodeStream(const std::string& s, std::string* problem) {
    std::string found;
    // Only the first problem is kept.
    auto stop = [&](const std::string& inside, size_t at) {
        if (found.empty()) found = "ends inside " + inside + " at byte " + std::to_string(at);
    };
    std::vector<std::string> out;
    std::vector<std::string> declared;  // the command list the stream taught the printer
    std::string run;  // bytes that are neither commands nor lines
    auto endRun = [&]() {
        if (!run.empty()) out.push_back(run);
        run.clear();
    };
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0x1D) {
            const size_t i0 = i;
            size_t j = i + 1;
            while (j < n && IsParam(static_cast<unsigned char>(s[j]))) j++;
            size_t k = j;
            while (k < n && IsLower(static_cast<unsigned char>(s[k]))) k++;
            // Without a closing upper-case letter the GS byte is not a command: it joins the run
            // of named bytes and scanning resumes at the next byte.
            if (k < n && IsUpper(static_cast<unsigned char>(s[k]))) {
                endRun();
                std::string cmd = "GS ";
                if (j > i + 1) cmd += s.substr(i + 1, j - i - 1) + " ";
                cmd += s.substr(j, k + 1 - j);
                out.push_back(cmd);
                i = k + 1;
                // Commands whose first parameter counts the raw bytes after them.
                const std::string letters = s.substr(j, k + 1 - j);
                if (letters == "ec{E" || letters == "ccr{E" || letters == "sp{E" || letters == "bi{I" || letters == "r{I" ||
                    letters == "u{I" || letters == "cr{I" || letters == "cu{I" || letters == "bct{I" ||
                    letters == "db{I") {
                    // The count is the first parameter: strtoul stops at the first ';', so "GS
                    // 8;160;8;8 sp{E" is followed by 8 bytes.
                    size_t n = static_cast<size_t>(std::strtoul(s.c_str() + i0 + 1, nullptr, 10));
                    // A count beyond the stream is noted and cut to what is left.
                    if (n > s.size() - i) {
                        stop(DataKind(letters), i0);
                        n = s.size() - i;
                    }
                    std::string data = s.substr(i, n);
                    // Data are shown as text only when every byte is printable and not a space;
                    // empty data count as text.
                    bool text = std::all_of(data.begin(), data.end(), [](char ch) { return ch > 0x20 && ch < 0x7F; });
                    out.push_back("DATA " + std::to_string(n) + (text ? ": " + data : " bytes"));
                    if (letters == "ec{E") declared = NVSplitCommandList(data);
                    i += n;
                }
                // Packed figure commands follow until the code that leaves the mode.
                if (letters == "ecE" && cmd == "GS 1;1 ecE") {
                    size_t used = 0;
                    bool ended = false;
                    for (const std::string& e :
                         NVDecodeEncoded(s.substr(i), &used, &ended, declared.empty() ? nullptr : &declared))
                        out.push_back("ENC " + e);
                    if (!ended) stop("packed figure data", i0);
                    i += used;
                }
                continue;
            }
            // Parameters and letters up to the end: a command cut short.
            if (k >= n) stop("a command", i0);
        } else if (c == '@' && s.compare(i, 4, "@KWL") == 0) {
            endRun();
            size_t j = i;
            while (j < n && s[j] != '\n' && s[j] != 0x1B && s[j] != 0x1D) j++;
            std::string line = s.substr(i, j - i);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out.push_back(line);
            i = (j < n && s[j] == '\n') ? j + 1 : j;
            continue;
        } else if (c == 0x0C) {
            endRun();
            out.push_back("FF");
            i++;
            continue;
        }
        if (!run.empty()) run += ' ';
        run += ByteName(c);
        i++;
    }
    endRun();
    // A job opened by the universal exit closes with it and an empty
    // job-language line; without them the printer waits for the rest.
    static const std::string kExit = "\x1B\x01@KWL";
    if (found.empty() && s.compare(0, kExit.size(), kExit) == 0) {
        size_t end = n;
        while (end > 0 && (s[end - 1] == '\n' || s[end - 1] == '\r' || s[end - 1] == ' ')) end--;
        // The stream must be at least twice the exit sequence long, so the closing one cannot be
        // the opening one, and, trailing newlines and spaces aside, must end with it.
        if (end < 2 * kExit.size() || s.compare(end - kExit.size(), kExit.size(), kExit) != 0)
            found = "ends before the job's closing job-language line at byte " + std::to_string(n);
    }
    if (problem) *problem = found;
    return out;
}
