// The common file dialog answered from a script (see win/commdlg.h).
#include <windows.h>
#include "win/commdlg.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// Shared state of the file dialogs: the answers queued by tests, one record per dialog shown, and
// the extended error of the latest call.
struct FileDialogs {
    std::mutex lock;
    std::deque<std::optional<std::string>> answers;
    std::vector<DelvoOpenFileRecord> records;
    DWORD lastError = 0;
};

// Allocated once and never deleted, so the state stays usable even from calls made while statics
// are being destroyed.
FileDialogs& D() {
    static auto* d = new FileDialogs;
    return *d;
}

// Copies at most size - 1 characters and terminates. A null src leaves dst as it was, which is
// empty in a zero-initialised record.
void CopyCut(char* dst, size_t size, const char* src) {
    if (!src) return;
    std::strncpy(dst, src, size - 1);
    dst[size - 1] = 0;
}

}  // namespace

// A null name queues a cancel: that dialog returns FALSE with extended error 0.
WINBASEAPI void DelvoPushOpenFileAnswer(LPCSTR name) {
    std::lock_guard<std::mutex> g(D().lock);
    if (name)
        D().answers.emplace_back(std::string(name));
    else
        D().answers.emplace_back(std::nullopt);
}

WINBASEAPI void DelvoClearOpenFileAnswers(void) {
    std::lock_guard<std::mutex> g(D().lock);
    D().answers.clear();
}

WINBASEAPI DWORD DelvoOpenFileCount(void) {
    std::lock_guard<std::mutex> g(D().lock);
    return DWORD(D().records.size());
}

WINBASEAPI BOOL DelvoGetOpenFileRecord(DWORD index, DelvoOpenFileRecord* out) {
    std::lock_guard<std::mutex> g(D().lock);
    if (!out || index >= D().records.size()) return FALSE;
    *out = D().records[index];
    return TRUE;
}

WINBASEAPI void DelvoClearOpenFileRecords(void) {
    std::lock_guard<std::mutex> g(D().lock);
    D().records.clear();
}

WINBASEAPI DWORD WINAPI CommDlgExtendedError(void) {
    std::lock_guard<std::mutex> g(D().lock);
    return D().lastError;
}

WINBASEAPI BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) {
    // Without a buffer, returns FALSE with ERROR_INVALID_PARAMETER. Nothing is recorded and no
    // answer is used.
    if (!ofn || !ofn->lpstrFile || !ofn->nMaxFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DelvoOpenFileRecord r{};
    r.owner = ofn->hwndOwner;
    CopyCut(r.title, sizeof r.title, ofn->lpstrTitle);
    // The filter's pairs, read only up to the double NUL and within the record.
    if (const char* f = ofn->lpstrFilter) {
        size_t at = 0;
        // Each NUL-terminated piece is appended, followed by '|'. For example, "Text\0*.txt\0\0"
        // is recorded as "Text|*.txt|". Each piece is read up to 255 characters, and copying stops
        // at the record's size.
        while (*f && at + 1 < sizeof r.filter) {
            const size_t n = strnlen(f, 255);
            for (size_t i = 0; i < n && at + 1 < sizeof r.filter; ++i) r.filter[at++] = f[i];
            if (at + 1 < sizeof r.filter) r.filter[at++] = '|';
            f += n + 1;
        }
    }
    r.file[0] = 0;
    // The incoming name is read only within nMaxFile and cut to the record's size. memcpy adds no
    // NUL, but the record was zeroed, so the text stays terminated.
    const size_t shown = strnlen(ofn->lpstrFile, ofn->nMaxFile);
    std::memcpy(r.file, ofn->lpstrFile, shown < sizeof r.file - 1 ? shown : sizeof r.file - 1);
    CopyCut(r.defExt, sizeof r.defExt, ofn->lpstrDefExt);
    r.maxFile = ofn->nMaxFile;
    r.flags = ofn->Flags;
    r.filterIndex = ofn->nFilterIndex;
    std::optional<std::string> answer;
    {
        std::lock_guard<std::mutex> g(D().lock);
        if (!D().answers.empty()) {
            answer = D().answers.front();
            D().answers.pop_front();
        }
        // Cleared on every call, so CommDlgExtendedError reports only the latest dialog.
        D().lastError = 0;
    }
    BOOL ok = FALSE;
    if (answer) {
        // The buffer needs room for the NUL. A 10-character answer needs nMaxFile of at least 11;
        // otherwise the call returns FALSE with FNERR_BUFFERTOOSMALL.
        if (answer->size() + 1 > ofn->nMaxFile) {
            std::lock_guard<std::mutex> g(D().lock);
            D().lastError = FNERR_BUFFERTOOSMALL;
        } else if (!(ofn->Flags & OFN_FILEMUSTEXIST) || GetFileAttributesA(answer->c_str()) != INVALID_FILE_ATTRIBUTES) {
            std::memcpy(ofn->lpstrFile, answer->c_str(), answer->size() + 1);
            const size_t slash = answer->find_last_of("\\/");
            // For "C:\dir\a.txt", the last slash is at 6, so nFileOffset is 7. The dot is at 8, so
            // nFileExtension is 9. A dot before the file name, as in a directory called "d.x",
            // gives 0.
            ofn->nFileOffset = WORD(slash == std::string::npos ? 0 : slash + 1);
            const size_t dot = answer->find_last_of('.');
            ofn->nFileExtension = WORD(dot == std::string::npos || dot < ofn->nFileOffset ? 0 : dot + 1);
            ok = TRUE;
        }
    }
    // The record keeps the buffer's text from before the call and flags whether a name was
    // returned.
    r.chosen = ok;
    std::lock_guard<std::mutex> g(D().lock);
    D().records.push_back(r);
    return ok;
}
