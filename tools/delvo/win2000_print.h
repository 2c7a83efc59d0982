// delvo print's side of a Windows 2000 printer (cmd_print_record.cpp): the
// despooler's capture and keep-temp switches around the job, and what the
// job left behind: the message program's reports and the kept temp files.
#pragma once
#include <set>
#include <string>
#include <vector>

struct DelvoWin2000Job {
    std::string record;      // --record-stream: the capture file (Linux path), or empty
    bool keepSpool = false;  // --keep-spool
    // Filled by Begin and End.
    std::string folder;                 // the despooler's temp folder (Windows path)
    std::set<std::string> before;       // its DSP files before the job
    std::vector<std::string> reports;   // "message 505 from the despooler: ..."
    std::vector<std::string> kept;      // temp files the job left (Linux paths)
};

bool DelvoIsWin2000Printer(const std::u16string& printer);
// Sets the despooler's switches for the job; false with *error when the
// registry refuses them.
bool DelvoWin2000Begin(const std::u16string& printer, DelvoWin2000Job* job, std::string* error);
// Puts the switches back and gathers the reports and the job's temp files;
// false when the driver reported a failure.
bool DelvoWin2000End(DelvoWin2000Job* job);
