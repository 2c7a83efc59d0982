// Job-information lines: the values the spool side gathers about a job and
// the KWL "JI" lines they become.
#pragma once
#include <string>
#include <vector>
#include <windows.h>

struct NVJobInfoValues {
    bool hasJob = false;      // the spooler's job information was read
    bool hasPrinter = false;  // the spooler's printer information was read
    std::string printer, driver, user, machine, document, custom;
    DWORD priority = 0;
    SYSTEMTIME time{};
};

#define NV_JI_LINE_MAX 256

// The lines (each ending in LF) for the job id and the values.
std::vector<std::string> NVJobInfoLines(DWORD jobId, const NVJobInfoValues& v);
// Adds one piece to the line buffer, first moving the buffer out as a
// finished line when the piece would not fit.
int _SendJobInfoCommand(std::vector<std::string>& lines, std::string& buffer, LPCSTR tmpl, const char* value);
// The escape of one byte of a job-information value: "%22" for a double
// quote, "%25" for a percent sign, a blank for a control byte 1-31, else the
// byte itself (written into one). Every generation's job lines use it.
const char* NVJobInfoEscape(unsigned char c, char one[2]);
// Gathers the values for the context's printer and job.
bool NVJobInfoGather(struct NVSPLCTX* ctx, NVJobInfoValues& v);
