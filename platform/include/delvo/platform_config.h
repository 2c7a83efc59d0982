// Settings of the platform layer: code pages, language, identity, clock,
// drives and folders. Nothing needs to be set: every value has a working
// default, and environment variables override the defaults
// (DELVO_ACP, DELVO_LANGID, DELVO_USER, DELVO_COMPUTER, DELVO_DRIVER_DIR,
// DELVO_C_DRIVE, DELVO_TEMP_DIR).
#pragma once
#include <string>
#include "win/types.h"

namespace delvo::config {

void SetACP(UINT cp);
void SetOEMCP(UINT cp);
void SetUserLangID(LANGID lang);      // also the system's
void SetUserName(const std::string& name);
void SetComputerName(const std::string& name);
std::string UserName();
std::string ComputerName();

// Virtual clock: a fixed local time (with the local zone's offset from UTC
// in minutes, local = UTC + bias) and tick count; ResetClock returns to the
// real clock. AdvanceClock moves a fixed clock on.
void SetFixedClock(const SYSTEMTIME& local, LONG utcOffsetMinutes, DWORD tickCount);
void AdvanceClock(DWORD milliseconds);
void ResetClock();

// Drive letters and the Linux folders they stand for; a remote drive
// reports DRIVE_REMOTE.
void MapDrive(char letter, const std::string& folder, bool remote = false);
void UnmapDrive(char letter);
// The folder under which UNC paths \\server\share\... are found.
void SetUncRoot(const std::string& folder);
// The Windows and system directories as Windows paths (defaults
// "C:\WINDOWS" and "C:\WINDOWS\system32").
void SetWindowsDirectory(const std::string& windowsPath);
void SetSystemDirectory(const std::string& windowsPath);
std::string WindowsDirectory();
std::string SystemDirectory();
// The Linux folder of the driver libraries that LoadLibrary searches.
void SetDriverDirectory(const std::string& folder);
std::string DriverDirectory();
// The Linux folder of temporary files (created on first use). The default
// is $TMPDIR (or /tmp) + "/delvo-<uid>", or a fresh private folder beside
// it when that one is not the user's alone.
void SetTempFolder(const std::string& folder);
std::string TempFolder();

// Back to the defaults (and the environment's overrides).
void ResetAll();

// Windows path -> Linux path: drive letters through the drive map, UNC
// paths under the UNC root, a rooted path without drive ("\usr\lib") as the
// Linux absolute path; existing components are matched case-insensitively
// and ".." stops at the drive's (or the share's) root.
std::string ToLinuxPath(const std::string& windowsPath);
// Linux path -> Windows path: "X:\..." under a mapped drive, otherwise the
// Linux path with backslashes (which ToLinuxPath maps back).
std::string ToWindowsPath(const std::string& linuxPath);
// True for UNC paths and paths on drives marked remote.
bool IsRemotePath(const std::string& windowsPath);

}  // namespace delvo::config
