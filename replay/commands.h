// The replay ring and the command family: one command object per record of
// the shared-memory ring, each turning its record into one call of the
// imaging library.
#pragma once
#include <string>
#include "delvo/mfc.h"
#include "nvpimmd.h"

namespace replay {

// Ring layout: 16-bit read offset at 0, the writer's offset at 2, record
// data from 4 to 0xFFFF, used as a ring.
constexpr DWORD kRingSize = 0x10000;
constexpr DWORD kDataStart = 4;
constexpr DWORD kDataSize = kRingSize - kDataStart;  // 65,532
constexpr DWORD kNearEnd = 0xF000;
// A batch cannot hold more records than fit in the data area (2 bytes each
// at least); a larger count is not believed.
constexpr DWORD kMaxBatch = kDataSize / 2;

enum IMMDCommandCode : WORD {
    IMMD_INIT = 0x0101, IMMD_END = 0x0102,
    IMMD_NEW_PAGE = 0x0201, IMMD_CLOSE_PAGE = 0x0202, IMMD_DISPOSE_PAGE = 0x0203,
    IMMD_NEW_PATH = 0x0301, IMMD_MOVE_TO = 0x0302, IMMD_LINES_TO = 0x0303, IMMD_ARC_TO = 0x0304,
    IMMD_BEZIER3_TO = 0x0305, IMMD_CLOSE_PATH = 0x0306, IMMD_RECT_PATH = 0x0307, IMMD_ROUND_RECT_PATH = 0x0308,
    IMMD_ELLIPSE_PATH = 0x0309, IMMD_FAN_PATH = 0x030A, IMMD_BOW_PATH = 0x030B, IMMD_SCAN_LINES = 0x030C,
    IMMD_STROKE = 0x0401, IMMD_FILL = 0x0402, IMMD_DOT_PAINT = 0x0403,
    IMMD_SET_LINE_WIDTH = 0x0501, IMMD_SET_LINE_DASH = 0x0502, IMMD_SET_LINE_CAP = 0x0503,
    IMMD_SET_LINE_JOIN = 0x0504, IMMD_SET_MITER_LIMIT = 0x0505, IMMD_SET_COLOR = 0x0506, IMMD_SET_SCREEN = 0x0507,
    IMMD_SET_COLOR_CORRECTION = 0x0508,
    IMMD_SET_MATRIX = 0x0601,
    IMMD_PUSH_GSTATE = 0x0701, IMMD_POP_GSTATE = 0x0702, IMMD_SEALED_PATH = 0x0703,
    IMMD_CLIP = 0x0801, IMMD_CLEAR_CLIP = 0x0802,
    IMMD_PUT_IMAGE = 0x0901, IMMD_PUT_IMAGE_MASK = 0x0902,
    IMMD_SET_IMAGE_CACHE_INFO = 0x0A01, IMMD_SET_IMAGE_CACHE = 0x0A02, IMMD_PUT_IMAGE_CACHE = 0x0A03,
    IMMD_CLEAR_IMAGE_CACHE = 0x0A04,
    IMMD_SET_LOGICAL_FUNC = 0x0C01, IMMD_SET_LOGICAL_FUNC_STROKE = 0x0C02,
    IMMD_START_DOC = 0x0D01, IMMD_END_DOC = 0x0D02, IMMD_ABORT_DOC = 0x0D03,
    IMMD_NEXT_BAND = 0x0E01,
    IMMD_PASS_THROUGH = 0x0F01, IMMD_PUT_PDL_BLOCK = 0x0F02,
};

// What the command objects share with the program: the ring, the library
// handle and resolution of the dialog, the document-active flag and the
// image cache of the application.
struct ReplayState {
    BYTE* ring = nullptr;
    DWORD library = 0;
    WORD resolution = 0;
    int documentActive = 0;
    WORD cacheCount = 0;
    HGLOBAL cacheTable = nullptr;  // cacheCount 16-bit cache handles, locked at `cache`
    WORD* cache = nullptr;
    HWND dialog = nullptr;         // ended with IDOK when IMMD_END_DOC is released
    HINSTANCE resources = nullptr; // the module holding the built-in screens
    std::string tempFolder;        // the only folder image files may come from

    WORD ReadOffset() const { return (WORD)(ring[0] | (ring[1] << 8)); }
    void SetReadOffset(DWORD off) {
        ring[0] = (BYTE)off;
        ring[1] = (BYTE)(off >> 8);
    }
    void FreeCache();
};

class CIMMDCommand : public CObject {
    DECLARE_DYNAMIC(CIMMDCommand)
public:
    CIMMDCommand(ReplayState& state, DWORD fixedSize);
    ~CIMMDCommand() override;
    virtual BOOL Read();
    virtual BOOL Release();
    virtual BOOL Execute() = 0;
    // Takes n more bytes of the record (its tail).
    BOOL Extend(DWORD n);
    // Reads a whole file into movable zero-filled global memory (locked) and
    // deletes the file; none when it cannot be read.
    static HGLOBAL LoadAndDeleteFile(LPCSTR name, DWORD* size);

    BOOL HeapCopy() const { return m_heapCopy; }
    BOOL NearEnd() const { return m_nearEnd; }
    DWORD Size() const { return m_size; }
    const BYTE* Record() const { return m_record; }

protected:
    BOOL BaseRead();
    WORD U16(DWORD off) const;
    LONG I32(DWORD off) const;
    BYTE U8(DWORD off) const { return off < m_size ? m_record[off] : 0; }
    const BYTE* At(DWORD off) const { return m_record + off; }
    BOOL Ok(WORD result) const { return result == 0; }

    ReplayState& m_state;
    DWORD m_library;
    BOOL m_heapCopy = FALSE;
    BYTE* m_record = nullptr;
    DWORD m_size;
    BOOL m_nearEnd = FALSE;
    DWORD m_start = 0;          // read offset where the record began
    BOOL m_copyFailed = FALSE;  // a wrapped record that could not be copied
};

// The object for the record at the read offset, or none (unknown code, which
// is skipped, or no memory, which leaves the offset alone).
CIMMDCommand* CreateCommand(ReplayState& state, DWORD remaining, LPARAM lParam);
// Replays `count` records; the result of the last one attempted.
LRESULT ReplayBatch(ReplayState& state, DWORD count, LPARAM lParam);
// The class name and fixed size of a record code; false for an unknown one.
bool DescribeCode(WORD code, const char** className, DWORD* fixedSize);

// The module that holds the program's resources: dialogs 100 and 102,
// string 101, icon 128 and the built-in screens.
HINSTANCE ReplayResources();
// Checks an image file name from a record: a bare name, or a path in the
// temp folder, ending in ".tmp"; gives the full name to open.
bool ImageFilePath(const std::string& tempFolder, const char* name, std::string* path);

}  // namespace replay
