// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// What a running scan reports, and to whom: the desktop program's progress dialog and the command line
// both implement it. Every call comes from the scan's worker thread; an implementation that touches a
// window hands the call over to its own thread.
class ISearchObserver {
public:
    virtual ~ISearchObserver() = default;
    // The folder the walk enters, or the phase ("레지스트리를 점검중입니다...").
    virtual void OnFolder(const std::string& text) = 0;
    // The executable met by the walk, or the App Paths entry being read.
    virtual void OnFile(const std::string& text) = 0;
    // One step of the progress bar: an entry of a drive root, or an App Paths entry.
    virtual void OnStep() = 0;
    // Within the drive-root entry being walked: the folders finished and the folders seen so far (the
    // entry itself and every subfolder listed). Lets a bar move between two steps instead of stalling
    // on a root folder that holds most of the disk.
    virtual void OnFolderProgress(int done, int seen) {
        (void)done;
        (void)seen;
    }
    // The last call: 1 when the scan ran to the end, 2 when it was stopped.
    virtual void OnEnd(int result) = 0;
};
