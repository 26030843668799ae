// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

class TempDir;

// An IPT file of one PC with programs "Product 0", "Product 1", ... (many make it take a moment to write).
std::string PcIpt(const std::string& pc, int programs);
// The sample reference data with its version changed, as an author's plain folder folder/ under dir.
void WritePlainRefdata(const TempDir& dir, const std::string& folder, const std::string& version);

// The test publisher's key pair (minisign -G -W) that signs the published sets; never installed.
inline const std::string kTestKey = std::string(VESKAR_TEST_DATA) + "/keys/test.key";
inline const std::string kTestPub = std::string(VESKAR_TEST_DATA) + "/keys/test.pub";
