// SPDX-License-Identifier: Apache-2.0
#include "platform/CTskLibrary.h"

#include "platform/CSharedLibrary.h"

namespace {

struct SLoaded {
    CTskLibrary functions;
    bool ok = false;
    std::string error;
};

SLoaded Load() {
    SLoaded loaded;
    CSharedLibrary library;
    if (!library.Open(VESKAR_TSK_LIBRARY, loaded.error)) return loaded;
    CTskLibrary& f = loaded.functions;
    library.Find("tsk_error_get", f.tsk_error_get);
    library.Find("tsk_error_get_errno", f.tsk_error_get_errno);
    library.Find("tsk_error_reset", f.tsk_error_reset);
    library.Find("tsk_img_open_utf8_sing", f.tsk_img_open_utf8_sing);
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
    loaded.ok = library.Complete(loaded.error);
    return loaded;
}

} // namespace

const CTskLibrary* CTskLibrary::Get(std::string& error) {
    static const SLoaded loaded = Load();
    if (!loaded.ok) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.functions;
}
