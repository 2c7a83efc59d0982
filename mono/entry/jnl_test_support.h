// A journal-mode host PDEV for tests: KmWrite captures the stream, the
// compression entries can be set, and the page surface is a SURFOBJ whose
// device-PDEV field is the host.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "delvo/handles.h"
#include "jnl_module.h"
#include "jnl_reader.h"

namespace jnltest {

inline std::vector<BYTE>& Stream() {
    static std::vector<BYTE> s;
    return s;
}

inline BOOL CaptureWrite(DWORD, const void* data, DWORD n) {
    const BYTE* b = static_cast<const BYTE*>(data);
    Stream().insert(Stream().end(), b, b + n);
    return TRUE;
}

struct Host {
    std::unique_ptr<mono::JournalPdev> p{new mono::JournalPdev{}};
    SURFOBJ so{};

    explicit Host(bool colour = false) {
        std::memset(p.get(), 0, sizeof *p);
        p->host.signature = mono::kHostSignature;
        p->host.printMode = mono::kPrintJournal | (colour ? uint32_t{mono::kPrintColour} : 0u);
        p->host.resX = p->host.resY = 600;
        p->host.glyphCacheSize = 2000;
        p->host.kmOutput.entry[mono::kKmWrite] = delvo::AddressToDword(reinterpret_cast<void*>(&CaptureWrite));
        if (colour) p->jnl.flags |= mono::kJnlColourDevice;
        so.dhpdev = reinterpret_cast<DHPDEV>(p.get());
        so.iType = STYPE_DEVICE;
        Stream().clear();
    }
    ~Host() {
        mono::JnlFreePageState(p.get());
        mono::JnlCacheFree(p.get());
    }
    mono::JournalPdev* operator->() { return p.get(); }
    // A page start as the module makes it: start-page record and start values.
    void StartPage() { EXPECT_TRUE(mono::JnlStartPage(&so)); }
};

// The records of the captured stream, read back through the one reader.
inline std::vector<journal::Record> Records(const std::vector<BYTE>& s = Stream()) {
    std::vector<journal::Record> out;
    size_t at = 0;
    while (at < s.size()) {
        journal::Record r;
        const journal::Read k = journal::ReadRecord(s.data() + at, s.size() - at, &r);
        EXPECT_EQ(k, journal::Read::kOk) << "at " << at << ": " << journal::ReadName(k);
        if (k != journal::Read::kOk) break;
        out.push_back(r);
        at += r.length;
    }
    return out;
}

inline std::vector<int> Types(const std::vector<journal::Record>& rs) {
    std::vector<int> t;
    for (const auto& r : rs) t.push_back(r.type);
    return t;
}

}  // namespace jnltest
