/*
 * Holds the window's one dialog template as a namespace-scope constant. PelorunDialogTemplate
 * hands out a reference to it, which stays valid for the whole program.
 */
#include "dialog/DialogTemplate.h"

#include "dialog/Resource.h"

namespace {

// The controls are in template order, which is also the tab order. The exit button comes first and
// is the default button; each rectangle is x, y, width and height in dialog units.
constexpr DLG_CONTROL kControls[] = {
    {IDC_EXIT, CTRL_DEFAULT_BUTTON, "退出", 180, 181, 141, 21, CS_TABSTOP},
    {IDC_LIST_LOG, CTRL_LIST_BOX, "", 15, 111, 158, 92,
     CS_VSCROLL | CS_NOSEL | CS_NO_INTEGRAL | CS_STATIC_EDGE | CS_TABSTOP},
    {IDC_STATIC, CTRL_STATIC_LEFT, "遥控器升级文件路径及文件名:", 15, 22, 115, 16, CS_CENTER_VERT},
    {IDC_EDIT_REMOTE_FILE, CTRL_EDIT, "", 15, 39, 231, 12, CS_READONLY | CS_STATIC_EDGE | CS_TABSTOP},
    {IDC_STATIC, CTRL_STATIC_LEFT, "主机升级文件路径及文件名:", 15, 60, 113, 14, CS_CENTER_VERT},
    {IDC_EDIT_HOST_FILE, CTRL_EDIT, "", 15, 77, 231, 12, CS_READONLY | CS_STATIC_EDGE | CS_TABSTOP},
    {IDC_STATIC, CTRL_GROUP_BOX, "升级文件", 7, 10, 318, 198, 0},
    {IDC_OPEN_HOST_FILE, CTRL_PUSH_BUTTON, "打开主机文件", 252, 72, 67, 24, CS_TABSTOP},
    {IDC_OPEN_REMOTE_FILE, CTRL_PUSH_BUTTON, "打开遥控器文件", 251, 33, 67, 24, CS_TABSTOP},
    {IDC_START_UPGRADE, CTRL_PUSH_BUTTON, "开始升级", 252, 123, 67, 45, CS_TABSTOP},
    {IDC_STATIC, CTRL_GROUP_BOX, "升级选项", 179, 111, 143, 64, 0},
    {IDC_CHECK_UPGRADE_REMOTE, CTRL_AUTO_CHECK_BOX, "升级遥控器", 188, 127, 56, 10, CS_TABSTOP},
    {IDC_CHECK_UPGRADE_HOST, CTRL_AUTO_CHECK_BOX, "升级主机", 188, 142, 48, 10, CS_TABSTOP},
    {IDC_CHECK_VERIFY, CTRL_AUTO_CHECK_BOX, "校验", 188, 157, 32, 10, CS_DISABLED | CS_TABSTOP},
    {IDC_PROGRESS, CTRL_PROGRESS, "", 15, 219, 304, 16, CS_SMOOTH},
    {IDC_STATIC, CTRL_GROUP_BOX, "升级进度", 7, 210, 318, 32, 0},
    // A group box without text, 9 units high: it reads as a rule between
    // the file fields and the log.
    {IDC_STATIC, CTRL_GROUP_BOX, "", 8, 97, 317, 9, 0},
};

// The template has a caption, a font face at point size 10, and an origin of 0,0 with a size of
// 332 by 249 dialog units.
constexpr DLG_TEMPLATE kTemplate = {
    IDD_PELORUN_DIALOG,
    "VelmoMZ40升级程序(新版本：V2.0)",
    "宋体",
    10,
    0, 0, 332, 249,
    kControls,
};

} // namespace

const DLG_TEMPLATE& PelorunDialogTemplate()
{
    return kTemplate;
}
