// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QUrl>

// The web addresses the frame opens: the two of the link picture and the manual's. Each is a key of
// section "Setting" in VskSetting.ini, read when it is needed, so an edited file takes effect at the
// next click.
class CWebLinks {
public:
    // "HomeUrl": the home page of the site that also serves the reference data update.
    static QUrl Home();
    // "LinkUrl": the second address of the link picture.
    static QUrl Second();
    // "ManualUrl": by default the manual shipped in docs/ beside the program; the online manual when
    // that file is missing.
    static QUrl Manual();

    static constexpr const char* kDefaultHome = "https://www.veskar.example/";
    static constexpr const char* kDefaultSecond = "https://www.copyright.or.kr/";
};
