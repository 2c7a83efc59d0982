// Shared fixtures of the gfx351 tests: a channel whose blocks are kept, and
// a printer whose raw writes are kept.
#pragma once
#include <string>
#include <vector>
#include "channel.h"
#include "decode.h"
#include "spool.h"

// An in-band command block for the spool side as the channel sends it: the
// block type, the group and code (little-endian), then the data.
inline std::string Umd(unsigned group, unsigned code, const std::string& data = "") {
    std::string b(1, '\x02');
    for (int i = 0; i < 4; i++) b += static_cast<char>(group >> (8 * i));
    for (int i = 0; i < 4; i++) b += static_cast<char>(code >> (8 * i));
    return b + data;
}

// A channel that hands its blocks to a recorder instead of the spool side.
struct BlockRecorder {
    NVCHNL ch{};
    std::vector<std::string> blocks;
    int failAfter = -1;       // fail the write with this index
    DWORD partial = 0;        // report only this many bytes written once
    bool zeroOnce = false;    // report success with 0 bytes once

    static BOOL Write(LPVOID ctx, LPVOID block, DWORD cb, LPDWORD written) {
        auto* r = static_cast<BlockRecorder*>(ctx);
        if (r->failAfter >= 0 && static_cast<int>(r->blocks.size()) == r->failAfter) return FALSE;
        r->blocks.emplace_back(static_cast<const char*>(block), cb);
        *written = cb;
        if (r->partial && r->partial < cb) {
            *written = r->partial;
            r->partial = 0;
        } else if (r->zeroOnce && cb > 0) {
            *written = 0;
            r->zeroOnce = false;
        }
        return TRUE;
    }
    BlockRecorder() {
        NVInitChnl(&ch, nullptr);
        ch.pfnWrite = Write;
        ch.pSplCtx = this;
    }
    void StartJob(LONG id = 7) {
        ch.lJobId = id;
        NVStartBlockChnl(&ch);
    }
    // Printer data of all blocks, type bytes removed; UMD blocks listed
    // as "<UMD group/code>".
    std::string Stream() const {
        std::string out;
        for (const std::string& b : blocks) {
            if (b.empty()) continue;
            if (b[0] == 1) out += b.substr(1);
            else if (b[0] == 2) out += Stream1(b);
        }
        return out;
    }
    // The blocks as decoded commands, in-band commands as "UMD group/code".
    std::vector<std::string> Decoded() {
        NVFlushChnl(&ch);
        std::vector<std::string> out;
        std::string data;
        auto drain = [&]() {
            for (auto& s : NVDecodeStream(data)) out.push_back(s);
            data.clear();
        };
        for (const std::string& b : blocks) {
            if (b.empty()) continue;
            if (b[0] == 1) {
                data += b.substr(1);
            } else if (b[0] == 2) {
                drain();
                std::string s = Stream1(b);
                out.push_back(s.substr(1, s.size() - 2));
            }
        }
        drain();
        return out;
    }
    static std::string Stream1(const std::string& b) {
        unsigned g = 0, c = 0;
        for (int i = 0; i < 4; i++) {
            g |= static_cast<unsigned>(static_cast<unsigned char>(b[1 + i])) << (8 * i);
            c |= static_cast<unsigned>(static_cast<unsigned char>(b[5 + i])) << (8 * i);
        }
        return "<UMD " + std::to_string(g) + "/" + std::to_string(c) + ">";
    }
    std::string Text() {
        NVFlushChnl(&ch);
        return Stream();
    }
};

// Raw printer writes of the spool side, per test.
struct PrinterRecorder {
    static inline std::string bytes;
    static inline int failAt = -1;  // fail the write with this index
    static inline int calls = 0;
    static BOOL Write(HANDLE, LPVOID buf, DWORD cb, LPDWORD written) {
        if (failAt >= 0 && calls++ == failAt) return FALSE;
        if (failAt < 0) calls++;
        bytes.append(static_cast<const char*>(buf), cb);
        *written = cb;
        return TRUE;
    }
    PrinterRecorder() {
        bytes.clear();
        failAt = -1;
        calls = 0;
        prev = NVSplGetPrinterWriter();
        NVSplSetPrinterWriter(Write);
    }
    ~PrinterRecorder() { NVSplSetPrinterWriter(prev); }
    PFN_NVWRITEPRINTER prev;
};
