#pragma once
// The window's own texts: its log lines for the commands and the settings
// restore, and the file dialogs' filters, exactly as the operator sees them.
// Tests compare against these constants.

constexpr const char* TEXT_SELECT_REMOTE_FILE = "请先选择遥控器升级文件..";
constexpr const char* TEXT_SELECT_HOST_FILE = "请先选择主机升级文件..";
constexpr const char* TEXT_CHOOSE_ITEMS = "请选择需要升级的项目";
constexpr const char* TEXT_CONNECT_HOST_FIRST = "请先连接主机.";
constexpr const char* TEXT_UPGRADE_BUSY = "升级程序忙..请稍后..";

constexpr const char* TEXT_REMOTE_FILE_READY = "遥控器文件已经准备好";
constexpr const char* TEXT_REMOTE_FILE_FAILED = "遥控器文件打开失败";
constexpr const char* TEXT_HOST_FILE_READY = "主机升级文件已经准备好";
constexpr const char* TEXT_HOST_FILE_FAILED = "主机升级文件打开失败";

constexpr const char* FILTER_REMOTE_FILE = "dat File(*.dat)|*.dat|";
constexpr const char* FILTER_HOST_FILE = "JV File(*.JV)|*.JV|";

// Our own texts in the same voice: the question before leaving a device
// half-written, the end of a job the device stopped answering, why a file
// was refused, a record that could not be kept, and why a port the
// operator named cannot be used.
constexpr const char* TEXT_CONFIRM_LEAVE = "设备正在写入,现在退出会使升级中断,设备需要重新升级.\n确定要退出吗?";
// Shown by Windows on its logoff or shutdown screen while a job writes.
constexpr const char* TEXT_SESSION_END_WAITS = "设备正在写入,请等升级结束后再注销或关机.";
constexpr const char* TEXT_JOB_TIMED_OUT = "设备长时间无应答,升级失败..";
constexpr const char* TEXT_LOAD_REASON = "原因: ";
constexpr const char* TEXT_LOAD_REASON_LINE = "第%d行: ";
constexpr const char* TEXT_RECORD_FAILED = "升级记录无法写入: ";
constexpr const char* TEXT_PORT_PROBLEM = "指定的通讯口无法使用: ";
