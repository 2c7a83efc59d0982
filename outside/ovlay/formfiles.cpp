/*
 * Creates and removes the files of forms being made, in the engine's forms folder.
 * NVCreateFormFile writes only a header: a 4-byte offset, the request record and the document
 * name, padded to a multiple of 4. It returns the path, and the caller appends the form's commands
 * at that offset. NVDeleteFormFile removes a file only when it lies directly in that folder, is
 * named FORM followed by digits, and NVFormGetFileType returns 2 for it.
 */
#include "formfiles.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine.h"

namespace {

constexpr LONG kLargestForm = 99999999;  // FORM + at most eight digits

std::string FilePath(DWORD number, const char* ext) {
    char name[32];
    // %04lu pads to four digits but prints wider numbers in full: form 12 gives \FORM0012.OVP, and
    // form 123456 gives \FORM123456.OVP.
    std::snprintf(name, sizeof name, "\\FORM%04lu%s", (unsigned long)number, ext);
    return nvovlay::Folder() + name;
}

bool Exists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int NVCreateFormFile(const NVOverlayPageInfo* request, LPCSTR documentName, DWORD formNumber, LPSTR path) {
    if (!request || !path || nvovlay::Folder().empty() || formNumber > DWORD(kLargestForm))
        return 0;
    if (Exists(FilePath(formNumber, ".OVC")))
        return 0;
    const std::string file = FilePath(formNumber, ".OVP");
    if (file.size() >= MAX_PATH)
        return 0;
    NVOverlayPageInfo kept = *request;
    kept.DocPaper.NameAddress = kept.OutPaper.NameAddress = 0;  // addresses mean nothing on disk
    const size_t nameLength = documentName ? strnlen(documentName, MAX_PATH - 1) : 0;
    // With a 56-byte record and "Letterhead": 4+56+10+1 = 71, rounded up to 72. With no name: 61,
    // rounded up to 64. The terminator and the padding are the vector's zeros.
    std::vector<BYTE> head(4 + sizeof kept + nameLength + 1);
    head.resize((head.size() + 3) & ~size_t(3), 0);
    const DWORD offset = DWORD(head.size());
    std::memcpy(head.data(), &offset, 4);
    std::memcpy(head.data() + 4, &kept, sizeof kept);
    if (nameLength)
        std::memcpy(head.data() + 4 + sizeof kept, documentName, nameLength);
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    // Only the header is written, and its size equals offset, so whatever is appended starts
    // exactly at offset.
    const BOOL ok = WriteFile(h, head.data(), offset, &written, nullptr) && written == offset;
    CloseHandle(h);
    if (!ok) {
        // A short or failed write leaves no half-made file behind.
        DeleteFileA(file.c_str());
        return 0;
    }
    // The size was checked against MAX_PATH above, so the path and its terminator fit the caller's
    // MAX_PATH buffer.
    std::memcpy(path, file.c_str(), file.size() + 1);
    return 1;
}

int NVDeleteFormFile(LPCSTR path, DWORD) {
    if (!path || nvovlay::Folder().empty())
        return 0;
    const std::string p(path, strnlen(path, MAX_PATH));
    // Only a file directly in the forms folder, by the name ordinal 10 gives.
    const std::string folder = nvovlay::Folder() + "\\";
    if (p.size() <= folder.size() || lstrcmpiA(p.substr(0, folder.size()).c_str(), folder.c_str()) != 0)
        return 0;
    const std::string name = p.substr(folder.size());
    // A name of at least 9 characters needs at least one digit between FORM and the 4-character
    // extension. Refusing separators keeps out subfolders and "..".
    if (name.find_first_of("\\/:") != std::string::npos || name.size() < 9 || lstrcmpiA(name.substr(0, 4).c_str(), "FORM") != 0 ||
        NVFormGetFileType(name.c_str()) != 2)
        return 0;
    // Checks every character after FORM except the last four: in FORM0007.OVP, indices 4 to 7.
    for (size_t i = 4; i + 4 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return 0;
    return DeleteFileA(p.c_str()) ? 1 : 0;
}
