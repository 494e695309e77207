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
