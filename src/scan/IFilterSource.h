// SPDX-License-Identifier: Apache-2.0
#pragma once

class CFilterFile;

// Lends the filter file to the registry phase of a scan and takes it back afterwards: the document loads
// "filter.dat" on request and deletes it again, so the filter lives only while App Paths are read.
class IFilterSource {
public:
    virtual ~IFilterSource() = default;
    // nullptr when there is no usable filter file (then nothing is filtered).
    virtual const CFilterFile* GetFilter() = 0;
    virtual void ReleaseFilter() = 0;
};
