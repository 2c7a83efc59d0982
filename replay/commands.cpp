// Reading records out of the ring (in place, or copied when they wrap) and
// the 48 command classes that call the imaging library.
#include "commands.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <new>
#include "delvo/handles.h"
#include "delvo/platform_config.h"

namespace replay {

// Both pointers are nulled, so the next cache-info record sees no table and can allocate one
// again.
void ReplayState::FreeCache() {
    if (cacheTable) {
        GlobalUnlock(cacheTable);
        GlobalFree(cacheTable);
    }
    cacheTable = nullptr;
    cache = nullptr;
}

namespace {

// The offset `n` bytes after `r`, continuing at the start of the data area
// for bytes beyond the ring's end.
DWORD Advance(DWORD r, DWORD n) {
    // Bytes past the ring's end are counted again from kDataStart, which skips the header words.
    // For example, a t of kRingSize + 6 gives kDataStart + 6.
    DWORD t = r + n;
    return t <= 0xFFFF ? t : kDataStart + (t - kRingSize);
}

// One library call with a descriptor naming bits. The descriptor holds the
// platform's 32-bit number for the bits' address; the number is given up
// when the call returns, as the bits may be freed or overwritten after it.
template <class Call>
WORD CallWithBits(IMMDBitmap* bm, const BYTE* bits, Call call) {
    // The 32-bit number stands for the bits only during the call. It is released afterwards and
    // the field is zeroed, so the descriptor holds no stale number once the bits may be freed.
    bm->bitsAddress = delvo::AddressToDword(bits);
    WORD r = call();
    delvo::ReleaseAddressDword(bits);
    bm->bitsAddress = 0;
    return r;
}

}  // namespace

const CRuntimeClass CIMMDCommand::classCIMMDCommand = {"CIMMDCommand", (int)sizeof(CIMMDCommand),
                                                       RUNTIME_CLASS(CObject)};
const CRuntimeClass* CIMMDCommand::GetRuntimeClass() const { return RUNTIME_CLASS(CIMMDCommand); }

// The handle is copied at construction, so a command uses the library handle that the state held
// when its record was reached.
CIMMDCommand::CIMMDCommand(ReplayState& state, DWORD fixedSize)
    : m_state(state), m_library(state.library), m_size(fixedSize) {}

// Only a heap copy is owned here, because an in-place record points into the ring.
CIMMDCommand::~CIMMDCommand() {
    if (m_heapCopy) delete[] m_record;
}

// Reads a little-endian value. An offset whose bytes pass m_size reads as 0, so with m_size 4,
// U16(4) is 0.
WORD CIMMDCommand::U16(DWORD off) const {
    if (off + 2 > m_size) return 0;
    return (WORD)(m_record[off] | (m_record[off + 1] << 8));
}

// Little-endian like U16, and 0 whenever the four bytes would pass the record's end.
LONG CIMMDCommand::I32(DWORD off) const {
    if (off + 4 > m_size) return 0;
    return (LONG)((DWORD)m_record[off] | ((DWORD)m_record[off + 1] << 8) | ((DWORD)m_record[off + 2] << 16) |
                  ((DWORD)m_record[off + 3] << 24));
}

// Points m_record at the record that starts at the read offset. A record that fits before the
// ring's last byte is used in place, and the offset stays at its start until Release. A record
// that wraps is copied into one heap block, and the offset moves past its wrapped part at once.
// Extend calls this again after m_size grows, so it must start from the same offset.
BOOL CIMMDCommand::BaseRead() {
    // A repeated call, as made from Extend, drops the copy of the previous size first.
    if (m_heapCopy) delete[] m_record;
    m_heapCopy = FALSE;
    m_nearEnd = FALSE;
    m_copyFailed = FALSE;
    DWORD r = m_state.ReadOffset();
    if (r < kDataStart) {
        // the header words are not record data
        r = kDataStart;
        m_state.SetReadOffset(r);
    }
    m_start = r;
    DWORD s = m_size;
    m_record = m_state.ring + r;
    // No record can be larger than the data area, and it is refused before anything is copied.
    if (s > kDataSize) return FALSE;
    // The record passes index 0xFFFF when s > 0xFFFF - r. For example, r = 0xFFF0 leaves 15 bytes
    // of room, so an 18-byte record wraps.
    if (s > 0xFFFF - r) {
        BYTE* copy = new (std::nothrow) BYTE[s];
        if (!copy) {
            // The flag lets Release still skip the record from m_start by its size.
            m_copyFailed = TRUE;
            return FALSE;
        }
        DWORD first = kRingSize - r;
        memcpy(copy, m_state.ring + r, first);
        memcpy(copy + first, m_state.ring + kDataStart, s - first);
        // The offset now lies behind the wrapped part, so Release does not move it again for a
        // heap copy.
        m_state.SetReadOffset(kDataStart + (s - first));
        m_record = copy;
        m_heapCopy = TRUE;
    }
    // For an in-place record this compares the record's start, because the offset has not moved
    // yet.
    if (m_state.ReadOffset() > kNearEnd) m_nearEnd = TRUE;
    return TRUE;
}

BOOL CIMMDCommand::Read() { return BaseRead(); }

// Adds a variable tail of n bytes to the fixed part. In place, it grows m_size and reads again,
// which can turn the record into a wrapped copy. For a wrapped copy, the tail is read from the
// offset just behind the fixed part.
BOOL CIMMDCommand::Extend(DWORD n) {
    if (n == 0) return TRUE;
    // no record is larger than the data area: a longer tail is refused and
    // only the fixed part is consumed
    if (n > kDataSize || m_size + n > kDataSize) return FALSE;
    if (!m_heapCopy) {
        m_size += n;
        return BaseRead();
    }
    DWORD r = m_state.ReadOffset();
    BYTE* copy = new (std::nothrow) BYTE[m_size + n];
    if (!copy) {
        // keep the stream in step: the tail is skipped with its record
        m_state.SetReadOffset(Advance(r, n));
        return FALSE;
    }
    memcpy(copy, m_record, m_size);
    // behind a wrapped fixed part the tail never passes the ring's end
    memcpy(copy + m_size, m_state.ring + r, n);
    delete[] m_record;
    m_record = copy;
    m_size += n;
    m_state.SetReadOffset(r + n);
    return TRUE;
}

// Moves the read offset past the record. A heap copy has already moved it. A failed copy is
// skipped with Advance, because its end may lie beyond the ring's end. An in-place record moves by
// its size, and a size above the data area leaves the offset where it is.
BOOL CIMMDCommand::Release() {
    if (m_heapCopy) {
        delete[] m_record;
        m_record = nullptr;
        m_heapCopy = FALSE;
    } else if (m_copyFailed) {
        m_state.SetReadOffset(Advance(m_start, m_size));
    } else if (m_size <= kDataSize) {
        m_state.SetReadOffset(m_start + m_size);
    }
    return TRUE;
}

bool ImageFilePath(const std::string& tempFolder, const char* name, std::string* path) {
    if (!name || !*name) return false;
    std::string n(name);
    size_t cut = n.find_last_of("\\/");
    std::string dir = cut == std::string::npos ? std::string() : n.substr(0, cut + 1);
    std::string base = cut == std::string::npos ? n : n.substr(cut + 1);
    if (!dir.empty()) {
        // a full name must lie directly in the temp folder
        auto norm = [](std::string s) {
            for (auto& c : s) c = c == '/' ? '\\' : (char)tolower((unsigned char)c);
            if (s.empty() || s.back() != '\\') s += '\\';
            return s;
        };
        if (norm(dir) != norm(tempFolder)) return false;
    }
    // At least five characters are needed, so something comes before ".tmp" and base.size() - 4
    // stays in range. Any ".." is refused anywhere in the name.
    if (base.size() < 5 || base == "." || base == ".." || base.find("..") != std::string::npos) return false;
    for (char c : base)
        if ((unsigned char)c < 0x20 || c == ':') return false;
    if (lstrcmpiA(base.c_str() + base.size() - 4, ".tmp") != 0) return false;
    std::string folder = tempFolder;
    // A separator is added when the folder lacks one, so the base is never joined straight onto
    // the folder's last name.
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
    *path = folder + base;
    return true;
}

// Reads a whole file into movable zeroed memory and deletes the file. The file is deleted whenever
// it could be opened, even when the read fails. *size stays 0 on any failure.
HGLOBAL CIMMDCommand::LoadAndDeleteFile(LPCSTR name, DWORD* size) {
    if (size) *size = 0;
    if (!name || !*name) return nullptr;
    // only an ordinary file of this user, never a link to somewhere else
    std::string native = delvo::config::ToLinuxPath(name);
    struct stat st;
    // lstat describes a link itself rather than its target, so a symbolic link fails the
    // regular-file test.
    if (native.empty() || lstat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid())
        return nullptr;
    // A share mode of 0 keeps other openers out while the file is read.
    HANDLE f = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return nullptr;
    HGLOBAL mem = nullptr;
    DWORD len = GetFileSize(f, nullptr);
    if (len != INVALID_FILE_SIZE) {
        // An empty file still gets a one-byte block, so the lock succeeds and the caller receives
        // a handle with a length of 0.
        mem = GlobalAlloc(GHND, len ? len : 1);
        BYTE* p = mem ? (BYTE*)GlobalLock(mem) : nullptr;
        DWORD got = 0;
        if (!p || (len && (!ReadFile(f, p, len, &got, nullptr) || got != len))) {
            if (mem) {
                GlobalUnlock(mem);
                GlobalFree(mem);
            }
            mem = nullptr;
        }
    }
    CloseHandle(f);
    DeleteFileA(name);
    if (mem && size) *size = len;
    return mem;
}

namespace {

// Declares a command class whose fixed part is Fixed bytes, with the varargs as its body, and
// defines its runtime-class data. Offset 0 of every record holds the two-byte code, so fields
// start at offset 2. For example, CIMMDMoveTo's 10 bytes are the code and two 32-bit values.
#define CMD_CLASS(Name, Fixed, ...)                                              \
    class Name : public CIMMDCommand {                                           \
        DECLARE_DYNAMIC(Name)                                                    \
    public:                                                                      \
        explicit Name(ReplayState& s) : CIMMDCommand(s, Fixed) {}                \
        __VA_ARGS__                                                              \
    };                                                                           \
    const CRuntimeClass Name::class##Name = {#Name, (int)sizeof(Name), RUNTIME_CLASS(CIMMDCommand)}; \
    const CRuntimeClass* Name::GetRuntimeClass() const { return RUNTIME_CLASS(Name); }

#define EXEC(...) BOOL Execute() override { __VA_ARGS__ }
// The tail length is worked out from fields of the fixed part, so BaseRead must succeed before the
// expression is read. The && makes sure of that. For example, CIMMDLinesTo extends by the count at
// offset 2 times 8.
#define TAIL(expr) BOOL Read() override { return BaseRead() && Extend(expr); }
#define H m_library

// The resolution is stored for CIMMDSetScreen, which picks its built-in patterns by it. A zero
// handle fails the record.
CMD_CLASS(CIMMDInit, 18, EXEC(
    m_state.resolution = U16(12);
    m_state.library = IMMDInit(I32(2), I32(6), U16(10), U16(12), U16(14), U16(16));
    return m_state.library != 0;))
CMD_CLASS(CIMMDEnd, 2, EXEC(IMMDEnd(H); return TRUE;)
    BOOL Release() override {
        CIMMDCommand::Release();
        // The image-cache table goes with the library, so a later cache-info record can build a
        // new one.
        m_state.FreeCache();
        return TRUE;
    })
CMD_CLASS(CIMMDNewPage, 4, EXEC(
    if (Ok(IMMDNewPage(U16(2), H))) return TRUE;
    m_state.documentActive = 0;
    return FALSE;))
CMD_CLASS(CIMMDClosePage, 2, EXEC(IMMDClosePage(H); return TRUE;))
CMD_CLASS(CIMMDDisposePage, 2, EXEC(IMMDDisposePage(H); return TRUE;))
CMD_CLASS(CIMMDNewPath, 2, EXEC(IMMDNewPath(H); return TRUE;))
CMD_CLASS(CIMMDMoveTo, 10, EXEC(return Ok(IMMDMoveTo(I32(2), I32(6), H));))
CMD_CLASS(CIMMDLinesTo, 4, TAIL((DWORD)U16(2) * 8) EXEC(return Ok(IMMDLinesTo(At(4), U16(2), H));))
CMD_CLASS(CIMMDArcTo, 34, EXEC(return Ok(IMMDArcTo(At(2), H));))
CMD_CLASS(CIMMDBezier3To, 26, EXEC(return Ok(IMMDBezier3To(At(2), H));))
CMD_CLASS(CIMMDClosePath, 2, EXEC(IMMDClosePath(H); return TRUE;))
CMD_CLASS(CIMMDRectPath, 18, EXEC(return Ok(IMMDRectPath(I32(2), I32(6), I32(10), I32(14), H));))
CMD_CLASS(CIMMDRoundRectPath, 26,
          EXEC(return Ok(IMMDRoundRectPath(I32(2), I32(6), I32(10), I32(14), I32(18), I32(22), H));))
CMD_CLASS(CIMMDEllipsePath, 18, EXEC(return Ok(IMMDEllipsePath(At(2), H));))
CMD_CLASS(CIMMDFanPath, 34, EXEC(return Ok(IMMDFanPath(At(2), H));))
CMD_CLASS(CIMMDBowPath, 34, EXEC(return Ok(IMMDBowPath(At(2), H));))
CMD_CLASS(CIMMDScanLines, 8, TAIL((DWORD)U16(6) * 8) EXEC(return Ok(IMMDScanLines(At(8), I32(2), U16(6), H));))
CMD_CLASS(CIMMDStroke, 2, EXEC(return Ok(IMMDStroke(H));))
CMD_CLASS(CIMMDFill, 4, EXEC(return Ok(IMMDFill(U16(2), H));))
CMD_CLASS(CIMMDDotPaint, 10, EXEC(return Ok(IMMDDotPaint(I32(2), I32(6), H));))
CMD_CLASS(CIMMDSetLineWidth, 6, EXEC(return Ok(IMMDSetLineWidth(I32(2), H));))
CMD_CLASS(CIMMDSetLineDash, 4, TAIL((DWORD)U16(2) * 4) EXEC(return Ok(IMMDSetLineDash(At(4), U16(2), 0, H));))
CMD_CLASS(CIMMDSetLineCap, 4, EXEC(return Ok(IMMDSetLineCap(U16(2), H));))
CMD_CLASS(CIMMDSetLineJoin, 4, EXEC(return Ok(IMMDSetLineJoin(U16(2), H));))
CMD_CLASS(CIMMDSetMiterLimit, 6, EXEC(return Ok(IMMDSetMiterLimit(I32(2), H));))
CMD_CLASS(CIMMDSetColor, 6, EXEC(
    BYTE rgb[4] = {U8(2), U8(3), U8(4), 0};
    IMMDSetColor(rgb, H);
    return TRUE;))

// The screens: none, a built-in hatch or grey level, or the record's own pattern.
class CIMMDSetScreen : public CIMMDCommand {
    DECLARE_DYNAMIC(CIMMDSetScreen)
public:
    explicit CIMMDSetScreen(ReplayState& s) : CIMMDCommand(s, 8) {}
    // The tail is the pattern of a kind-3 screen, and its length is the 16-bit value at offset 6.
    TAIL((DWORD)U16(6))
    BOOL Execute() override {
        WORD kind = U16(2), param = U16(4);
        // The descriptor is rebuilt for each record, so nothing from a previous screen remains.
        memset(&m_screen, 0, sizeof m_screen);
        m_screen.bitsPerPixel = 1;
        LPCSTR type = nullptr;
        WORD id = 0;
        switch (kind) {
        case 0:
            // Kind 0 removes the screen.
            return Ok(IMMDSetScreen(nullptr, H));
        case 2:
            // Hatches 0 to 5 are taken from resource type "HATCH300", ids 400 to 405, with 16
            // rows, or from "HATCH600", ids 500 to 505, with 32 rows. Both are 32 dots wide with 4
            // bytes a row.
            if (param > 5) return FALSE;
            if (m_state.resolution == 300) {
                type = "HATCH300";
                id = (WORD)(400 + param);
                m_screen.height = 16;
            } else if (m_state.resolution == 600) {
                type = "HATCH600";
                id = (WORD)(500 + param);
                m_screen.height = 32;
            } else {
                return FALSE;  // no built-in hatch at this resolution
            }
            m_screen.width = 32;
            m_screen.bytesPerRow = 4;
            break;
        case 3: {
            // a pattern with no bytes per row has no rows: refuse it
            if (param == 0) return FALSE;
            m_screen.bytesPerRow = param;
            m_screen.width = (LONG)param * 8;
            // Any remainder of the tail is ignored. For example, a 50-byte tail with 4 bytes a row
            // gives 32 dots by 12 rows, leaving 2 bytes unused.
            m_screen.height = (WORD)(U16(6) / param);
            return SetScreen(At(8));
        }
        case 4:
            // Levels run from 0 to 100, and 100 removes the screen just as kind 0 does.
            if (param > 100) return FALSE;
            if (param == 100) return Ok(IMMDSetScreen(nullptr, H));
            if (m_state.resolution == 300) {
                type = "GRAY300";
                // Rounds param / 5 up. For example, 7 gives 100 + 11 / 5 = 102, 0 gives 100, and
                // 99 gives 120.
                id = (WORD)(100 + (param + 4) / 5);
                m_screen.width = 8;
                m_screen.height = 8;
                m_screen.bytesPerRow = 1;
            } else if (m_state.resolution == 600) {
                type = "GRAY600";
                // At 600 dots each level has its own resource, so 37 gives 237.
                id = (WORD)(200 + param);
                m_screen.width = 96;
                m_screen.height = 12;
                m_screen.bytesPerRow = 12;
            } else {
                return FALSE;  // no built-in grey screen at this resolution
            }
            break;
        default:
            return FALSE;
        }
        const BYTE* bits = nullptr;
        // The bits stay null when the resource is missing or shorter than bytesPerRow * height,
        // for example below 144 bytes for a 600-dot grey. The screen is then still set with null
        // bits.
        HRSRC r = FindResourceA((HMODULE)m_state.resources, MAKEINTRESOURCEA(id), type);
        if (r) {
            HGLOBAL g = LoadResource((HMODULE)m_state.resources, r);
            if (g && SizeofResource((HMODULE)m_state.resources, r) >= (DWORD)m_screen.bytesPerRow * m_screen.height)
                bits = (const BYTE*)LockResource(g);
        }
        return SetScreen(bits);
    }
    BOOL SetScreen(const BYTE* bits) {
        return Ok(CallWithBits(&m_screen, bits, [&] { return IMMDSetScreen(&m_screen, H); }));
    }
    IMMDBitmap m_screen{};
};
const CRuntimeClass CIMMDSetScreen::classCIMMDSetScreen = {"CIMMDSetScreen", (int)sizeof(CIMMDSetScreen),
                                                           RUNTIME_CLASS(CIMMDCommand)};
const CRuntimeClass* CIMMDSetScreen::GetRuntimeClass() const { return RUNTIME_CLASS(CIMMDSetScreen); }

CMD_CLASS(CIMMDSetColorCorrection, 34, EXEC(return Ok(IMMDSetColorCorrection(At(2), H));))
CMD_CLASS(CIMMDSetMatrix, 28, EXEC(return Ok(IMMDSetMatrix(At(2), H));))
CMD_CLASS(CIMMDPushGState, 2, EXEC(return Ok(IMMDPushGState(H));))
CMD_CLASS(CIMMDPopGState, 2, EXEC(return Ok(IMMDPopGState(H));))
CMD_CLASS(CIMMDSealedPath, 2, EXEC(return Ok(IMMDSealedPath(H));))
CMD_CLASS(CIMMDClip, 4, EXEC(return Ok(IMMDClip(U16(2), H));))
CMD_CLASS(CIMMDClearClip, 2, EXEC(IMMDClearClip(H); return TRUE;))

// Image and mask records: inline data, or the name of a temporary file that
// holds the bits.
class CImageRecord : public CIMMDCommand {
public:
    // fixed is the size of the fixed part, lengthAt is the offset of the 16-bit data length, and
    // mask chooses whether inline bits are copied.
    CImageRecord(ReplayState& s, DWORD fixed, DWORD lengthAt, bool mask)
        : CIMMDCommand(s, fixed), m_lengthAt(lengthAt), m_mask(mask) {}
    ~CImageRecord() override { FreeImage(); }
    BOOL Read() override {
        if (!BaseRead()) return FALSE;
        DWORD fixed = m_size;
        // A length of 0 means the tail is a nul-terminated file name rather than the bits.
        DWORD L = U16(m_lengthAt);
        bool fromFile = L == 0;
        if (fromFile) {
            // the name starts behind the fixed part; a name that reaches the
            // ring's end continues at the start of the data area
            DWORD p = m_heapCopy ? m_state.ReadOffset() : m_state.ReadOffset() + fixed;
            if (p > 0xFFFF) return FALSE;
            DWORD n = 0;
            while (p + n <= 0xFFFF && m_state.ring[p + n]) ++n;
            if (p + n <= 0xFFFF) {
                // L includes the terminating nul.
                L = n + 1;
            } else {
                // The rest of the name is measured from the start of the data area. For example, 3
                // bytes before the end and 5 after give L = 3 + 5 + 1 = 9.
                DWORD more = (DWORD)strnlen((const char*)m_state.ring + kDataStart, kDataSize);
                if (more == kDataSize) return FALSE;  // no end to the name anywhere
                L = n + more + 1;
            }
        }
        if (!Extend(L)) return FALSE;
        if (fromFile) {
            const char* name = (const char*)At(fixed);
            // The byte at L - 1 must be the nul, or the name would not end inside the record.
            if (name[L - 1] != 0) return FALSE;
            std::string path;
            if (!ImageFilePath(m_state.tempFolder, name, &path)) return FALSE;
            m_memory = LoadAndDeleteFile(path.c_str(), &m_length);
            if (!m_memory) return FALSE;
            m_bits = (const BYTE*)GlobalLock(m_memory);
        } else if (m_mask) {
            // Mask bits are copied into memory of their own. Inline image bits point into the
            // record and stay valid only until Release.
            m_memory = GlobalAlloc(GHND, L);
            if (!m_memory) return FALSE;
            BYTE* p = (BYTE*)GlobalLock(m_memory);
            memcpy(p, At(fixed), L);
            m_bits = p;
            m_length = L;
        } else {
            m_bits = At(fixed);
            m_length = L;
        }
        return TRUE;
    }
    // The ring offset moves first, and then any file or mask memory is freed.
    BOOL Release() override {
        CIMMDCommand::Release();
        FreeImage();
        return TRUE;
    }

protected:
    // The descriptor for the bits, or false when the image claims more rows
    // or wider rows than its data holds.
    bool Describe(IMMDBitmap* bm, BYTE bpp) const {
        // Fills the descriptor from the fixed part: width at 18, height at 22 and bytes a row at
        // 26. For example, width 100 at 1 bit needs 100 <= 13 * 8, and 10 rows then need 130
        // bytes. The 64-bit products cannot wrap.
        memset(bm, 0, sizeof *bm);
        bm->width = I32(18);
        bm->height = I32(22);
        bm->bytesPerRow = U16(26);
        bm->bitsPerPixel = bpp;
        if (!m_bits || bm->width <= 0 || bm->height <= 0 || bpp == 0) return false;
        if ((unsigned long long)bm->width * bpp > (unsigned long long)bm->bytesPerRow * 8) return false;
        return (unsigned long long)bm->bytesPerRow * (unsigned long long)bm->height <= m_length;
    }
    // Only memory this record allocated is freed. m_bits is cleared in every case, so no pointer
    // into a released record remains.
    void FreeImage() {
        if (m_memory) {
            GlobalUnlock(m_memory);
            GlobalFree(m_memory);
        }
        m_memory = nullptr;
        m_bits = nullptr;
    }
    DWORD m_lengthAt;
    bool m_mask;
    HGLOBAL m_memory = nullptr;
    const BYTE* m_bits = nullptr;
    DWORD m_length = 0;
    IMMDBitmap m_desc{};
};

class CIMMDPutImage : public CImageRecord {
    DECLARE_DYNAMIC(CIMMDPutImage)
public:
    // The fixed part is 32 bytes with the length at offset 30. Bits per pixel come from offset 28.
    explicit CIMMDPutImage(ReplayState& s) : CImageRecord(s, 32, 30, false) {}
    BOOL Execute() override {
        if (!Describe(&m_desc, U8(28))) return FALSE;
        return Ok(CallWithBits(&m_desc, m_bits,
                               [&] { return IMMDPutImage(&m_desc, I32(2), I32(6), I32(10), I32(14), H); }));
    }
};
const CRuntimeClass CIMMDPutImage::classCIMMDPutImage = {"CIMMDPutImage", (int)sizeof(CIMMDPutImage),
                                                         RUNTIME_CLASS(CIMMDCommand)};
const CRuntimeClass* CIMMDPutImage::GetRuntimeClass() const { return RUNTIME_CLASS(CIMMDPutImage); }

class CIMMDPutImageMask : public CImageRecord {
    DECLARE_DYNAMIC(CIMMDPutImageMask)
public:
    // The fixed part is 30 bytes with the length at offset 28. A mask is always described at 1 bit
    // per pixel.
    explicit CIMMDPutImageMask(ReplayState& s) : CImageRecord(s, 30, 28, true) {}
    BOOL Execute() override {
        if (!Describe(&m_desc, 1)) return FALSE;
        return Ok(CallWithBits(&m_desc, m_bits,
                               [&] { return IMMDPutImageMask(&m_desc, I32(2), I32(6), I32(10), I32(14), 1, H); }));
    }
};
const CRuntimeClass CIMMDPutImageMask::classCIMMDPutImageMask = {
    "CIMMDPutImageMask", (int)sizeof(CIMMDPutImageMask), RUNTIME_CLASS(CIMMDCommand)};
const CRuntimeClass* CIMMDPutImageMask::GetRuntimeClass() const { return RUNTIME_CLASS(CIMMDPutImageMask); }

// A table is built only once, and counts above 0x7FFF are refused. The table holds count zeroed
// 16-bit handles, count * 2 bytes. The later cache records do not read without the table, and they
// refuse any index at or above cacheCount.
CMD_CLASS(CIMMDSetImageCacheInfo, 4, EXEC(
    WORD count = U16(2);
    if (m_state.cacheTable || count > 0x7FFF) return FALSE;
    m_state.cacheCount = count;
    if (!Ok(IMMDSetImageCacheInfo(count, H))) return FALSE;
    m_state.cacheTable = GlobalAlloc(GHND, (DWORD)count * 2);
    if (!m_state.cacheTable) return FALSE;
    m_state.cache = (WORD*)GlobalLock(m_state.cacheTable);
    return TRUE;))
CMD_CLASS(CIMMDSetImageCache, 10,
    BOOL Read() override { return BaseRead() && Extend(U16(8)) && m_state.cacheTable != nullptr; }
    EXEC(
        WORD index = U16(2);
        if (!m_state.cache || index >= m_state.cacheCount) return FALSE;
        WORD handle = 0;
        if (!Ok(IMMDSetImageCache(0, U16(4), U16(6), U16(8), At(10), &handle, H))) return FALSE;
        m_state.cache[index] = handle;
        return TRUE;))
CMD_CLASS(CIMMDPutImageCache, 12,
    BOOL Read() override { return BaseRead() && m_state.cacheTable != nullptr; }
    EXEC(
        WORD index = U16(2);
        if (!m_state.cache || index >= m_state.cacheCount) return FALSE;
        return Ok(IMMDPutImageCache(I32(4), I32(8), m_state.cache[index], H));))
CMD_CLASS(CIMMDClearImageCache, 4,
    BOOL Read() override { return BaseRead() && m_state.cacheTable != nullptr; }
    EXEC(
        WORD index = U16(2);
        if (!m_state.cache || index >= m_state.cacheCount) return FALSE;
        return Ok(IMMDClearImageCache(m_state.cache[index], H));))
CMD_CLASS(CIMMDSetLogicalFunc, 4, EXEC(return Ok(IMMDSetLogicalFunc(U16(2), H));))
CMD_CLASS(CIMMDSetLogicalFuncStroke, 4, EXEC(return Ok(IMMDSetLogicalFuncStroke(U16(2), H));))
CMD_CLASS(CIMMDStartDoc, 12,
    BOOL Read() override {
        if (!BaseRead()) return FALSE;
        // The tail is three strings placed end to end, and their lengths sit at offsets 6, 8 and
        // 10.
        DWORD tail = (DWORD)U16(6) + U16(8) + U16(10);
        BOOL r = Extend(tail);
        // ReplayBatch executes a record only while documentActive is set, so the start record must
        // set it before its own Execute runs. It is set whatever Extend answered.
        m_state.documentActive = 1;
        return r;
    }
    EXEC(
        const BYTE* a = At(12);
        const BYTE* b = a + U16(6);
        const BYTE* c = b + U16(8);
        if (Ok(IMMDStartDoc(I32(2) == 0x10000 ? 1 : 0, a, b, c, H))) {
            // A failed start clears the flag, so the records that follow are consumed without
            // being executed.
            m_state.documentActive = 1;
            return TRUE;
        }
        m_state.documentActive = 0;
        return FALSE;))
CMD_CLASS(CIMMDEndDoc, 2, EXEC(return Ok(IMMDEndDoc(H));)
    BOOL Release() override {
        CIMMDCommand::Release();
        // Closing the dialog ends DoModal in InitInstance, which then unmaps the ring and ends the
        // program.
        if (m_state.dialog) EndDialog(m_state.dialog, IDOK);
        return TRUE;
    })
CMD_CLASS(CIMMDAbortDoc, 2, EXEC(return Ok(IMMDAbortDoc(H));))
CMD_CLASS(CIMMDNextBand, 4, EXEC(return Ok(IMMDNextBand(U16(2), H));))
CMD_CLASS(CIMMDPassThrough, 4, TAIL((DWORD)U16(2)) EXEC(return Ok(IMMDPassThrough(U16(2), At(4), H));))
CMD_CLASS(CIMMDPutPDLBlock, 20, TAIL((DWORD)U16(18)) EXEC(return Ok(IMMDPutPDLBlock(U16(18), At(20), At(2), H));))

struct CodeEntry {
    WORD code;
    const char* name;
    // Must equal the size that the class gives its constructor, because DescribeCode reports this
    // copy.
    DWORD fixed;
    CIMMDCommand* (*make)(ReplayState&);
};

template <class T>
CIMMDCommand* Make(ReplayState& s) {
    // Gives null when allocation fails.
    return new (std::nothrow) T(s);
}

#define ENTRY(code, cls, fixed) {code, #cls, fixed, &Make<cls>}
const CodeEntry kCodes[] = {
    ENTRY(IMMD_INIT, CIMMDInit, 18), ENTRY(IMMD_END, CIMMDEnd, 2),
    ENTRY(IMMD_NEW_PAGE, CIMMDNewPage, 4), ENTRY(IMMD_CLOSE_PAGE, CIMMDClosePage, 2),
    ENTRY(IMMD_DISPOSE_PAGE, CIMMDDisposePage, 2), ENTRY(IMMD_NEW_PATH, CIMMDNewPath, 2),
    ENTRY(IMMD_MOVE_TO, CIMMDMoveTo, 10), ENTRY(IMMD_LINES_TO, CIMMDLinesTo, 4),
    ENTRY(IMMD_ARC_TO, CIMMDArcTo, 34), ENTRY(IMMD_BEZIER3_TO, CIMMDBezier3To, 26),
    ENTRY(IMMD_CLOSE_PATH, CIMMDClosePath, 2), ENTRY(IMMD_RECT_PATH, CIMMDRectPath, 18),
    ENTRY(IMMD_ROUND_RECT_PATH, CIMMDRoundRectPath, 26), ENTRY(IMMD_ELLIPSE_PATH, CIMMDEllipsePath, 18),
    ENTRY(IMMD_FAN_PATH, CIMMDFanPath, 34), ENTRY(IMMD_BOW_PATH, CIMMDBowPath, 34),
    ENTRY(IMMD_SCAN_LINES, CIMMDScanLines, 8), ENTRY(IMMD_STROKE, CIMMDStroke, 2),
    ENTRY(IMMD_FILL, CIMMDFill, 4), ENTRY(IMMD_DOT_PAINT, CIMMDDotPaint, 10),
    ENTRY(IMMD_SET_LINE_WIDTH, CIMMDSetLineWidth, 6), ENTRY(IMMD_SET_LINE_DASH, CIMMDSetLineDash, 4),
    ENTRY(IMMD_SET_LINE_CAP, CIMMDSetLineCap, 4), ENTRY(IMMD_SET_LINE_JOIN, CIMMDSetLineJoin, 4),
    ENTRY(IMMD_SET_MITER_LIMIT, CIMMDSetMiterLimit, 6), ENTRY(IMMD_SET_COLOR, CIMMDSetColor, 6),
    ENTRY(IMMD_SET_SCREEN, CIMMDSetScreen, 8), ENTRY(IMMD_SET_COLOR_CORRECTION, CIMMDSetColorCorrection, 34),
    ENTRY(IMMD_SET_MATRIX, CIMMDSetMatrix, 28), ENTRY(IMMD_PUSH_GSTATE, CIMMDPushGState, 2),
    ENTRY(IMMD_POP_GSTATE, CIMMDPopGState, 2), ENTRY(IMMD_SEALED_PATH, CIMMDSealedPath, 2),
    ENTRY(IMMD_CLIP, CIMMDClip, 4), ENTRY(IMMD_CLEAR_CLIP, CIMMDClearClip, 2),
    ENTRY(IMMD_PUT_IMAGE, CIMMDPutImage, 32), ENTRY(IMMD_PUT_IMAGE_MASK, CIMMDPutImageMask, 30),
    ENTRY(IMMD_SET_IMAGE_CACHE_INFO, CIMMDSetImageCacheInfo, 4), ENTRY(IMMD_SET_IMAGE_CACHE, CIMMDSetImageCache, 10),
    ENTRY(IMMD_PUT_IMAGE_CACHE, CIMMDPutImageCache, 12), ENTRY(IMMD_CLEAR_IMAGE_CACHE, CIMMDClearImageCache, 4),
    ENTRY(IMMD_SET_LOGICAL_FUNC, CIMMDSetLogicalFunc, 4),
    ENTRY(IMMD_SET_LOGICAL_FUNC_STROKE, CIMMDSetLogicalFuncStroke, 4),
    ENTRY(IMMD_START_DOC, CIMMDStartDoc, 12), ENTRY(IMMD_END_DOC, CIMMDEndDoc, 2),
    ENTRY(IMMD_ABORT_DOC, CIMMDAbortDoc, 2), ENTRY(IMMD_NEXT_BAND, CIMMDNextBand, 4),
    ENTRY(IMMD_PASS_THROUGH, CIMMDPassThrough, 4), ENTRY(IMMD_PUT_PDL_BLOCK, CIMMDPutPDLBlock, 20),
};
// One entry for each of the 48 command classes.
static_assert(sizeof kCodes / sizeof kCodes[0] == 48);

// A linear search that returns the first entry with the code, or null.
const CodeEntry* Lookup(WORD code) {
    for (auto& e : kCodes)
        if (e.code == code) return &e;
    return nullptr;
}

}  // namespace

// Either out pointer may be null. An unknown code answers false and writes neither.
bool DescribeCode(WORD code, const char** className, DWORD* fixedSize) {
    const CodeEntry* e = Lookup(code);
    if (!e) return false;
    if (className) *className = e->name;
    if (fixedSize) *fixedSize = e->fixed;
    return true;
}

// Peeks at the little-endian code at the read offset without consuming it, because each command's
// fixed part starts with the code. At offset 0xFFFF, the high byte comes from kDataStart.
CIMMDCommand* CreateCommand(ReplayState& state, DWORD, LPARAM) {
    DWORD r = state.ReadOffset();
    if (r < kDataStart) {
        r = kDataStart;
        state.SetReadOffset(r);
    }
    WORD code = r == 0xFFFF ? (WORD)(state.ring[0xFFFF] | (state.ring[kDataStart] << 8))
                            : (WORD)(state.ring[r] | (state.ring[r + 1] << 8));
    const CodeEntry* e = Lookup(code);
    if (!e) {
        // An unknown code skips its two bytes, wrapping past the ring's end. For example, 0xFFFE
        // moves to kDataStart and 0xFFFF moves to kDataStart + 1.
        state.SetReadOffset(r == 0xFFFE ? kDataStart : r == 0xFFFF ? kDataStart + 1 : r + 2);
        return nullptr;
    }
    return e->make(state);
}

// Replays up to kMaxBatch records from the read offset. The result is that of the last record, and
// it is 0 when that record was unknown, unread or not executed.
LRESULT ReplayBatch(ReplayState& state, DWORD count, LPARAM lParam) {
    LRESULT result = 0;
    if (count > kMaxBatch) count = kMaxBatch;
    for (DWORD i = 0; i < count; ++i) {
        CIMMDCommand* cmd = CreateCommand(state, count - i, lParam);
        if (!cmd) {
            result = 0;
            continue;
        }
        // Release runs even when Read or Execute failed, so the stream always moves on past the
        // record.
        if (cmd->Read() && state.documentActive) result = cmd->Execute();
        else result = 0;
        cmd->Release();
        delete cmd;
    }
    return result;
}

}  // namespace replay
