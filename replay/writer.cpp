/*
 * Implements the writer's side of the replay ring and the control of the replay program. Open maps
 * the running program's ring by a name made from its command line and starts writing at the offset
 * stored in ring bytes 0 and 1. Each Write copies bytes behind that offset, wrapping from 0xFFFF
 * to kDataStart, and then stores the new position in bytes 2 and 3. StartReplayProgram spawns the
 * program, through DELVO_EMULATOR when that is set. FindReplayWindow and WaitReplayProgram poll
 * every 10 ms until their deadlines.
 */
#include <cerrno>
#include "writer.h"
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <thread>
#include "app.h"

extern char** environ;

namespace replay {

bool RingWriter::Open(const std::string& commandLine) {
    Close();
    // The mapping is only opened, never created here, so it fails unless a program started with
    // this exact command line already owns it.
    m_mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, MappingName(commandLine).c_str());
    if (!m_mapping) return false;
    m_ring = (BYTE*)MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, kRingSize);
    if (!m_ring) {
        Close();
        return false;
    }
    // The first two ring bytes hold a little-endian offset, and writing starts there.
    m_pos = (DWORD)(m_ring[0] | (m_ring[1] << 8));
    return true;
}

void RingWriter::Close() {
    // A ring given through Attach has no mapping, so memory the caller owns is never unmapped.
    if (m_ring && m_mapping) UnmapViewOfFile(m_ring);
    if (m_mapping) CloseHandle(m_mapping);
    m_mapping = nullptr;
    m_ring = nullptr;
}

void RingWriter::Write(const Record& r) { Write(r.bytes); }

// The header bytes 0 to 3 are skipped on wrap, so record data never overwrites the offsets.
void RingWriter::Write(const std::vector<BYTE>& bytes) {
    for (BYTE b : bytes) {
        m_ring[m_pos] = b;
        m_pos = m_pos == 0xFFFF ? kDataStart : m_pos + 1;
    }
    // The position is stored only after all the bytes are in place, low byte first in byte 2.
    m_ring[2] = (BYTE)m_pos;
    m_ring[3] = (BYTE)(m_pos >> 8);
}

pid_t StartReplayProgram(const std::string& program, const std::string& commandLine,
                         const std::vector<std::string>& environment) {
    std::vector<std::string> env;
    // The child inherits this process's environment, and the extra entries follow it.
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (auto& e : environment) env.push_back(e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Where the build's own programs run through an emulator (DELVO_EMULATOR:
    // the i386 build under qemu-i386 on a machine that cannot run it), the
    // replay program is started through it as well.
    std::vector<std::string> args;
    if (const char* emulator = getenv("DELVO_EMULATOR"); emulator && *emulator) {
        // The emulator would start and then fail: say at once what the
        // kernel would have said.
        if (access(program.c_str(), X_OK) != 0) return -1;
        args.push_back(emulator);
    }
    args.push_back(program);
    args.push_back(commandLine);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path. It returns its error code
    // rather than setting errno, so that code is copied into errno.
    if (const int rc = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()); rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

HWND FindReplayWindow(const std::string& commandLine, DWORD timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string title = WindowTitle(commandLine);
    for (;;) {
        if (HWND h = FindWindowA(nullptr, title.c_str())) return h;
        if (std::chrono::steady_clock::now() >= until) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int WaitReplayProgram(pid_t pid, DWORD timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // A normal exit gives its status, and death by a signal gives 128 plus the signal number.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // A waitpid error, or the timeout below, gives -1. On a timeout the process is still
        // running and has not been reaped.
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() >= until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace replay
