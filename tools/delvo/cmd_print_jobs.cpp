// What `delvo printer show` tells about a printer's failed jobs: a job the
// port refused, or one whose process ended before the job did, with the
// bytes the port took and why it failed.
#include <cstdio>

#include <windows.h>
#include "delvo/spooler_admin.h"
#include "printer_show.h"
#include "win/spool.h"

namespace {

void ShowFailedJobs(const delvo::spooler::PrinterRecord& p) {
    int count = 0;
    for (const auto& job : delvo::spooler::Jobs(p.name)) {
        if (!(job.status & JOB_STATUS_ERROR)) continue;
        if (count++ == 0) std::printf("failed jobs:\n");
        std::printf("  job %u  \"%s\"  %llu bytes, %u page%s  %s\n", job.id, job.document.c_str(),
                    static_cast<unsigned long long>(job.bytes), job.totalPages, job.totalPages == 1 ? "" : "s",
                    job.error.empty() ? "failed" : job.error.c_str());
    }
}

PrinterShowExtension ext(30, ShowFailedJobs);

}  // namespace
