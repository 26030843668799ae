// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <tsk/libtsk.h>

#include <string>

// The functions of The Sleuth Kit's library that CDiskImage calls, found when the first disk image is
// opened: only a scan or a look at a disk image needs them, and every other command starts without the
// library and the image format libraries under it.
struct CTskLibrary {
    decltype(&::tsk_error_get) tsk_error_get = nullptr;
    decltype(&::tsk_error_get_errno) tsk_error_get_errno = nullptr;
    decltype(&::tsk_error_reset) tsk_error_reset = nullptr;
    decltype(&::tsk_img_open_utf8_sing) tsk_img_open_utf8_sing = nullptr;
    decltype(&::tsk_img_open_external) tsk_img_open_external = nullptr;
    decltype(&::tsk_img_read) tsk_img_read = nullptr;
    decltype(&::tsk_img_close) tsk_img_close = nullptr;
    decltype(&::tsk_img_type_toname) tsk_img_type_toname = nullptr;
    decltype(&::tsk_vs_open) tsk_vs_open = nullptr;
    decltype(&::tsk_vs_close) tsk_vs_close = nullptr;
    decltype(&::tsk_vs_part_get) tsk_vs_part_get = nullptr;
    decltype(&::tsk_vs_type_toname) tsk_vs_type_toname = nullptr;
    decltype(&::tsk_fs_open_img) tsk_fs_open_img = nullptr;
    decltype(&::tsk_fs_close) tsk_fs_close = nullptr;
    decltype(&::tsk_fs_type_toname) tsk_fs_type_toname = nullptr;
    decltype(&::tsk_fs_dir_open_meta) tsk_fs_dir_open_meta = nullptr;
    decltype(&::tsk_fs_dir_getsize) tsk_fs_dir_getsize = nullptr;
    decltype(&::tsk_fs_dir_get_name) tsk_fs_dir_get_name = nullptr;
    decltype(&::tsk_fs_dir_close) tsk_fs_dir_close = nullptr;
    decltype(&::tsk_fs_file_open_meta) tsk_fs_file_open_meta = nullptr;
    decltype(&::tsk_fs_file_read) tsk_fs_file_read = nullptr;
    decltype(&::tsk_fs_file_attr_get_type) tsk_fs_file_attr_get_type = nullptr;
    decltype(&::tsk_fs_file_close) tsk_fs_file_close = nullptr;

    // The library, loaded on the first call (from any thread); nullptr with a reason that names the
    // library when it cannot be loaded, then and on every later call.
    static const CTskLibrary* Get(std::string& error);
};
