// SPDX-License-Identifier: Apache-2.0
#pragma once

class ISearchObserver;

// The scan as the progress dialog drives it: sized before it starts, run on a thread of its own that
// reports to an observer and ends with OnEnd, stopped by clearing its keep-running flag. The program
// runs CSearchThread through it; the tests run scans they can hold at any point.
class IScanJob {
public:
    virtual ~IScanJob() = default;
    // The progress steps the scan will report.
    virtual int CountSteps() const = 0;
    // Starts the scan thread; FALSE when it could not be started (no OnEnd will come).
    virtual bool Start(ISearchObserver& observer) = 0;
    // Clears the keep-running flag; the scan ends at its next entry and says 2.
    virtual void Stop() = 0;
    // Waits for the thread to end.
    virtual void Wait() = 0;
};
