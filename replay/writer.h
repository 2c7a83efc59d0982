// The writer's side of the replay ring, for tests and for `delvo
// replay-send`: builds records, writes them behind the read offset with the
// ring's wrapping, starts the program and sends it the batches.
#pragma once
#include <sys/types.h>
#include <string>
#include <vector>
#include "commands.h"

namespace replay {

// One record: its code, then fields appended in order (little-endian).
struct Record {
    std::vector<BYTE> bytes;
    explicit Record(WORD code) { u16(code); }
    Record& u8(BYTE v) { bytes.push_back(v); return *this; }
    Record& u16(WORD v) { bytes.push_back((BYTE)v); bytes.push_back((BYTE)(v >> 8)); return *this; }
    Record& i32(LONG v) {
        for (int i = 0; i < 4; ++i) bytes.push_back((BYTE)((DWORD)v >> (8 * i)));
        return *this;
    }
    Record& data(const void* p, size_t n) {
        bytes.insert(bytes.end(), (const BYTE*)p, (const BYTE*)p + n);
        return *this;
    }
    Record& str(const std::string& s) { return data(s.c_str(), s.size() + 1); }
    Record& zeros(size_t n) { bytes.insert(bytes.end(), n, 0); return *this; }
};

class RingWriter {
public:
    // Writes into a ring this process already has.
    void Attach(BYTE* ring) {
        m_ring = ring;
        m_pos = (DWORD)(ring[0] | (ring[1] << 8));
    }
    // Opens the ring of a running program by its command line.
    bool Open(const std::string& commandLine);
    void Close();
    // The next record goes here (normally just behind the read offset).
    void Seek(DWORD offset) { m_pos = offset; }
    DWORD Position() const { return m_pos; }
    // Writes a record at the position, continuing at offset 4 past the end.
    void Write(const Record& r);
    void Write(const std::vector<BYTE>& bytes);
    BYTE* Ring() const { return m_ring; }

private:
    BYTE* m_ring = nullptr;
    HANDLE m_mapping = nullptr;
    DWORD m_pos = kDataStart;
};

// Starts the program with a command line (one argument, as given); the
// process id, or -1 with errno saying why.
pid_t StartReplayProgram(const std::string& program, const std::string& commandLine,
                         const std::vector<std::string>& environment = {});
// Waits at most timeoutMs for the program's window to appear.
HWND FindReplayWindow(const std::string& commandLine, DWORD timeoutMs);
// Waits at most timeoutMs for the program to end; its exit status or -1.
int WaitReplayProgram(pid_t pid, DWORD timeoutMs);

}  // namespace replay
