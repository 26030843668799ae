// SPDX-License-Identifier: Apache-2.0
#include "platform/CTskLibrary.h"

#include "platform/CSharedLibrary.h"

const CTskLibrary* CTskLibrary::Get(std::string& error) {
    // The lambda runs once, inside the static initialiser of LoadLibraryOnce. Each Find leaves its
    // field nullptr when the symbol is absent, and Complete turns the first such name into why.
    // Get therefore answers nullptr rather than a table with holes in it.
    auto find = [](CSharedLibrary& library, CTskLibrary& f, std::string& why) {
        library.Find("tsk_error_get", f.tsk_error_get);
        library.Find("tsk_error_get_errno", f.tsk_error_get_errno);
        library.Find("tsk_error_reset", f.tsk_error_reset);
        library.Find("tsk_img_open_utf8_sing", f.tsk_img_open_utf8_sing);
        library.Find("tsk_img_open_external", f.tsk_img_open_external);
        library.Find("tsk_img_read", f.tsk_img_read);
        library.Find("tsk_img_close", f.tsk_img_close);
        library.Find("tsk_img_type_toname", f.tsk_img_type_toname);
        library.Find("tsk_vs_open", f.tsk_vs_open);
        library.Find("tsk_vs_close", f.tsk_vs_close);
        library.Find("tsk_vs_part_get", f.tsk_vs_part_get);
        library.Find("tsk_vs_type_toname", f.tsk_vs_type_toname);
        library.Find("tsk_fs_open_img", f.tsk_fs_open_img);
        library.Find("tsk_fs_close", f.tsk_fs_close);
        library.Find("tsk_fs_type_toname", f.tsk_fs_type_toname);
        library.Find("tsk_fs_dir_open_meta", f.tsk_fs_dir_open_meta);
        library.Find("tsk_fs_dir_getsize", f.tsk_fs_dir_getsize);
        library.Find("tsk_fs_dir_get_name", f.tsk_fs_dir_get_name);
        library.Find("tsk_fs_dir_close", f.tsk_fs_dir_close);
        library.Find("tsk_fs_file_open_meta", f.tsk_fs_file_open_meta);
        library.Find("tsk_fs_file_read", f.tsk_fs_file_read);
        library.Find("tsk_fs_file_attr_get_type", f.tsk_fs_file_attr_get_type);
        library.Find("tsk_fs_file_close", f.tsk_fs_file_close);
        return library.Complete(why);
    };
    // VESKAR_TSK_LIBRARY is the file name handed to dlopen. The outcome is kept for the process,
    // including a failure with its message, so a failed load is never retried by later calls.
    return LoadLibraryOnce<CTskLibrary>(VESKAR_TSK_LIBRARY, find, error);
}
